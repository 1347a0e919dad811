// Program and Windows folders in the Windows build.
#include "platform/program_info.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// Returns the full path of the running executable. A length of MAX_PATH means the path was cut
// off, so an empty string is returned then, as it is on failure.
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

// Copies the text GetCommandLineA points to into a std::string; unlike its neighbours this call is
// not traced.
std::string CommandLine() {
    return GetCommandLineA();
}

namespace {

// A folder that a call of the GetWindowsDirectoryA kind writes into a 260-character buffer.
std::string FolderOf(UINT(WINAPI* call)(LPSTR, UINT), const char* name) {
    char buffer[MAX_PATH] = {};
    UINT length = call(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size the folder would need rather than the length
    // written. It counts as a failure and gives an empty string.
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call(name, {ok ? trace::Arg(buffer) : trace::Arg(nullptr), trace::Arg::Number(MAX_PATH)},
                trace::Result::Number(length, !ok));
    return ok ? std::string(buffer, length) : std::string();
}

} // namespace

std::string WindowsFolder() {
    return FolderOf(GetWindowsDirectoryA, "GetWindowsDirectoryA");
}

std::string SystemFolder() {
    return FolderOf(GetSystemDirectoryA, "GetSystemDirectoryA");
}

} // namespace platform
