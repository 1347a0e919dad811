// The progress window in the Windows build: a window class of its own that paints the text and
// the bar; the messages of the thread's windows are dispatched at every step. Only its making
// and its end are recorded: its drawing, at every step of the work, is left out.
#include "platform/progress_window.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// Holds the state shared by ProgressWindow and the window procedure, which reaches it through the
// window's user data. text is fixed at creation, while done and total change at each step.
struct ProgressWindowImpl {
    HWND window = nullptr;
    std::string text;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

namespace {

constexpr char kClassName[] = "PictorvaProgress";
constexpr int kWidth = 380;
constexpr int kHeight = 120;

// Paints the whole client area on each WM_PAINT. It draws the background, then the text in a
// one-line band, then a framed bar whose filled part is done/total of its inner width.
void Paint(HWND window, const ProgressWindowImpl& progress) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    RECT text = {16, 14, client.right - 16, 34};
    DrawTextA(dc, progress.text.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    RECT bar = {16, 44, client.right - 16, 64};
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&bar, -2, -2);
    // A total of 0 counts as 1 and done is clamped to total, so the division never divides by zero
    // and the fill never passes the frame. For example, with an inner width of 300, done 3 and
    // total 4 fill 225 pixels.
    const std::uint64_t total = progress.total == 0 ? 1 : progress.total;
    const std::uint64_t done = progress.done > total ? total : progress.done;
    bar.right = bar.left + static_cast<LONG>((bar.right - bar.left) * done / total);
    FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
    EndPaint(window, &paint);
}

// Until Show attaches the state, the user data reads 0 and WM_PAINT falls through to
// DefWindowProcA.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* progress =
        reinterpret_cast<const ProgressWindowImpl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_PAINT && progress != nullptr) {
        Paint(window, *progress);
        return 0;
    }
    if (message == WM_CLOSE)
        return 0; // the work cannot be stopped half-way
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

// The window is destroyed before its state is deleted, because the procedure reads that state
// through the user data for as long as the window exists.
void EndProgressWindow(ProgressWindowImpl* progress) {
    const BOOL ok = DestroyWindow(progress->window);
    trace::Call("DestroyWindow", {trace::Arg::Handle(progress->window)}, trace::Result::Bool(ok));
    delete progress;
}

ProgressWindow ProgressWindow::Show(const std::string& caption, const std::string& text) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    // Registered once for the process: a second registration fails, the class stays.
    RegisterClassA(&windowClass);
    // The popup has a caption, is centred on the primary screen and stays above other windows.
    HWND window = CreateWindowExA(
        WS_EX_TOPMOST, kClassName, caption.c_str(), WS_POPUP | WS_CAPTION | WS_BORDER,
        (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2,
        kWidth, kHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    trace::Call("CreateWindowExA",
                {trace::Arg::Symbol("WS_EX_TOPMOST"), kClassName, caption,
                 trace::Arg::Symbol("WS_POPUP|WS_CAPTION|WS_BORDER")},
                trace::Result::Handle(window, window == nullptr));
    // When the window cannot be made, a ProgressWindow without state is returned.
    if (window == nullptr)
        return ProgressWindow();
    // text is copied in, and done and total start at 0, so the first paint shows an empty bar.
    auto* progress = new ProgressWindowImpl{window, text};
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(progress));
    ShowWindow(window, SW_SHOWNORMAL);
    // UpdateWindow paints at once, after the state is attached, so the first paint already shows
    // the text.
    UpdateWindow(window);
    return ProgressWindow(progress);
}

// Stores the new counts and marks the whole client area for repainting without erasing, since
// Paint fills all of it. It then drains the queue so the repaint happens while the work keeps this
// thread busy.
void ProgressWindow::SetProgress(std::uint64_t done, std::uint64_t total) {
    ProgressWindowImpl* progress = impl_.get();
    progress->done = done;
    progress->total = total;
    InvalidateRect(progress->window, nullptr, FALSE);
    // With a null window and PM_REMOVE, PeekMessageA takes messages for every window of this
    // thread. It returns at once when the queue is empty, so the loop never blocks the work.
    for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace platform
