// The pvcheck command: arguments in, what to print and the exit status out.
#pragma once

#include <string>
#include <vector>

namespace pvcheck {

// Exit statuses, one meaning each.
inline constexpr int kStatusHealthy = 0;      // healthy; with --residue: nothing left
inline constexpr int kStatusProblems = 1;     // problems found; with --residue: something left
inline constexpr int kStatusNotInstalled = 2; // no installation to check
inline constexpr int kStatusUsage = 3;        // the command line was not understood
inline constexpr int kStatusAfterRestart = 4; // healthy once Windows starts again

struct CommandResult {
    int status = kStatusHealthy;
    std::string output; // for standard output
    std::string errors; // for standard error
};

// Runs pvcheck with its arguments (the program's own name excluded); "-log" and a file
// trace the run, as they do setup.exe's.
CommandResult RunPvcheck(std::vector<std::string> arguments);

} // namespace pvcheck
