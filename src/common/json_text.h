// JSON text for what the programs write for other programs to read.
#pragma once

#include <string>

namespace common {

// Text in the ANSI code page as UTF-16, through the platform layer; false when it cannot be
// converted.
bool AnsiToUtf16(const std::string& text, std::wstring* wide);

// A JSON string of text in the ANSI code page: converted through UTF-16 to UTF-8, quotes,
// backslashes and control characters escaped.
std::string JsonString(const std::string& text);

} // namespace common
