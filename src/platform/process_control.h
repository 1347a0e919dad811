// Starting, replacing, waiting for and ending processes, and the program's own end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Sleep.
void Wait(std::uint32_t milliseconds);

// GetTickCount: milliseconds since Windows started, wrapping after 49.7 days.
std::uint32_t TickCount();

// OpenProcess(PROCESS_TERMINATE, no inheritance), TerminateProcess with exit code 0 and
// CloseHandle. False when the process cannot be opened (gone, or another user's).
bool TerminateProcessById(std::uint32_t processId);

// CreateProcessA without an application name: the command line, no inheritance, no flags,
// the inherited environment, currentFolder as the new process's current folder. Not waited
// for. False when the process could not be created.
bool StartProcess(const std::string& commandLine, const std::string& currentFolder);

// The C runtime's exec in its overlay form: starts program (the path, without quotes) with
// the arguments (arguments[0] is the program's own part of the command line; each argument
// is passed as written, quotes included) and ends this process at once, without its
// end-of-program clean-up; the new process inherits this one's inheritable handles. Returns -1
// only when the new process could not be started.
int ExecOverlay(const std::string& program, const std::vector<std::string>& arguments);

// CreateProcessA with program as the application name and the whole command line, handles
// inherited, the inherited environment and current folder; then waits for the process to end
// and gives its exit status (GetExitCodeProcess). None when it could not be started.
// afterStart runs once the process exists, before the wait.
std::optional<std::uint32_t> RunProcessToItsEnd(const std::string& program,
                                                const std::string& commandLine,
                                                void (*afterStart)());

// CreateProcessA with program as the application name and the whole command line, no handle
// inherited, the inherited environment and currentFolder as the new process's current folder;
// then waits for the process to end and gives its exit status, as RunProcessToItsEnd does.
// None when it could not be started (started is then false) or its status not read.
std::optional<std::uint32_t> RunProgramInFolder(const std::string& program,
                                                const std::string& commandLine,
                                                const std::string& currentFolder, bool* started);

// The C runtime's exit: the program's normal end, with its end-of-program clean-up.
[[noreturn]] void ExitProgram(int status);

} // namespace platform
