#include "platform/win32/trace_file.h"

#include "run_report/trace_lines.h"

namespace platform::win32 {

HANDLE OpenTraceFile(const std::string& path, std::string* fullPath) {
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    *fullPath = length > 0 && length < MAX_PATH ? full : path;
    return CreateFileA(fullPath->c_str(), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void WriteTraceLine(HANDLE file, const std::string& text) {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::string line = run_report::StampedLine(
        now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentProcessId(), text);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace platform::win32
