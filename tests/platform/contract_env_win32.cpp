// Contract tests on Windows (under Wine): each test works in a folder and a key named after
// it, inside a prefix that is thrown away after the run. The Windows calls that only the test
// itself makes (links and the Unix command that makes them under Wine) come in through the
// platform's one Windows header.
#include "tests/platform/contract_env.h"

#include "platform/files.h"
#include "platform/win32/windows_api.h"

struct ContractTest::World {};

namespace {

// Wine starts a Unix program as it starts a Windows one, in the Unix folder of the current
// folder given, but hands back no handle to wait for: the command leaves a file when done.
bool RunUnixCommand(const std::string& folder, const std::string& command) {
    const std::string done = folder + "\\.unix-command-done";
    std::string line = "Z:\\bin\\sh -c \"" + command + " && : > .unix-command-done\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process))
        return false;
    if (process.hProcess != nullptr)
        CloseHandle(process.hProcess);
    if (process.hThread != nullptr)
        CloseHandle(process.hThread);
    for (int waited = 0; waited < 2000; ++waited) {
        if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES)
            return DeleteFileA(done.c_str()) != FALSE;
        Sleep(10);
    }
    return false;
}

std::string UnixPath(std::string path) {
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

} // namespace

bool ContractTest::OnSimulatedMachine() {
    return false;
}

bool ContractTest::UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool ContractTest::MakeLinks(const std::vector<Link>& links) {
    if (UnderWine()) {
        std::string command = ":";
        for (const Link& link : links) {
            // Relative to the link's own folder, so that it holds inside the prefix's drive.
            std::string up;
            for (char c : link.name) {
                if (c == '\\')
                    up += "../";
            }
            command +=
                " && ln -s '" + up + UnixPath(link.target) + "' '" + UnixPath(link.name) + "'";
        }
        return RunUnixCommand(Folder(), command);
    }
    using CreateSymbolicLinkFunction = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    const auto create = reinterpret_cast<CreateSymbolicLinkFunction>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
    for (const Link& link : links) {
        // SYMBOLIC_LINK_FLAG_DIRECTORY for a folder; SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE.
        const DWORD flags = (link.kind == LinkKind::Folder ? 0x1 : 0x0) | 0x2;
        if (create == nullptr ||
            create(InFolder(link.name).c_str(), InFolder(link.target).c_str(), flags) == FALSE)
            return false;
    }
    return true;
}

bool ContractTest::TreatLinksAsWine() {
    return UnderWine();
}

bool ContractTest::ActAsUserWithoutAdministratorRights() {
    return false;
}

void ContractTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    const std::string base = "C:\\contract";
    platform::CreateFolder(base);
    folder_ = base + "\\" + name;
    ASSERT_TRUE(platform::CreateFolder(folder_)) << folder_;
    keyPath_ = "Software\\PictorvaContract\\" + name;
}

void ContractTest::TearDown() {}
