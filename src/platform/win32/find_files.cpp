// File searches: FindFirstFileA, FindNextFileA and FindClose.
#include "platform/find_files.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

void Fill(const WIN32_FIND_DATAA& data, FoundEntry* entry) {
    entry->name = data.cFileName;
    entry->shortName = data.cAlternateFileName;
    entry->attributes = data.dwFileAttributes;
}

// The errors with which a search ends that has simply found nothing (more).
bool NothingMatches(DWORD error) {
    // Any other error, such as access denied, marks the search as failed.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_NO_MORE_FILES;
}

} // namespace

FileSearch FileSearch::Start(const std::string& pattern, FoundEntry* entry) {
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
    const bool found = handle != INVALID_HANDLE_VALUE;
    const DWORD error = found ? NO_ERROR : GetLastError();
    trace::Name(found ? handle : nullptr, pattern);
    trace::Call("FindFirstFileA",
                {pattern, found ? trace::Arg(data.cFileName) : trace::Arg(nullptr)},
                trace::Result::Handle(handle, !found).AsLookup());
    if (!found)
        return FileSearch(0, !NothingMatches(error));
    Fill(data, entry);
    return FileSearch(reinterpret_cast<std::uintptr_t>(handle));
}

bool FileSearch::Next(FoundEntry* entry) {
    if (!handle_)
        return false;
    WIN32_FIND_DATAA data;
    const BOOL ok = FindNextFileA(reinterpret_cast<HANDLE>(handle_.get()), &data);
    // Set on every call, so it tells only of the last step; reaching the end of the list is no
    // failure.
    failed_ = !ok && !NothingMatches(GetLastError());
    trace::Call("FindNextFileA",
                {trace::Arg::Handle(reinterpret_cast<HANDLE>(handle_.get())),
                 ok ? trace::Arg(data.cFileName) : trace::Arg(nullptr)},
                trace::Result::Bool(ok).AsLookup());
    if (!ok)
        return false;
    Fill(data, entry);
    return true;
}

// A search handle is closed with FindClose, not CloseHandle.
void EndFileSearch(std::uintptr_t search) {
    const HANDLE handle = reinterpret_cast<HANDLE>(search);
    const BOOL ok = FindClose(handle);
    trace::Call("FindClose", {trace::Arg::Handle(handle)}, trace::Result::Bool(ok));
    trace::Forget(handle);
}

} // namespace platform
