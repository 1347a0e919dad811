#include "uninstall/uninstall_driver.h"

#include <cstring>
#include <optional>

#include "common/folder_names.h"
#include "common/registry_strings.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "platform/codepage.h"
#include "platform/current_folder.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_identity.h"
#include "platform/registry.h"
#include "records/log_format.h"
#include "records/remove_logged.h"
#include "run_report/run_record.h"
#include "uninstall/registry_cleanup.h"

namespace uninstall {

using namespace platform;

namespace {

// Shell-folder paths are read into a buffer of this size, and the shortcut's or group's
// name is appended in the same buffer.
constexpr std::size_t kShellPathBufferSize = 512;

// The shell-folder value, or empty text when it is missing or does not fit.
std::string ReadShellFolder(RegKey key, const char* name) {
    char buffer[kShellPathBufferSize];
    buffer[0] = '\0';
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    if (QueryValue(key, name, &type, buffer, &size) != kErrorSuccess)
        return std::string();
    return std::string(buffer, strnlen(buffer, size < sizeof buffer ? size : sizeof buffer));
}

// folder + name when it fits the buffer; a path that does not fit is not acted on at all.
bool JoinInBuffer(const std::string& folder, const char* name, std::string* path) {
    if (folder.size() + std::strlen(name) + 1 > kShellPathBufferSize)
        return false;
    *path = folder + name;
    return true;
}

void DeleteProductShortcut(RegKey shellFolders, const char* valueName) {
    const std::string folder = ReadShellFolder(shellFolders, valueName);
    std::string shortcut;
    if (!folder.empty() && JoinInBuffer(folder, contract::kProductShortcut, &shortcut))
        records::DeleteFileItself(shortcut, false);
}

// Empties and removes the product group under the Programs folder (read before the key
// closes), only when it is what it claims to be: a folder of that name in that Programs
// folder, not a link to one elsewhere (another user names his own Programs folder).
void RemoveProductGroup(const std::string& programs) {
    std::string group;
    if (programs.empty() || !JoinInBuffer(programs, contract::kProductGroup, &group))
        return;
    const std::optional<std::string> programsIdentity = common::RealIdentity(programs);
    const std::optional<std::string> groupIdentity = common::RealIdentity(group);
    if (!programsIdentity || !groupIdentity || IsLink(group) ||
        *groupIdentity !=
            *programsIdentity + LowerCase(contract::kProductGroup)
                                    .substr(0, std::strlen(contract::kProductGroup) - 1))
        return;
    records::DeleteMatchingFiles("*.*", group);
    RemoveFolder(group);
}

// The product's shortcuts and group in one set of shell folders (all users, or one user);
// the key is closed once the Programs folder has been read, before the group is cleared.
void SweepShellFolders(ScopedKey& shellFolders, const char* startup, const char* desktop,
                       const char* programs) {
    DeleteProductShortcut(shellFolders.get(), startup);
    DeleteProductShortcut(shellFolders.get(), desktop);
    const std::string programsFolder = ReadShellFolder(shellFolders.get(), programs);
    shellFolders.Reset();
    RemoveProductGroup(programsFolder);
}

} // namespace

void PerformUninstall(const std::string& folder) {
    CleanRegistry();
    RestoreImageAssociations();

    const std::string earlierLog = folder + contract::kEarlierLogName;
    const std::string installLog = folder + contract::kInstallLogName;
    const bool earlierRead = records::RemoveLinksAndMadeFolders(earlierLog);
    const bool installRead = records::RemoveLinksAndMadeFolders(installLog);
    // A log read only in part stays, listed as not removed, for a later uninstall to finish.
    if (!(records::RemoveListedFiles(earlierLog, folder) && earlierRead))
        run_report::RecordNotRemoved(earlierLog);
    if (records::RemoveListedFiles(installLog, folder) && installRead)
        records::DeleteMatchingFiles(contract::kInstallLogName, folder);
    else
        run_report::RecordNotRemoved(installLog);

    // The install folder cannot go while it is the current folder.
    SetCurrentFolder("\\");
    // A link in the install folder's place would be removed through under Wine.
    if (!IsLink(folder.substr(0, folder.find_last_not_of('\\') + 1)))
        RemoveFolder(folder);

    ScopedKey common;
    if (OpenKey(kLocalMachine, common::kShellFoldersKey, kKeyQueryValue, common.out()) ==
        kErrorSuccess)
        SweepShellFolders(common, "Common Startup", "Common Desktop", "Common Programs");

    char hiveName[kShellPathBufferSize];
    for (std::uint32_t index = 0;
         EnumKey(kUsers, index, hiveName, sizeof hiveName) == kErrorSuccess; ++index) {
        ScopedKey hive;
        if (OpenKey(kUsers, hiveName, kKeyAllAccess, hive.out()) != kErrorSuccess)
            continue;
        ScopedKey user;
        if (OpenKey(hive.get(), common::kShellFoldersKey, kKeyAllAccess, user.out()) ==
            kErrorSuccess)
            SweepShellFolders(user, "Startup", "Desktop", "Programs");
    }
}

} // namespace uninstall
