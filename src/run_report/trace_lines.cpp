#include "run_report/trace_lines.h"

#include <cstdint>
#include <cstdio>

namespace run_report {

std::string QuotedText(const char* text, std::size_t size) {
    std::string quoted = "\"";
    for (std::size_t i = 0; size == SIZE_MAX ? text[i] != '\0' : i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

std::string TraceHeader(const std::string& commandLine) {
    return "trace of " + commandLine;
}

std::string CallLine(const std::string& name, const std::string& arguments,
                     const std::string& result, CallEnd end, unsigned long error) {
    std::string line = name + "(" + arguments + ")";
    if (!result.empty())
        line += " = " + result;
    switch (end) {
    case CallEnd::Succeeded:
        break;
    case CallEnd::NotThere:
        line += ", not there, error " + std::to_string(error);
        break;
    case CallEnd::AlreadyThere:
        line += ", already there, error " + std::to_string(error);
        break;
    case CallEnd::Failed:
        line += ", FAILED error " + std::to_string(error);
        break;
    }
    return line;
}

std::string EndOfRunLine(int status, unsigned long failedCalls) {
    return "end of run: status " + std::to_string(status) + ", " + std::to_string(failedCalls) +
           " failed call" + (failedCalls == 1 ? "" : "s");
}

std::string StampedLine(unsigned hour, unsigned minute, unsigned second, unsigned milliseconds,
                        unsigned long processId, const std::string& text) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u [%lu] ", hour, minute, second,
                  milliseconds, processId);
    return stamp + text + "\r\n";
}

} // namespace run_report
