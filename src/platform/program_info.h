// Where the running program and Windows itself live.
#pragma once

#include <string>

namespace platform {

// GetModuleFileNameA of the running program into a 260-character buffer: its full path.
std::string ModuleFileName();

// GetCommandLineA: the command line the program was started with, as Windows keeps it, its
// own file first. Not a recorded call: the trace's first line names it. The simulated machine
// keeps the program's path alone.
std::string CommandLine();

// GetWindowsDirectoryA into a 260-character buffer, e.g. "C:\WINDOWS".
std::string WindowsFolder();

// GetSystemDirectoryA into a 260-character buffer, e.g. "C:\WINDOWS\system32": where Windows
// keeps the modules every program may load by name (a 32-bit program on 64-bit Windows sees
// its 32-bit modules there). Empty text on failure.
std::string SystemFolder();

} // namespace platform
