// The trace of a run: one line for every call the program makes through this layer, with
// its arguments, its result and, where it failed, the error code, appended to a file a line
// at a time. A run asks for it on its command line with "-log" and the file's path. The
// calls are recorded here, where every one passes, so the routines above know nothing of it;
// a trace that cannot be written leaves the run exactly as it is without one.
#pragma once

#include <string>
#include <vector>

#include "contract/switches.h"

namespace platform {

// Takes every name (compared exactly) and the argument after it out of arguments, so that
// the other switches are read as if they were not there and the value is never taken for a
// switch. Returns the last value, or empty text. The name as the last argument stays, an
// argument nothing recognises.
inline std::string TakeSwitchWithValue(std::vector<std::string>& arguments, const char* name) {
    std::string value;
    for (std::size_t i = 0; i + 1 < arguments.size();) {
        if (arguments[i] == name) {
            value = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else {
            ++i;
        }
    }
    return value;
}

// Takes every "-log" and its file out of arguments (above). Returns the last path.
inline std::string TakeTraceFile(std::vector<std::string>& arguments) {
    return TakeSwitchWithValue(arguments, contract::kLogSwitch);
}

// Traces the run into the file at path from now on; empty text asks for no trace. On
// Windows the program's own command line is read at its first call, so a trace it asks for
// has begun before anything else, and this call finds it going.
void StartTrace(const std::string& path);

// The full path of the file this run is traced into, or empty text: what a program it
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

} // namespace platform
