// The ui platform calls on the simulated machine: dialogs run and ended, the window and
// control calls, the messages the wizard sends, the cursor and owned message boxes.
#include <algorithm>
#include <string>

#include "platform/sim/machine.h"
#include "platform/sim/ui_model.h"
#include "platform/ui.h"

namespace sim {
namespace {

// A dialog made to sit inside another one, as a page.
constexpr std::uint32_t kDsControl = 0x0400;

} // namespace
} // namespace sim

namespace platform {

using sim::Ui;
using sim::UiModel;

namespace {

// The gate for a call on a window: one that Windows can fail, or one it never fails.
bool WindowCallFails(const char* call, WindowHandle window) {
    // WindowCallFails lets the gate fail the call. WindowCallPasses below only records it, and its
    // caller goes on whatever happens.
    return sim::Machine::Active().CallFails(call, std::to_string(window));
}
void WindowCallPasses(const char* call, WindowHandle window) {
    sim::Machine::Active().CallPasses(call, std::to_string(window));
}

// Destroys the modal dialog's window however its loop ends.
struct ModalWindowGuard {
    WindowHandle window;
    // This also runs when the dialog loop throws because the script has run out. With no active
    // machine it does nothing.
    ~ModalWindowGuard() {
        if (sim::Machine::HasActive())
            Ui().Destroy(window);
    }
};

// Gives the first child, in the dialog's children order, that is a tab stop, visible and enabled,
// or 0 when no child qualifies.
WindowHandle FirstTabStop(const UiModel& ui, WindowHandle dialog) {
    for (WindowHandle child : ui.Window(dialog).children) {
        const auto& w = ui.Window(child);
        if ((w.style & kWsTabStop) && (w.style & kWsVisible) && !(w.style & kWsDisabled))
            return child;
    }
    return 0;
}

// The dialog manager moving the focus into a dialog: to its first tab stop, whose whole text
// is selected when it is an edit control.
void FocusFirstControl(UiModel& ui, WindowHandle dialog) {
    const WindowHandle first = FirstTabStop(ui, dialog);
    if (first == 0)
        return;
    ui.focus = first;
    auto& w = ui.Window(first);
    // Only an edit control has its whole text selected: for the text "C:\Apps" the selection
    // becomes 0 to 7.
    if (sim::Machine::Active().Lower(w.className) == "edit") {
        w.selStart = 0;
        w.selEnd = static_cast<int>(w.text.size());
    }
}

// WM_INITDIALOG; its answer true asks for the default focus, which a page (a dialog made
// hidden to sit inside another) does not take, even one that shows itself meanwhile.
void Initialize(WindowHandle dialog, DialogEvents* events) {
    // The style is read before the handler runs, because the handler may show a page, and the test
    // below uses the style as made.
    const std::uint32_t made = Ui().Window(dialog).style;
    if (events != nullptr && events->OnInitDialogMessage(dialog)) {
        auto& ui = Ui();
        // The handler may have destroyed the dialog, which leaves nothing to focus.
        if (ui.windows.count(dialog) == 0)
            return;
        if ((made & sim::kDsControl) == 0 || (made & kWsVisible) != 0)
            FocusFirstControl(ui, dialog);
    }
}

} // namespace

std::intptr_t RunModalDialog(unsigned templateId, WindowHandle parent, DialogEvents* events) {
    if (sim::Machine::Active().CallFails("RunModalDialog", std::to_string(templateId)))
        return -1;
    auto& ui = Ui();
    const WindowHandle dialog = ui.Create(templateId, parent, events);
    if (dialog == 0)
        return -1;
    // From here on the window is destroyed however the function leaves, by return or by exception.
    ModalWindowGuard guard{dialog};
    ui.Window(dialog).modal = true;
    Initialize(dialog, events);
    // Initialization may have destroyed the dialog, and the run then ends with -1.
    if (ui.windows.count(dialog) == 0)
        return -1;
    ui.Window(dialog).style |= kWsVisible;
    // The scripted user actions run one at a time until one of them, through EndModalDialog, marks
    // the dialog ended. The result that call stored is returned.
    while (!ui.Window(dialog).ended) {
        // If the script is empty while the dialog still waits, the function throws rather than
        // looping forever.
        if (ui.actions.empty())
            throw sim::UserScriptError("the simulated user has nothing left to do while dialog " +
                                       std::to_string(templateId) + " waits");
        auto action = std::move(ui.actions.front());
        ui.actions.pop_front();
        action.run();
    }
    return ui.Window(dialog).result;
}

WindowHandle CreateModelessDialog(unsigned templateId, WindowHandle parent, DialogEvents* events) {
    if (sim::Machine::Active().CallFails("CreateModelessDialog", std::to_string(templateId)))
        return 0;
    auto& ui = Ui();
    const WindowHandle dialog = ui.Create(templateId, parent, events);
    if (dialog != 0)
        Initialize(dialog, events);
    // The dialog is not made visible here. When the initialization handler destroyed it, the
    // caller gets 0.
    return ui.windows.count(dialog) != 0 ? dialog : 0;
}

void EndModalDialog(WindowHandle dialog, std::intptr_t result) {
    WindowCallPasses("EndModalDialog", dialog);
    auto& ui = Ui();
    if (ui.windows.count(dialog) == 0)
        return;
    // This only marks the dialog. RunModalDialog's loop sees the mark once the current action
    // returns, and the window is destroyed there.
    ui.Window(dialog).ended = true;
    ui.Window(dialog).result = result;
}

bool DestroyWindowOf(WindowHandle window) {
    WindowCallPasses("DestroyWindowOf", window);
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return false;
    ui.Destroy(window);
    return true;
}

WindowHandle DialogItem(WindowHandle dialog, int id) {
    WindowCallPasses("DialogItem", dialog);
    auto& ui = Ui();
    if (ui.windows.count(dialog) == 0)
        return 0;
    for (WindowHandle child : ui.Window(dialog).children) {
        if (ui.Window(child).id == id)
            return child;
    }
    return 0;
}

WindowHandle NextSiblingOf(WindowHandle window) {
    WindowCallPasses("NextSiblingOf", window);
    auto& ui = Ui();
    // A window whose parent is not a window, such as a top-level one, has no siblings here.
    if (ui.windows.count(window) == 0 || ui.windows.count(ui.Window(window).parent) == 0)
        return 0;
    const auto& siblings = ui.Window(ui.Window(window).parent).children;
    auto at = std::find(siblings.begin(), siblings.end(), window);
    // The order is that of the parent's children list, which SetWindowPosOf with kHwndTop can
    // change. The last child gives 0.
    return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
}

std::uint32_t WindowStyleOf(WindowHandle window) {
    WindowCallPasses("WindowStyleOf", window);
    auto& ui = Ui();
    return ui.windows.count(window) ? ui.Window(window).style : 0;
}

std::string WindowClassOf(WindowHandle window) {
    WindowCallPasses("WindowClassOf", window);
    auto& ui = Ui();
    return ui.windows.count(window) ? ui.Window(window).className : std::string();
}

std::string GetWindowTextOf(WindowHandle window) {
    WindowCallPasses("GetWindowTextOf", window);
    auto& ui = Ui();
    return ui.windows.count(window) ? ui.Window(window).text : std::string();
}

bool SetWindowTextOf(WindowHandle window, const std::string& text) {
    // The gate is given the text, not the handle.
    if (sim::Machine::Active().CallFails("SetWindowTextOf", text))
        return false;
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return false;
    auto& w = ui.Window(window);
    w.text = text.substr(0, text.find('\0')); // the text ends at its first zero byte
    // New text clears the selection and scrolls the view back to the start.
    w.selStart = w.selEnd = 0;
    w.viewStart = 0;
    return true;
}

void ShowWindowOf(WindowHandle window, int command) {
    WindowCallPasses("ShowWindowOf", window);
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return;
    // Any command other than kSwHide shows the window.
    if (command == kSwHide)
        ui.Window(window).style &= ~kWsVisible;
    else
        ui.Window(window).style |= kWsVisible;
}

bool IsWindowShown(WindowHandle window) {
    WindowCallPasses("IsWindowShown", window);
    return Ui().IsShown(window);
}

void EnableWindowOf(WindowHandle window, bool enable) {
    WindowCallPasses("EnableWindowOf", window);
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return;
    if (enable) {
        ui.Window(window).style &= ~kWsDisabled;
    } else {
        ui.Window(window).style |= kWsDisabled;
        // A disabled window loses the keyboard focus.
        if (ui.focus == window)
            ui.focus = 0;
    }
}

bool IsWindowEnabledOf(WindowHandle window) {
    WindowCallPasses("IsWindowEnabledOf", window);
    return Ui().IsEnabled(window);
}

void SetFocusTo(WindowHandle window) {
    WindowCallPasses("SetFocusTo", window);
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return;
    // A dialog passes the focus on to its first control.
    if (ui.Window(window).IsDialog())
        FocusFirstControl(ui, window);
    else
        ui.focus = window;
}

WindowHandle FocusedWindow() {
    sim::Machine::Active().CallPasses("FocusedWindow");
    return Ui().focus;
}

namespace {

// The screen position of a window's client origin.
void ClientOrigin(const UiModel& ui, WindowHandle window, int* x, int* y) {
    *x = *y = 0;
    // Walks up the parent chain, adding each window's position, until a handle is not a window. A
    // child at (10, 20) in a dialog at (100, 50) has its origin at (110, 70). An unknown window
    // gives (0, 0).
    for (auto it = ui.windows.find(window); it != ui.windows.end();
         it = ui.windows.find(it->second.parent)) {
        *x += it->second.x;
        *y += it->second.y;
    }
}

} // namespace

Rect WindowRectOf(WindowHandle window) {
    WindowCallPasses("WindowRectOf", window);
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return {};
    int x = 0, y = 0;
    ClientOrigin(ui, window, &x, &y);
    const auto& w = ui.Window(window);
    Rect rect{x, y, x + w.width, y + w.height};
    // Only a top-level window gets the frame added around its client area. A child's rectangle is
    // its client area in screen coordinates.
    if (w.parent == 0) {
        rect.left -= sim::kFrameLeft;
        rect.top -= sim::kFrameTop;
        rect.right += sim::kFrameRight;
        rect.bottom += sim::kFrameBottom;
    }
    return rect;
}

void ScreenToClientOf(WindowHandle window, int* x, int* y) {
    WindowCallPasses("ScreenToClientOf", window);
    int originX = 0, originY = 0;
    // For an unknown window the origin is (0, 0), so the point stays as it is.
    ClientOrigin(Ui(), window, &originX, &originY);
    *x -= originX;
    *y -= originY;
}

bool SetWindowPosOf(WindowHandle window, WindowHandle insertAfter, int x, int y, int width,
                    int height, unsigned flags) {
    if (WindowCallFails("SetWindowPosOf", window))
        return false;
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return false;
    auto& w = ui.Window(window);
    // The position is always taken. The size is taken only when kSwpNoSize is not set.
    w.x = x;
    w.y = y;
    if ((flags & kSwpNoSize) == 0) {
        w.width = width;
        w.height = height;
    }
    if (flags & kSwpShowWindow)
        w.style |= kWsVisible;
    // kHwndTop moves the window to the front of its parent's children, which changes FirstTabStop
    // and NextSiblingOf. Any other insertAfter value, or a window without a parent window, leaves
    // the order as it was.
    if (insertAfter == kHwndTop && ui.windows.count(w.parent) != 0) {
        auto& siblings = ui.Window(w.parent).children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
        siblings.insert(siblings.begin(), window);
    }
    return true;
}

void UpdateWindowOf(WindowHandle window) {
    WindowCallPasses("UpdateWindowOf", window);
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return;
    sim::Paint paint{window, {}};
    // A paint records the texts of the shown children, in the children order.
    for (WindowHandle child : ui.Window(window).children) {
        if (ui.IsShown(child))
            paint.shownTexts.push_back(ui.Window(child).text);
    }
    ui.paints.push_back(paint);
}

std::intptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    // The gate is given the message number, not the window.
    sim::Machine::Active().CallPasses("SendWindowMessage", std::to_string(message));
    auto& ui = Ui();
    if (ui.windows.count(window) == 0)
        return 0;
    auto& w = ui.Window(window);
    switch (message) {
    case kBmGetCheck:
        return w.checked ? 1 : 0;
    case kBmSetCheck:
        w.checked = wParam != 0;
        return 0;
    case kEmGetSel:
        // When nonzero, wParam and lParam are the addresses of 32-bit outputs that receive the
        // start and the end.
        if (wParam != 0)
            *reinterpret_cast<std::uint32_t*>(wParam) = static_cast<std::uint32_t>(w.selStart);
        if (lParam != 0)
            *reinterpret_cast<std::uint32_t*>(lParam) = static_cast<std::uint32_t>(w.selEnd);
        // Both ends are also packed into the result, 16 bits each: start 3 and end 7 give
        // 0x00070003.
        return static_cast<std::intptr_t>((w.selEnd & 0xFFFF) << 16 | (w.selStart & 0xFFFF));
    case kEmSetSel: {
        const int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
        const int end = static_cast<int>(lParam);
        const int size = static_cast<int>(w.text.size());
        // A start of -1 removes the selection and keeps the caret at its end. An end of -1 selects
        // to the end of the text, and larger ends are clipped: on "abc", (1, 10) selects 1 to 3.
        if (start == -1) {
            w.selStart = w.selEnd; // the selection goes, the caret stays
        } else {
            w.selStart = std::min(start, size);
            w.selEnd = end == -1 ? size : std::min(end, size);
        }
        return 1;
    }
    case kEmScrollCaret:
        // The view moves back so that the selection's end is in view. A view that already starts
        // before it stays where it is.
        w.viewStart = std::min(w.viewStart, w.selEnd);
        return 1;
    // For this message, a nonzero wParam marks lParam as a path text, which becomes the window's
    // text.
    case kBffmSetSelectionA:
        // Only a folder that exists can be selected; otherwise the selection stays.
        if (wParam != 0 && lParam != 0 &&
            sim::Machine::Active().IsFolder(reinterpret_cast<const char*>(lParam)))
            w.text = reinterpret_cast<const char*>(lParam);
        return 0;
    default:
        return 0;
    }
}

void SetSystemCursor(SystemCursor cursor) {
    sim::Machine::Active().CallPasses("SetSystemCursor");
    auto& ui = Ui();
    // Both the current cursor and every change, in order, are kept.
    ui.cursor = cursor;
    ui.cursorChanges.push_back(cursor);
}

int ShowOwnedMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                        unsigned type) {
    // The gate is asked first, so a failure is known before the box is recorded or looked at.
    const bool fails = sim::Machine::Active().CallFails("ShowOwnedMessageBox", text);
    auto& ui = Ui();
    ui.messageBoxOwners.push_back(owner);
    // A test's queued look runs while the box is up: after its owner is recorded but before the
    // answer is chosen. Each look is used by one box only.
    if (!ui.looksAtOwnedMessageBoxes.empty()) {
        const auto look = std::move(ui.looksAtOwnedMessageBoxes.front());
        ui.looksAtOwnedMessageBoxes.pop_front();
        look();
    }
    // AnswerMessageBox also records the box in the system model, so an owned box appears both
    // there and in messageBoxOwners.
    return sim::AnswerMessageBox(fails, text, caption, type);
}

} // namespace platform
