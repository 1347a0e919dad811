// Profile sections: GetPrivateProfileSectionA and WritePrivateProfileSectionA.
#include "platform/profile.h"

#include <cstring>

#include "platform/files.h"
#include "platform/program_info.h"
#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// The size of a section block: its entries, each with its zero byte, without the final zero.
DWORD BlockSize(const char* block) {
    const char* end = block;
    while (*end != '\0')
        end += std::strlen(end) + 1;
    return static_cast<DWORD>(end - block);
}

// The profile call reads a file it cannot open as an empty one. A missing file is empty
// indeed; one that is there must open for reading.
bool Readable(const char* file) {
    const std::string name = file != nullptr ? file : "";
    const std::string path =
        name.find_first_of("\\/:") == std::string::npos ? WindowsFolder() + "\\" + name : name;
    const std::uint32_t attributes = GetFileAttrs(path);
    if (attributes == kInvalidAttributes)
        return true;
    if (attributes & kAttrDirectory)
        return false;
    return static_cast<bool>(StreamFile::Open(path, "rb"));
}

} // namespace

std::uint32_t ReadIniSection(const char* section, char* buffer, std::uint32_t size,
                             const char* file, bool* failed) {
    const DWORD length = GetPrivateProfileSectionA(section, buffer, size, file);
    trace::Call(
        "GetPrivateProfileSectionA",
        {section, trace::Arg::Data(REG_MULTI_SZ, buffer, length), trace::Arg::Number(size), file},
        trace::Result::Number(length));
    if (failed != nullptr)
        *failed = length == 0 && !Readable(file);
    return length;
}

bool WriteIniSection(const char* section, const char* block, const char* file) {
    const BOOL ok = WritePrivateProfileSectionA(section, block, file);
    trace::Call("WritePrivateProfileSectionA",
                {section, trace::Arg::Data(REG_MULTI_SZ, block, BlockSize(block)), file},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

} // namespace platform
