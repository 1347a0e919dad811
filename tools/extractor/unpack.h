// The bundle's work, from the check of its own file to the end of the setup it unpacked: the
// file checked whole before anything is unpacked, what setup.exe reads before it copies
// anything (contract::kSetupStartFiles) unpacked into a new folder under the temporary folder (each
// file with the date it had in the package folder), that setup.exe run with the bundle's own
// arguments unchanged and "sfxname" and the bundle's variable naming the bundle, so that the
// setup reads every other file straight from it, and the folder removed whatever the result.
#pragma once

#include <string>

#include "run_report/own_trace.h"

namespace extractor {

// How a run ends: its status, what a person is told when the run is not silent, and, for a
// failure of the bundle's own, the trace's line naming it.
struct Ending {
    int status = 0;
    std::string message; // empty: the setup ran and spoke for itself
    std::string failure;
    unsigned long failedCalls = 0; // 1 when the line is a Windows call's failure
};

// Everything from the check of its own file to the setup's end. watch: the calls' failures,
// which name the bundle's own.
Ending RunBundle(bool silent, run_report::CallWatch& watch);

} // namespace extractor
