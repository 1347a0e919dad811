// What the simulated program started, waited for and ended: recorded for tests to read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct StartedProcess {
    std::string commandLine;
    std::string currentFolder;
    std::string program;         // the program named apart from the command line (exec), else empty
    bool replacedCaller = false; // started by the exec overlay, which ended the caller
    std::uint32_t processId = 0; // the process made for it, holding what it inherited; 0: none
};

struct ProgramRuns {
    std::vector<StartedProcess> started;
    std::vector<std::uint32_t> terminated;
    std::set<std::uint32_t> unterminable; // processes this user may not open for termination
    std::vector<std::string> opened;      // documents and web addresses given to the shell
    std::uint64_t millisecondsWaited = 0;
    unsigned nextTempNumber = 0x1A2B;
    // Runs a started program to its end for a caller that waits for it and gives its exit
    // status (simrun's runner sets it); without it such a wait never ends.
    std::function<std::optional<std::uint32_t>(const StartedProcess&)> runToItsEnd;
};

} // namespace sim
