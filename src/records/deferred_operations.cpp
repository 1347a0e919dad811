#include "records/deferred_operations.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/delayed_move.h"
#include "platform/profile.h"

namespace {

// Adds "key=value" as the last entry of WININIT.INI's "rename" section. A section that could
// not be read (its rewrite would lose other programs' entries), was cut on reading, or that
// the entry would overflow, is left as it is: false.
bool AddRenameEntry(const std::string& key, const std::string& value) {
    std::vector<char> block(kRenameSectionSize, '\0');
    bool failed = false;
    const std::uint32_t used = platform::ReadIniSection(kRenameSection, block.data(),
                                                        kRenameSectionSize, kWinInitFile, &failed);
    const std::string entry = key + "=" + value;
    if (failed || used >= kRenameSectionSize - 2 || used + entry.size() + 2 > kRenameSectionSize)
        return false;
    std::memcpy(block.data() + used, entry.data(), entry.size());
    block[used + entry.size()] = '\0';
    block[used + entry.size() + 1] = '\0';
    return platform::WriteIniSection(kRenameSection, block.data(), kWinInitFile);
}

} // namespace

bool DeleteFileAtRestart(const std::string& path) {
    if (platform::ScheduleDelayedMove(path, nullptr))
        return true;
    return AddRenameEntry(kDeletionTarget, path);
}

void RenameFileAtRestart(const std::string& existing, const std::string& newPath) {
    if (platform::ScheduleDelayedMove(existing, newPath.c_str()))
        return;
    AddRenameEntry(newPath, existing);
}
