// What a program that traces no call of its own leaves of a failure (the bundle's extractor):
// a watch that keeps the last call that did not succeed, to name it and its error, and a
// trace of the program's own lines alone, in the line format of every trace.
#pragma once

#include <string>

#include "platform/call_recorder.h"
#include "platform/trace_file.h"

namespace run_report {

// Registered with the platform while it lives: every call of the process is handed to it, and
// it keeps the last one that did not succeed; it writes nothing.
class CallWatch final : public platform::CallRecorder {
  public:
    CallWatch();
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // Forgets the call kept: only the calls from now on count.
    void Clear() { failed_ = false; }
    // Whether a call did not succeed since the last Clear.
    bool Failed() const { return failed_; }
    // Windows' error code of the last call that did not succeed; 0 when none did.
    unsigned long Error() const { return failed_ ? call_.error : 0; }
    // That call's line as a trace shows a call that FAILED.
    std::string FailedLine() const;

  private:
    bool Recording() override { return true; }
    void Returned(const platform::RecordedCall& call) override;
    void Leaving(const char*, const std::string&) override {}
    void Replaced() override {}

    platform::RecordedCall call_;
    bool failed_ = false;
    platform::CallRecorder* before_ = nullptr;
};

// A trace that holds only what its program writes itself: the first line at once, the
// program's lines, and its last line. Nothing is written when no file is named or the file
// cannot be opened.
class OwnTrace {
  public:
    explicit OwnTrace(const std::string& path);

    void Line(const std::string& text);
    // The last line: the run's exit status and how many of the lines named a failed call.
    void End(int status, unsigned long failedCalls);

  private:
    platform::TraceFile file_;
};

} // namespace run_report
