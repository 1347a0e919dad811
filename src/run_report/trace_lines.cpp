/*
 * Builds each kind of trace line as text from the pieces it is given, leaving the writing to the
 * caller. CountsAsFailed picks the CallLine ends whose number EndOfRunLine reports.
 */
#include "run_report/trace_lines.h"

namespace run_report {

std::string TraceHeader(const std::string& commandLine) {
    return "trace of " + commandLine;
}

std::string CallLine(const std::string& name, const std::string& arguments,
                     const std::string& result, platform::CallEnd end, unsigned long error) {
    // For name "Open", arguments "a", result "3" and NotThere with error 2 the line is "Open(a) =
    // 3, not there, error 2".
    std::string line = name + "(" + arguments + ")";
    if (!result.empty())
        line += " = " + result;
    switch (end) {
    case platform::CallEnd::Succeeded:
        break;
    case platform::CallEnd::NotThere:
        line += ", not there, error " + std::to_string(error);
        break;
    case platform::CallEnd::AlreadyThere:
        line += ", already there, error " + std::to_string(error);
        break;
    case platform::CallEnd::Failed:
        line += ", FAILED error " + std::to_string(error);
        break;
    case platform::CallEnd::MadeToFail:
        // This end shows no error number; the error argument goes unused.
        line += " fails";
        break;
    }
    return line;
}

bool CountsAsFailed(platform::CallEnd end) {
    return end == platform::CallEnd::Failed || end == platform::CallEnd::MadeToFail;
}

std::string LeavingLine(const std::string& name, const std::string& arguments) {
    return name + "(" + arguments + ") ...";
}

std::string EndOfRunLine(int status, unsigned long failedCalls) {
    // Status 1 with 1 failed call gives "end of run: status 1, 1 failed call"; any other count, 0
    // included, takes "calls".
    return "end of run: status " + std::to_string(status) + ", " + std::to_string(failedCalls) +
           " failed call" + (failedCalls == 1 ? "" : "s");
}

} // namespace run_report
