// The folder for temporary files, and a new file of a name no other has.
#pragma once

#include <string>

namespace platform {

// GetTempPathA: the temporary folder with a trailing backslash; empty text on failure.
std::string TempFolder();

// GetTempFileNameA(folder, prefix, 0): creates a new empty file with a unique name
// (prefix, hexadecimal number, ".tmp") and returns its path; empty text on failure.
std::string CreateTempFile(const std::string& folder, const char* prefix);

} // namespace platform
