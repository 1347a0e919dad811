// Processes in the Windows build: waiting, and starting programs.
#include "platform/process_control.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// Blocks the calling thread through Sleep, and the trace entry is written only after the wait has
// passed.
void Wait(std::uint32_t milliseconds) {
    Sleep(milliseconds);
    trace::Call("Sleep", {trace::Arg::Number(milliseconds)}, trace::Result::None());
}

// GetTickCount counts milliseconds since Windows started in 32 bits, so the value wraps to 0 after
// about 49.7 days. A difference of two ticks taken in unsigned arithmetic still holds across that
// wrap.
std::uint32_t TickCount() {
    const DWORD ticks = GetTickCount();
    trace::Call("GetTickCount", {}, trace::Result::Number(ticks));
    return ticks;
}

// Starts a program without waiting for it and returns only whether it started. A null application
// name makes Windows take the program from the first token of the command line. Handles are not
// inherited, and the child runs in currentFolder.
bool StartProcess(const std::string& commandLine, const std::string& currentFolder) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup; // 68 bytes in a 32-bit program
    PROCESS_INFORMATION info = {};
    std::string line = commandLine; // CreateProcessA may write into its command line
    const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        currentFolder.c_str(), &startup, &info);
    trace::Call("CreateProcessA",
                {nullptr, commandLine, nullptr, nullptr, trace::Arg::Symbol("FALSE"),
                 trace::Arg::Number(0), nullptr, currentFolder},
                trace::Result::Bool(started));
    if (!started)
        return false;
    // Both handles of the started process are closed at once. The process keeps running, but this
    // code can no longer wait for it or read its exit code.
    for (HANDLE handle : {info.hThread, info.hProcess}) {
        const BOOL closed = CloseHandle(handle);
        trace::Call("CloseHandle", {trace::Arg::Handle(handle)}, trace::Result::Bool(closed));
    }
    return true;
}

namespace {

// Waits for a process started with CreateProcessA to end and reads its exit status; closes
// its handle.
std::optional<std::uint32_t> WaitForItsEnd(HANDLE process) {
    // An INFINITE wait returns only when the process ends or the wait fails. The exit code is read
    // and the handle is closed in either case, so the handle is released on every path.
    const DWORD waited = WaitForSingleObject(process, INFINITE);
    trace::Call("WaitForSingleObject",
                {trace::Arg::Handle(process), trace::Arg::Symbol("INFINITE")},
                trace::Result::Number(static_cast<long long>(waited), waited == WAIT_FAILED));
    DWORD status = 0;
    const BOOL read = GetExitCodeProcess(process, &status);
    trace::Call("GetExitCodeProcess", {trace::Arg::Handle(process), trace::Arg::Symbol("&status")},
                trace::Result::Bool(read));
    const BOOL closed = CloseHandle(process);
    trace::Call("CloseHandle", {trace::Arg::Handle(process)}, trace::Result::Bool(closed));
    // Either failure gives nullopt, so an exit status of 0 is never mixed up with a failed wait or
    // a failed read.
    if (waited != WAIT_OBJECT_0 || !read)
        return std::nullopt;
    return static_cast<std::uint32_t>(status);
}

void CloseThread(HANDLE thread) {
    const BOOL closed = CloseHandle(thread);
    trace::Call("CloseHandle", {trace::Arg::Handle(thread)}, trace::Result::Bool(closed));
}

} // namespace

// Passes TRUE for handle inheritance, so inheritable handles of this process reach the child,
// which runs in this process's current folder. afterStart, if given, runs after the thread handle
// is closed and before the wait, while the child is already running.
std::optional<std::uint32_t> RunProcessToItsEnd(const std::string& program,
                                                const std::string& commandLine,
                                                void (*afterStart)()) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = commandLine; // CreateProcessA may write into its command line
    const BOOL started = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info);
    trace::Call("CreateProcessA",
                {program, commandLine, nullptr, nullptr, trace::Arg::Symbol("TRUE"),
                 trace::Arg::Number(0), nullptr, nullptr},
                trace::Result::Bool(started));
    if (!started)
        return std::nullopt;
    // Only the process handle is needed for the wait, so the thread handle is closed first.
    CloseThread(info.hThread);
    if (afterStart != nullptr)
        afterStart();
    return WaitForItsEnd(info.hProcess);
}

// Works like RunProcessToItsEnd but without handle inheritance and with a chosen working folder.
// Because both a failed start and a failed wait return nullopt, *started tells them apart. It is
// written unconditionally, so started must point to a bool.
std::optional<std::uint32_t> RunProgramInFolder(const std::string& program,
                                                const std::string& commandLine,
                                                const std::string& currentFolder, bool* started) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::string line = commandLine; // CreateProcessA may write into its command line
    const BOOL created = CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0,
                                        nullptr, currentFolder.c_str(), &startup, &info);
    trace::Call("CreateProcessA",
                {program, commandLine, nullptr, nullptr, trace::Arg::Symbol("FALSE"),
                 trace::Arg::Number(0), nullptr, currentFolder},
                trace::Result::Bool(created));
    *started = created != FALSE;
    if (!created)
        return std::nullopt;
    CloseThread(info.hThread);
    return WaitForItsEnd(info.hProcess);
}

} // namespace platform
