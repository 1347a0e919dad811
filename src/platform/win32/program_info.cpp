// Program and Windows folders in the Windows build.
#include "platform/program_info.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

std::string ModuleFileName() {
    char buffer[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call(
        "GetModuleFileNameA",
        {nullptr, ok ? trace::Arg(buffer) : trace::Arg(nullptr), trace::Arg::Number(MAX_PATH)},
        trace::Result::Number(length, !ok));
    return ok ? std::string(buffer, length) : std::string();
}

std::string WindowsFolder() {
    char buffer[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call("GetWindowsDirectoryA",
                {ok ? trace::Arg(buffer) : trace::Arg(nullptr), trace::Arg::Number(MAX_PATH)},
                trace::Result::Number(length, !ok));
    return ok ? std::string(buffer, length) : std::string();
}

std::string SystemFolder() {
    char buffer[MAX_PATH] = {};
    UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call("GetSystemDirectoryA",
                {ok ? trace::Arg(buffer) : trace::Arg(nullptr), trace::Arg::Number(MAX_PATH)},
                trace::Result::Number(length, !ok));
    return ok ? std::string(buffer, length) : std::string();
}

} // namespace platform
