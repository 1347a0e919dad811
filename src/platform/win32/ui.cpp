// The user interface on Windows: dialogs from the module's templates with one dialog
// procedure that hands messages to the object behind each dialog, straight window calls,
// and the shell's folder browser. The dialog procedure's lookup of the object behind a
// dialog, made for every message Windows sends, is the one thing here the trace leaves out.
#include "platform/ui.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/system_library.h"
#include "platform/win32/windows_api.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

namespace platform {
namespace {

// WindowHandle and HWND hold the same pointer-sized value; this function and Handle only cast
// between the platform type and the Win32 type.
HWND Hwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

WindowHandle Handle(HWND window) {
    return reinterpret_cast<WindowHandle>(window);
}

// The common controls, which are no known system library. The manifest's activation context
// maps their name to version 6 in the side-by-side store, never to a file beside the program,
// and a full path would bypass that mapping; only without the mapping (no side-by-side store)
// are they loaded from the system folder by full path.
HMODULE CommonControls() {
    using FindSectionFunction =
        BOOL(WINAPI*)(DWORD, const GUID*, ULONG, LPCSTR, PACTCTX_SECTION_KEYED_DATA);
    constexpr char kName[] = "comctl32.dll";
    // kernel32 is already loaded, so GetModuleHandleA finds it without loading it or adding a
    // reference.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    trace::Call("GetModuleHandleA", {"kernel32.dll"},
                trace::Result::Handle(kernel, kernel == nullptr));
    // Looked up at run time so that systems without activation contexts still run. When it is
    // null, the search goes straight to the system folder.
    auto findSection =
        platform::win32::LibraryFunction<FindSectionFunction>(kernel, "FindActCtxSectionStringA");
    ACTCTX_SECTION_KEYED_DATA mapping = {};
    mapping.cbSize = sizeof mapping;
    if (findSection != nullptr) {
        // Flags 0 and a null section GUID search the active activation context's DLL redirection
        // section for comctl32.dll. Success means the manifest maps that name.
        const BOOL mapped =
            findSection(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, kName, &mapping);
        trace::Call("FindActCtxSectionStringA",
                    {trace::Arg::Number(0), nullptr,
                     trace::Arg::Symbol("ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION"), kName},
                    trace::Result::Bool(mapped));
        if (mapped) {
            // Loaded by its bare name so the loader applies the same redirection and picks the
            // side-by-side copy.
            HMODULE library = LoadLibraryA(kName);
            trace::Call("LoadLibraryA", {kName},
                        trace::Result::Handle(library, library == nullptr));
            return library;
        }
    }
    // SystemLibrary loads the file at most once per process and returns null if it cannot be
    // loaded.
    return platform::win32::SystemLibrary(kName);
}

// Loads version 6 of the common controls once, as the manifest asks.
void InitControls() {
    // done is set after the first attempt whether or not InitCommonControlsEx was found or
    // succeeded, so later dialogs never retry it.
    static bool done = false;
    if (!done) {
        using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        // ICC_STANDARD_CLASSES registers the standard control classes, such as buttons, edits and
        // statics, from the loaded library.
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES};
        if (auto init = platform::win32::LibraryFunction<InitFunction>(CommonControls(),
                                                                       "InitCommonControlsEx")) {
            const BOOL ok = init(&controls);
            trace::Call("InitCommonControlsEx", {trace::Arg::Symbol("ICC_STANDARD_CLASSES")},
                        trace::Result::Bool(ok));
        }
        done = true;
    }
}

// One procedure serves every dialog. The DialogEvents pointer given at creation is parked in the
// window's DWLP_USER slot and read back for each later message.
INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // For WM_INITDIALOG, lParam is the value given to DialogBoxParamA or CreateDialogParamA,
        // here the events object. It is stored before OnInitDialogMessage runs, so messages sent
        // from inside that handler already find it.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* events = reinterpret_cast<DialogEvents*>(lParam);
        // TRUE lets Windows give the focus to the dialog's first tab-stop control; FALSE is the
        // answer when the handler declines or no object was given.
        return events != nullptr && events->OnInitDialogMessage(Handle(dialog)) ? TRUE : FALSE;
    }
    auto* events = reinterpret_cast<DialogEvents*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // Messages that come before WM_INITDIALOG, such as WM_SETFONT, or after WM_NCDESTROY find no
    // object and get the default handling.
    if (events == nullptr)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        // LOWORD is the control or menu ID and HIWORD the notification code, for example
        // BN_CLICKED from a button.
        events->OnCommandMessage(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NCDESTROY:
        // WM_NCDESTROY is the window's last message. The slot is cleared before OnWindowGone, so
        // no later message reaches the object.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        events->OnWindowGone();
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

HMODULE ProgramModule() {
    // A null name gives the program's own module, whose resources hold the dialog templates; no
    // reference is added.
    HMODULE module = GetModuleHandleA(nullptr);
    trace::Call("GetModuleHandleA", {nullptr}, trace::Result::Handle(module, module == nullptr));
    return module;
}

std::intptr_t RunModalDialog(unsigned templateId, WindowHandle parent, DialogEvents* events) {
    InitControls();
    HMODULE module = ProgramModule();
    // The dialog's own calls come while it runs; this line is written when it has ended.
    const INT_PTR result = DialogBoxParamA(module, MAKEINTRESOURCEA(templateId), Hwnd(parent),
                                           DialogProcedure, reinterpret_cast<LPARAM>(events));
    // DialogBoxParamA blocks in the dialog's own message loop until EndModalDialog. result is the
    // value given there, or -1 when the dialog could not be created, which is what the trace
    // flags.
    trace::Call("DialogBoxParamA",
                {trace::Arg::Handle(module), trace::Arg::Number(templateId),
                 trace::Arg::Hex(parent), trace::Arg::Symbol("DialogProcedure")},
                trace::Result::Number(result, result == -1));
    return result;
}

WindowHandle CreateModelessDialog(unsigned templateId, WindowHandle parent, DialogEvents* events) {
    InitControls();
    HMODULE module = ProgramModule();
    // Returns once the dialog exists and WM_INITDIALOG has been handled, or null on failure. The
    // dialog then runs in the caller's message loop and is closed with DestroyWindowOf, not
    // EndModalDialog.
    HWND dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(templateId), Hwnd(parent),
                                     DialogProcedure, reinterpret_cast<LPARAM>(events));
    trace::Call("CreateDialogParamA",
                {trace::Arg::Handle(module), trace::Arg::Number(templateId),
                 trace::Arg::Hex(parent), trace::Arg::Symbol("DialogProcedure")},
                trace::Result::Handle(dialog, dialog == nullptr));
    return Handle(dialog);
}

void EndModalDialog(WindowHandle dialog, std::intptr_t result) {
    // EndDialog only marks the modal dialog to end. It closes after the current message is
    // handled, and result becomes RunModalDialog's return value.
    const BOOL ok = EndDialog(Hwnd(dialog), result);
    trace::Call("EndDialog", {trace::Arg::Hex(dialog), trace::Arg::Number(result)},
                trace::Result::Bool(ok));
}

bool DestroyWindowOf(WindowHandle window) {
    const BOOL ok = DestroyWindow(Hwnd(window));
    trace::Call("DestroyWindow", {trace::Arg::Hex(window)}, trace::Result::Bool(ok));
    return ok != FALSE;
}

WindowHandle DialogItem(WindowHandle dialog, int id) {
    HWND item = GetDlgItem(Hwnd(dialog), id);
    trace::Call("GetDlgItem", {trace::Arg::Hex(dialog), trace::Arg::Number(id)},
                trace::Result::Handle(item, item == nullptr));
    return Handle(item);
}

WindowHandle NextSiblingOf(WindowHandle window) {
    // GW_HWNDNEXT gives the next sibling in Z order. It is null after the last one, so the end of
    // a walk is not a failure.
    HWND next = GetWindow(Hwnd(window), GW_HWNDNEXT);
    trace::Call("GetWindow", {trace::Arg::Hex(window), trace::Arg::Symbol("GW_HWNDNEXT")},
                trace::Result::Handle(next, false));
    return Handle(next);
}

std::uint32_t WindowStyleOf(WindowHandle window) {
    const LONG style = GetWindowLongA(Hwnd(window), GWL_STYLE);
    trace::Call("GetWindowLongA", {trace::Arg::Hex(window), trace::Arg::Symbol("GWL_STYLE")},
                trace::Result::Number(style));
    return static_cast<std::uint32_t>(style);
}

std::string WindowClassOf(WindowHandle window) {
    char name[256] = {};
    // Writes at most 255 characters and a terminator. length is the count copied, or 0 on failure,
    // which yields an empty string.
    const int length = GetClassNameA(Hwnd(window), name, sizeof(name));
    trace::Call("GetClassNameA", {trace::Arg::Hex(window), trace::Arg(name)},
                trace::Result::Number(length, length <= 0));
    return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string GetWindowTextOf(WindowHandle window) {
    // The reported length can exceed the text actually copied. The buffer is sized from it with
    // room for the terminator, and the result uses the copied count instead.
    const int length = GetWindowTextLengthA(Hwnd(window));
    trace::Call("GetWindowTextLengthA", {trace::Arg::Hex(window)}, trace::Result::Number(length));
    if (length <= 0)
        return std::string();
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    const int copied = GetWindowTextA(Hwnd(window), text.data(), length + 1);
    trace::Call("GetWindowTextA",
                {trace::Arg::Hex(window), trace::Arg(text.data()), trace::Arg::Number(length + 1)},
                trace::Result::Number(copied));
    return std::string(text.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

bool SetWindowTextOf(WindowHandle window, const std::string& text) {
    const BOOL ok = SetWindowTextA(Hwnd(window), text.c_str());
    trace::Call("SetWindowTextA", {trace::Arg::Hex(window), text}, trace::Result::Bool(ok));
    return ok != FALSE;
}

void ShowWindowOf(WindowHandle window, int command) {
    // ShowWindow returns the previous visibility, not success, so the trace records it as a plain
    // number.
    const BOOL wasVisible = ShowWindow(Hwnd(window), command);
    trace::Call("ShowWindow", {trace::Arg::Hex(window), trace::Arg::Number(command)},
                trace::Result::Number(wasVisible));
}

bool IsWindowShown(WindowHandle window) {
    const BOOL visible = IsWindowVisible(Hwnd(window));
    trace::Call("IsWindowVisible", {trace::Arg::Hex(window)}, trace::Result::Number(visible));
    return visible != FALSE;
}

void EnableWindowOf(WindowHandle window, bool enable) {
    // EnableWindow returns nonzero when the window was disabled before the call, not whether the
    // call worked.
    const BOOL wasDisabled = EnableWindow(Hwnd(window), enable ? TRUE : FALSE);
    trace::Call("EnableWindow",
                {trace::Arg::Hex(window), trace::Arg::Symbol(enable ? "TRUE" : "FALSE")},
                trace::Result::Number(wasDisabled));
}

bool IsWindowEnabledOf(WindowHandle window) {
    const BOOL enabled = IsWindowEnabled(Hwnd(window));
    trace::Call("IsWindowEnabled", {trace::Arg::Hex(window)}, trace::Result::Number(enabled));
    return enabled != FALSE;
}

void SetFocusTo(WindowHandle window) {
    // Returns the window that had the focus before; null there is a normal answer.
    HWND previous = SetFocus(Hwnd(window));
    trace::Call("SetFocus", {trace::Arg::Hex(window)}, trace::Result::Handle(previous, false));
}

WindowHandle FocusedWindow() {
    HWND focused = GetFocus();
    trace::Call("GetFocus", {}, trace::Result::Handle(focused, false));
    return Handle(focused);
}

Rect WindowRectOf(WindowHandle window) {
    RECT rect = {};
    // Screen coordinates. rect starts zeroed, so a failed call yields an all-zero Rect.
    const BOOL ok = GetWindowRect(Hwnd(window), &rect);
    trace::Call("GetWindowRect",
                {trace::Arg::Hex(window), trace::Arg::Number(rect.left),
                 trace::Arg::Number(rect.top), trace::Arg::Number(rect.right),
                 trace::Arg::Number(rect.bottom)},
                trace::Result::Bool(ok));
    return Rect{rect.left, rect.top, rect.right, rect.bottom};
}

void ScreenToClientOf(WindowHandle window, int* x, int* y) {
    // x and y go in as screen coordinates and come back relative to the window's client area. They
    // are written back whatever ok is.
    POINT point = {*x, *y};
    const BOOL ok = ScreenToClient(Hwnd(window), &point);
    trace::Call("ScreenToClient",
                {trace::Arg::Hex(window), trace::Arg::Number(point.x), trace::Arg::Number(point.y)},
                trace::Result::Bool(ok));
    *x = point.x;
    *y = point.y;
}

bool SetWindowPosOf(WindowHandle window, WindowHandle insertAfter, int x, int y, int width,
                    int height, unsigned flags) {
    // insertAfter is a sibling or one of Windows' special handles such as HWND_TOP. Flags such as
    // SWP_NOMOVE or SWP_NOSIZE make the matching arguments ignored.
    const BOOL ok = SetWindowPos(Hwnd(window), Hwnd(insertAfter), x, y, width, height, flags);
    trace::Call("SetWindowPos",
                {trace::Arg::Hex(window), trace::Arg::Hex(insertAfter), trace::Arg::Number(x),
                 trace::Arg::Number(y), trace::Arg::Number(width), trace::Arg::Number(height),
                 trace::Arg::Hex(flags)},
                trace::Result::Bool(ok));
    return ok != FALSE;
}

void UpdateWindowOf(WindowHandle window) {
    const BOOL ok = UpdateWindow(Hwnd(window));
    trace::Call("UpdateWindow", {trace::Arg::Hex(window)}, trace::Result::Bool(ok));
}

std::intptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    // Synchronous: the window handles the message before this returns, and what the result means
    // depends on the message.
    const LRESULT result = SendMessageA(Hwnd(window), message, wParam, lParam);
    trace::Call("SendMessageA",
                {trace::Arg::Hex(window), trace::Arg::Hex(message), trace::Arg::Number(wParam),
                 trace::Arg::Number(lParam)},
                trace::Result::Number(result));
    return result;
}

void SetSystemCursor(SystemCursor cursor) {
    const bool wait = cursor == SystemCursor::Wait;
    // LoadCursorA with a null instance gives a shared system cursor, which is never freed.
    HCURSOR shape = LoadCursorA(nullptr, wait ? IDC_WAIT : IDC_ARROW);
    trace::Call("LoadCursorA", {nullptr, trace::Arg::Symbol(wait ? "IDC_WAIT" : "IDC_ARROW")},
                trace::Result::Handle(shape, shape == nullptr));
    // SetCursor returns the previous cursor, which may be null, so its trace marks no failure.
    HCURSOR previous = SetCursor(shape);
    trace::Call("SetCursor", {trace::Arg::Handle(shape)}, trace::Result::Handle(previous, false));
}

int ShowOwnedMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                        unsigned type) {
    // With an owner, the box is modal to that window. answer is the ID of the button pressed, or 0
    // on failure.
    const int answer = MessageBoxA(Hwnd(owner), text.c_str(), caption.c_str(), type);
    trace::Call("MessageBoxA", {trace::Arg::Hex(owner), text, caption, trace::Arg::Hex(type)},
                trace::Result::Number(answer, answer <= 0));
    return answer;
}

namespace {

// data is the lParam set in BrowseForFolder, which is the request itself. Messages are passed to
// the caller's callback along with its own data; with no callback the answer is 0.
int CALLBACK BrowseProcedure(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
    const auto* request = reinterpret_cast<const BrowseRequest*>(data);
    if (request == nullptr || request->callback == nullptr)
        return 0;
    return request->callback(Handle(browser), message, lParam, request->data);
}

} // namespace

ItemList BrowseForFolder(const BrowseRequest& request) {
    char displayName[kBrowsePathSize] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = Hwnd(request.owner);
    info.pidlRoot = nullptr;
    // Receives the chosen folder's display name, not its path; the path comes from
    // PathFromItemList.
    info.pszDisplayName = displayName;
    info.lpszTitle = request.title.c_str();
    info.ulFlags = request.flags;
    info.lpfn = BrowseProcedure;
    // The request's address stays valid for every callback because SHBrowseForFolderA returns only
    // when the browser closes.
    info.lParam = reinterpret_cast<LPARAM>(&request);
    // Null when the user cancels. Otherwise it is an item list from the shell's allocator, which
    // FreeItemList releases.
    LPITEMIDLIST items = SHBrowseForFolderA(&info);
    trace::Call("SHBrowseForFolderA",
                {trace::Arg::Hex(request.owner), request.title, trace::Arg::Hex(request.flags)},
                trace::Result::Handle(items, false));
    return reinterpret_cast<ItemList>(items);
}

bool PathFromItemList(ItemList items, std::string* path) {
    char buffer[kBrowsePathSize] = {};
    // Fails for items that are not file-system folders, such as virtual shell folders; path is
    // written only on success.
    const BOOL ok = SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(items), buffer);
    trace::Call("SHGetPathFromIDListA", {trace::Arg::Hex(items), ok ? trace::Arg(buffer) : nullptr},
                trace::Result::Bool(ok));
    if (!ok)
        return false;
    *path = buffer;
    return true;
}

void FreeItemList(ItemList items) {
    IMalloc* allocator = nullptr;
    // The item list came from the shell's allocator, so it is freed through the IMalloc that
    // SHGetMalloc returns, which is then released.
    const HRESULT result = SHGetMalloc(&allocator);
    trace::Call("SHGetMalloc", {}, trace::Result::Hr(result));
    if (SUCCEEDED(result) && allocator != nullptr) {
        allocator->Free(reinterpret_cast<void*>(items));
        trace::Call("IMalloc::Free", {trace::Arg::Hex(items)}, trace::Result::None());
        allocator->Release();
        trace::Call("IMalloc::Release", {}, trace::Result::None());
    }
}

} // namespace platform
