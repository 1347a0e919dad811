// The current folder in the Windows build.
#include "platform/current_folder.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// The path is traced as text, and the result as TRUE or FALSE with the last error.
bool SetCurrentFolder(const std::string& path) {
    const BOOL ok = SetCurrentDirectoryA(path.c_str());
    trace::Call("SetCurrentDirectoryA", {path}, trace::Result::Bool(ok));
    return ok != FALSE;
}

std::string CurrentFolder() {
    char buffer[MAX_PATH] = {};
    // GetCurrentDirectoryA returns 0 on failure, or the size needed (with the zero) when MAX_PATH
    // is too small, so both count as failure and give an empty string.
    DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call("GetCurrentDirectoryA",
                {trace::Arg::Number(MAX_PATH), ok ? trace::Arg(buffer) : trace::Arg(nullptr)},
                trace::Result::Number(length, !ok));
    return ok ? std::string(buffer, length) : std::string();
}

} // namespace platform
