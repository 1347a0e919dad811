/*
 * The wizard frame. It owns one page at a time in m_currentPage, chosen by m_pagePosition and
 * deleted by the frame. Next asks the page to leave through its DestroyWindow, then builds the
 * next page. Back lowers the position by two and runs the same step, so it lands one page earlier.
 * The ready page is kept: the step after it runs the installation on that page, and the next one
 * closes the frame. The Next and Cancel captions read at start are restored on every page except
 * the agreement page, which shows Yes and No.
 */
#include "wizard/setup_dlg.h"

#include "common/app_message_box.h"
#include "common/process_start.h"
#include "common/setup_state.h"
#include "install/install_driver.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "res/resource.h"
#include "wizard/agreement_dlg.h"
#include "wizard/folder_dlg.h"
#include "wizard/group_dlg.h"
#include "wizard/into_dlg.h"
#include "wizard/start_dlg.h"

#include "run_report/run_record.h"
#include <cstdio>
#include <vector>

// The Next and Cancel captions from the template, read once when the frame starts.
std::string theInitialNextText;
std::string theInitialCancelText;

namespace {

const common::ProcessStart noInitialTexts([] {
    theInitialNextText.clear();
    theInitialCancelText.clear();
});

// The ready page stays on Next and becomes the installation-done page.
constexpr std::int32_t kReadyPage = 4;

// Shows or hides a control of the ready page and, when given, sets its text first. A page
// whose window could not be made has no controls: the installation runs all the same.
void ShowReadyItem(const CWnd& page, int id, int command, const std::string* text = nullptr) {
    CWnd* item = page.GetDlgItem(id);
    if (item == nullptr)
        return;
    if (text != nullptr)
        item->SetWindowText(*text);
    item->ShowWindow(command);
}

// A string-table format with the text put in for its one "%s", however long the text.
std::string WithText(unsigned stringId, const std::string& text) {
    const std::string format = platform::LoadResourceString(stringId);
    // The buffer is the format plus the text plus one, more than the result, which replaces the
    // two characters of "%s". Example: a 15-character format and 5 characters of text give 18
    // characters in a buffer of 21.
    std::vector<char> buffer(format.size() + text.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), text.c_str());
    return buffer.data();
}

// What the finished page says. An installation in part first shows the box that names the
// files not installed (the first ten, and how many more), so the user knows before Finish.
std::string FinishedText() {
    const std::vector<std::string>& failed = run_report::theRunRecord.failed;
    if (failed.empty())
        return platform::LoadResourceString(IDS_INSTALLED);
    constexpr std::size_t kNamedFiles = 10;
    std::string names;
    // Example: 13 failed files name the first ten, then "... and 3 more".
    for (std::size_t i = 0; i < failed.size() && i < kNamedFiles; ++i)
        names += failed[i] + "\n";
    if (failed.size() > kNamedFiles)
        names += "... and " + std::to_string(failed.size() - kNamedFiles) + " more\n";
    common::AfxMessageBox(WithText(IDS_FILES_NOT_INSTALLED, names),
                          platform::kMbOk | platform::kMbIconExclamation);
    return WithText(IDS_INSTALLED_IN_PART, std::to_string(failed.size()));
}

} // namespace

CSetupDlg::CSetupDlg(CWnd* parent) : CDialog(IDD_SETUP_FRAME, parent) {}

CSetupDlg::~CSetupDlg() {
    delete m_currentPage;
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_cancelButton);
    DDX_Control(pDX, IDC_PICTURE, m_picture);
    DDX_Control(pDX, IDC_BACK, m_backButton);
    DDX_Control(pDX, IDOK, m_nextButton);
}

bool CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The captions are read before the first step, since the agreement page replaces them.
    m_nextButton.GetWindowText(theInitialNextText);
    m_cancelButton.GetWindowText(theInitialCancelText);
    // The first page is built by the same step that Next uses.
    OnOK();
    return false;
}

bool CSetupDlg::OnCommand(int id, int code) {
    if (id == IDC_BACK && code == BN_CLICKED) {
        OnBack();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CSetupDlg::OnBack() {
    // Example: on the group page (3) the position drops to 1, and OnOK raises it to 2, the folder
    // page. If the page refuses, OnOK returns before raising it, so the position is still 1 and
    // goes back to 3.
    m_pagePosition -= 2;
    const std::int32_t lowered = m_pagePosition;
    OnOK();
    // The page refused to be left: the position goes back to where it was.
    if (m_pagePosition == lowered)
        m_pagePosition += 2;
}

void CSetupDlg::OnOK() {
    // From the ready page on, the page is not destroyed, so the installing and finished states are
    // shown on it. A Back from the ready page arrives here at position 2, which is below the ready
    // page, so that page is destroyed.
    if (m_currentPage != nullptr && m_pagePosition < kReadyPage) {
        if (!m_currentPage->DestroyWindow())
            return;
        delete m_currentPage;
        m_currentPage = nullptr;
    }
    ++m_pagePosition;
    // The title is saved only once, because the agreement page replaces it and ShowCreatedPage
    // puts it back.
    if (m_savedTitle.empty())
        GetWindowText(m_savedTitle);
    if (m_pagePosition != 1) {
        m_nextButton.SetWindowText(theInitialNextText);
        m_cancelButton.SetWindowText(theInitialCancelText);
    }
    switch (m_pagePosition) {
    case 0:
        m_currentPage = new CIntoDlg(IDD_WELCOME_PAGE, this);
        m_currentPage->Create(IDD_WELCOME_PAGE, this);
        m_backButton.ShowWindow(SW_HIDE);
        break;
    case 1:
        m_nextButton.SetWindowText(platform::LoadResourceString(IDS_YES));
        m_cancelButton.SetWindowText(platform::LoadResourceString(IDS_NO));
        m_backButton.ShowWindow(SW_SHOW);
        m_picture.ShowWindow(SW_HIDE);
        // This case returns before ShowCreatedPage: the picture stays hidden and the agreement
        // page places itself.
        m_currentPage = new CAgreementDlg(IDD_AGREEMENT_PAGE, this);
        m_currentPage->Create(IDD_AGREEMENT_PAGE, this);
        SetWindowText(platform::LoadResourceString(IDS_ACCEPT_AGREEMENT));
        return;
    case 2:
        m_currentPage = new CFolderDlg(IDD_FOLDER_PAGE, this);
        m_currentPage->Create(IDD_FOLDER_PAGE, this);
        break;
    case 3:
        m_currentPage = new CGroupDlg(IDD_GROUP_PAGE, this);
        m_currentPage->Create(IDD_GROUP_PAGE, this);
        break;
    case kReadyPage:
        m_currentPage = new CStartDlg(IDD_READY_PAGE, this);
        m_currentPage->Create(IDD_READY_PAGE, this);
        break;
    case kReadyPage + 1:
        RunInstallation();
        return;
    default: {
        // Finish. A missing or unticked run box stores 0 in runAfter, and a ticked one stores 1.
        CWnd* box =
            m_currentPage != nullptr ? m_currentPage->GetDlgItem(IDC_RUN_PICTORVA) : nullptr;
        common::theSetupState.runAfter =
            box != nullptr && box->SendMessage(BM_GETCHECK) == 1 ? 1 : 0;
        CDialog::OnOK();
        return;
    }
    }
    ShowCreatedPage();
}

void CSetupDlg::ShowCreatedPage() {
    SetWindowText(m_savedTitle);
    m_picture.ShowWindow(SW_SHOW);
    m_nextButton.EnableWindow(true);
    m_nextButton.SetFocus();
    CRect picture;
    m_picture.GetWindowRect(&picture);
    ScreenToClient(&picture);
    // Places the page 4 pixels right of the picture, level with its top.
    m_currentPage->SetWindowPos(&CWnd::wndTop, picture.right + 4, picture.top, 0, 0,
                                SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CSetupDlg::RunInstallation() {
    ShowReadyItem(*m_currentPage, IDC_READY_TEXT, SW_HIDE);
    ShowReadyItem(*m_currentPage, IDC_READY_HINT, SW_HIDE);
    ShowReadyItem(*m_currentPage, IDC_INSTALLING, SW_SHOW);
    // Paints the installing text now, because the installation runs on this thread before the
    // window is drawn again.
    m_currentPage->UpdateWindow();
    // Back, Next and Cancel stay disabled until the installation returns; only Next comes back,
    // captioned Finish.
    m_backButton.EnableWindow(false);
    m_nextButton.EnableWindow(false);
    m_cancelButton.EnableWindow(false);
    SetWaitCursor();
    install::PerformInstall();
    SetArrowCursor();
    m_nextButton.EnableWindow(true);
    m_nextButton.SetWindowText(platform::LoadResourceString(IDS_FINISH));
    ShowReadyItem(*m_currentPage, IDC_INSTALLING, SW_HIDE);
    ShowReadyItem(*m_currentPage, IDC_RUN_PICTORVA, SW_SHOW);
    const std::string done = FinishedText();
    const std::string hint = platform::LoadResourceString(IDS_PRESS_FINISH);
    ShowReadyItem(*m_currentPage, IDC_READY_TEXT, SW_SHOW, &done);
    ShowReadyItem(*m_currentPage, IDC_READY_HINT, SW_SHOW, &hint);
    m_nextButton.SetFocus();
}

// Cancelling needs a Yes to the question, with No as the default button.
void CSetupDlg::OnCancel() {
    const std::string question = platform::LoadResourceString(IDS_CONFIRM_CANCEL);
    if (common::AfxMessageBox(question, platform::kMbYesNo | platform::kMbIconQuestion |
                                            platform::kMbDefButton2) == IDYES)
        CDialog::OnCancel();
}
