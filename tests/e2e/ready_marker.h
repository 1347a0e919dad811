// The last steps of the e2e helpers that hold something for a test script: create the marker
// file the script waits for, then stay until the script ends the process.
#pragma once

#include <windows.h>

inline int SignalReadyAndStay(const char* marker) {
    HANDLE file = CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    Sleep(INFINITE);
    return 0;
}
