// The trace file on Windows as every program that writes one opens and fills it: appended to,
// shared for writing so that the program a run hands over to writes on in the same file, a
// whole line at a time. Must contain only Win32 specific code; it records no call of its own,
// so that the bundle's extractor links it without the rest of the platform layer.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// The file at path (made full with GetFullPathNameA when it fits) opened for appending;
// INVALID_HANDLE_VALUE when it cannot be. fullPath: the path it was opened by.
HANDLE OpenTraceFile(const std::string& path, std::string* fullPath);

// The line written with WriteFile, stamped with the local time and this process's id.
void WriteTraceLine(HANDLE file, const std::string& text);

} // namespace platform::win32
