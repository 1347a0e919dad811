// The Windows programs' snprintf (small_runtime.cpp puts it in place of the C runtime's): the
// C99 conversions of integers, characters and strings, which is all the programs format.
// Written for the programs' size: the runtime's own brings floating-point conversions with it.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace platform::win32 {

// vsnprintf: writes at most size - 1 characters of the text and a terminating zero (nothing
// when size is 0, and out may then be null), and returns the length of the whole text, or -1
// when that exceeds INT_MAX. d i u o x X c s and %% as C99 has them, with their flags, width,
// precision (either may be *) and the length modifiers hh h l ll j z t. Any other conversion
// (a floating-point number, a pointer, %n, a wide character or string) is written as it
// stands in format, taking the argument it names so that the following ones keep their
// places.
int FormatText(char* out, std::size_t size, const char* format, std::va_list args);

} // namespace platform::win32
