// The simulated machine's side of the one recording point (platform/call_recorder.h): the
// gate hands each call of the process that registered the recorder to it, and the exec
// overlay tells it that the process is replaced.
#pragma once

#include "platform/sim/machine.h"

namespace sim {

// A call entering the gate, handed to the recorder when the current process registered one;
// the code page's character tests are left out, as the Windows build leaves them out.
void HandToRecorder(Machine& machine, const Machine::PlatformCall& call);

// The current process is replaced by another program now (its exec overlay).
void TellRecorderReplaced(Machine& machine);

} // namespace sim
