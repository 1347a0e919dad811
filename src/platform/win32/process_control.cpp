// Processes in the Windows build.
#include "platform/process_control.h"

#include <cstdlib>
#include <process.h>

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

void Wait(std::uint32_t milliseconds) {
    Sleep(milliseconds);
    trace::Call("Sleep", {trace::Arg::Number(milliseconds)}, trace::Result::None());
}

std::uint32_t TickCount() {
    const DWORD ticks = GetTickCount();
    trace::Call("GetTickCount", {}, trace::Result::Number(ticks));
    return ticks;
}

bool TerminateProcessById(std::uint32_t processId) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    trace::Call("OpenProcess",
                {trace::Arg::Symbol("PROCESS_TERMINATE"), trace::Arg::Symbol("FALSE"),
                 trace::Arg::Number(processId)},
                trace::Result::Handle(process, process == nullptr));
    if (process == nullptr)
        return false;
    const BOOL ended = TerminateProcess(process, 0);
    trace::Call("TerminateProcess", {trace::Arg::Handle(process), trace::Arg::Number(0)},
                trace::Result::Bool(ended));
    const BOOL closed = CloseHandle(process);
    trace::Call("CloseHandle", {trace::Arg::Handle(process)}, trace::Result::Bool(closed));
    return true;
}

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
    for (HANDLE handle : {info.hThread, info.hProcess}) {
        const BOOL closed = CloseHandle(handle);
        trace::Call("CloseHandle", {trace::Arg::Handle(handle)}, trace::Result::Bool(closed));
    }
    return true;
}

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
    const BOOL threadClosed = CloseHandle(info.hThread);
    trace::Call("CloseHandle", {trace::Arg::Handle(info.hThread)},
                trace::Result::Bool(threadClosed));
    if (afterStart != nullptr)
        afterStart();
    const DWORD waited = WaitForSingleObject(info.hProcess, INFINITE);
    trace::Call("WaitForSingleObject",
                {trace::Arg::Handle(info.hProcess), trace::Arg::Symbol("INFINITE")},
                trace::Result::Number(static_cast<long long>(waited), waited == WAIT_FAILED));
    DWORD status = 0;
    const BOOL read = GetExitCodeProcess(info.hProcess, &status);
    trace::Call("GetExitCodeProcess",
                {trace::Arg::Handle(info.hProcess), trace::Arg::Symbol("&status")},
                trace::Result::Bool(read));
    const BOOL closed = CloseHandle(info.hProcess);
    trace::Call("CloseHandle", {trace::Arg::Handle(info.hProcess)}, trace::Result::Bool(closed));
    if (waited != WAIT_OBJECT_0 || !read)
        return std::nullopt;
    return static_cast<std::uint32_t>(status);
}

int ExecOverlay(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    std::string shown;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
        shown += (shown.empty() ? "" : " ") + argument;
    }
    argv.push_back(nullptr);
    // The new process replaces this one: its line is written before the call, and so is the
    // trace's end, since a process the call replaces ends with 0 and none of its clean-up. A
    // call that fails ends the process later, with an end line of its own after this one.
    trace::Leaving("_execv", {program, shown});
    trace::Replaced();
    const intptr_t result = _execv(program.c_str(), argv.data());
    trace::Call("_execv", {program, shown}, trace::Result::Runtime(result, true));
    return static_cast<int>(result);
}

void ExitProgram(int status) {
    trace::Leaving("exit", {trace::Arg::Number(status)});
    std::exit(status);
}

} // namespace platform
