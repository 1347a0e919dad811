// Kernel-object calls of the Windows build: named mutexes and paging-file mappings.
#include "platform/kernel_objects.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

HANDLE ToHandle(KernelHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// The two casts undo each other, so a HANDLE passes through KernelHandle unchanged.
KernelHandle FromHandle(HANDLE handle) {
    return reinterpret_cast<KernelHandle>(handle);
}

} // namespace

KernelHandle CreateNamedMutex(const std::string& name) {
    // FALSE leaves the mutex unowned; where the name is taken, CreateMutexA opens the existing
    // mutex instead.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    trace::Name(mutex, name);
    trace::Call("CreateMutexA", {nullptr, trace::Arg::Symbol("FALSE"), name},
                trace::Result::Handle(mutex, mutex == nullptr));
    return FromHandle(mutex);
}

KernelHandle CreateInheritedNamedMutex(const std::string& name) {
    SECURITY_ATTRIBUTES inherited = {};
    inherited.nLength = sizeof inherited;
    // The handle passes to child processes started with handle inheritance, keeping the mutex open
    // while a child runs.
    inherited.bInheritHandle = TRUE;
    HANDLE mutex = CreateMutexA(&inherited, FALSE, name.c_str());
    trace::Name(mutex, name);
    trace::Call("CreateMutexA",
                {trace::Arg::Symbol("&inherited"), trace::Arg::Symbol("FALSE"), name},
                trace::Result::Handle(mutex, mutex == nullptr));
    return FromHandle(mutex);
}

bool NamedMutexExists(const std::string& name) {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    const DWORD error = mutex == nullptr ? GetLastError() : 0;
    // Looking for a mark that is usually absent: no such mutex is no failure.
    trace::Call("OpenMutexA",
                {trace::Arg::Symbol("SYNCHRONIZE"), trace::Arg::Symbol("FALSE"), name},
                trace::Result::Handle(mutex, mutex == nullptr).AsLookup());
    if (mutex == nullptr)
        return error == ERROR_ACCESS_DENIED;
    // Opened only to test the name; closing it leaves the mutex to whoever else holds it.
    const BOOL closed = CloseHandle(mutex);
    trace::Call("CloseHandle", {trace::Arg::Handle(mutex)}, trace::Result::Bool(closed));
    return true;
}

std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t milliseconds) {
    const DWORD result = WaitForSingleObject(ToHandle(handle), milliseconds);
    trace::Call("WaitForSingleObject",
                {trace::Arg::Handle(ToHandle(handle)), trace::Arg::Hex(milliseconds)},
                trace::Result::Number(static_cast<long long>(result), result == WAIT_FAILED));
    return result;
}

bool ReleaseOwnedMutex(KernelHandle mutex) {
    const BOOL ok = ReleaseMutex(ToHandle(mutex));
    trace::Call("ReleaseMutex", {trace::Arg::Handle(ToHandle(mutex))}, trace::Result::Bool(ok));
    return ok != FALSE;
}

KernelHandle CreatePagingFileMapping(std::uint32_t protection, std::uint32_t size,
                                     const std::string& name, long* lastError) {
    // INVALID_HANDLE_VALUE backs the mapping with the paging file; size is the low half with high
    // 0. Where the name is taken, the existing mapping is opened.
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protection, 0, size, name.c_str());
    // Read at once, before tracing: ERROR_ALREADY_EXISTS with a handle tells that another process
    // made the mapping first.
    const DWORD error = GetLastError();
    if (lastError)
        *lastError = static_cast<long>(error);
    trace::Name(mapping, name);
    trace::Call("CreateFileMappingA",
                {trace::Arg::Symbol("INVALID_HANDLE_VALUE"), nullptr, trace::Arg::Hex(protection),
                 trace::Arg::Number(0), trace::Arg::Number(size), name},
                trace::Result::Handle(mapping, mapping == nullptr));
    return FromHandle(mapping);
}

void* MapView(KernelHandle mapping, std::uint32_t access, std::uint32_t size) {
    // Offset 0 maps from the start; size 0 maps the whole mapping.
    void* view = MapViewOfFile(ToHandle(mapping), access, 0, 0, size);
    trace::Call("MapViewOfFile",
                {trace::Arg::Handle(ToHandle(mapping)), trace::Arg::Hex(access),
                 trace::Arg::Number(0), trace::Arg::Number(0), trace::Arg::Number(size)},
                trace::Result::Handle(view, view == nullptr));
    return view;
}

bool UnmapView(void* view) {
    const BOOL ok = UnmapViewOfFile(view);
    trace::Call("UnmapViewOfFile", {trace::Arg::Hex(reinterpret_cast<std::uintptr_t>(view))},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

bool CloseKernelHandle(KernelHandle handle) {
    const BOOL ok = CloseHandle(ToHandle(handle));
    trace::Call("CloseHandle", {trace::Arg::Handle(ToHandle(handle))}, trace::Result::Bool(ok));
    trace::Forget(ToHandle(handle));
    return ok != FALSE;
}

std::uint32_t AllocationGranularity() {
    SYSTEM_INFO info = {};
    // The unit in which a view's offset into a mapping must fall.
    GetSystemInfo(&info);
    trace::Call("GetSystemInfo", {trace::Arg::Symbol("&info")},
                trace::Result::Number(info.dwAllocationGranularity));
    return info.dwAllocationGranularity;
}

} // namespace platform
