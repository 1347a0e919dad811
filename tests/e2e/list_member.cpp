// list_member.exe: another process of the session at the shared instance list of Pictorva 6,
// as any program of the session can be. "aim" lists its own process id as if it were a
// running copy of the product; "hold" takes the list's mutex and keeps it. Once done it
// creates the marker file, which a test script waits for, and stays until it is ended.
//
//   list_member.exe aim|hold MARKER
#include <windows.h>

#include "tests/e2e/ready_marker.h"

#include <cstdio>
#include <cstring>

namespace {

const char kListMutex[] = "COXInstanceManager_InstanceList_Mutex_Quillmark.Vistorel.v4";
const char kMapping[] = "COXInstanceManager_FileMap_Quillmark.Vistorel.v4";

bool Aim() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kListMutex);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT,
                                        0, 131072, kMapping);
    const bool made = GetLastError() != ERROR_ALREADY_EXISTS;
    if (mutex == nullptr || mapping == nullptr)
        return false;
    auto* words = static_cast<LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4008));
    if (words == nullptr || WaitForSingleObject(mutex, INFINITE) == WAIT_FAILED)
        return false;
    if (made)
        std::memset(words, 0, 4008);
    words[0] = 1;
    if (words[1] < 0 || words[1] >= 1000)
        words[1] = 0;
    words[2 + words[1]] = static_cast<LONG>(GetCurrentProcessId());
    words[1] += 1;
    ReleaseMutex(mutex);
    return true; // the mapping stays open, and with it the list
}

bool Hold() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kListMutex);
    return mutex != nullptr && WaitForSingleObject(mutex, INFINITE) != WAIT_FAILED;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "aim") != 0 && std::strcmp(argv[1], "hold") != 0)) {
        std::fprintf(stderr, "usage: list_member aim|hold MARKER\n");
        return 2;
    }
    if (!(std::strcmp(argv[1], "aim") == 0 ? Aim() : Hold())) {
        std::fprintf(stderr, "list_member: %s failed (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    return SignalReadyAndStay(argv[2]);
}
