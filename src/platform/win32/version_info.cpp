// Version resources in the Windows build.
#include "platform/version_info.h"

#include <cstdio>
#include <vector>

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

bool ReadFixedFileVersion(const std::string& path, std::uint32_t* versionMS,
                          std::uint32_t* versionLS) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    trace::Call("GetFileVersionInfoSizeA", {path}, trace::Result::Number(size, size == 0));
    if (size == 0)
        return false;
    std::vector<char> block(size);
    const BOOL read = GetFileVersionInfoA(path.c_str(), 0, size, block.data());
    trace::Call("GetFileVersionInfoA", {path, trace::Arg::Number(0), trace::Arg::Number(size)},
                trace::Result::Bool(read));
    if (!read)
        return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    char root[] = "\\";
    const BOOL found = VerQueryValueA(block.data(), root, reinterpret_cast<void**>(&info), &length);
    const bool whole = found && info != nullptr && length >= sizeof(VS_FIXEDFILEINFO);
    char version[48] = "";
    if (whole)
        std::snprintf(version, sizeof version, "%lu.%lu.%lu.%lu", info->dwFileVersionMS >> 16,
                      info->dwFileVersionMS & 0xFFFF, info->dwFileVersionLS >> 16,
                      info->dwFileVersionLS & 0xFFFF);
    trace::Call("VerQueryValueA", {trace::Arg::Symbol("block"), root, trace::Arg::Symbol(version)},
                trace::Result::Bool(found));
    if (!whole)
        return false;
    *versionMS = info->dwFileVersionMS;
    *versionLS = info->dwFileVersionLS;
    return true;
}

} // namespace platform
