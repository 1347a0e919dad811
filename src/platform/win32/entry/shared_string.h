// Put ahead of every C++ source of the Windows build (the top-level CMakeLists.txt): the
// library's string class is compiled once, with its assertions, in small_runtime.cpp, and every
// other file calls that one copy (a test's program without the small runtime calls the
// library's prebuilt one). Left to itself each file compiles the members it uses, and keeps
// copies of them specialised for its own calls, which the link cannot merge.
#pragma once
#include <string>

extern template class std::basic_string<char>;
