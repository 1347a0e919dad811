/*
 * Shows the licence agreement page. The agreement file is read whole into the edit control's text,
 * the view is moved to the start of that text, and the page is placed near the frame's top-left
 * corner. A missing or empty file leaves the text as it was.
 */
#include "wizard/agreement_dlg.h"

#include "contract/package_files.h"
#include "platform/files.h"
#include "res/resource.h"

namespace {

// The page's top-left corner in the frame's client area.
constexpr int kPageLeft = 4;
constexpr int kPageTop = 4;

} // namespace

CAgreementDlg::CAgreementDlg(unsigned templateId, CWnd* parent) : CDialog(templateId, parent) {}

CAgreementDlg::~CAgreementDlg() = default;

void CAgreementDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AGREEMENT_TEXT, m_agreementView);
    DDX_Text(pDX, IDC_AGREEMENT_TEXT, m_agreementText);
}

bool CAgreementDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto file = platform::StreamFile::Open(contract::kAgreementFileName, "rb")) {
        // The file's length is the position Tell reports after this first seek, and the read
        // starts after seeking back to 0.
        file.Seek(0, 2);
        const long length = file.Tell();
        file.Seek(0, 0);
        if (length > 0) {
            std::string text(static_cast<std::size_t>(length), '\0');
            // A read shorter than the length trims the string to what came in, so no zero bytes
            // trail the text.
            text.resize(file.Read(text.data(), text.size()));
            m_agreementText = text;
        }
    }
    UpdateData(false);
    // Clears any selection in the text, then scrolls the caret into view.
    m_agreementView.SetSel(-1, 0);
    m_agreementView.SendMessage(EM_SCROLLCARET);
    SetWindowPos(&CWnd::wndTop, kPageLeft, kPageTop, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateData(false);
    return false;
}
