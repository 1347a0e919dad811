// Libraries from the system folder only (see system_library.h).
#include "platform/win32/system_library.h"

#include <cstring>
#include <map>
#include <string>

namespace platform::win32 {

void RestrictLibrarySearch() {
    // Windows 8, and Windows 7 and Vista with their update KB2533623.
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    // Windows XP SP1 and later.
    using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCSTR);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (auto setDefault =
            LibraryFunction<SetDefaultDllDirectoriesFunction>(kernel, "SetDefaultDllDirectories"))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (auto setDllDirectory = LibraryFunction<SetDllDirectoryFunction>(kernel, "SetDllDirectoryA"))
        setDllDirectory("");
}

HMODULE SystemLibrary(const char* fileName) {
    static std::map<std::string, HMODULE> loaded;
    auto found = loaded.find(fileName);
    if (found != loaded.end())
        return found->second;
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    HMODULE library = nullptr;
    if (length > 0 && length + 1 + std::strlen(fileName) < sizeof folder)
        library = LoadLibraryA((std::string(folder, length) + "\\" + fileName).c_str());
    loaded[fileName] = library;
    return library;
}

} // namespace platform::win32
