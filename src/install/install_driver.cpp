#include "install/install_driver.h"

#include <algorithm>
#include <iterator>

#include <optional>
#include <string>

#include "common/folder_names.h"
#include "common/maker.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "install/copy_files.h"
#include "install/install_file.h"
#include "install/package_source.h"
#include "install/shortcuts.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "records/log_format.h"
#include "records/remove_logged.h"
#include "res/resource.h"
#include "run_report/run_record.h"
#include "run_report/trace.h"

namespace install {

namespace {

constexpr char kProductWorkingFolder[] = "%APPDATA%";
// A programs folder shorter than this is taken as unusable.
constexpr std::size_t kMinProgramsFolderLength = 4;

// A shell folder of all users or of the current user.
std::string ShellFolder(const char* allUsersValue, const char* userValue) {
    if (common::theSetupState.allUsers)
        return common::ReadRegistryString(platform::kLocalMachine, common::kShellFoldersKey,
                                          allUsersValue);
    return common::ReadRegistryString(platform::kCurrentUser, common::kShellFoldersKey, userValue);
}

std::string LinkName(unsigned stringId) {
    return "\\" + platform::LoadResourceString(stringId) + contract::kShortcutExtension;
}

std::string InInstallFolder(const char* name) {
    return common::theSetupState.installDir + "\\" + name;
}

// A file of the installation that is there, or is put there at the next start of Windows. What
// this run put in place or staged is known without a look, which a failed call would answer no.
bool Available(const std::string& path) {
    return run_report::ListsPath(run_report::theRunRecord.installed, path) ||
           run_report::ListsPath(run_report::theRunRecord.staged, path) ||
           platform::PathExists(path);
}

// A shortcut only to a target that is available: none leads to a missing program. One that
// cannot be made (in a folder that is not there or not the user's) is reported, so that a run
// without its shortcuts does not pass for a whole one.
void ShortcutIfAvailable(const std::string& target, const std::string& linkPath,
                         const std::optional<std::string>& workingDirectory,
                         bool folderThere = true) {
    if (!Available(target))
        return;
    if (folderThere && platform::Succeeded(CreateShortcut(target, linkPath, workingDirectory)))
        return;
    run_report::theRunRecord.shortcutsNotMade.push_back(linkPath);
    run_report::TraceNote("shortcut not made, FAILED: " + linkPath);
}

// The size of what this run installed, in KiB rounded up (a staged file by its staged copy).
std::uint32_t InstalledKib() {
    unsigned long long bytes = 0;
    const auto add = [&bytes](const std::string& path) {
        platform::StreamFile file = platform::StreamFile::Open(path, "rb");
        if (file && file.Seek(0, 2)) {
            const long size = file.Tell();
            if (size > 0)
                bytes += static_cast<unsigned long long>(size);
        }
    };
    for (const std::string& path : run_report::theRunRecord.installed)
        add(path);
    for (const std::string& path : run_report::theRunRecord.staged)
        add(path + contract::kStagedSuffix);
    return static_cast<std::uint32_t>((bytes + 1023) / 1024);
}

} // namespace

void PerformInstall() {
    common::SetupState& state = common::theSetupState;
    const std::string manifest = state.sourceDir + "\\" + contract::kInstallLogName;
    const std::string installLog = state.installDir + "\\" + contract::kInstallLogName;

    // The package's files are read from the bundle that started the setup, if one did.
    const PackageBundle bundle(state.sourceDir);

    if (!state.newInstall) {
        records::RemoveLinksAndMadeFolders(state.installDir + "\\" + contract::kEarlierLogName);
        records::RemoveLinksAndMadeFolders(installLog);
        records::RemoveListedFiles(manifest, state.installDir, contract::kFileDelPrefix);
    }

    CopyManifestFiles(manifest);

    CopyMatchingFiles(contract::kInstallLogName, state.installDir, state.sourceDir);
    AppendInstallLogLine(installLog, "");

    std::string programs;
    if (state.allUsers) {
        programs = common::ReadRegistryString(platform::kLocalMachine, common::kShellFoldersKey,
                                              "Common Programs");
        if (programs.size() < kMinProgramsFolderLength)
            state.allUsers = 0;
    }
    if (!state.allUsers)
        programs = common::ReadRegistryString(platform::kCurrentUser, common::kShellFoldersKey,
                                              "Programs");

    const std::string product = InInstallFolder(contract::kProductExecutableName);
    const std::string uninstaller = InInstallFolder(contract::kUninstallerName);

    common::NormalizeFolderName(state.groupName);
    // No program group without a file for its shortcuts.
    const auto anyAvailable =
        std::any_of(std::begin(contract::kGroupShortcuts), std::end(contract::kGroupShortcuts),
                    [](const contract::GroupShortcut& shortcut) {
                        return Available(InInstallFolder(shortcut.file));
                    });
    if (anyAvailable) {
        common::CreateFolderChain(programs + "\\", state.groupName);
        const std::string group = programs + "\\" + state.groupName;
        AppendInstallLogLine(installLog, contract::kMadeDirPrefix + group);
        const bool made = platform::PathExists(group);
        if (!made)
            run_report::TraceNote("program group not made, FAILED: " + group);
        for (const contract::GroupShortcut& shortcut : contract::kGroupShortcuts) {
            const std::string target = InInstallFolder(shortcut.file);
            ShortcutIfAvailable(target, group + LinkName(shortcut.nameId),
                                target == product
                                    ? std::optional<std::string>(kProductWorkingFolder)
                                    : std::nullopt,
                                made);
        }
    }
    if (state.desktopIcon) {
        ShortcutIfAvailable(product,
                            ShellFolder("Common Desktop", "Desktop") + LinkName(IDS_PRODUCT_NAME),
                            kProductWorkingFolder);
    }
    if (state.autoStart) {
        ShortcutIfAvailable(product,
                            ShellFolder("Common Startup", "Startup") + LinkName(IDS_PRODUCT_NAME),
                            kProductWorkingFolder);
    }

    // The registry names only what is there: the installation once its folder holds the
    // install log, the program's path and the uninstall entry once their files are available,
    // and the version once this run put its product executable in place or staged it.
    const auto hklm = platform::kLocalMachine;
    if (Available(installLog)) {
        common::WriteRegistryString(hklm, contract::kProductKey, contract::kAllUsersValue,
                                    state.allUsers ? "B" : "A");
        common::WriteRegistryString(hklm, contract::kProductKey, contract::kPathValue,
                                    state.installDir);
    }
    if (Available(product))
        common::WriteRegistryString(hklm, contract::kAppPathsKey, nullptr, product);
    if (Available(uninstaller)) {
        common::WriteRegistryString(hklm, contract::kUninstallKey, "Contact",
                                    contract::kSupportContact);
        common::WriteRegistryString(hklm, contract::kUninstallKey, "DisplayName",
                                    platform::LoadResourceString(IDS_PRODUCT_NAME));
        if (run_report::ListsPath(run_report::theRunRecord.installed, product) ||
            run_report::ListsPath(run_report::theRunRecord.staged, product))
            common::WriteRegistryString(hklm, contract::kUninstallKey, "DisplayVersion",
                                        DisplayVersionText(state.productVersion));
        common::WriteRegistryString(hklm, contract::kUninstallKey, "Publisher",
                                    contract::kPublisher);
        common::WriteRegistryString(hklm, contract::kUninstallKey, "UninstallString", uninstaller);
        common::WriteRegistryString(hklm, contract::kUninstallKey, "URLInfoAbout",
                                    common::kMakerHomePage);
        common::WriteRegistryString(hklm, contract::kUninstallKey, "QuietUninstallString",
                                    "\"" + uninstaller + "\" -s");
        common::WriteRegistryString(hklm, contract::kUninstallKey, "InstallLocation",
                                    state.installDir);
        if (Available(product))
            common::WriteRegistryString(hklm, contract::kUninstallKey, "DisplayIcon", product);
        common::WriteRegistryNumber(hklm, contract::kUninstallKey, "EstimatedSize", InstalledKib());
        common::WriteRegistryNumber(hklm, contract::kUninstallKey, "NoModify", 1);
        common::WriteRegistryNumber(hklm, contract::kUninstallKey, "NoRepair", 1);
    }

    // Settings files placed beside the setup package, whose path the self-extractor gives.
    if (auto package = platform::GetEnvironmentValue(contract::kSelfExtractorVariable)) {
        const std::string folder = common::ParentFolder(*package);
        if (!folder.empty()) {
            InstallFile("Pictrv6.ini", folder, state.installDir);
            InstallFile("Pictrv6.reg", folder, state.installDir);
        }
    }
}

} // namespace install
