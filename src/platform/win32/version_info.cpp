// Version resources in the Windows build, through VERSION.dll from the system folder: it is no
// known system library, so a copy beside the program would otherwise be the one loaded.
#include "platform/version_info.h"

#include <cstdio>
#include <vector>

#include "platform/win32/call_trace.h"
#include "platform/win32/system_library.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// The three entry points of the version library, held as pointers so that they are looked up at
// run time; all three are the ANSI variants, taking the path as code-page text.
struct VersionFunctions {
    DWORD(WINAPI* getSize)(LPCSTR, LPDWORD);
    BOOL(WINAPI* getInfo)(LPCSTR, DWORD, DWORD, LPVOID);
    BOOL(WINAPI* query)(LPCVOID, LPCSTR, LPVOID*, PUINT);
};

// Null members when the library or a function cannot be had.
const VersionFunctions& Version() {
    // Built once, on the first call, as a function-local static: every later call returns the same
    // pointers without looking the library up again.
    static const VersionFunctions functions = [] {
        HMODULE library = win32::SystemLibrary("version.dll");
        return VersionFunctions{
            win32::LibraryFunction<decltype(VersionFunctions::getSize)>(library,
                                                                        "GetFileVersionInfoSizeA"),
            win32::LibraryFunction<decltype(VersionFunctions::getInfo)>(library,
                                                                        "GetFileVersionInfoA"),
            win32::LibraryFunction<decltype(VersionFunctions::query)>(library, "VerQueryValueA")};
    }();
    return functions;
}

} // namespace

bool ReadFixedFileVersion(const std::string& path, std::uint32_t* versionMS,
                          std::uint32_t* versionLS) {
    const VersionFunctions& version = Version();
    // A missing pointer is reported the same way as a file without a version resource, so callers
    // cannot tell the two apart.
    if (version.getSize == nullptr || version.getInfo == nullptr || version.query == nullptr)
        return false;
    // The handle the size call fills is not used; the read below is passed 0 in its place.
    DWORD ignored = 0;
    DWORD size = version.getSize(path.c_str(), &ignored);
    trace::Call("GetFileVersionInfoSizeA", {path}, trace::Result::Number(size, size == 0));
    // A size of 0 is the failure result of the size call: the file has no version resource, or it
    // could not be read.
    if (size == 0)
        return false;
    std::vector<char> block(size);
    const BOOL read = version.getInfo(path.c_str(), 0, size, block.data());
    trace::Call("GetFileVersionInfoA", {path, trace::Arg::Number(0), trace::Arg::Number(size)},
                trace::Result::Bool(read));
    if (!read)
        return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    char root[] = "\\";
    const BOOL found = version.query(block.data(), root, reinterpret_cast<void**>(&info), &length);
    // The block counts only when the query succeeded and returned a pointer to at least a whole
    // structure, so the fields read below are never past its end.
    const bool whole = found && info != nullptr && length >= sizeof(VS_FIXEDFILEINFO);
    char text[48] = "";
    if (whole)
        std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", info->dwFileVersionMS >> 16,
                      info->dwFileVersionMS & 0xFFFF, info->dwFileVersionLS >> 16,
                      info->dwFileVersionLS & 0xFFFF);
    // The trace shows the version text as the query's output, but its result is the query's own
    // success, not whether the block was whole.
    trace::Call("VerQueryValueA", {trace::Arg::Symbol("block"), root, trace::Arg::Symbol(text)},
                trace::Result::Bool(found));
    if (!whole)
        return false;
    *versionMS = info->dwFileVersionMS;
    *versionLS = info->dwFileVersionLS;
    return true;
}

} // namespace platform
