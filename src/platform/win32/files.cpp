// File and folder calls of the Windows build, and the C runtime's stream files.
#include "platform/files.h"

#include <cstdio>
#include <io.h>

#include "platform/win32/call_trace.h"
#include "platform/win32/kernel_function.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {

// Looked up once, at FreeSpaceFor's first call, since older Windows lack GetDiskFreeSpaceExA.
KernelFunction getDiskFreeSpaceEx("GetDiskFreeSpaceExA");

} // namespace

bool PathExists(const std::string& path) {
    // Mode 0 asks only whether the path exists, a file or a folder alike; a missing path is traced
    // as a lookup, not a failure.
    const int result = _access(path.c_str(), 0);
    trace::Call("_access", {path, trace::Arg::Number(0)},
                trace::Result::Runtime(result, result != 0).AsLookup());
    return result == 0;
}

// INVALID_FILE_ATTRIBUTES comes back unchanged for a path that cannot be read, so callers compare
// against it.
std::uint32_t GetFileAttrs(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    trace::Call("GetFileAttributesA", {path},
                attributes == INVALID_FILE_ATTRIBUTES
                    ? trace::Result::Number(-1, true).AsLookup()
                    : trace::Result::Number(static_cast<long long>(attributes)));
    return attributes;
}

bool SetFileAttrs(const std::string& path, std::uint32_t attributes) {
    const BOOL ok = SetFileAttributesA(path.c_str(), attributes);
    trace::Call("SetFileAttributesA", {path, trace::Arg::Hex(attributes)}, trace::Result::Bool(ok));
    return ok != FALSE;
}

bool CreateFolder(const std::string& path) {
    const BOOL ok = CreateDirectoryA(path.c_str(), nullptr);
    trace::Call("CreateDirectoryA", {path, nullptr}, trace::Result::Bool(ok).AsMaking());
    return ok != FALSE;
}

bool RemoveFolder(const std::string& path) {
    const BOOL ok = RemoveDirectoryA(path.c_str());
    trace::Call("RemoveDirectoryA", {path}, trace::Result::Bool(ok).AsLookup());
    return ok != FALSE;
}

std::optional<std::string> FullPathName(const std::string& path, std::size_t* nameAt) {
    char buffer[MAX_PATH];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, &name);
    // The length excludes the zero when the name fits and is the size needed when not, so MAX_PATH
    // or more means it did not fit and 0 that the call failed.
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call("GetFullPathNameA",
                {path, trace::Arg::Number(MAX_PATH), ok ? trace::Arg(buffer) : trace::Arg(nullptr),
                 trace::Arg::Symbol("&name")},
                trace::Result::Number(length, !ok));
    if (!ok)
        return std::nullopt;
    *nameAt = name != nullptr ? static_cast<std::size_t>(name - buffer) : length;
    return std::string(buffer, length);
}

bool FreeSpaceFor(const std::string& folder, std::uint64_t* bytes) {
    using GetDiskFreeSpaceExFunction =
        BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    const auto call = getDiskFreeSpaceEx.Get<GetDiskFreeSpaceExFunction>();
    // Where Windows lacks the call the answer is false, as for a failed call, and nothing is
    // traced.
    if (call == nullptr)
        return false;
    ULARGE_INTEGER available;
    // Only the space open to the calling user is asked for; the total and free counts are passed
    // null.
    const BOOL ok = call(folder.c_str(), &available, nullptr, nullptr);
    trace::Call(
        "GetDiskFreeSpaceExA",
        {folder,
         ok ? trace::Arg::Number(static_cast<long long>(available.QuadPart)) : trace::Arg(nullptr),
         nullptr, nullptr},
        trace::Result::Bool(ok));
    if (!ok)
        return false;
    *bytes = available.QuadPart;
    return true;
}

struct StreamFile::Impl {
    FILE* file = nullptr;
};

StreamFile StreamFile::Open(const std::string& path, const char* mode) {
    FILE* file = std::fopen(path.c_str(), mode);
    trace::Name(file, path);
    trace::Result opened = trace::Result::RuntimePointer(file);
    // A file opened for reading may be looked for (an earlier version's log).
    if (mode[0] == 'r')
        opened.AsLookup();
    trace::Call("fopen", {path, mode}, opened);
    // An empty StreamFile: each method below then does nothing and returns its failure value.
    if (file == nullptr)
        return StreamFile();
    return StreamFile(new Impl{file});
}

bool StreamFile::GetLine(char* buffer, int size) {
    if (!impl_)
        return false;
    // fgets stops after a newline or size - 1 characters, so a long line takes several calls; null
    // is end of file or an error, which Failed tells apart.
    const char* line = std::fgets(buffer, size, impl()->file);
    trace::Call("fgets", {trace::Arg::Number(size), trace::Arg::Handle(impl()->file)},
                trace::Result::Text(line));
    return line != nullptr;
}

bool StreamFile::Failed() const {
    // False for an empty StreamFile too, so it is asked after GetLine returns false to tell an
    // error from the end.
    return impl_ && std::ferror(impl()->file) != 0;
}

bool StreamFile::PutText(const std::string& text) {
    if (!impl_)
        return false;
    const int result = std::fputs(text.c_str(), impl()->file);
    trace::Call("fputs", {text, trace::Arg::Handle(impl()->file)},
                trace::Result::Runtime(result, result < 0));
    return result >= 0;
}

std::size_t StreamFile::Write(const void* data, std::size_t size) {
    if (!impl_)
        return 0;
    // Item size 1 makes the count a byte count, so a partial write shows as written < size and is
    // traced as a failure.
    const std::size_t written = std::fwrite(data, 1, size, impl()->file);
    trace::Call(
        "fwrite",
        {trace::Arg::Number(static_cast<long long>(size)), trace::Arg::Handle(impl()->file)},
        trace::Result::Runtime(static_cast<long long>(written), written < size));
    return written;
}

std::size_t StreamFile::Read(void* buffer, std::size_t size) {
    if (!impl_)
        return 0;
    const std::size_t read = std::fread(buffer, 1, size, impl()->file);
    trace::Call(
        "fread",
        {trace::Arg::Number(static_cast<long long>(size)), trace::Arg::Handle(impl()->file)},
        trace::Result::Runtime(static_cast<long long>(read), false));
    // A short read is not traced as a failure, since the end of the file gives one too; the caller
    // compares the count.
    return read;
}

bool StreamFile::Seek(long offset, int origin) {
    if (!impl_)
        return false;
    const int result = std::fseek(impl()->file, offset, origin);
    trace::Call(
        "fseek",
        {trace::Arg::Handle(impl()->file), trace::Arg::Number(offset), trace::Arg::Number(origin)},
        trace::Result::Runtime(result, result != 0).AsLookup());
    return result == 0;
}

long StreamFile::Tell() {
    if (!impl_)
        return -1L;
    const long position = std::ftell(impl()->file);
    trace::Call("ftell", {trace::Arg::Handle(impl()->file)},
                trace::Result::Runtime(position, position < 0));
    return position;
}

void StreamFile::Rewind() {
    if (!impl_)
        return;
    // rewind also clears the stream's error and end-of-file marks and returns nothing, so the
    // trace has no result.
    std::rewind(impl()->file);
    trace::Call("rewind", {trace::Arg::Handle(impl()->file)}, trace::Result::None());
}

// fclose's failure is traced but not passed on, and the impl is freed either way.
void StreamFile::ImplTraits::Close(Impl* impl) {
    const int result = std::fclose(impl->file);
    trace::Call("fclose", {trace::Arg::Handle(impl->file)},
                trace::Result::Runtime(result, result != 0).AsLookup());
    trace::Forget(impl->file);
    delete impl;
}

} // namespace platform
