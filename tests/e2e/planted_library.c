/* A library that a web page could drop beside a downloaded setup.exe. Whenever a process
 * loads it, it appends a line to C:\planted-loads.log naming the process, itself, and how it
 * came: "static" when it was bound to an import while the process started, before the
 * program's first instruction, "dynamic" when it was loaded later. Copied under the names of
 * Windows libraries; it exports the version functions, each answering failure, so that a
 * program that took it for VERSION.dll could not read a version. */
#include <windows.h>

static void NoteLoad(HINSTANCE self, int loadedAtStart) {
    char program[MAX_PATH];
    char library[MAX_PATH];
    char line[2 * MAX_PATH + 32];
    if (GetModuleFileNameA(NULL, program, sizeof program) == 0)
        lstrcpyA(program, "?");
    if (GetModuleFileNameA(self, library, sizeof library) == 0)
        lstrcpyA(library, "?");
    lstrcpyA(line, program);
    lstrcatA(line, loadedAtStart ? " static " : " dynamic ");
    lstrcatA(line, library);
    lstrcatA(line, "\r\n");
    HANDLE log =
        CreateFileA("C:\\planted-loads.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(log, line, (DWORD)lstrlenA(line), &written, NULL);
    CloseHandle(log);
}

/* Windows passes a non-null reserved argument to the libraries it loads for the imports of a
 * starting process, and null to those that LoadLibrary loads. */
BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        NoteLoad(self, reserved != NULL);
    return TRUE;
}

DWORD WINAPI PlantedVersionSize(LPCVOID path, LPDWORD handle) {
    (void)path;
    if (handle != NULL)
        *handle = 0;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

BOOL WINAPI PlantedVersionInfo(LPCVOID path, DWORD handle, DWORD size, LPVOID data) {
    (void)path, (void)handle, (void)size, (void)data;
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}

BOOL WINAPI PlantedVersionQuery(LPCVOID block, LPCVOID subBlock, LPVOID* buffer, PUINT length) {
    (void)block, (void)subBlock, (void)buffer, (void)length;
    return FALSE;
}
