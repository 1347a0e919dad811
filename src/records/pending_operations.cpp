/*
 * Gathers the file operations Windows still has to carry out at its next start into one list of
 * PendingOperation records. It reads the session manager's delayed-move value first, then
 * WININIT.INI's "rename" section. FilesAfterRestart replays that list in order over the files
 * present now. For each path it meets, it keeps whether a file will be there once the operations
 * are done, and it marks which paths an operation starts from. A read that fails sets readFailed
 * instead of passing as an empty list, so a caller can tell "nothing pending" from "not known".
 */
#include "records/pending_operations.h"

#include <cstdint>
#include <cstring>

#include "platform/codepage.h"
#include "platform/delayed_move.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "records/deferred_operations.h"

namespace records {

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

// "NUL" in any letter case; ASCII letters alone, so no code page can make another text match.
bool IsDeletionTarget(const std::string& target) {
    if (target.size() != std::strlen(kDeletionTarget))
        return false;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char c = target[i];
        // Only lower-case ASCII letters are raised, so "nul" and "Nul" match; any other byte is
        // compared as it stands.
        if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != kDeletionTarget[i])
            return false;
    }
    return true;
}

// The section is read whole: a first buffer far larger than the setup's own 16384-byte block,
// larger ones while the profile call reports the block cut, up to one of 1 MiB. A block cut
// even there is a failed read: its last entries would be lost, and one of them cut short.
constexpr std::uint32_t kFirstSectionBuffer = 65536;
constexpr std::uint32_t kLastSectionBuffer = 1u << 20;

bool IsFile(const std::string& path) {
    const std::uint32_t attributes = platform::GetFileAttrs(path);
    return attributes != platform::kInvalidAttributes && !(attributes & platform::kAttrDirectory);
}

} // namespace

std::vector<PendingOperation> ParseDelayedMoves(const std::string& multiString) {
    std::vector<PendingOperation> operations;
    const std::vector<std::string> strings = platform::SplitMultiString(multiString);
    // The value holds pairs of strings, the source and then its target. An empty source ends the
    // list, and a last string without its target is passed over.
    for (std::size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
        const std::string& target = strings[i + 1];
        // An empty target is a deletion. The '!' is tested on the raw target, because
        // WithoutSystemPrefix removes it.
        operations.push_back({WithoutSystemPrefix(strings[i]),
                              target.empty() ? std::string() : WithoutSystemPrefix(target),
                              !target.empty() && target[0] == '!'});
    }
    return operations;
}

std::vector<PendingOperation> ParseRenameSection(const std::string& block) {
    std::vector<PendingOperation> operations;
    // Entries are separated by zero bytes, and an empty entry (two zeros in a row) ends the
    // section.
    for (std::size_t start = 0; start < block.size() && block[start] != '\0';) {
        std::size_t end = block.find('\0', start);
        if (end == std::string::npos)
            end = block.size();
        const std::string entry = block.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string target = entry.substr(0, equals);
        // An entry is "newPath=existing", so the text after the first '=' is the file operated on;
        // a "NUL" target, in any letter case, becomes an empty newPath, a deletion. A line without
        // '=' was passed over above.
        operations.push_back(
            {entry.substr(equals + 1), IsDeletionTarget(target) ? std::string() : target});
    }
    return operations;
}

PendingList ReadDelayedMoves() {
    PendingList list;
    platform::ScopedKey key;
    const long opened = platform::OpenKey(platform::kLocalMachine, platform::kSessionManagerKey,
                                          platform::kKeyQueryValue, key.out());
    // A missing key means nothing is pending. Any other failure to open falls through the queries
    // untouched and ends as readFailed.
    if (opened == platform::kErrorFileNotFound)
        return list;
    std::uint32_t size = 0;
    long status = opened;
    if (status == platform::kErrorSuccess)
        status = platform::QueryValue(key.get(), platform::kPendingRenamesValue, nullptr, nullptr,
                                      &size);
    // A missing or empty value means nothing is pending.
    if (status == platform::kErrorFileNotFound || (status == platform::kErrorSuccess && size == 0))
        return list;
    std::string data(size, '\0');
    if (status == platform::kErrorSuccess)
        status = platform::QueryValue(key.get(), platform::kPendingRenamesValue, nullptr, &data[0],
                                      &size);
    if (status != platform::kErrorSuccess) {
        list.readFailed = true;
        return list;
    }
    // size now holds the byte count the second query reported, and data is cut to it.
    data.resize(size);
    list.operations = ParseDelayedMoves(data);
    return list;
}

PendingList ReadRenameSection() {
    PendingList list;
    // Doubling from 65536 tries 65536, 131072, 262144, 524288 and 1048576 bytes: five reads at
    // most.
    for (std::uint32_t size = kFirstSectionBuffer;; size *= 2) {
        std::vector<char> block(size, '\0');
        bool failed = false;
        const std::uint32_t used =
            platform::ReadIniSection(kRenameSection, block.data(), size, kWinInitFile, &failed);
        if (failed) {
            list.readFailed = true;
            return list;
        }
        // A count of size - 2 is how the profile call reports a cut section, so only a smaller
        // count proves the block whole.
        if (used < size - 2) {
            list.operations = ParseRenameSection(std::string(block.data(), used));
            return list;
        }
        if (size >= kLastSectionBuffer) {
            list.readFailed = true;
            return list;
        }
    }
}

PendingList ReadPendingOperations() {
    PendingList list = ReadDelayedMoves();
    const PendingList section = ReadRenameSection();
    list.operations.insert(list.operations.end(), section.operations.begin(),
                           section.operations.end());
    // One failed source makes the whole list unreliable, even though the other source's entries
    // are kept.
    list.readFailed = list.readFailed || section.readFailed;
    return list;
}

FilesAfterRestart::FilesAfterRestart(const std::vector<PendingOperation>& operations) {
    // Finds the path's entry in after_ by its lower-case key, creating it the first time from
    // whether a file is there now. It returns a reference, so the replay below updates the entry
    // in place.
    auto there = [this](const std::string& path) -> bool& {
        const std::string key = platform::LowerCase(path);
        auto found = after_.find(key);
        if (found == after_.end())
            found = after_.emplace(key, IsFile(path)).first;
        return found->second;
    };
    for (const PendingOperation& operation : operations) {
        bool& from = there(operation.path);
        // Every path an operation starts from is marked, even when the operation turns out to move
        // nothing.
        goes_[platform::LowerCase(operation.path)] = true;
        if (operation.IsDeletion()) {
            from = false;
            continue;
        }
        bool& to = there(operation.newPath);
        // A rename takes effect only when its source is there and its target is free or may be
        // replaced; otherwise both stay as they were. Example: a.tmp renamed to a.exe, with a.exe
        // present and replaces false, leaves both files where they are.
        if (from && (!to || operation.replaces)) {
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
    // A path that no operation touches is looked up on disk as it is now.
    return found == after_.end() ? IsFile(path) : found->second;
}

bool FilesAfterRestart::Goes(const std::string& path) const {
    // A path counts as going only when an operation starts from it and nothing is left there after
    // the replay, so a path that a later rename fills again does not count.
    return goes_.count(platform::LowerCase(path)) > 0 && !ThereAfter(path);
}

} // namespace records
