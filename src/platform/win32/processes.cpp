// Process calls of the Windows build. What another process runs is asked of Windows by the
// newest means it has: the image name of the opened process, else a process snapshot.
#include "platform/processes.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/kernel_function.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

constexpr DWORD kQueryLimitedInformation = 0x1000; // PROCESS_QUERY_LIMITED_INFORMATION

using QueryImageNameFunction = BOOL(WINAPI*)(HANDLE, DWORD, LPSTR, PDWORD);
using SnapshotFunction = HANDLE(WINAPI*)(DWORD, DWORD);
using ProcessWalkFunction = BOOL(WINAPI*)(HANDLE, PROCESSENTRY32*);

// Each object holds the name of a kernel function, and Get yields it as a typed pointer. A null
// pointer makes the caller give up on that path instead of calling it.
KernelFunction queryImageName("QueryFullProcessImageNameA");
KernelFunction createSnapshot("CreateToolhelp32Snapshot");
KernelFunction firstProcess("Process32First");
KernelFunction nextProcess("Process32Next");

void Close(HANDLE handle) {
    const BOOL closed = CloseHandle(handle);
    trace::Call("CloseHandle", {trace::Arg::Handle(handle)}, trace::Result::Bool(closed));
}

// This is the first means: open the process with limited query access and ask for its full image
// path. It gives nullopt when the function is missing, the process cannot be opened or the query
// fails.
std::optional<std::string> ImageNameOfOpenedProcess(std::uint32_t processId) {
    const auto query = queryImageName.Get<QueryImageNameFunction>();
    if (query == nullptr)
        return std::nullopt;
    HANDLE process = OpenProcess(kQueryLimitedInformation, FALSE, processId);
    trace::Call("OpenProcess",
                {trace::Arg::Symbol("PROCESS_QUERY_LIMITED_INFORMATION"),
                 trace::Arg::Symbol("FALSE"), trace::Arg::Number(processId)},
                trace::Result::Handle(process, process == nullptr));
    if (process == nullptr)
        return std::nullopt;
    char buffer[MAX_PATH] = {};
    // size goes in as the buffer's capacity and comes back as the path length without its zero.
    // For example, "C:\a.exe" comes back as 8, so the string is built from buffer and size.
    DWORD size = MAX_PATH;
    const BOOL ok = query(process, 0, buffer, &size);
    trace::Call("QueryFullProcessImageNameA",
                {trace::Arg::Handle(process), trace::Arg::Number(0),
                 ok ? trace::Arg(buffer) : trace::Arg(nullptr), trace::Arg::Number(MAX_PATH)},
                trace::Result::Bool(ok));
    // The handle is closed before the result is checked, so it is released on both the success and
    // failure paths.
    Close(process);
    if (!ok || size == 0)
        return std::nullopt;
    return std::string(buffer, size);
}

// This is the second means: walk a snapshot of all processes and take the executable name of the
// entry whose ID matches. That name is a file name, not the full path the first means gives.
std::optional<std::string> ImageNameInSnapshot(std::uint32_t processId) {
    const auto snapshot = createSnapshot.Get<SnapshotFunction>();
    const auto first = firstProcess.Get<ProcessWalkFunction>();
    const auto next = nextProcess.Get<ProcessWalkFunction>();
    if (snapshot == nullptr || first == nullptr || next == nullptr)
        return std::nullopt;
    HANDLE processes = snapshot(TH32CS_SNAPPROCESS, 0);
    trace::Call("CreateToolhelp32Snapshot",
                {trace::Arg::Symbol("TH32CS_SNAPPROCESS"), trace::Arg::Number(0)},
                trace::Result::Handle(processes, processes == INVALID_HANDLE_VALUE));
    if (processes == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> image;
    PROCESSENTRY32 entry = {};
    // dwSize must be set before Process32First, or the walk fails at once.
    entry.dwSize = sizeof entry;
    // The walk stops at the first matching entry or when no entries are left. image stays empty if
    // no entry has that ID.
    for (BOOL more = first(processes, &entry); more; more = next(processes, &entry)) {
        if (entry.th32ProcessID == processId) {
            // A zero is forced into the last slot, so building the string never reads past the
            // array.
            entry.szExeFile[MAX_PATH - 1] = '\0';
            image = std::string(entry.szExeFile);
            break;
        }
    }
    trace::Call("Process32Next", {trace::Arg::Handle(processes), trace::Arg::Number(processId)},
                trace::Result::Bool(image ? TRUE : FALSE));
    Close(processes);
    return image;
}

} // namespace

std::uint32_t CurrentProcessId() {
    const DWORD id = GetCurrentProcessId();
    trace::Call("GetCurrentProcessId", {}, trace::Result::Number(id));
    return id;
}

// The opened-process query is tried first, and the snapshot only when it gives nothing. The result
// may therefore be a full path or a bare file name.
std::optional<std::string> ProcessImagePath(std::uint32_t processId) {
    if (auto image = ImageNameOfOpenedProcess(processId))
        return image;
    return ImageNameInSnapshot(processId);
}

} // namespace platform
