// The simulated user interface's windows: dialogs become windows of the UiModel, made from the
// same compiled dialog templates that setup.exe carries, and driven by the test's scripted user.
#include <algorithm>
#include <string>

#include "platform/message_box.h"
#include "platform/sim/dialog_template.h"
#include "platform/sim/machine.h"
#include "platform/sim/resource_file.h"
#include "platform/sim/ui_model.h"
#include "platform/ui.h"

namespace sim {
namespace {

using platform::WindowHandle;

// Dialog base units of MS Sans Serif 8 at 96 dots per inch.
constexpr int kBaseUnitX = 6;
// Dialog units are a quarter of the base width and an eighth of the base height, which is why the
// conversions below divide by 4 and by 8.
constexpr int kBaseUnitY = 13;
// Where Windows puts the first top-level dialog.
constexpr int kFirstDialogX = 200, kFirstDialogY = 150;

constexpr unsigned kBitmapResource = 2;
// The masks keep only the low style bits that give a control's kind, so that other style flags
// such as visibility or grouping do not spoil the comparison.
constexpr std::uint32_t kStaticTypeMask = 0x1F;
constexpr std::uint32_t kSsBitmap = 0x0E;
constexpr std::uint32_t kButtonTypeMask = 0x0F;
constexpr std::uint32_t kBsAutoCheckBox = 0x03;
constexpr std::uint32_t kBsRadioButton = 0x04, kBsAutoRadioButton = 0x09;

// Rounds to the nearest pixel instead of truncating; for example, a width of 50 dialog units gives
// (50*6+2)/4 = 75 pixels, and a height of 20 gives (20*13+4)/8 = 33.
int MulDiv(int value, int numerator, int denominator) {
    return (value * numerator + denominator / 2) / denominator;
}

// Takes two kinds so that either one matches; callers that want a single kind pass it twice.
bool IsButtonOfType(const UiWindow& w, std::uint32_t a, std::uint32_t b) {
    // The class name is lowercased before comparing, so a template that spells it "Button" still
    // matches.
    if (Machine::Active().Lower(w.className) != "button")
        return false;
    const std::uint32_t type = w.style & kButtonTypeMask;
    return type == a || type == b;
}

// The size a picture control takes from its bitmap (BITMAPINFOHEADER width and height).
bool BitmapSize(unsigned id, int* width, int* height) {
    const auto data = FindResource(kBitmapResource, id);
    // At least 12 bytes are needed to read the width at offset 4 and the height at offset 8; a
    // missing or short resource returns false and leaves the sizes untouched.
    if (data.size() < 12)
        return false;
    // Reads a little-endian 32-bit value; the height goes through abs because a negative height
    // only marks a top-down bitmap.
    auto dword = [&](std::size_t at) {
        return static_cast<std::int32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                         (static_cast<std::uint32_t>(data[at + 3]) << 24));
    };
    *width = dword(4);
    *height = std::abs(dword(8));
    return true;
}

} // namespace

// Each machine keeps its own model behind a shared pointer, so switching the active machine
// switches the user interface too.
UiModel& Ui() {
    auto& machine = Machine::Active();
    if (!machine.ui)
        machine.ui = std::make_shared<UiModel>();
    return *machine.ui;
}

WindowHandle UiModel::Create(unsigned templateId, WindowHandle parent,
                             platform::DialogEvents* events) {
    const auto dialog = LoadDialogTemplate(templateId);
    if (!dialog)
        return 0;
    UiWindow window;
    // Handles grow by 0x10 from nextHandle, so the first window is 0x00A00010 and a later window
    // always has a larger handle; ModalDialog depends on this order.
    window.handle = nextHandle += 0x10;
    window.parent = parent;
    window.templateId = templateId;
    window.className = "#32770";
    window.text = dialog->caption;
    window.style = dialog->style;
    window.width = MulDiv(dialog->width, kBaseUnitX, 4);
    window.height = MulDiv(dialog->height, kBaseUnitY, 8);
    window.events = events;
    // Only a top-level dialog gets a screen position, with its client origin placed inside the
    // frame at (203, 176); child dialogs keep 0, 0 in their parent's client area.
    if (parent == 0) {
        window.x = kFirstDialogX + kFrameLeft;
        window.y = kFirstDialogY + kFrameTop;
    }
    for (const auto& c : dialog->controls) {
        UiWindow control;
        control.handle = nextHandle += 0x10;
        control.parent = window.handle;
        control.id = c.id;
        control.className = c.className;
        control.text = c.text;
        control.style = c.style;
        control.x = MulDiv(c.x, kBaseUnitX, 4);
        control.y = MulDiv(c.y, kBaseUnitY, 8);
        control.width = MulDiv(c.width, kBaseUnitX, 4);
        control.height = MulDiv(c.height, kBaseUnitY, 8);
        // A bitmap picture control shows no text and takes its size from the bitmap; if the bitmap
        // cannot be read, the template's size stays.
        if (Machine::Active().Lower(c.className) == "static" &&
            (c.style & kStaticTypeMask) == kSsBitmap) {
            control.text.clear();
            BitmapSize(c.textResource, &control.width, &control.height);
        }
        window.children.push_back(control.handle);
        windows[control.handle] = control;
    }
    // The dialog is stored after its children have been added, because window is a local copy that
    // the loop fills in.
    windows[window.handle] = window;
    if (parent != 0)
        Window(parent).children.push_back(window.handle);
    return window.handle;
}

void UiModel::Destroy(WindowHandle handle) {
    auto it = windows.find(handle);
    if (it == windows.end())
        return;
    // The list is copied because each child's Destroy removes that child from this same list while
    // the loop runs.
    const auto children = it->second.children;
    for (WindowHandle child : children)
        Destroy(child);
    if (focus == handle)
        focus = 0;
    // The events pointer and parent are read before the entry is erased; OnWindowGone runs only
    // after the window and its whole subtree have left the map.
    platform::DialogEvents* events = windows[handle].events;
    const WindowHandle parent = windows[handle].parent;
    windows.erase(handle);
    // The parent is looked up rather than required: a top-level window's parent is 0, and during a
    // recursive Destroy the parent is still present.
    if (auto p = windows.find(parent); p != windows.end()) {
        auto& siblings = p->second.children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), handle), siblings.end());
    }
    if (events != nullptr)
        events->OnWindowGone();
}

bool UiModel::IsShown(WindowHandle handle) const {
    // Walks up through the parents until one is not in the map; each window on the way must be
    // visible. The final count makes 0 and unknown handles count as not shown.
    for (auto it = windows.find(handle); it != windows.end();
         it = windows.find(it->second.parent)) {
        if ((it->second.style & platform::kWsVisible) == 0)
            return false;
    }
    return windows.count(handle) != 0;
}

bool UiModel::IsEnabled(WindowHandle handle) const {
    auto it = windows.find(handle);
    return it != windows.end() && (it->second.style & platform::kWsDisabled) == 0;
}

const UiWindow& UiModel::Window(WindowHandle handle) const {
    auto it = windows.find(handle);
    if (it == windows.end())
        throw UserScriptError("no window " + std::to_string(handle));
    return it->second;
}

UiWindow& UiModel::Window(WindowHandle handle) {
    return const_cast<UiWindow&>(static_cast<const UiModel*>(this)->Window(handle));
}

// The largest handle is the most recently created modal dialog that has not ended, which is the
// innermost one.
WindowHandle UiModel::ModalDialog() const {
    WindowHandle last = 0;
    for (const auto& [handle, window] : windows) {
        if (window.modal && !window.ended)
            last = std::max(last, handle);
    }
    return last;
}

WindowHandle UiModel::Page() const {
    const WindowHandle modal = ModalDialog();
    if (modal == 0)
        return 0;
    // Returns the first shown child dialog in template order, or 0 when every page is hidden.
    for (WindowHandle child : Window(modal).children) {
        if (Window(child).IsDialog() && IsShown(child))
            return child;
    }
    return 0;
}

// Searches shown child dialogs first, recursively, and only then this dialog's own controls, so a
// page's control hides one of the same id on the modal dialog; hidden pages are skipped entirely.
WindowHandle UiModel::FindIn(WindowHandle dialog, int id) const {
    const auto& children = Window(dialog).children;
    for (WindowHandle child : children) {
        if (Window(child).IsDialog() && IsShown(child)) {
            if (WindowHandle found = FindIn(child, id))
                return found;
        }
    }
    for (WindowHandle child : children) {
        if (!Window(child).IsDialog() && Window(child).id == id)
            return child;
    }
    return 0;
}

WindowHandle UiModel::Find(int id) const {
    const WindowHandle modal = ModalDialog();
    return modal == 0 ? 0 : FindIn(modal, id);
}

std::string UiModel::Text(int id) const {
    const WindowHandle w = Find(id);
    return w == 0 ? std::string() : Window(w).text;
}
bool UiModel::Shown(int id) const {
    return IsShown(Find(id));
}
bool UiModel::Enabled(int id) const {
    return IsEnabled(Find(id));
}
bool UiModel::Focused(int id) const {
    // The focus check stops an id that is not found (0) from matching an empty focus (0).
    return focus != 0 && Find(id) == focus;
}
bool UiModel::Checked(int id) const {
    const WindowHandle w = Find(id);
    return w != 0 && Window(w).checked;
}
std::string UiModel::Caption() const {
    const WindowHandle modal = ModalDialog();
    return modal == 0 ? std::string() : Window(modal).text;
}

// Throws messages such as "the user cannot press control 12: there is none".
WindowHandle UiModel::Reachable(int id, const char* what) const {
    const WindowHandle w = Find(id);
    if (w == 0 || !IsShown(w) || !IsEnabled(w))
        throw UserScriptError(std::string("the user cannot ") + what + " control " +
                              std::to_string(id) +
                              (w == 0 ? ": there is none" : ": it is hidden or disabled"));
    return w;
}

void UiModel::Click(WindowHandle control) {
    UiWindow& w = Window(control);
    // An auto check box toggles on every click; the other button kinds change no state here.
    if (IsButtonOfType(w, kBsAutoCheckBox, kBsAutoCheckBox)) {
        w.checked = !w.checked;
    } else if (IsButtonOfType(w, kBsAutoRadioButton, kBsAutoRadioButton)) {
        // Checks this one and clears the others of its group.
        const auto& siblings = Window(w.parent).children;
        auto at = std::find(siblings.begin(), siblings.end(), control);
        auto first = at;
        // Walks back to the group's start: the nearest sibling at or before the clicked one that
        // has WS_GROUP, or else the first sibling.
        while (first != siblings.begin() && (Window(*first).style & platform::kWsGroup) == 0)
            --first;
        for (auto it = first; it != siblings.end(); ++it) {
            // The group ends just before the next sibling that has WS_GROUP; within it, every
            // radio button except the clicked one is cleared.
            if (it != first && (Window(*it).style & platform::kWsGroup) != 0)
                break;
            UiWindow& sibling = Window(*it);
            if (IsButtonOfType(sibling, kBsRadioButton, kBsAutoRadioButton))
                sibling.checked = *it == control;
        }
    }
    // Every click, of any kind, moves the focus and sends BN_CLICKED to the parent dialog's
    // events, if it has any.
    focus = control;
    const WindowHandle dialog = w.parent;
    const int id = w.id;
    if (auto* events = Window(dialog).events)
        events->OnCommandMessage(id, platform::kBnClicked);
}

void UiModel::Press(int id) {
    // The control is looked up and checked when the action runs, not when it is queued, so it must
    // be reachable in whatever dialog is up at that moment.
    actions.push_back(
        {"press " + std::to_string(id), [this, id] { Click(Reachable(id, "press")); }});
}

void UiModel::Check(int id, bool on) {
    actions.push_back({"check " + std::to_string(id), [this, id, on] {
                           const WindowHandle w = Reachable(id, "check");
                           // Clicks only when the state differs; for an auto check box one click
                           // reaches the wanted state, and if it is already there nothing is sent.
                           if (Window(w).checked != on)
                               Click(w);
                       }});
}

void UiModel::Type(int id, const std::string& text) {
    actions.push_back({"type into " + std::to_string(id), [this, id, text] {
                           UiWindow& w = Window(Reachable(id, "type into"));
                           focus = w.handle;
                           w.text = text;
                           // Puts the caret and the view at the end; for example, typing "abc"
                           // sets all three to 3. No command message is sent.
                           w.selStart = w.selEnd = w.viewStart = static_cast<int>(text.size());
                       }});
}

void UiModel::PressEscape() {
    actions.push_back({"press Esc", [this] {
                           // With no modal dialog, ModalDialog returns 0 and Window(0) throws
                           // UserScriptError.
                           const WindowHandle modal = ModalDialog();
                           if (auto* events = Window(modal).events)
                               events->OnCommandMessage(platform::kIdCancel, platform::kBnClicked);
                       }});
}

void UiModel::Then(std::function<void()> look) {
    actions.push_back({"look", std::move(look)});
}

} // namespace sim
