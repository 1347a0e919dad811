// The Windows entry of setup.exe: hands the C runtime's argument vector to the program.
#include <cstdlib>

#include "app/setup_main.h"
#include "platform/win32/system_library.h"
#include "platform/win32/windows_api.h"

// The C runtime's start, which builds the static objects and calls WinMain.
extern "C" int WinMainCRTStartup();

// The process starts here (the link names it the entry), before the C runtime and every
// static object: the instance manager and the application object may load libraries, and by
// then a library asked for by name must come from the system folder only.
extern "C" int SetupStartup() {
    platform::win32::RestrictLibrarySearch();
    return WinMainCRTStartup();
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return SetupMain(__argc, __argv);
}
