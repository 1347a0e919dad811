/*
 * Decides whether a folder may be uninstalled, and tells the user when it may not. ReadLogKind
 * tells a package manifest from an install log by the lines an install appends. SameFolder
 * compares the folder with the path the registry records, by identity rather than spelling.
 * IsRemovableInstallation rejects a manifest first, then lets an existing recorded folder decide,
 * and falls back on the log only without one.
 */
#include "uninstall/installation_check.h"

#include <cstdio>

#include "common/ansi_text.h"
#include "common/app_message_box.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/path_identity.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "records/log_format.h"

namespace uninstall {

namespace {

constexpr unsigned kNotAnInstallationMessage = 31;

enum class LogKind { None, Manifest, InstallLog };

// Every byte up to and including the space (code 32) counts as blank, so "", "\r" and " \t" are
// all blank.
bool IsBlank(const std::string& line) {
    for (unsigned char c : line) {
        if (c > 32)
            return false;
    }
    return true;
}

// An install log is the manifest with the install's own lines after it: an empty line, then
// the program group's "Made Dir: " line.
LogKind ReadLogKind(const std::string& path) {
    // A log that cannot be opened gives None, which is not rejected as a manifest and leaves the
    // decision to the registry.
    records::LogReader reader(path);
    if (!reader.IsOpen())
        return LogKind::None;
    std::string line;
    bool afterBlank = false;
    while (reader.Next(line)) {
        // A "Made Dir: " line counts only directly after a blank line. One at the top of the file,
        // or after a non-blank line, is taken as part of a manifest.
        if (afterBlank && records::HasPrefix(line, contract::kMadeDirPrefix))
            return LogKind::InstallLog;
        afterBlank = IsBlank(line);
    }
    return LogKind::Manifest;
}

// The same folder, whatever the spelling: the final paths where both can be had, else the
// full long names.
bool SameFolder(const std::string& a, const std::string& b) {
    const auto finalA = platform::FinalPath(a);
    const auto finalB = platform::FinalPath(b);
    // Final paths are used only when both resolve. If just one does, both sides fall back to full
    // long names, and a name that cannot be had on either side means not the same.
    if (finalA && finalB)
        return common::EqualsIgnoringCase(*finalA, *finalB);
    const auto longA = platform::FullLongName(a);
    const auto longB = platform::FullLongName(b);
    return longA && longB && common::EqualsIgnoringCase(*longA, *longB);
}

} // namespace

bool IsRemovableInstallation(const std::string& folder) {
    const LogKind log = ReadLogKind(folder + contract::kInstallLogName);
    if (log == LogKind::Manifest)
        return false;
    const std::string recorded = common::ReadRegistryString(
        platform::kLocalMachine, contract::kProductKey, contract::kPathValue);
    // An empty recorded path is treated as missing without asking the file system.
    const std::uint32_t attributes =
        recorded.empty() ? platform::kInvalidAttributes : platform::GetFileAttrs(recorded);
    const bool recordedExists =
        attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory) != 0;
    // An existing recorded folder decides on its own, even when the log is an install log.
    if (recordedExists)
        return SameFolder(folder, recorded);
    // Without a recorded folder only a real install log qualifies; a missing log (None) gives
    // false.
    return log == LogKind::InstallLog;
}

void TellNotAnInstallation(const std::string& folder) {
    if (common::theSetupState.silent)
        return;
    // Text longer than the buffer is cut at 1023 characters.
    char text[1024];
    std::snprintf(text, sizeof text,
                  platform::LoadResourceString(kNotAnInstallationMessage).c_str(), folder.c_str());
    common::AfxMessageBox(text, platform::kMbOk);
}

} // namespace uninstall
