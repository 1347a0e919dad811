// The temporary folder and its new files in the Windows build.
#include "platform/temp_folder.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

std::string TempFolder() {
    char buffer[MAX_PATH + 1];
    // On success GetTempPathA returns the length without the terminator. If the buffer is too
    // small it returns the size needed, so a length of sizeof buffer or more means nothing usable
    // was written. The path ends with a backslash.
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    const bool ok = length > 0 && length < sizeof buffer;
    trace::Call("GetTempPathA",
                {trace::Arg::Number(sizeof buffer), ok ? trace::Arg(buffer) : trace::Arg(nullptr)},
                trace::Result::Number(length, !ok));
    return ok ? std::string(buffer, length) : std::string();
}

std::string CreateTempFile(const std::string& folder, const char* prefix) {
    char buffer[MAX_PATH] = {};
    // Unique 0 makes Windows choose an unused name and create the empty file, so the file exists
    // on return. 0 means failure and yields an empty string.
    const UINT number = GetTempFileNameA(folder.c_str(), prefix, 0, buffer);
    trace::Call("GetTempFileNameA",
                {folder, prefix, trace::Arg::Number(0),
                 number != 0 ? trace::Arg(buffer) : trace::Arg(nullptr)},
                trace::Result::Number(number, number == 0));
    if (number == 0)
        return std::string();
    return buffer;
}

} // namespace platform
