// desktop_keeper.exe: keeps a Wine prefix's desktop for the whole of a test. Wine starts the
// desktop when a program makes its first window, waits a few seconds for it, and ends it
// again with the prefix's last program; a program whose first window meets a desktop that is
// still starting (on a busy machine) gets none, and its message boxes fail at once. Started
// before the test's own programs, this one makes a hidden window, says "ready" on its output
// once the window exists (status 1 when it could not be made), and then serves its messages
// until the prefix's processes are stopped: every later program finds the desktop there.
//
//   desktop_keeper.exe
#include <windows.h>

#include <cstdio>

int main() {
    HWND window = CreateWindowExA(0, "STATIC", "desktop keeper", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr) {
        std::printf("no window (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Messages sent to every top-level window (setting changes) are answered.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
