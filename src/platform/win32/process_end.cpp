// Processes in the Windows build: ending one, another's or this one's own (the C runtime's exec
// overlay and exit). Apart from the starts and waits, which the bundle's extractor makes too:
// a program imports only the calls of the files it takes.
#include <cstdlib>
#include <process.h>

#include "platform/process_control.h"
#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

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
