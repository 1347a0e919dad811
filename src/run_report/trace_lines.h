// The trace's line format, one for every program that writes a trace: setup.exe and pvcheck,
// whose every call the platform layer hands to their trace (run_report/trace.h), and the
// bundle's extractor, which writes its own failure alone. How a line is stamped as the file
// holds it is the platform's (platform/trace_file.h).
#pragma once

#include <string>

#include "platform/call_recorder.h"

namespace run_report {

// The first line a process writes: the command line it was started with.
std::string TraceHeader(const std::string& commandLine);

// "name(arguments) = result" (without " = " when result is empty), then how it ended: ",
// not there, error N", ", already there, error N", ", FAILED error N", or " fails" for a call
// the simulated machine made fail. Only the last two count as failed calls.
std::string CallLine(const std::string& name, const std::string& arguments,
                     const std::string& result, platform::CallEnd end, unsigned long error);

// True for the ends that count in the run's last line.
bool CountsAsFailed(platform::CallEnd end);

// "name(arguments) ...": a call that does not return when it succeeds, before it is made.
std::string LeavingLine(const std::string& name, const std::string& arguments);

// The last line a process writes: its exit status and how many of its calls failed.
std::string EndOfRunLine(int status, unsigned long failedCalls);

} // namespace run_report
