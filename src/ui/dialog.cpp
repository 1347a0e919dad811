/*
 * Dialog and data-exchange classes built on the platform window layer. The DDX functions move a
 * value between a control and a variable, in the direction set by m_bSaveAndValidate. CDialog runs
 * modally through RunModalDialog or modelessly through CreateModelessDialog. The platform then
 * calls back OnInitDialogMessage, OnCommandMessage and OnWindowGone. UpdateData builds a
 * CDataExchange and hands it to the overridable DoDataExchange, which OnInitDialog (load) and OnOK
 * (save and validate) both rely on.
 */
#include "ui/dialog.h"

#include "common/app_message_box.h"
#include "platform/codepage.h"

namespace {

// A button's type sits in the low four bits of its style; the masked value is compared with the
// two radio types.
constexpr std::uint32_t kButtonTypeMask = 0x0F;
constexpr std::uint32_t kRadioButton = 0x04;
constexpr std::uint32_t kAutoRadioButton = 0x09;

// The class name is lowercased, so "Button" and "BUTTON" both match.
bool IsRadioButton(platform::WindowHandle window) {
    const std::uint32_t type = platform::WindowStyleOf(window) & kButtonTypeMask;
    return platform::LowerCase(platform::WindowClassOf(window)) == "button" &&
           (type == kRadioButton || type == kAutoRadioButton);
}

} // namespace

// A control that already holds a window is left as it is, so repeated UpdateData calls attach only
// once. An unknown id leaves it unattached.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (control.m_hWnd != 0)
        return;
    if (CWnd* item = pDX->Control(id))
        control.Attach(item->m_hWnd);
}

// A missing control leaves value untouched in both directions.
void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    CWnd* item = pDX->Control(id);
    if (item == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        item->GetWindowText(value);
    else
        item->SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    CWnd* item = pDX->Control(id);
    if (item == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(item->SendMessage(BM_GETCHECK));
    else
        item->SendMessage(BM_SETCHECK, static_cast<std::uintptr_t>(value));
}

// The group runs from id through following siblings up to the next WS_GROUP window. Only radio
// buttons are counted. On saving, value ends as -1 when none is checked and as the last checked
// index otherwise; with the second radio checked it becomes 1. On loading, value -1 clears them
// all.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    CWnd* first = pDX->Control(id);
    if (first == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (platform::WindowHandle button = first->m_hWnd; button != 0;
         button = platform::NextSiblingOf(button)) {
        // The first button's own WS_GROUP style starts the group, so it must not end it.
        if (button != first->m_hWnd && (platform::WindowStyleOf(button) & platform::kWsGroup))
            break;
        if (!IsRadioButton(button))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (platform::SendWindowMessage(button, BM_GETCHECK, 0, 0) != 0)
                value = index;
        } else {
            platform::SendWindowMessage(button, BM_SETCHECK, index == value ? 1 : 0, 0);
        }
        ++index;
    }
}

CDialog::CDialog(unsigned templateId, CWnd* parent)
    : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
    // A window that outlives its object would call into freed memory.
    if (m_hWnd != 0)
        platform::DestroyWindowOf(m_hWnd);
}

// modal_ is set before the dialog starts so that OnInitDialogMessage makes it the message-box
// owner. The earlier owner is put back afterwards, which also restores an outer modal dialog's
// ownership.
std::intptr_t CDialog::DoModal() {
    modal_ = true;
    const platform::WindowHandle previousOwner = common::AppMessageBoxOwner();
    const std::intptr_t result =
        platform::RunModalDialog(m_nIDTemplate, m_pParentWnd ? m_pParentWnd->m_hWnd : 0, this);
    common::SetAppMessageBoxOwner(previousOwner);
    modal_ = false;
    return result;
}

// A modeless dialog keeps modal_ false, so OnCommand leaves IDOK and IDCANCEL to it. Success is a
// nonzero window.
bool CDialog::Create(unsigned templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    modal_ = false;
    return platform::CreateModelessDialog(templateId, parent ? parent->m_hWnd : 0, this) != 0;
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

// When validation fails the dialog stays open.
void CDialog::OnOK() {
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    platform::EndModalDialog(m_hWnd, result);
}

// The result is false when DoDataExchange marked the exchange failed.
bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// Returns false for anything it does not handle: non-click notifications, modeless dialogs and
// other ids.
bool CDialog::OnCommand(int id, int code) {
    if (!modal_ || code != BN_CLICKED)
        return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

// The handle is stored before OnInitDialog, whose UpdateData(false) works on this dialog's window.
bool CDialog::OnInitDialogMessage(platform::WindowHandle dialog) {
    m_hWnd = dialog;
    // Boxes shown while a modal dialog runs belong to it.
    if (modal_)
        common::SetAppMessageBoxOwner(dialog);
    return OnInitDialog();
}

void CDialog::OnCommandMessage(int id, int code) {
    OnCommand(id, code);
}

// Clearing the handle keeps the destructor from destroying a window that is already gone.
void CDialog::OnWindowGone() {
    m_hWnd = 0;
}
