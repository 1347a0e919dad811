// Copying, moving and deleting one file: the Windows calls themselves.
#include "platform/file_ops.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/system_library.h"
#include "platform/win32/windows_api.h"

namespace platform {

bool CopyFileTo(const std::string& source, const std::string& destination) {
    const BOOL ok = CopyFileA(source.c_str(), destination.c_str(), FALSE);
    trace::Call("CopyFileA", {source, destination, trace::Arg::Symbol("FALSE")},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

bool MoveFileTo(const std::string& existing, const std::string& newName) {
    const BOOL ok = MoveFileA(existing.c_str(), newName.c_str());
    trace::Call("MoveFileA", {existing, newName}, trace::Result::Bool(ok));
    return ok != FALSE;
}

// MoveFileExA is looked up (not traced) rather than imported: the bundle's extractor, which
// imports only what Windows 95, 98 and Me export, writes its result file through this call.
// Those systems do not carry it out, and the result is passed over there.
bool MoveFileReplacing(const std::string& existing, const std::string& newName) {
    using MoveFileExFunction = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    static const auto moveFileEx =
        win32::LibraryFunction<MoveFileExFunction>(GetModuleHandleA("kernel32.dll"), "MoveFileExA");
    BOOL ok = FALSE;
    if (moveFileEx != nullptr)
        ok = moveFileEx(existing.c_str(), newName.c_str(), MOVEFILE_REPLACE_EXISTING);
    else
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    trace::Call("MoveFileExA", {existing, newName, trace::Arg::Symbol("MOVEFILE_REPLACE_EXISTING")},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

bool RemoveFile(const std::string& path) {
    const BOOL ok = DeleteFileA(path.c_str());
    trace::Call("DeleteFileA", {path}, trace::Result::Bool(ok).AsLookup());
    return ok != FALSE;
}

} // namespace platform
