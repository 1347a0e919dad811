/*
 * The welcome page. The version control's text from the template serves as a printf format. It is
 * filled with the major, minor and build numbers and a label that reads "Beta n" when the revision
 * is not zero and is empty otherwise.
 */
#include "wizard/into_dlg.h"

#include <cstdio>
#include <vector>

#include "common/setup_state.h"
#include "res/resource.h"

namespace {

// The version line: the resource's printf format with the four parts of the version.
std::string FormatVersionText(const std::string& format, const common::ProductVersion& version,
                              const std::string& label) {
    const auto major = static_cast<int>(version.major);
    const auto minor = static_cast<int>(version.minor);
    const auto build = static_cast<int>(version.build);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The first call only measures; a negative result from a format it cannot use leaves the
    // template text unchanged.
    const int size = std::snprintf(nullptr, 0, format.c_str(), major, minor, build, label.c_str());
    if (size < 0)
        return format;
    std::vector<char> text(static_cast<std::size_t>(size) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), major, minor, build, label.c_str());
#pragma GCC diagnostic pop
    // Example: the format "Version %d.%d.%d %s" with 2.1.30 and revision 0 gives "Version 2.1.30
    // ", the size leaving out the terminator.
    return std::string(text.data(), static_cast<std::size_t>(size));
}

} // namespace

CIntoDlg::CIntoDlg(unsigned templateId, CWnd* parent) : CDialog(templateId, parent) {}

CIntoDlg::~CIntoDlg() = default;

void CIntoDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VERSION_TEXT, m_versionText);
}

bool CIntoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const std::string format = m_versionText.GetWindowText();
    const common::ProductVersion& version = common::theSetupState.productVersion;
    std::string label;
    if (version.revision != 0)
        label = "Beta " + std::to_string(version.revision);
    m_versionText.SetWindowText(FormatVersionText(format, version, label));
    return true;
}
