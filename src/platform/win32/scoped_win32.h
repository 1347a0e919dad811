// Owners of the raw Win32 handles that the Windows-only programs (the bundle's extractor, the
// benchmark's floor program) use directly. Must contain only Win32 specific code.
#pragma once

#include "platform/scoped_handle.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

// A file, process or thread handle: CreateFileA gives INVALID_HANDLE_VALUE on failure, the
// process calls give null; neither is closed.
struct KernelObjectTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) {
        return handle != INVALID_HANDLE_VALUE && handle != nullptr;
    }
    static void Close(Handle handle) { CloseHandle(handle); }
};
using ScopedWin32Handle = ScopedHandle<KernelObjectTraits>;

// A search of FindFirstFileA, closed with FindClose.
struct FindTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) { return handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { FindClose(handle); }
};
using ScopedFind = ScopedHandle<FindTraits>;

} // namespace platform::win32
