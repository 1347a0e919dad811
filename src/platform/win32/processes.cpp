// Process calls of the Windows build.
#include "platform/processes.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

std::uint32_t CurrentProcessId() {
    const DWORD id = GetCurrentProcessId();
    trace::Call("GetCurrentProcessId", {}, trace::Result::Number(id));
    return id;
}

} // namespace platform
