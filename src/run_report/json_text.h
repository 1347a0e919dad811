// JSON text for what the programs write for other programs to read: the result file, and
// pvcheck's and pvpack's --json output. One escaping of a string's characters for all of them.
#pragma once

#include <cstdint>
#include <string>

namespace run_report {

// How a JSON string shows line feeds, carriage returns and tabs: as \n, \r and \t, or as
// \u000a, \u000d and \u0009, like every other control character.
enum class ControlEscapes { Short, Numeric };

// Appends one character, given by its code point, to a JSON string's text: a quote or a
// backslash after a backslash, a control character as its escape, any other as UTF-8.
void AppendJsonCharacter(std::string& json, std::uint32_t point, ControlEscapes escapes);

// A JSON string, quotes included, of text in the ANSI code page: converted through UTF-16
// (platform::AnsiToWide, a call the trace records) to UTF-8, each byte as the character of its
// value where the code page cannot convert it; control characters with their short escapes.
std::string JsonString(const std::string& text);

} // namespace run_report
