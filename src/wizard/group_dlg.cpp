/*
 * The shortcut group page. The auto-start and desktop-icon choices and the group name come from
 * the shared setup state and are written back only when the page may be left. Leaving is refused
 * when the trimmed name has fewer than three characters, or when it equals, ignoring case, the
 * last part of the user's or the all-users Startup folder path.
 */
#include "wizard/group_dlg.h"

#include "common/ansi_text.h"
#include "common/app_message_box.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "contract/registry.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "res/resource.h"

namespace {

// The count is taken after surrounding white space is trimmed.
constexpr std::size_t kShortestGroupName = 3;

// The last part of a folder path (the whole text without a backslash), in lower case.
std::string LowerLastPart(const std::string& path) {
    const std::size_t slash = common::FindLastChar(path, '\\');
    return platform::LowerCase(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

CGroupDlg::CGroupDlg(unsigned templateId, CWnd* parent) : CDialog(templateId, parent) {}

CGroupDlg::~CGroupDlg() = default;

void CGroupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GROUP_NAME, m_groupNameView);
    DDX_Check(pDX, IDC_AUTO_START, m_autoStart);
    DDX_Check(pDX, IDC_DESKTOP_ICON, m_desktopIcon);
    DDX_Text(pDX, IDC_GROUP_NAME, m_groupName);
}

bool CGroupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_autoStart = common::theSetupState.autoStart;
    m_desktopIcon = common::theSetupState.desktopIcon;
    m_groupName = common::theSetupState.groupName;
    UpdateData(false);
    return true;
}

bool CGroupDlg::DestroyWindow() {
    // A control whose data cannot be read back keeps the page open.
    if (!UpdateData(true))
        return false;
    m_groupName = common::TrimWhiteSpace(m_groupName);
    if (m_groupName.size() < kShortestGroupName) {
        common::AfxMessageBox(IDS_GROUP_TOO_SHORT, platform::kMbOk);
        return false;
    }
    // Example: a Startup value ending in "\Startup" gives "startup", so a group named "StartUp" is
    // refused.
    const std::string lowerName = platform::LowerCase(m_groupName);
    const std::string userStartup = LowerLastPart(
        common::ReadRegistryString(platform::kCurrentUser, common::kShellFoldersKey, "Startup"));
    const std::string commonStartup = LowerLastPart(common::ReadRegistryString(
        platform::kLocalMachine, common::kShellFoldersKey, "Common Startup"));
    if (lowerName == userStartup || lowerName == commonStartup) {
        common::AfxMessageBox(IDS_GROUP_IS_STARTUP, platform::kMbOk);
        return false;
    }
    common::theSetupState.autoStart = m_autoStart;
    common::theSetupState.desktopIcon = m_desktopIcon;
    common::theSetupState.groupName = m_groupName;
    return CDialog::DestroyWindow();
}
