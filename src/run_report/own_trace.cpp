/*
 * CallWatch makes itself the platform's call recorder for as long as it lives and puts back the
 * recorder it replaced when it goes; OwnTrace writes to its file only when a path was given.
 */
#include "run_report/own_trace.h"

#include "platform/program_info.h"
#include "run_report/trace_lines.h"

namespace run_report {

CallWatch::CallWatch() : before_(platform::SetCallRecorder(this)) {}

CallWatch::~CallWatch() {
    platform::SetCallRecorder(before_);
}

// A call that succeeds leaves the kept call as it is, so the latest failure stays.
void CallWatch::Returned(const platform::RecordedCall& call) {
    if (call.end == platform::CallEnd::Succeeded)
        return;
    call_ = call;
    failed_ = true;
}

std::string CallWatch::FailedLine() const {
    return CallLine(call_.name, call_.arguments, call_.result, platform::CallEnd::Failed,
                    call_.error);
}

OwnTrace::OwnTrace(const std::string& path) {
    if (!path.empty())
        file_ = platform::TraceFile::Open(path, TraceHeader(platform::CommandLine()));
}

void OwnTrace::Line(const std::string& text) {
    if (file_)
        file_.WriteLine(text);
}

void OwnTrace::End(int status, unsigned long failedCalls) {
    if (file_)
        file_.WriteLine(EndOfRunLine(status, failedCalls));
}

} // namespace run_report
