/*
 * Works out what this setup run does and carries it out. RunInstallMainFlow fills the shared setup
 * state: the install folder (found, defaulted, or replaced by a switch), the product versions,
 * all-users and the earlier program group. It then stops on a damaged package, installs either
 * silently or through the wizard, and ends by opening a web page or starting the product. The
 * remaining functions are its steps, and they read and write the same theSetupState.
 * ApplyInstallSwitches runs after the folder is found and before anything is read from that
 * folder.
 */
#include "app/main_flow.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/command_line.h"
#include "common/ansi_text.h"
#include "common/app_message_box.h"
#include "common/folder_names.h"
#include "common/maker.h"
#include "common/registry_strings.h"
#include "common/run_end.h"
#include "common/setup_state.h"
#include "contract/exit_status.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "contract/switches.h"
#include "install/install_driver.h"
#include "platform/codepage.h"
#include "platform/current_folder.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "platform/resources.h"
#include "platform/shell_execute.h"
#include "records/discovery.h"
#include "records/log_format.h"
#include "res/resource.h"
#include "ui/win_app.h"
#include "wizard/setup_dlg.h"

namespace app {

namespace {

constexpr unsigned kYesNoQuestion = platform::kMbYesNo | platform::kMbIconQuestion;
constexpr unsigned kOkStop = platform::kMbOk | platform::kMbIconStop;

// Over an installed copy as new as this setup's, or newer: asks whether to go on.
bool ConfirmInstallOver(const common::ProductVersion& installed) {
    const common::ProductVersion& ours = common::theSetupState.productVersion;
    char text[1024];
    // Each version is packed into one comparable number. Only a setup strictly older than the
    // installed copy gets the older-version text with both versions; an equal version gets the
    // same-version text with ours alone.
    if (records::PackedVersion(ours) < records::PackedVersion(installed))
        std::snprintf(text, sizeof text, platform::LoadResourceString(IDS_OLDER_VERSION).c_str(),
                      static_cast<int>(installed.major), static_cast<int>(installed.minor),
                      static_cast<int>(installed.build), static_cast<int>(installed.revision),
                      static_cast<int>(ours.major), static_cast<int>(ours.minor),
                      static_cast<int>(ours.build), static_cast<int>(ours.revision));
    else
        std::snprintf(text, sizeof text, platform::LoadResourceString(IDS_SAME_VERSION).c_str(),
                      static_cast<int>(ours.major), static_cast<int>(ours.minor),
                      static_cast<int>(ours.build), static_cast<int>(ours.revision));
    return common::AfxMessageBox(text, kYesNoQuestion) == platform::kIdYes;
}

// Runs the wizard as the application's main window; true when it ended with Finish.
bool RunWizard() {
    // The frame is the application's main window only while DoModal runs. It is cleared afterwards
    // because the frame is destroyed when this function returns.
    CSetupDlg frame;
    CWinApp* app = AfxGetApp();
    if (app != nullptr)
        app->m_pMainWnd = &frame;
    const auto result = frame.DoModal();
    if (app != nullptr)
        app->m_pMainWnd = nullptr;
    return result == platform::kIdOk;
}

} // namespace

int RunInstallMainFlow() {
    common::SetupState& state = common::theSetupState;
    state.installDir = records::FindInstalledFolder();
    state.sourceDir = records::SetupProgramFolder();
    // newInstall is decided here, before the switches. A folder given by a switch therefore does
    // not change whether the run counts as new.
    if (state.installDir.empty()) {
        state.installDir =
            records::DefaultProgramFilesFolder() + "\\" + contract::kDefaultFolderName;
        state.newInstall = 1;
    }
    ApplyInstallSwitches(ProgramArguments());
    state.groupName = contract::kDefaultGroupName;

    if (!state.newInstall) {
        const common::ProductVersion installed =
            records::ReadFileVersion(state.installDir + "\\" + contract::kProductExecutableName);
        state.productVersion =
            records::ReadFileVersion(state.sourceDir + "\\" + contract::kProductExecutableName);
        // A silent run never asks. Otherwise a strictly newer setup upgrades without asking, and
        // an equal or older one needs a Yes, or the run ends with 1.
        if (state.silent ||
            records::PackedVersion(installed) < records::PackedVersion(state.productVersion))
            state.upgradeInstall = 1;
        else if (!ConfirmInstallOver(installed))
            return 1;
        // allUsers must be set before ReadEarlierProgramGroup, which chooses the registry root and
        // folder names from it.
        state.allUsers = common::ReadRegistryString(platform::kLocalMachine, contract::kProductKey,
                                                    contract::kAllUsersValue) == "B"
                             ? 1
                             : 0;
        ReadEarlierProgramGroup();
    } else {
        state.productVersion =
            records::ReadFileVersion(state.sourceDir + "\\" + contract::kProductExecutableName);
    }

    // A major version of 0 means the setup's own executable gave no usable version. The package is
    // also rejected when its install log is missing from the source folder.
    if (state.productVersion.major == 0 ||
        !platform::PathExists(state.sourceDir + "\\" + contract::kInstallLogName)) {
        common::AfxMessageBox(platform::LoadResourceString(IDS_SETUP_DAMAGED), kOkStop);
        platform::OpenInShell(common::kMakerHomePage);
        common::EndRun(1);
        platform::ExitProgram(contract::StatusCode(contract::ExitStatus::DamagedPackage));
    }

    if (state.silent) {
        if (state.newInstall)
            state.allUsers = state.currentUser ? 0 : 1;
        install::PerformInstall();
    } else if (!RunWizard()) {
        return 1;
    }

    // The current folder is set to the install folder before the page is opened and the product is
    // started.
    platform::SetCurrentFolder(state.installDir);
    if (!state.silent && (state.newInstall || state.upgradeInstall))
        OpenPageAfterInstall();
    if (state.runAfter)
        StartInstalledProduct();
    return 0;
}

void ApplyInstallSwitches(const std::vector<std::string>& arguments) {
    std::string candidate;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // This switch is matched exactly, while the others ignore letter case. Each occurrence
        // replaces the candidate, so the last one decides, and a last path that does not exist
        // cancels any earlier one.
        if (argument == contract::kInstallDirSwitch && i + 1 < arguments.size()) {
            // The path is looked at as an argument of its own on the next round too.
            candidate = arguments[i + 1];
            if (!platform::PathExists(candidate))
                candidate.clear();
            else if (common::EndsWithChar(candidate, '\\') || common::EndsWithChar(candidate, '/'))
                candidate.pop_back();
        } else if (SwitchEquals(argument, contract::kRunAfterSwitch)) {
            common::theSetupState.runAfter = 1;
        } else if (SwitchEquals(argument, contract::kAllUsersSwitch)) {
            common::theSetupState.allUsers = 1;
        } else if (SwitchEquals(argument, contract::kAutoStartSwitch)) {
            common::theSetupState.autoStart = 1;
        } else if (SwitchEquals(argument, contract::kNoDesktopIconSwitch)) {
            common::theSetupState.desktopIcon = 0;
        } else if (SwitchEquals(argument, contract::kCurrentUserSwitch)) {
            common::theSetupState.currentUser = 1;
        }
    }
    if (!candidate.empty())
        common::theSetupState.installDir = candidate;
}

void ReadEarlierProgramGroup() {
    const std::string& folder = common::theSetupState.installDir;
    records::LogReader log(folder + "\\" + contract::kInstallLogName);
    if (!log.IsOpen())
        log = records::LogReader(folder + "\\" + contract::kEarlierLogName);
    if (!log.IsOpen())
        return;

    const bool allUsers = common::theSetupState.allUsers != 0;
    const platform::RegKey root = allUsers ? platform::kLocalMachine : platform::kCurrentUser;
    std::string programs = common::ReadRegistryString(root, common::kShellFoldersKey,
                                                      allUsers ? "Common Programs" : "Programs");
    const std::string startup = platform::LowerCase(common::ReadRegistryString(
        root, common::kShellFoldersKey, allUsers ? "Common Startup" : "Startup"));
    // The trailing backslash ensures the prefix test below matches whole folder names:
    // "...\programs\" cannot match "...\programs2\...".
    if (!common::EndsWithChar(programs, '\\'))
        programs += '\\';
    programs = platform::LowerCase(programs);
    const std::optional<std::string> programsIdentity = common::RealIdentity(programs);

    const std::size_t prefixLength = std::strlen(contract::kShellLinkPrefix);
    for (std::string line; log.Next(line);) {
        if (!records::HasPrefix(line, contract::kShellLinkPrefix))
            continue;
        // The prefix test and the Startup test use the lower-cased copy. The group is cut from the
        // original text, so it keeps its letter case.
        const std::string shortcut = line.substr(prefixLength);
        const std::string lower = platform::LowerCase(shortcut);
        // An empty Startup folder is found in every path, so then no line counts.
        if (lower.compare(0, programs.size(), programs) != 0 ||
            common::FindText(lower, startup) != std::string::npos)
            continue;
        // A group must lie below the Programs folder by what it is, whatever the line spells
        // (a shortcut right in the Programs folder names none): else the line is passed over.
        const std::string group = common::ParentFolder(shortcut.substr(programs.size()));
        const std::optional<std::string> groupIdentity = common::RealIdentity(programs + group);
        // Every qualifying line overwrites groupName, so the last one in the log wins. A shortcut
        // directly in Programs sets groupName to empty text.
        if (group.empty() ||
            (records::StaysInsideFolder(group) && programsIdentity && groupIdentity &&
             common::IdentityInside(*groupIdentity, *programsIdentity)))
            common::theSetupState.groupName = group;
    }
}

std::string InstallScriptQuery() {
    auto file = platform::StreamFile::Open(
        common::theSetupState.installDir + "\\" + contract::kHomePageFileName, "r");
    if (!file)
        return std::string();
    char line[contract::kHomePageLineBufferSize];
    const std::size_t urlStart = std::strlen(contract::kHomePageUrlStart);
    // Only the first line that starts with the URL prefix is used. If that line has no '?', the
    // result is empty.
    while (file.GetLine(line, sizeof line)) {
        if (std::strncmp(line, contract::kHomePageUrlStart, urlStart) != 0)
            continue;
        const char* query = std::strchr(line, '?');
        // The query keeps its leading '?': "...page?id=7\r\n" gives "?id=7".
        std::string text = query ? query : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }
    return std::string();
}

void OpenPageAfterInstall() {
    const std::string query = InstallScriptQuery();
    // The script page is used only on a new install that found a query. Upgrades, and new installs
    // without a query, get the installed page.
    if (common::theSetupState.newInstall && !query.empty())
        platform::OpenInShell(common::kMakerInstallScriptPage + query);
    else
        platform::OpenInShell(common::kMakerInstalledPage);
}

void StartInstalledProduct() {
    // The product starts with the install folder as its working folder.
    platform::StartProcess(common::theSetupState.installDir + "\\" +
                               contract::kProductExecutableName,
                           common::theSetupState.installDir);
}

} // namespace app
