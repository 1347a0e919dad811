// The trace of a run ("-log FILE"): its first line names the program's command line, then
// comes a line for every call the platform layer hands it (platform/call_recorder.h) with the
// program's own notes between them, and last, after the program's own clean-up, the run's
// status and how many of its calls failed. Each line is on disk as soon as it is written; a
// trace that cannot be written leaves the run exactly as it is without one.
#pragma once

#include <string>

#include "platform/call_recorder.h"
#include "platform/trace_file.h"

namespace run_report {

// The trace of a process. While it lives it is registered with the platform, so that every
// call of the process is handed to it, and it is the trace that the calls below act on; the
// ones registered before it are so again when it goes. It writes nothing until it is started
// into a file.
class ProcessTrace final : public platform::CallRecorder {
  public:
    // Started into the file at path, when path is not empty, before it is registered: the
    // calls the platform kept until then follow its first line.
    explicit ProcessTrace(const std::string& path = std::string());
    ~ProcessTrace();
    ProcessTrace(const ProcessTrace&) = delete;
    ProcessTrace& operator=(const ProcessTrace&) = delete;

    // Traces into the file at path from now on, unless it has been started already or path is
    // empty; a file that cannot be opened leaves it unstarted.
    void Start(const std::string& path);

  private:
    bool Recording() override;
    void Returned(const platform::RecordedCall& call) override;
    void Leaving(const char* name, const std::string& arguments) override;
    void Replaced() override;

    friend std::string TraceFile();
    friend void TraceNote(const std::string& text);
    friend void EndTrace(int status);
    friend void FinishTrace();

    platform::TraceFile file_;
    unsigned long failedCalls_ = 0;
    bool ended_ = false;
    int status_ = 0;
    platform::CallRecorder* recorderBefore_ = nullptr;
    ProcessTrace* traceBefore_ = nullptr;
};

// Begins the trace of a shipped program's process, first in its main: a trace that lasts as
// long as the process (never destroyed, so that the calls made while its static objects are
// destroyed are traced too), started into the file of "-log" among the program's arguments.
void BeginProgramTrace(int argc, char** argv);

// Starts this process's trace into the file at path (empty: none); a trace begun at the
// program's start finds itself started already.
void StartTrace(const std::string& path);

// The full path of the file this process is traced into, or empty text: what a program it
// hands over to is given after "-log" to continue the same file.
std::string TraceFile();

// A line of the program's own in the trace, between the calls: what became of a product file.
void TraceNote(const std::string& text);

// Notes the run's exit status for the trace's last line, which FinishTrace writes.
void EndTrace(int status);

// Writes the trace's last line, once, when a status has been noted: the status and how many
// calls failed where they should not have (a lookup that finds nothing is not counted).
// Called at the very end of the process, after the program's own clean-up, so that the line
// is the last.
void FinishTrace();

} // namespace run_report
