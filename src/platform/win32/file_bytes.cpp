// A file's bytes read at any offset, and a file written anew: the Windows handle calls
// themselves. Offsets and sizes go in two 32-bit halves, as Windows 95, 98 and Me have them.
#include "platform/file_bytes.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

struct ReadableFile::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

struct WrittenFile::Impl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool failed = file == INVALID_HANDLE_VALUE;
    if (!failed)
        trace::Name(file, path);
    trace::Call(
        "CreateFileA",
        {path, trace::Arg::Symbol(access == GENERIC_READ ? "GENERIC_READ" : "GENERIC_WRITE"),
         trace::Arg::Symbol(share == FILE_SHARE_READ ? "FILE_SHARE_READ" : "0"),
         trace::Arg::Symbol(disposition == OPEN_EXISTING ? "OPEN_EXISTING" : "CREATE_ALWAYS")},
        trace::Result::Handle(file, failed));
    return file;
}

void CloseFileHandle(HANDLE file) {
    const BOOL ok = CloseHandle(file);
    trace::Call("CloseHandle", {trace::Arg::Handle(file)}, trace::Result::Bool(ok));
    trace::Forget(file);
}

} // namespace

ReadableFile ReadableFile::Open(const std::string& path) {
    HANDLE file = OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return ReadableFile();
    return ReadableFile(new Impl{file});
}

bool ReadableFile::Size(std::uint64_t* size) {
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(impl_.get()->file, &high);
    const bool failed = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR;
    trace::Call(
        "GetFileSize", {trace::Arg::Handle(impl_.get()->file)},
        trace::Result::Number(static_cast<long long>(std::uint64_t{high} << 32 | low), failed));
    if (failed)
        return false;
    *size = std::uint64_t{high} << 32 | low;
    return true;
}

bool ReadableFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    HANDLE file = impl_.get()->file;
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low =
        SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    const bool moved = !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
    trace::Call("SetFilePointer",
                {trace::Arg::Handle(file), trace::Arg::Number(static_cast<long long>(offset)),
                 trace::Arg::Symbol("FILE_BEGIN")},
                trace::Result::Number(static_cast<long long>(offset), !moved));
    if (!moved)
        return false;
    DWORD read = 0;
    const BOOL ok = ReadFile(file, buffer, static_cast<DWORD>(size), &read, nullptr);
    trace::Call("ReadFile",
                {trace::Arg::Handle(file), trace::Arg::Number(static_cast<long long>(size))},
                trace::Result::Number(read, !ok));
    return ok && read == size;
}

void ReadableFile::ImplTraits::Close(Impl* impl) {
    CloseFileHandle(impl->file);
    delete impl;
}

WrittenFile WrittenFile::Create(const std::string& path) {
    HANDLE file = OpenHandle(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return WrittenFile();
    return WrittenFile(new Impl{file});
}

bool WrittenFile::Write(const void* data, std::size_t size) {
    HANDLE file = impl_.get()->file;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    trace::Call("WriteFile",
                {trace::Arg::Handle(file), trace::Arg::Number(static_cast<long long>(size))},
                trace::Result::Number(written, !ok));
    return ok && written == size;
}

bool WrittenFile::SetLastWriteTime(std::uint64_t fileTime) {
    HANDLE file = impl_.get()->file;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(fileTime & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    const BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    trace::Call("SetFileTime",
                {trace::Arg::Handle(file), nullptr, nullptr, trace::Arg::Hex(fileTime)},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

bool WrittenFile::Close() {
    Impl* impl = impl_.Release();
    if (impl == nullptr)
        return false;
    const BOOL ok = CloseHandle(impl->file);
    trace::Call("CloseHandle", {trace::Arg::Handle(impl->file)}, trace::Result::Bool(ok));
    trace::Forget(impl->file);
    delete impl;
    return ok != FALSE;
}

void WrittenFile::ImplTraits::Close(Impl* impl) {
    CloseFileHandle(impl->file);
    delete impl;
}

} // namespace platform
