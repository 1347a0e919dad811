// The trace's file on Windows: opened for appending and shared for writing, each line written
// whole with one WriteFile, so that what a run did is on disk even when it hangs or is ended.
// None of these calls is recorded, and the thread's last error is left as it was.
#include "platform/trace_file.h"

#include <cstddef>

#include "platform/win32/windows_api.h"

namespace platform {

struct TraceFileImpl {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

// The value's decimal digits, zeros in front up to width.
std::string Padded(unsigned value, std::size_t width) {
    const std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), '0') + digits : digits;
}

void WriteStamped(HANDLE file, const std::string& text) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::string line = Padded(now.wHour, 2) + ":" + Padded(now.wMinute, 2) + ":" +
                             Padded(now.wSecond, 2) + "." + Padded(now.wMilliseconds, 3) + " [" +
                             std::to_string(GetCurrentProcessId()) + "] " + text + "\r\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace

void EndTraceFile(TraceFileImpl* file) {
    const DWORD error = GetLastError();
    CloseHandle(file->file);
    delete file;
    SetLastError(error);
}

TraceFile TraceFile::Open(const std::string& path, const std::string& firstLine) {
    const DWORD error = GetLastError();
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    const std::string fullPath = length > 0 && length < MAX_PATH ? full : path;
    // Shared for writing: the uninstaller's temporary copy appends to the same file.
    HANDLE file = CreateFileA(fullPath.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    TraceFile opened;
    if (file != INVALID_HANDLE_VALUE) {
        WriteStamped(file, firstLine);
        opened = TraceFile(new TraceFileImpl{file}, fullPath);
    }
    SetLastError(error);
    return opened;
}

void TraceFile::WriteLine(const std::string& text) {
    const DWORD error = GetLastError();
    WriteStamped(impl_.get()->file, text);
    SetLastError(error);
}

} // namespace platform
