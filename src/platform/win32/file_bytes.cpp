// A file's bytes read at any offset, and a file written anew: the Windows handle calls
// themselves. Offsets and sizes go in two 32-bit halves, as Windows 95, 98 and Me have them.
#include "platform/file_bytes.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// The handle behind a ByteFile; OpenHandle makes one only for a handle that opened, so a ByteFile
// holding an impl always holds an open file.
struct ByteFileImpl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

// Returns a new ByteFileImpl that the caller owns, or null when CreateFileA failed. The trace
// names the flags from the three combinations the openers below pass: any other access shows as
// GENERIC_WRITE, any other disposition as CREATE_ALWAYS.
ByteFileImpl* OpenHandle(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool failed = file == INVALID_HANDLE_VALUE;
    if (!failed)
        trace::Name(file, path);
    trace::Call("CreateFileA",
                {path,
                 trace::Arg::Symbol(access == GENERIC_READ ? "GENERIC_READ" : "GENERIC_WRITE"),
                 trace::Arg::Symbol(share == FILE_SHARE_READ ? "FILE_SHARE_READ" : "0"),
                 trace::Arg::Symbol(disposition == OPEN_EXISTING ? "OPEN_EXISTING"
                                    : disposition == CREATE_NEW  ? "CREATE_NEW"
                                                                 : "CREATE_ALWAYS")},
                trace::Result::Handle(file, failed));
    return failed ? nullptr : new ByteFileImpl{file};
}

// Deletes impl whatever CloseHandle returns, so impl must not be used afterwards, and drops the
// handle's name from the trace.
bool CloseFile(ByteFileImpl* impl) {
    const BOOL ok = CloseHandle(impl->file);
    trace::Call("CloseHandle", {trace::Arg::Handle(impl->file)}, trace::Result::Bool(ok));
    trace::Forget(impl->file);
    delete impl;
    return ok != FALSE;
}

// Traces a read or a write of size bytes that moved done of them; true when it moved all.
bool Transferred(const char* call, HANDLE file, std::size_t size, DWORD done, BOOL ok) {
    trace::Call(call, {trace::Arg::Handle(file), trace::Arg::Number(static_cast<long long>(size))},
                trace::Result::Number(done, !ok));
    // A short count fails even when the call succeeded: asking 100 bytes 40 before the end gives
    // ok with done 40, and so false.
    return ok && done == size;
}

} // namespace

// Drops CloseHandle's result; only Close reports whether closing succeeded.
void EndByteFile(ByteFileImpl* file) {
    CloseFile(file);
}

ByteFile ByteFile::OpenToRead(const std::string& path) {
    // Others may still open the file to read but not to write while it is open; a failed open
    // gives a ByteFile holding null.
    return ByteFile(OpenHandle(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
}

ByteFile ByteFile::Create(const std::string& path) {
    return ByteFile(OpenHandle(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
}

ByteFile ByteFile::CreateNew(const std::string& path) {
    // CREATE_NEW fails when the file exists, so nothing is overwritten; Create truncates instead.
    return ByteFile(OpenHandle(path, GENERIC_WRITE, 0, CREATE_NEW));
}

bool ByteFile::Size(std::uint64_t* size) {
    HANDLE file = impl_.get()->file;
    DWORD high = 0;
    // INVALID_FILE_SIZE is also a real low half, so only a last error set by the call tells a
    // failure, and it is cleared first.
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    const bool failed = low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR;
    // High 1 and low 16 give 4294967312.
    const std::uint64_t bytes = std::uint64_t{high} << 32 | low;
    trace::Call("GetFileSize", {trace::Arg::Handle(file)},
                trace::Result::Number(static_cast<long long>(bytes), failed));
    if (failed)
        return false;
    *size = bytes;
    return true;
}

bool ByteFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    HANDLE file = impl_.get()->file;
    // An offset of 5000000000 goes as high 1 and low 705032704; the low half is cleared of errors
    // for the same reason as in Size.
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
    return Transferred("ReadFile", file, size, read, ok);
}

bool ByteFile::Write(const void* data, std::size_t size) {
    HANDLE file = impl_.get()->file;
    DWORD written = 0;
    // Write does not seek, so writes follow one another from where the file stands.
    const BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
    return Transferred("WriteFile", file, size, written, ok);
}

bool ByteFile::SetLastWriteTime(std::uint64_t fileTime) {
    HANDLE file = impl_.get()->file;
    FILETIME time;
    // Creation and access times are passed null, so they stay as they are.
    time.dwLowDateTime = static_cast<DWORD>(fileTime & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    const BOOL ok = SetFileTime(file, nullptr, nullptr, &time);
    trace::Call("SetFileTime",
                {trace::Arg::Handle(file), nullptr, nullptr, trace::Arg::Hex(fileTime)},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

bool ByteFile::Close() {
    // Taken out of the holder first, so its end function does not close it again; a ByteFile
    // closed before or never opened gives false.
    ByteFileImpl* impl = impl_.Release();
    return impl != nullptr && CloseFile(impl);
}

} // namespace platform
