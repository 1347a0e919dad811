// Where every shipped Windows program starts: setup.exe, the bundle's extractor and pvcheck.exe
// each name one of these the entry of their link, ahead of the C runtime's own. No code may be
// loaded from the folder a program was started in, which anyone may have written to: before
// the C runtime and every static object run (and may load libraries), a library asked for by
// name is to come from the system folder only. Must contain only Win32 specific code.
#include "platform/win32/system_library.h"

// The C runtime's starts, which build the static objects and call the program's main (or
// WinMain).
extern "C" int WinMainCRTStartup();
extern "C" int mainCRTStartup();

// A program with windows (setup.exe, the extractor).
extern "C" int WindowsProgramStart() {
    platform::win32::RestrictLibrarySearch();
    return WinMainCRTStartup();
}

// A console program (pvcheck.exe).
extern "C" int ConsoleProgramStart() {
    platform::win32::RestrictLibrarySearch();
    return mainCRTStartup();
}
