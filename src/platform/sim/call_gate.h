// What the simulated machine's call gate tells and throws: a file call's report to the
// observer, how a failed write leaves its file, and the program taken as hung.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sim {

// What one file call of the program did, told to the gate's observer as the call returns.
struct FileCall {
    std::string call;  // "CopyFileTo", "MoveFileTo", "RemoveFile", "CreateFolder",
                       // "RemoveFolder", "ScheduleDelayedMove", "WriteIniSection",
                       // "FileSearch::Start", "ScopedModule::Load", "GetLine"
    std::string path;  // as the program passed it
    std::string other; // the second path; for GetLine the bytes read, line feed included
    bool ok = false;
    std::uint32_t error = 0; // why a copy, move, deletion or folder call failed
    int stream = 0;          // GetLine: one number per open (and per rewind) of the file
    bool overwrote = false;  // CopyFileTo: a file of the destination's name was replaced
};

// The program went on making platform calls past the machine's call limit: it is taken as
// hung.
struct RunawayProgram : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a failed call that writes a file leaves it: untouched (Clean), or with the first part
// of its bytes written (HalfWritten), as a write that runs out of disk leaves it. Calls that
// write nothing fail cleanly either way.
enum class FailureMode { Clean, HalfWritten };

} // namespace sim
