// The system's ANSI code page: every text the program handles is 8-bit in this code page,
// and routines that search, trim or lower-case it step through it by characters.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// The number of the ANSI code page in effect (1252, 932, ...).
unsigned AnsiCodePage();

// True when c starts a two-byte character in the ANSI code page.
bool IsLeadByte(unsigned char c);

// The text in lower case, character by character; the second byte of a two-byte character
// is never changed on its own.
std::string LowerCase(const std::string& text);

// MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, maxUnits): the text and its terminating
// zero in UTF-16 units; false (and nothing stored) when they do not fit into maxUnits. Unlike
// the calls above, a call the trace records.
bool AnsiToWide(const std::string& text, std::size_t maxUnits, std::wstring* wide);

} // namespace platform
