#include "records/deferred_operations.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/codepage.h"
#include "platform/delayed_move.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/program_info.h"

namespace records {

namespace {

// WININIT.INI's section is written into a copy beside it, which takes its place once whole,
// and the file itself waits under a name of its own until then.
constexpr char kWinInitStaged[] = "WININIT.PVN";
constexpr char kWinInitKept[] = "WININIT.PVO";

std::string InWindowsFolder(const char* name) {
    return platform::WindowsFolder() + "\\" + name;
}

// WritePrivateProfileSectionA rewrites the whole file, and a write cut short (a full disk, a
// machine whose power goes) would lose every entry after the cut, other programs' too. So the
// section goes into a copy of the file, which takes the file's place by two renames (95, 98
// and Me have no rename that replaces): the file is kept until its replacement is whole.
bool WriteRenameSection(const char* block, bool winInitThere) {
    const std::string winInit = InWindowsFolder(kWinInitFile);
    const std::string kept = InWindowsFolder(kWinInitKept);
    const std::string staged = InWindowsFolder(kWinInitStaged);
    const bool copied = winInitThere
                            ? platform::CopyFileTo(winInit, staged)
                            : platform::RemoveFile(staged) ||
                                  platform::GetFileAttrs(staged) == platform::kInvalidAttributes;
    if (!copied || !platform::WriteIniSection(kRenameSection, block, staged.c_str())) {
        platform::RemoveFile(staged);
        return false;
    }
    if (winInitThere) {
        if (!platform::MoveFileTo(winInit, kept)) {
            platform::RemoveFile(staged);
            return false;
        }
    }
    if (!platform::MoveFileTo(staged, winInit)) {
        // Put back as it was; failing that, the next write puts it back.
        if (!winInitThere || platform::MoveFileTo(kept, winInit))
            platform::RemoveFile(staged);
        return false;
    }
    if (winInitThere)
        platform::RemoveFile(kept);
    return true;
}

// Whether the block holds that entry, letter case aside.
bool Holds(const std::vector<char>& block, std::uint32_t used, const std::string& entry) {
    for (std::size_t start = 0; start < used;) {
        const std::string held(block.data() + start);
        if (platform::LowerCase(held) == platform::LowerCase(entry))
            return true;
        start += held.size() + 1;
    }
    return false;
}

// Adds "key=value" entries, in order, as the last entries of WININIT.INI's "rename" section,
// in one write: all of them or none; nothing when the section already holds the entry given as
// done (true). A section that could not be read (its rewrite would lose other programs'
// entries), was cut on reading, or that the entries would overflow, is left as it is: false.
bool AddRenameEntries(const std::vector<std::string>& entries, const std::string& done = "") {
    TidyWinInit();
    const bool winInitThere =
        platform::GetFileAttrs(InWindowsFolder(kWinInitFile)) != platform::kInvalidAttributes;
    std::vector<char> block(kRenameSectionSize, '\0');
    bool failed = false;
    std::uint32_t used = platform::ReadIniSection(kRenameSection, block.data(), kRenameSectionSize,
                                                  kWinInitFile, &failed);
    if (failed || used >= kRenameSectionSize - 2)
        return false;
    if (!done.empty() && Holds(block, used, done))
        return true;
    for (const std::string& entry : entries) {
        if (used + entry.size() + 2 > kRenameSectionSize)
            return false;
        std::memcpy(block.data() + used, entry.data(), entry.size());
        used += static_cast<std::uint32_t>(entry.size());
        block[used++] = '\0';
        block[used] = '\0';
    }
    return WriteRenameSection(block.data(), winInitThere);
}

bool AddRenameEntry(const std::string& key, const std::string& value) {
    return AddRenameEntries({key + "=" + value});
}

} // namespace

void TidyWinInit() {
    const std::string winInit = InWindowsFolder(kWinInitFile);
    const std::string kept = InWindowsFolder(kWinInitKept);
    const std::string staged = InWindowsFolder(kWinInitStaged);
    const bool keptThere = platform::GetFileAttrs(kept) != platform::kInvalidAttributes;
    const bool stagedThere = platform::GetFileAttrs(staged) != platform::kInvalidAttributes;
    if (!keptThere && !stagedThere)
        return;
    // Stopped between the renames: the rewrite keeps its new copy until the file is back.
    if (keptThere && stagedThere &&
        platform::GetFileAttrs(winInit) == platform::kInvalidAttributes) {
        if (platform::MoveFileTo(kept, winInit))
            platform::RemoveFile(staged);
        return;
    }
    // Else what a rewrite could not delete: a copy it failed to fill, or the file it replaced
    // (which Windows may have carried out since, so that it must never come back).
    if (keptThere)
        platform::RemoveFile(kept);
    if (stagedThere)
        platform::RemoveFile(staged);
}

bool DeleteFileAtRestart(const std::string& path) {
    if (platform::ScheduleDelayedMove(path, nullptr))
        return true;
    return AddRenameEntry(kDeletionTarget, path);
}

bool RenameFileAtRestart(const std::string& existing, const std::string& newPath) {
    if (platform::ScheduleDelayedMove(existing, newPath.c_str()))
        return true;
    return AddRenameEntry(newPath, existing);
}

bool ReplaceFileAtRestart(const std::string& staged, const std::string& path) {
    if (platform::ScheduleDelayedMove(staged, path.c_str(), true))
        return true;
    // A staging of an earlier run already waits with its deletion: a second deletion would
    // take away the file its rename puts in place, and that rename brings this file.
    const std::string rename = path + "=" + staged;
    return AddRenameEntries({std::string(kDeletionTarget) + "=" + path, rename}, rename);
}

} // namespace records
