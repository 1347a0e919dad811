// Libraries from the system folder only (see system_library.h).
#include "platform/win32/system_library.h"

#include <cstring>
#include <map>
#include <string>

#include "platform/win32/call_trace.h"

namespace platform::win32 {

// Not traced: it runs before the C runtime, whose arguments name the trace's file.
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
    trace::Call(
        "GetSystemDirectoryA",
        {length > 0 ? trace::Arg(folder) : trace::Arg(nullptr), trace::Arg::Number(sizeof folder)},
        trace::Result::Number(length, length == 0));
    HMODULE library = nullptr;
    if (length > 0 && length + 1 + std::strlen(fileName) < sizeof folder) {
        const std::string path = std::string(folder, length) + "\\" + fileName;
        library = LoadLibraryA(path.c_str());
        trace::Call("LoadLibraryA", {path}, trace::Result::Handle(library, library == nullptr));
    }
    loaded[fileName] = library;
    return library;
}

} // namespace platform::win32
