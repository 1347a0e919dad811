// The next start of Windows on the simulated machine, for the harnesses that run the program
// there: the unit tests, the fault sweep and pvpack plan.
#pragma once

#include "platform/sim/machine.h"
#include "records/pending_operations.h"

namespace simrun {

// What the machine's Windows carries out at its next start: the delayed-move list on NT, the
// "rename" section of WININIT.INI on 95, 98 and Me. Read as Windows reads it: no countdown
// reaches the read, and the trace does not show it. The machine is the active one.
records::PendingList PendingAtRestart(sim::Machine& machine);

// The next start of Windows on the (active) machine: other processes' holds on files end, then
// what waits for the start is carried out in order, through the platform's file calls, and its
// record is cleared (95, 98 and Me keep the carried-out WININIT.INI as WININIT.BAK). A record
// that cannot be read is left as it is, and nothing of it is carried out.
void RestartWindows(sim::Machine& machine);

} // namespace simrun
