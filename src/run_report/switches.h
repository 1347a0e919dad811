// The switches that take a file for a tool that started the run: "-log FILE" (the trace)
// and "-result FILE" (the result file), read alike by every program that writes them.
#pragma once

#include <string>
#include <vector>

namespace run_report {

// Takes every name (compared exactly) and the argument after it out of arguments, so that
// the other switches are read as if they were not there and the value is never taken for a
// switch. Returns the last value, or empty text. The name as the last argument stays, an
// argument nothing recognises.
std::string TakeSwitchWithValue(std::vector<std::string>& arguments, const char* name);

// Takes every "-log" and its file out of arguments (above). Returns the last file.
std::string TakeTraceFile(std::vector<std::string>& arguments);

// Takes every "-result" and its file out of arguments (above). Returns the last file, as
// given.
std::string TakeResultFile(std::vector<std::string>& arguments);

} // namespace run_report
