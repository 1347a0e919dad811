/*
 * The install type and folder page. It shows the radio choice and folder held in the shared setup
 * state, lets the user pick a folder with the shell's browser, and writes the install type back
 * when the page is destroyed. Browsing makes the current install folder for the browser's first
 * selection and removes it afterwards, then removes the chosen folder too. A chosen folder that
 * still holds something other than the product gets the default folder name joined on. The hint
 * line names a previous copy when one is in the folder.
 */
#include "wizard/folder_dlg.h"

#include "common/app_message_box.h"
#include "common/process_start.h"
#include "common/setup_state.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/shell_link.h"
#include "platform/ui.h"
#include "res/resource.h"

namespace {

// Only file-system folders may be chosen, through an edit box whose typed name is validated, in
// the new-style browser.
constexpr unsigned kBrowseFlags = platform::kBifReturnOnlyFsDirs | platform::kBifEditBox |
                                  platform::kBifValidate | platform::kBifNewDialogStyle;

// The shell wants COM on the thread that opens the browser; once per process is enough.
bool comStartedForBrowser = false;
const common::ProcessStart browserComNotStarted([] { comStartedForBrowser = false; });

std::string Join(const std::string& folder, const char* name) {
    return folder + "\\" + name;
}

// On start the browser selects the current install folder; the 1 says the lParam is a path. When a
// typed name fails validation, the invalid-folder box is shown and 1 keeps the browser open.
int BrowseCallback(platform::WindowHandle browser, unsigned message, std::intptr_t lParam,
                   std::intptr_t) {
    (void)lParam;
    if (message == platform::kBffmInitialized) {
        platform::SendWindowMessage(
            browser, platform::kBffmSetSelectionA, 1,
            reinterpret_cast<std::intptr_t>(common::theSetupState.installDir.c_str()));
        return 0;
    }
    if (message == platform::kBffmValidateFailedA) {
        common::AfxMessageBox(IDS_INVALID_FOLDER, platform::kMbOk);
        return 1;
    }
    return 0;
}

} // namespace

int CountFolderEntries(const std::string& folder) {
    platform::FoundEntry entry;
    platform::FileSearch search = platform::FileSearch::Start(folder + "\\*", &entry);
    if (!search) // nothing there, or a folder whose entries cannot be read: taken as full
        return platform::PathExists(folder) ? 1 : 0;
    int count = 0;
    do {
        if (entry.name != "." && entry.name != "..")
            ++count;
    } while (search.Next(&entry));
    return count;
}

CFolderDlg::CFolderDlg(unsigned templateId, CWnd* parent) : CDialog(templateId, parent) {}

CFolderDlg::~CFolderDlg() = default;

void CFolderDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FOLDER_DISPLAY, m_folderDisplay);
    DDX_Radio(pDX, IDC_CURRENT_USER, m_installType);
}

bool CFolderDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The hint's text from the template is kept so that RefreshFolderHint can put it back when no
    // previous copy is found.
    GetDlgItem(IDC_FOLDER_HINT)->GetWindowText(m_initialHint);
    RefreshFolderHint();
    m_folderDisplay.SetWindowText(common::theSetupState.installDir);
    // The radio index counts from IDC_CURRENT_USER, so allUsers 0 selects that button.
    m_installType = common::theSetupState.allUsers;
    UpdateData(false);
    return true;
}

bool CFolderDlg::OnCommand(int id, int code) {
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        OnBrowse();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CFolderDlg::RefreshFolderHint() {
    CWnd* hint = GetDlgItem(IDC_FOLDER_HINT);
    // The previous-copy hint shows only when the install is not new and the product's executable
    // is already in the folder.
    if (common::theSetupState.newInstall == 0 &&
        platform::PathExists(
            Join(common::theSetupState.installDir, contract::kProductExecutableName)))
        hint->SetWindowText(platform::LoadResourceString(IDS_PREVIOUS_COPY));
    else
        hint->SetWindowText(m_initialHint);
}

void CFolderDlg::OnBrowse() {
    if (!comStartedForBrowser) {
        platform::InitializeCom();
        comStartedForBrowser = true;
    }
    platform::BrowseRequest request;
    request.owner = m_hWnd;
    request.title = platform::LoadResourceString(IDS_BROWSE_TITLE);
    request.flags = kBrowseFlags;
    request.callback = BrowseCallback;
    request.data = 0;

    // The install folder is made so that the browser's first selection finds it, and it is removed
    // again once the browser closes.
    platform::CreateFolder(common::theSetupState.installDir);
    const platform::ItemList items = platform::BrowseForFolder(request);
    platform::RemoveFolder(common::theSetupState.installDir);
    // Cancelling the browser leaves the folder as it was.
    if (items == 0)
        return;

    std::string path;
    if (!platform::PathFromItemList(items, &path)) {
        platform::FreeItemList(items);
        return;
    }
    platform::RemoveFolder(path);
    // A folder holding an older version is refused with a box, and installDir stays unchanged.
    if (platform::PathExists(Join(path, "Pictrv.exe")) ||
        platform::PathExists(Join(path, contract::kOldVersionExecutableName))) {
        common::AfxMessageBox(IDS_OLD_VERSION_FOLDER, platform::kMbOk);
        platform::FreeItemList(items);
        return;
    }
    // An empty chosen folder went with the removal above: one still there holds something
    // (or cannot be listed), and the product goes into a folder of its own inside it.
    if (!platform::PathExists(Join(path, contract::kProductExecutableName)) &&
        (platform::PathExists(path) || CountFolderEntries(path) > 0))
        path = Join(path, contract::kDefaultFolderName);
    // Example: a chosen folder holding another program's files is stored with the default folder
    // name joined on, while one holding the product's executable is stored as chosen.
    common::theSetupState.installDir = path;
    m_folderDisplay.SetWindowText(path);
    RefreshFolderHint();
    platform::FreeItemList(items);
}

bool CFolderDlg::DestroyWindow() {
    // The radio is read back while its control still exists, before the base class destroys the
    // window.
    UpdateData(true);
    common::theSetupState.allUsers = m_installType;
    return CDialog::DestroyWindow();
}
