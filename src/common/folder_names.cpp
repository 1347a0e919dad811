/*
 * Splits, joins and creates folder paths, walking each name with the code-page helpers so that
 * separators are matched only as one-byte characters. RealIdentity and IdentityInside work
 * together: the first turns a path into a lower-case final path, and the second compares two such
 * identities by whole components. LinkOnTheWay and CreateFolderChain both build a path one
 * component at a time. The first tests each component for a link; the second creates each one.
 */
#include "common/folder_names.h"

#include "common/ansi_text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/path_identity.h"

namespace common {

namespace {

// pos is where a character starts: neither separator is ever the first byte of a two-byte one.
bool IsSeparatorAt(const std::string& text, std::size_t pos) {
    return pos < text.size() && (text[pos] == '\\' || text[pos] == '/');
}

} // namespace

void NormalizeFolderName(std::string& name) {
    for (std::size_t pos = 0; pos < name.size(); pos = NextCharPos(name, pos)) {
        // Only a one-byte '/' becomes '\', and the trimming runs on the converted name.
        if (name[pos] == '/' && NextCharPos(name, pos) == pos + 1)
            name[pos] = '\\';
    }
    name = TrimChars(name, " \t\r\n\\");
}

void AppendSeparator(std::string& folder) {
    // Both separators count, so a folder ending in '/' gets no extra '\'.
    if (!EndsWithChar(folder, '\\') && !EndsWithChar(folder, '/'))
        folder += '\\';
}

std::string ParentFolder(const char* path) {
    if (path == nullptr)
        return std::string();
    std::string folder = path;
    // Only one trailing '\' is dropped, so "C:\A\\" gives "C:\A".
    if (EndsWithChar(folder, '\\'))
        folder.pop_back();
    const std::size_t last = FindLastChar(folder, '\\');
    // last == 0 covers a path like "\A", which gets the empty text as its parent.
    if (last == std::string::npos || last == 0)
        return std::string();
    return folder.substr(0, last);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = FindLastChar(path, '\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> RealIdentity(const std::string& path) {
    const std::optional<std::string> full = platform::FullLongName(path);
    if (!full)
        return std::nullopt;
    // What is missing of the path lies where the longest part that exists really is.
    std::string reached = *full;
    std::string missing;
    std::optional<std::string> real = platform::FinalPath(reached);
    // Climbs one folder at a time until FinalPath resolves, moving each dropped component to the
    // front of missing. E.g. for "c:\a\b\c" where only "c:\a" exists, missing becomes "\b\c".
    while (!real) {
        const std::string parent = ParentFolder(reached);
        // With no parent left, nothing of the path resolves, and the full long name stands as the
        // identity.
        if (parent.empty()) {
            real = *full;
            missing.clear();
            break;
        }
        missing = reached.substr(parent.size()) + missing;
        reached = parent;
        // A bare drive such as "c:" gets its separator back before FinalPath is asked, since "c:"
        // alone names the drive's current folder.
        real = platform::FinalPath(reached.size() == 2 ? reached + "\\" : reached);
    }
    std::string identity = *real;
    // The size > 2 test stops at the drive, so the root "c:\" becomes "c:", the form
    // IdentityInside compares as a folder.
    while (identity.size() > 2 && EndsWithChar(identity, '\\'))
        identity.pop_back();
    return platform::LowerCase(identity + missing);
}

bool IdentityInside(const std::string& identity, const std::string& folder, bool orSame) {
    // Equal lengths mean inside only when the paths are identical and orSame is set.
    if (identity.size() == folder.size())
        return orSame && identity == folder;
    // A drive's root ("c:") and a folder ("c:\a") alike: the next character is a separator.
    return identity.size() > folder.size() && identity.compare(0, folder.size(), folder) == 0 &&
           identity[folder.size()] == '\\' && !folder.empty();
}

bool LinkOnTheWay(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    AppendSeparator(path);
    const std::size_t start = path.size();
    // The path is built one character at a time so a two-byte character is copied whole. At each
    // separator and at the end, the path so far is tested for a link, skipping a doubled
    // separator. E.g. folder "C:\P" and relative "a\b" test "C:\P\a" and then "C:\P\a\b".
    for (std::size_t pos = 0;; pos = NextCharPos(relative, pos)) {
        const bool end = pos >= relative.size();
        if (end || IsSeparatorAt(relative, pos)) {
            if (path.size() > start && !EndsWithChar(path, '\\') && platform::IsLink(path))
                return true;
            if (end)
                return false;
            path += '\\';
        } else {
            path.append(relative, pos, NextCharPos(relative, pos) - pos);
        }
    }
}

void CreateFolderChain(const std::string& prefix, const std::string& path) {
    // Starting at position 1 leaves a leading '\' alone, so "\a\b" creates prefix + "\a" and then
    // prefix + "\a\b".
    for (std::size_t pos = FindChar(path, '\\', 1); pos != std::string::npos;
         pos = FindChar(path, '\\', pos + 1))
        platform::CreateFolder(prefix + path.substr(0, pos));
    platform::CreateFolder(prefix + path);
}

std::string DriveAndFolder(const std::string& path) {
    std::size_t start = 0;
    // A drive letter counts only when its first byte is a one-byte character.
    if (path.size() >= 2 && path[1] == ':' && NextCharPos(path, 0) == 1)
        start = 2;
    // The folder part runs to the last separator of either kind.
    std::size_t end = start;
    // Each one-byte separator moves the end of the folder part to just after it, so "C:a\b.txt"
    // gives "C:a\".
    for (std::size_t pos = start; pos < path.size(); pos = NextCharPos(path, pos)) {
        if ((path[pos] == '\\' || path[pos] == '/') && NextCharPos(path, pos) == pos + 1)
            end = pos + 1;
    }
    return path.substr(0, end);
}

} // namespace common
