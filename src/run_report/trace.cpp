/*
 * Keeps a chain of live process traces linked through traceBefore_, with current at its head.
 * Constructing a trace starts its file, then makes it current and the platform's call recorder;
 * destroying it puts both back. The free functions act on whichever trace is current. EndTrace
 * only notes the status and FinishTrace writes the last line, so the status must be noted before
 * FinishTrace.
 */
#include "run_report/trace.h"

#include <vector>

#include "platform/program_info.h"
#include "run_report/switches.h"
#include "run_report/trace_lines.h"

namespace run_report {
namespace {

// The latest trace that lives: the one of the process running now.
ProcessTrace* current = nullptr;

} // namespace

ProcessTrace::ProcessTrace(const std::string& path) : traceBefore_(current) {
    Start(path);
    current = this;
    recorderBefore_ = platform::SetCallRecorder(this);
}

ProcessTrace::~ProcessTrace() {
    platform::SetCallRecorder(recorderBefore_);
    current = traceBefore_;
}

void ProcessTrace::Start(const std::string& path) {
    if (!file_ && !path.empty())
        file_ = platform::TraceFile::Open(path, TraceHeader(platform::CommandLine()));
}

bool ProcessTrace::Recording() {
    return static_cast<bool>(file_);
}

void ProcessTrace::Returned(const platform::RecordedCall& call) {
    if (!file_)
        return;
    // Only Failed and MadeToFail add to the count in the last line; calls with other ends are
    // still written.
    if (CountsAsFailed(call.end))
        ++failedCalls_;
    file_.WriteLine(CallLine(call.name, call.arguments, call.result, call.end, call.error));
}

void ProcessTrace::Leaving(const char* name, const std::string& arguments) {
    if (file_)
        file_.WriteLine(LeavingLine(name, arguments));
}

void ProcessTrace::Replaced() {
    // Its last line now, with status 0; a replacement that fails ends the process later, with
    // a last line of its own after this one.
    ended_ = false;
    if (file_)
        file_.WriteLine(EndOfRunLine(0, failedCalls_));
}

void BeginProgramTrace(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    // Only the value of the last "-log" is used, and only a copy of the arguments is changed, so
    // argv stays as it was.
    new ProcessTrace(TakeTraceFile(arguments));
}

void StartTrace(const std::string& path) {
    if (current != nullptr)
        current->Start(path);
}

std::string TraceFile() {
    return current != nullptr && current->file_ ? current->file_.Path() : std::string();
}

void TraceNote(const std::string& text) {
    if (current != nullptr && current->file_)
        current->file_.WriteLine(text);
}

void EndTrace(int status) {
    if (current == nullptr)
        return;
    current->ended_ = true;
    current->status_ = status;
}

void FinishTrace() {
    if (current == nullptr || !current->file_ || !current->ended_)
        return;
    // Cleared before the write, so a second FinishTrace writes nothing.
    current->ended_ = false;
    current->file_.WriteLine(EndOfRunLine(current->status_, current->failedCalls_));
}

} // namespace run_report
