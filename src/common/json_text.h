// JSON text for what the programs write for other programs to read.
#pragma once

#include <string>

// A JSON string of text in the ANSI code page: converted through UTF-16 to UTF-8, quotes,
// backslashes and control characters escaped.
std::string JsonString(const std::string& text);
