// What a path is, asked of Windows: GetFullPathNameA and GetLongPathNameA for its name,
// CreateFileA and GetFinalPathNameByHandleA for where it leads, the reparse-point attribute
// for whether it is a link. The two newer calls are looked up at their first use, since older
// Windows lack them.
#include "platform/path_identity.h"

#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/scoped_handle.h"
#include "platform/win32/call_trace.h"
#include "platform/win32/kernel_function.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

using GetLongPathNameFunction = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
using GetFinalPathNameByHandleFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);

KernelFunction getLongPathName("GetLongPathNameA");
KernelFunction getFinalPathNameByHandle("GetFinalPathNameByHandleA");

// A handle of CreateFileA, closed with CloseHandle.
struct OpenedTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) { return handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) {
        const BOOL ok = CloseHandle(handle);
        trace::Call("CloseHandle", {trace::Arg::Handle(handle)}, trace::Result::Bool(ok));
    }
};
using Opened = ScopedHandle<OpenedTraits>;

// Opens what the name reaches without asking for any access, sharing everything, so that
// nobody's use of it stands in the way; a folder opens too.
Opened OpenToLookAt(const std::string& path, DWORD flags, const char* flagNames) {
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    trace::Call("CreateFileA",
                {path, trace::Arg::Number(0),
                 trace::Arg::Symbol("FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE"),
                 nullptr, trace::Arg::Symbol("OPEN_EXISTING"), trace::Arg::Symbol(flagNames),
                 nullptr},
                trace::Result::Handle(handle, handle == INVALID_HANDLE_VALUE).AsLookup());
    return Opened(handle);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The positions of the backslashes in text, from a position on, stepping by characters of
// the code page (a second byte may be a backslash).
std::vector<std::size_t> Backslashes(const std::string& text, std::size_t from) {
    std::vector<std::size_t> positions;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size())
            ++i;
        else if (text[i] == '\\')
            positions.push_back(i);
    }
    return positions;
}

// Whether a name of the path ("C:\..." after its "\\?\") is one an ordinary path can reach:
// Windows passes a "\\?\" path on unparsed, where "/" is no separator, ".", ".." and empty
// components are invalid, and a name may end in a dot or a blank that ordinary paths lose.
bool OrdinaryPathsReach(const std::string& path) {
    std::vector<std::size_t> ends = Backslashes(path, 2);
    ends.push_back(path.size());
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        const std::string name = path.substr(ends[i] + 1, ends[i + 1] - ends[i] - 1);
        const bool trailing = i + 2 == ends.size();
        if (name.empty() ? !trailing
                         : (name == "." || name == ".." || name.back() == '.' ||
                            name.back() == ' ' || name.find('/') != std::string::npos))
            return false;
    }
    return true;
}

// Whether the path holds a character that no name may hold: a wildcard would be taken for a
// search by the lookup of long names.
bool HoldsForbiddenCharacter(const std::string& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < path.size())
            ++i;
        else if (c < 32 || std::strchr("\"<>|*?", c) != nullptr || (c == ':' && i != 1))
            return true;
    }
    return false;
}

std::optional<std::string> FullName(const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call("GetFullPathNameA",
                {path, trace::Arg::Number(MAX_PATH), ok ? trace::Arg(buffer) : trace::Arg(nullptr),
                 nullptr},
                trace::Result::Number(length, !ok));
    if (!ok)
        return std::nullopt;
    return std::string(buffer, length);
}

// GetLongPathNameA of a path that exists whole; none when it does not (or does not fit).
std::optional<std::string> LongName(GetLongPathNameFunction getLong, const std::string& path) {
    char buffer[MAX_PATH];
    const DWORD length = getLong(path.c_str(), buffer, MAX_PATH);
    const bool ok = length > 0 && length < MAX_PATH;
    trace::Call("GetLongPathNameA",
                {path, ok ? trace::Arg(buffer) : trace::Arg(nullptr), trace::Arg::Number(MAX_PATH)},
                trace::Result::Number(length, !ok).AsLookup());
    if (!ok)
        return std::nullopt;
    return std::string(buffer, length);
}

} // namespace

std::optional<std::string> FullLongName(const std::string& path) {
    std::string rest = path;
    if (path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // A device path: only a drive's path behind "\\?\" or "\\.\" is a file's.
        if (path.size() < 4 || (path[2] != '?' && path[2] != '.') || !IsSeparator(path[3]))
            return std::nullopt;
        const bool verbatim = path.compare(0, 4, "\\\\?\\") == 0;
        rest = path.substr(4);
        if (rest.size() < 3 || !IsDriveLetter(rest[0]) || rest[1] != ':' ||
            !(verbatim ? rest[2] == '\\' : IsSeparator(rest[2])))
            return std::nullopt;
        if (verbatim && !OrdinaryPathsReach(rest))
            return std::nullopt;
    }
    if (rest.empty() || HoldsForbiddenCharacter(rest))
        return std::nullopt;
    const std::optional<std::string> full = FullName(rest);
    if (!full || full->size() < 3 || !IsDriveLetter((*full)[0]) || (*full)[1] != ':' ||
        (*full)[2] != '\\')
        return std::nullopt;
    auto getLong = getLongPathName.Get<GetLongPathNameFunction>();
    if (getLong == nullptr)
        return full;
    // The longest part that exists is expanded, one component dropped at a time; a drive's
    // root always stays.
    const std::vector<std::size_t> backslashes = Backslashes(*full, 0);
    for (std::size_t i = backslashes.size() + 1; i-- > 0;) {
        const std::size_t end = i == backslashes.size() ? full->size() : backslashes[i];
        const std::size_t cut = end == 2 ? 3 : end; // "C:\" keeps its backslash
        if (const auto expanded = LongName(getLong, full->substr(0, cut)))
            return *expanded + full->substr(cut);
        if (end <= 2)
            break;
    }
    return full;
}

std::optional<std::string> FinalPath(const std::string& path) {
    auto getFinal = getFinalPathNameByHandle.Get<GetFinalPathNameByHandleFunction>();
    if (getFinal == nullptr)
        return std::nullopt;
    const Opened file =
        OpenToLookAt(path, FILE_FLAG_BACKUP_SEMANTICS, "FILE_FLAG_BACKUP_SEMANTICS");
    if (!file)
        return std::nullopt;
    std::vector<char> buffer(MAX_PATH);
    DWORD length = 0;
    // A path that does not fit is told by the size it needs.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS: the long names, after a drive letter.
        length = getFinal(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        trace::Call(
            "GetFinalPathNameByHandleA",
            {trace::Arg::Handle(file.get()),
             length > 0 && length < buffer.size() ? trace::Arg(buffer.data()) : trace::Arg(nullptr),
             trace::Arg::Number(static_cast<long long>(buffer.size())),
             trace::Arg::Symbol("FILE_NAME_NORMALIZED | VOLUME_NAME_DOS")},
            trace::Result::Number(length, length == 0));
        if (length < buffer.size())
            break;
        buffer.resize(length + 1);
    }
    if (length == 0 || length >= buffer.size())
        return std::nullopt;
    const std::string text(buffer.data(), length);
    if (text.compare(0, 8, "\\\\?\\UNC\\") == 0)
        return "\\\\" + text.substr(8);
    if (text.compare(0, 4, "\\\\?\\") == 0)
        return text.substr(4);
    return text;
}

bool IsLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    trace::Call("GetFileAttributesA", {path},
                attributes == INVALID_FILE_ATTRIBUTES
                    ? trace::Result::Number(-1, true).AsLookup()
                    : trace::Result::Number(static_cast<long long>(attributes)));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return true;
    if (const Opened entry =
            OpenToLookAt(path, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         "FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT")) {
        BY_HANDLE_FILE_INFORMATION information;
        const BOOL ok = GetFileInformationByHandle(entry.get(), &information);
        trace::Call("GetFileInformationByHandle", {trace::Arg::Handle(entry.get()), nullptr},
                    trace::Result::Bool(ok));
        if (ok && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
    }
    // Where neither tells, a name that is no link leads where its folder leads, on to itself.
    const std::optional<std::string> name = FullLongName(path);
    if (!name)
        return false;
    const std::vector<std::size_t> backslashes = Backslashes(*name, 0);
    const std::size_t last = backslashes.empty() ? 0 : backslashes.back();
    if (last < 2 || last + 1 >= name->size())
        return false; // a drive's root
    const std::optional<std::string> reached = FinalPath(*name);
    const std::optional<std::string> folder = FinalPath(name->substr(0, last == 2 ? 3 : last));
    if (!reached || !folder)
        return false;
    std::string expected = *folder;
    if (expected.empty() || expected.back() != '\\')
        expected += '\\';
    expected += name->substr(last + 1);
    return LowerCase(*reached) != LowerCase(expected);
}

} // namespace platform
