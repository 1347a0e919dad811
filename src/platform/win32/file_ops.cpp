// Copying, moving and deleting one file: the Windows calls themselves.
#include "platform/file_ops.h"

#include "platform/win32/call_trace.h"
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

bool MoveFileReplacing(const std::string& existing, const std::string& newName) {
    const BOOL ok = MoveFileExA(existing.c_str(), newName.c_str(), MOVEFILE_REPLACE_EXISTING);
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
