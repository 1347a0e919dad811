// Window calls of the Windows build: EnumWindows and the per-window queries, PostMessageA.
#include "platform/top_windows.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

// Carries the visitor and its context through EnumWindows' single LPARAM. It lives on
// EnumTopWindows' stack, which works because EnumWindows makes every callback before it returns.
struct Enumeration {
    WindowVisitor visit;
    void* context;
};

// A visitor returning false yields FALSE, which stops the enumeration early.
BOOL CALLBACK VisitOne(HWND window, LPARAM parameter) {
    auto* enumeration = reinterpret_cast<Enumeration*>(parameter);
    return enumeration->visit(reinterpret_cast<WindowHandle>(window), enumeration->context) ? TRUE
                                                                                            : FALSE;
}

} // namespace

void EnumTopWindows(WindowVisitor visit, void* context) {
    Enumeration enumeration{visit, context};
    // ok can be FALSE because a visitor stopped the walk, not only on failure.
    const BOOL ok = EnumWindows(VisitOne, reinterpret_cast<LPARAM>(&enumeration));
    trace::Call("EnumWindows", {trace::Arg::Symbol("visitor")}, trace::Result::Bool(ok));
}

std::uint32_t WindowProcessId(WindowHandle window) {
    // Starts at 0, so a window that no longer exists gives process id 0.
    DWORD processId = 0;
    GetWindowThreadProcessId(ToHwnd(window), &processId);
    trace::Call("GetWindowThreadProcessId", {trace::Arg::Hex(window)},
                trace::Result::Number(processId));
    return processId;
}

WindowHandle WindowOwner(WindowHandle window) {
    // A window without an owner gives null, which is an ordinary answer, so the trace marks no
    // failure.
    HWND owner = GetWindow(ToHwnd(window), GW_OWNER);
    trace::Call("GetWindow", {trace::Arg::Hex(window), trace::Arg::Symbol("GW_OWNER")},
                trace::Result::Handle(owner, false));
    return reinterpret_cast<WindowHandle>(owner);
}

std::uint32_t WindowExStyle(WindowHandle window) {
    const LONG style = GetWindowLongA(ToHwnd(window), GWL_EXSTYLE);
    trace::Call("GetWindowLongA", {trace::Arg::Hex(window), trace::Arg::Symbol("GWL_EXSTYLE")},
                trace::Result::Number(style));
    // The cast keeps the style's bits, so a flag in the top bit survives as a large unsigned
    // value.
    return static_cast<std::uint32_t>(style);
}

int ReadWindowTitle(WindowHandle window, char* buffer, int size) {
    // Returns the number of characters copied without the terminator, truncated to fit size. 0
    // covers both an empty title and a failure, and the trace then shows an empty text.
    const int length = GetWindowTextA(ToHwnd(window), buffer, size);
    trace::Call("GetWindowTextA",
                {trace::Arg::Hex(window), length > 0 ? trace::Arg(buffer) : trace::Arg(""),
                 trace::Arg::Number(size)},
                trace::Result::Number(length));
    return length;
}

bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    // Queues the message and returns at once, without waiting for the window to handle it.
    const BOOL ok = PostMessageA(ToHwnd(window), message, wParam, lParam);
    trace::Call("PostMessageA",
                {trace::Arg::Hex(window), trace::Arg::Hex(message), trace::Arg::Number(wParam),
                 trace::Arg::Number(lParam)},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

} // namespace platform
