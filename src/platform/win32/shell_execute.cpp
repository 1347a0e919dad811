// Opening documents and web addresses in the Windows build.
#include "platform/shell_execute.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

#include <shellapi.h>

namespace platform {

// ShellExecuteA returns an HINSTANCE that is really a status number. Values above 32 mean the
// target was opened and 32 or below are error codes, so the trace's failure flag and the result
// both test that boundary.
bool OpenInShell(const std::string& target) {
    HINSTANCE result = ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOW);
    const auto code = reinterpret_cast<INT_PTR>(result);
    trace::Call("ShellExecuteA",
                {nullptr, "open", target, nullptr, nullptr, trace::Arg::Symbol("SW_SHOW")},
                trace::Result::Number(code, code <= 32));
    return code > 32;
}

} // namespace platform
