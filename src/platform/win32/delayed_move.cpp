// Delayed moves: MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT alone.
#include "platform/delayed_move.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// A null newName is passed on as it is and shown as NULL. Replacing is asked for only when a new
// name is given, and the trace writes the flags by name.
bool ScheduleDelayedMove(const std::string& existing, const char* newName, bool replace) {
    const DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT |
                        (replace && newName != nullptr ? MOVEFILE_REPLACE_EXISTING : 0);
    const BOOL ok = MoveFileExA(existing.c_str(), newName, flags);
    trace::Call("MoveFileExA",
                {existing, newName,
                 trace::Arg::Symbol(flags & MOVEFILE_REPLACE_EXISTING
                                        ? "MOVEFILE_DELAY_UNTIL_REBOOT|MOVEFILE_REPLACE_EXISTING"
                                        : "MOVEFILE_DELAY_UNTIL_REBOOT")},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

} // namespace platform
