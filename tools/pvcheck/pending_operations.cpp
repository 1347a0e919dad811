/*
 * Reads the file operations Windows carries out at its next start from the delayed-move list in
 * the registry and from the "rename" section of WININIT.INI, and turns both into one ordered list
 * of PendingOperation. FilesAfterRestart replays that list over the files as they are now, to
 * answer for each path whether a file is there after the restart and whether an operation takes it
 * away. Paths are keyed by their lower-case form, so spellings that differ only in case are one
 * file.
 */
#include "pvcheck/pending_operations.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/delayed_move.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace {

// The delayed-move list names files in the system's own form, "\??\C:\...", and a rename
// that may replace its target with a leading "!".
std::string WithoutSystemPrefix(std::string path) {
    if (!path.empty() && path[0] == '!')
        path.erase(0, 1);
    if (path.compare(0, 4, "\\??\\") == 0)
        path.erase(0, 4);
    return path;
}

// Queries the value twice, first for its size and then for its data; a missing key, a missing
// value or a size of zero gives an empty list.
std::vector<std::string> ReadMultiString(platform::RegKey root, const char* key, const char* name) {
    std::vector<std::string> strings;
    platform::ScopedKey opened;
    if (platform::OpenKey(root, key, platform::kKeyQueryValue, opened.out()) !=
        platform::kErrorSuccess)
        return strings;
    std::uint32_t size = 0;
    if (platform::QueryValue(opened.get(), name, nullptr, nullptr, &size) !=
            platform::kErrorSuccess ||
        size == 0)
        return strings;
    std::string data(size, '\0');
    if (platform::QueryValue(opened.get(), name, nullptr, &data[0], &size) !=
        platform::kErrorSuccess)
        return strings;
    data.resize(size);
    return platform::SplitMultiString(data);
}

// The "rename" section is read whole; a block this large holds far more than the setup's
// own 16384 bytes.
constexpr std::uint32_t kSectionBufferSize = 65536;
constexpr char kDeleteTarget[] = "NUL";

bool IsFile(const std::string& path) {
    const std::uint32_t attributes = platform::GetFileAttrs(path);
    return attributes != platform::kInvalidAttributes && !(attributes & platform::kAttrDirectory);
}

} // namespace

std::vector<PendingOperation> ReadPendingOperations() {
    std::vector<PendingOperation> operations;
    // Pairs of the file and its new name; an empty new name deletes. The list ends with an
    // empty string.
    const std::vector<std::string> strings = ReadMultiString(
        platform::kLocalMachine, platform::kSessionManagerKey, platform::kPendingRenamesValue);
    for (std::size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
        const std::string target = strings[i + 1];
        operations.push_back({WithoutSystemPrefix(strings[i]),
                              target.empty() ? std::string() : WithoutSystemPrefix(target)});
    }

    std::vector<char> block(kSectionBufferSize, '\0');
    platform::ReadIniSection("rename", block.data(), kSectionBufferSize, "WININIT.INI");
    // The last byte is forced to zero, so the walk below ends inside the block even when the
    // section fills it.
    block.back() = '\0';
    for (const char* entry = block.data(); *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string line = entry;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string target = line.substr(0, equals);
        // In WININIT.INI the new name stands before "=" and the file after it, and NUL, in any
        // case, deletes: "NUL=C:\P\old.dll" becomes {"C:\P\old.dll", ""}.
        const bool deletion = platform::LowerCase(target) == platform::LowerCase(kDeleteTarget);
        operations.push_back({line.substr(equals + 1), deletion ? std::string() : target});
    }
    return operations;
}

// On a path's first mention the lambda records whether it is a file now. The bool it returns by
// reference stays valid while later paths are added, because std::map never moves its elements, so
// from is still good after to is inserted.
FilesAfterRestart::FilesAfterRestart(const std::vector<PendingOperation>& operations) {
    auto there = [this](const std::string& path) -> bool& {
        const std::string key = platform::LowerCase(path);
        auto found = after_.find(key);
        if (found == after_.end())
            found = after_.emplace(key, IsFile(path)).first;
        return found->second;
    };
    for (const PendingOperation& operation : operations) {
        bool& from = there(operation.path);
        goes_[platform::LowerCase(operation.path)] = true;
        if (operation.IsDeletion()) {
            from = false;
            continue;
        }
        bool& to = there(operation.newPath);
        // A rename moves a file only when its source is there at that point of the replay and its
        // target is not. With a.tmp present and a.dll absent, a.dll becomes there and a.tmp gone.
        // When both names give the same key, from and to are one bool and nothing changes.
        if (from && !to) {
            to = true;
            from = false;
        }
    }
}

bool FilesAfterRestart::ThereNow(const std::string& path) const {
    return IsFile(path);
}

bool FilesAfterRestart::ThereAfter(const std::string& path) const {
    const auto found = after_.find(platform::LowerCase(path));
    return found == after_.end() ? IsFile(path) : found->second;
}

// A path that is acted on but is there again after the replay does not go, for example one deleted
// and then recreated by a later rename.
bool FilesAfterRestart::Goes(const std::string& path) const {
    return goes_.count(platform::LowerCase(path)) > 0 && !ThereAfter(path);
}

// The appended backslash keeps "C:\Pic" from matching "C:\Pictures\x"; the folder itself is not
// inside itself.
bool IsInsideFolder(const std::string& path, const std::string& folder) {
    const std::string inside = platform::LowerCase(folder + "\\");
    return platform::LowerCase(path).compare(0, inside.size(), inside) == 0;
}
