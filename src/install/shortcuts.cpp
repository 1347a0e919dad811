/*
 * Makes a .lnk file through a COM shell-link object and records its path in the install log. COM
 * is started once per process, tracked by a file-level flag, before the first link is built. The
 * target's enclosing quotes are stripped and checked in length before SetPath, and the link path
 * is converted to UTF-16 for the save. Only a failure to create the link object, query its persist
 * interface or convert the link path returns before the save.
 */
#include "install/shortcuts.h"

#include "common/ansi_text.h"
#include "common/app_message_box.h"
#include "common/process_start.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/shortcuts.h"
#include "install/copy_files.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "records/log_format.h"

namespace install {

namespace {

// True once this process has started COM; the callback handed to common::ProcessStart sets it back
// to false.
bool comStarted = false;
const common::ProcessStart comNotStarted([] { comStarted = false; });

} // namespace

platform::HResult CreateShortcut(const std::string& target, const std::string& linkPath,
                                 const std::optional<std::string>& workingDirectory) {
    if (!comStarted) {
        platform::InitializeCom();
        comStarted = true;
    }
    platform::ShellLink link;
    platform::HResult result = link.Create();
    if (!platform::Succeeded(result))
        return result;
    result = link.QueryPersistFile();
    if (!platform::Succeeded(result))
        return result;

    // Example: "\"C:\\App\\a.exe\"" loses its leading quote here and its trailing one below,
    // giving C:\App\a.exe.
    std::string path = target;
    if (!path.empty() && path[0] == '"')
        path.erase(0, 1);
    // The limit is checked with the trailing quote still on, so a quoted target one byte over
    // kMaxShortcutTargetLength is refused even though it would fit once stripped.
    if (path.size() > contract::kMaxShortcutTargetLength)
        return platform::kEInvalidArg;
    if (common::EndsWithChar(path, '"'))
        path.pop_back();

    if (!platform::Succeeded(link.SetPath(path)))
        common::AfxMessageBox("SetPath failed!", platform::kMbOk);
    if (!platform::Succeeded(link.SetDescription("")))
        common::AfxMessageBox("SetDescription failed!", platform::kMbOk);
    std::wstring widePath;
    // Refused when the text and its terminating zero need more than kShortcutPathUnits UTF-16
    // units; the call then ends before the working directory is set or anything is saved.
    if (!platform::AnsiToWide(linkPath, contract::kShortcutPathUnits, &widePath))
        return platform::kEInvalidArg;
    // SetWorkingDirectory's result is not checked, so a failure there does not stop the save.
    if (workingDirectory)
        link.SetWorkingDirectory(*workingDirectory);
    result = link.Save(widePath, true);
    // A save that runs out of disk part way leaves a shortcut file cut short: it is the
    // product's all the same, recorded so that the uninstall removes it and pvcheck checks it.
    if (platform::Succeeded(result) || platform::PathExists(linkPath))
        AppendInstallLogLine(common::theSetupState.installDir + "\\" + contract::kInstallLogName,
                             contract::kShellLinkPrefix + linkPath);
    // The save's own result, returned even when a partly written file was logged above.
    return result;
}

} // namespace install
