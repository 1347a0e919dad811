// What became of each line of the manifest in plan's install run, told from the run's file
// calls (pvpack's record, file_calls.h) and the machine afterwards, one function for each kind
// of line. Private to plan: other files include plan.h.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "pvpack/plan.h"

namespace pvpack {

// A path as the machine takes it: its full name, letter case aside (as written when it is
// no path the machine can hold).
std::string PathKey(const std::string& path);

// The fate of each line of the manifest at manifest on the machine that the install run read
// it on, from the run's file calls in order; installFolder is where the run installed.
std::vector<LineOutcome> LineFates(sim::Machine& machine, const std::string& manifest,
                                   const std::vector<sim::FileCall>& record,
                                   const std::string& installFolder);

} // namespace pvpack
