// Libraries from the system folder only. Windows looks for a library beside the program
// before its system folder unless it is one of its known system libraries, and setup.exe is
// run from download folders where anyone may have left a file: the program imports at load
// time only known system libraries and takes every other one from the system folder by full
// path. Must contain only Win32 specific code.
#pragma once

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// Run before anything can load a further library: a library asked for by name is looked for
// in the system folder only (SetDefaultDllDirectories), and at least the current folder leaves
// the search where that is missing (SetDllDirectoryA("")). Both are looked up at run time, so
// the program still starts on Windows versions without them.
void RestrictLibrarySearch();

// The library of that file name from the system folder (GetSystemDirectoryA and the name,
// which WOW64 takes to the 32-bit system folder), loaded on first use and kept for the
// process; null when it cannot be loaded.
HMODULE SystemLibrary(const char* fileName);

// A function of a library, or null, in the caller's function type.
template <typename Function>
Function LibraryFunction(HMODULE library, const char* name) {
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

} // namespace platform::win32
