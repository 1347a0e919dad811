// The trace's line format, one for every program that writes a trace: setup.exe and pvcheck
// through the platform layer, the bundle's extractor on its own. Plain text on nothing of the
// program's, so that a program that writes only a few lines links this alone.
#pragma once

#include <cstddef>
#include <string>

namespace run_report {

// What a traced call's line says of its end. A lookup that finds nothing and a folder made
// that is there already are answers; only Failed counts in the run's end line.
enum class CallEnd { Succeeded, NotThere, AlreadyThere, Failed };

// Text between double quotes, its line ends, tabs and other control bytes escaped; size is
// SIZE_MAX for text up to its terminating zero.
std::string QuotedText(const char* text, std::size_t size);

// The first line a process writes: the command line it was started with.
std::string TraceHeader(const std::string& commandLine);

// "name(arguments) = result" (without " = " when result is empty), then how it ended: ",
// not there, error N", ", already there, error N" or ", FAILED error N".
std::string CallLine(const std::string& name, const std::string& arguments,
                     const std::string& result, CallEnd end, unsigned long error);

// The last line a process writes: its exit status and how many of its calls failed.
std::string EndOfRunLine(int status, unsigned long failedCalls);

// A line as the file holds it: the local time, the process id, the text and CR LF.
std::string StampedLine(unsigned hour, unsigned minute, unsigned second, unsigned milliseconds,
                        unsigned long processId, const std::string& text);

} // namespace run_report
