// setup.exe run on the simulated machine as Windows runs a process: a process of its own with
// the program's process-wide values at their start and its objects built in the program's
// order, the application run on the argument vector the C runtime makes, and the end as the
// program took it, with or without its clean-up. Running copies of the product, members of
// the shared instance list with their windows, for it to meet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace simrun {

// How one run of the program ended.
struct RunEnd {
    enum class Kind {
        Returned,   // the application's start-up routine returned; status is the exit status
        Exited,     // the program ended itself (exit, or the exec overlay: replaced)
        NotStarted, // the program's file is not there
        UserLeft,   // the simulated user could not go on with a window and left it
        Hung,       // the program kept calling, or waited forever
        Threw,      // an exception other than the program's own end
    };
    Kind kind = Kind::Returned;
    int status = 0;
    bool replaced = false; // ended by starting another program in its place (exec overlay)
    std::string what;
    int initResult = 0;          // Returned: what the start-up routine returned
    std::uint32_t processId = 0; // the process it ran as; 0 when not started
    // The views the process still had mapped at a normal end, after the program's clean-up.
    int viewsLeft = 0;

    bool EndedWell() const; // returned or exited with status 0
    std::string Describe() const;
};

// The arguments a program's C runtime makes of its command line: the program name up to the
// next quote or the first blank, then arguments split at blanks and tabs outside quotes, a
// quote opening or closing a quoted part, 2n backslashes before a quote giving n and 2n + 1
// giving n and a quote, other backslashes taken as they are.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

struct ProgramStart {
    std::string program;                // the program's file, a full path
    std::vector<std::string> arguments; // after the program's own path
    std::string currentFolder;          // empty: the program's own folder, as a person starts it
    // Runs once the setup is a member of the instance list, before the application starts.
    std::function<void()> onceListed;
    // The process made for the program when it was started (with what it inherited); 0: a
    // new one, as a person starts it.
    std::uint32_t processId = 0;
};

// Runs the program from its file as a new process until it ends, then ends the process: at
// the program's normal end (returned, or exited by itself) its objects go while it still runs,
// and their clean-up reaches the machine; otherwise (replaced, hung, left by the user) the
// process goes first and its objects after, with none of their calls reaching the machine.
// Either way the holds of the process on files end with it. A program the run starts and
// waits for is run in its turn, inside the wait.
RunEnd RunProgram(sim::Machine& machine, const ProgramStart& start);

// The program the last exec overlay started in place of its caller, run in its turn with the
// arguments of its command line, in the caller's folder. NotStarted when the last start was
// none.
RunEnd RunOverlaidProgram(sim::Machine& machine);

// A running copy of the product: a process of its own that has joined the shared instance
// list, with its main window "Pictorva 6" unless told otherwise, and holding its program file
// as a running image when it is given. The process keeps its list member: ended normally
// (ProcessTable::Exit) it leaves the list, ended otherwise its entry stays.
std::uint32_t StartProductCopy(sim::Machine& machine, bool withWindow = true,
                               const std::string& programFile = "");

} // namespace simrun
