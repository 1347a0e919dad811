// Copying and removal driven by a fuzzed manifest and log on a simulated machine, as an
// upgrade and an uninstall run them. Whatever the two files say, nothing outside the install
// folder changes except that shortcut files (.lnk, .pif, .url) may go and that empty folders
// which are none of the shell's own (nor above them) may be removed; the source folder keeps
// its files; and every operation deferred to the next start of Windows names a file in the
// install folder.
//
// Input: one byte of machine flags, then the manifest, a form feed, and the log.
#include <cstring>
#include <string>
#include <vector>

#include "common/setup_state.h"
#include "fuzz_support.h"
#include "install/copy_files.h"
#include "platform/delayed_move.h"
#include "platform/profile.h"
#include "platform/sim/machine.h"
#include "records/log_format.h"
#include "records/remove_logged.h"

namespace {

enum Flag : std::uint8_t {
    kWindows64 = 0x01,
    kWindows9x = 0x02,
    kJapanese = 0x04, // code page 932
    kNoInstallFolder = 0x08,
    kNotAdministrator = 0x10,
    kProductRunning = 0x20, // the installed Pictrv6.exe is a running program's image
    kFileHeld = 0x40,       // an installed help file is held open by another program
    kTrailingSeparator = 0x80,
};

constexpr char kSource[] = "C:\\Source";
constexpr char kInstall[] = "C:\\Program Files\\Quillmark\\Pictorva 6";
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The shell's own folders, as the "Shell Folders" values name them.
const struct {
    platform::RegKey root;
    const char* value;
    const char* folder;
} kShellFolderValues[] = {
    {platform::kCurrentUser, "Start Menu", "C:\\Users\\Ann\\Start Menu"},
    {platform::kCurrentUser, "Programs", "C:\\Users\\Ann\\Start Menu\\Programs"},
    {platform::kCurrentUser, "Startup", "C:\\Users\\Ann\\Start Menu\\Programs\\Startup"},
    {platform::kCurrentUser, "Desktop", "C:\\Users\\Ann\\Desktop"},
    {platform::kLocalMachine, "Common Start Menu", "C:\\ProgramData\\Start Menu"},
    {platform::kLocalMachine, "Common Programs", "C:\\ProgramData\\Start Menu\\Programs"},
    {platform::kLocalMachine, "Common Startup", "C:\\ProgramData\\Start Menu\\Programs\\Startup"},
    {platform::kLocalMachine, "Common Desktop", "C:\\Users\\Public\\Desktop"},
};

std::string In(const char* folder, const char* name) {
    return std::string(folder) + "\\" + name;
}

void BuildMachine(sim::Machine& machine, std::uint8_t flags, const std::string& manifest,
                  const std::string& log, std::string* logPath) {
    machine.system.is64Bit = flags & kWindows64;
    machine.system.family =
        (flags & kWindows9x) ? sim::WindowsFamily::Win9x : sim::WindowsFamily::NT;
    machine.codePage = (flags & kJapanese) ? 932 : 1252;
    machine.system.programFolder = kSource;
    machine.MakeKey(platform::kLocalMachine, platform::kSessionManagerKey);
    for (const auto& shell : kShellFolderValues) {
        machine.SetRegString(shell.root, kShellFolders, shell.value, shell.folder);
        machine.AddFolder(shell.folder);
    }

    // The package.
    machine.AddFile(In(kSource, "PictrvUnInst.log"), manifest);
    machine.AddFile(In(kSource, "Pictrv6.exe"), "new product");
    machine.AddFile(In(kSource, "PvCodec.dll"), "codec");
    machine.AddFile(In(kSource, "readme.txt"), "new readme", 0x21);
    machine.AddFile(In(kSource, "agreement.txt"), "agreement");
    machine.AddFile(In(kSource, "Help\\Guide.chm"), "new guide");
    machine.AddFile(In(kSource, "Help\\Tips.chm"), "tips", 0x22);
    machine.AddFile(In(kSource, "Filters\\Blur.pvf"), "blur");
    machine.AddFile(In(kSource, "Filters\\Sepia.pvf"), "sepia");

    // The earlier installation, its program group and shortcuts.
    if (flags & kNoInstallFolder) {
        *logPath = "C:\\Windows\\Temp\\PictrvUnInst.log";
    } else {
        *logPath = In(kInstall, "PictrvUnInst.log");
        auto& product = machine.AddFile(In(kInstall, "Pictrv6.exe"), "old product");
        if (flags & kProductRunning)
            product.hold = sim::Hold::RunningImage;
        auto& guide = machine.AddFile(In(kInstall, "Help\\Guide.chm"), "old guide");
        if (flags & kFileHeld)
            guide.hold = sim::Hold::Exclusive;
        machine.AddFile(In(kInstall, "readme.txt"), "old readme", 0x23);
        machine.AddFile(In(kInstall, "My notes.txt"), "the user's own");
        machine.AddFolder(In(kInstall, "Filters"));
    }
    machine.AddFile(*logPath, log);
    const char* group = "C:\\Users\\Ann\\Start Menu\\Programs\\Pictorva 6";
    machine.AddFile(In(group, "Pictorva 6.lnk"), "link");
    machine.AddFile(In(group, "Uninstall Pictorva 6.lnk"), "link");
    machine.AddFile(In(group, "Pictorva 6 Help.lnk"), "link", 0x21);
    machine.AddFile("C:\\ProgramData\\Start Menu\\Programs\\Pictorva 6\\Pictorva 6.lnk", "link");
    machine.AddFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk", "link");
    machine.AddFile("C:\\Users\\Ann\\Start Menu\\Programs\\Startup\\Pictorva 6.lnk", "link");

    // Everything else on the machine, which must stay.
    machine.AddFile("C:\\Users\\Ann\\Documents\\thesis.doc", "thesis", 0x21);
    machine.AddFile("C:\\Users\\Ann\\Desktop\\photo.jpg", "photo", 0x22);
    machine.AddFile("C:\\Users\\Ann\\Desktop\\Notes.url", "a shortcut of the user's");
    machine.AddFile("C:\\Users\\Ann\\Start Menu\\Programs\\Other App\\Other.lnk", "link");
    machine.AddFile("C:\\Windows\\System32\\kernel32.dll", "system");
    machine.AddFile("C:\\Windows\\win.ini", "[windows]\r\n");
    machine.AddFile("C:\\Windows\\Temp\\held.tmp", "held").hold = sim::Hold::Exclusive;
    machine.AddFile("C:\\Program Files\\Quillmark\\Pictorva 6 Beta\\keep.txt", "beta");
    machine.AddFile("C:\\Program Files\\Other\\app.exe", "another program");
    machine.AddFolder("C:\\Users\\Ann\\Empty");

    machine.userIsAdministrator = !(flags & kNotAdministrator);
}

bool IsShortcutName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = path.substr(dot);
    return extension == ".lnk" || extension == ".pif" || extension == ".url";
}

// The deferred operations recorded for the next start: every path named must lie in the
// install folder (a deletion's empty target and WININIT's "NUL" aside).
void CheckDeferredOperations(sim::Machine& machine, const std::string& install) {
    if (auto pending = machine.GetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                                           platform::kPendingRenamesValue)) {
        for (const std::string& name : fuzz::Split(pending->data, '\0')) {
            if (name.empty())
                continue;
            fuzz::Require(name.compare(0, 4, "\\??\\") == 0, "a delayed move in NT form");
            fuzz::Require(fuzz::IsAtOrBelow(machine.Lower(name.substr(4)), install),
                          "a delayed move outside the install folder: " + name);
        }
    }
    // A block is never longer than the file's text and its two zero bytes.
    std::vector<char> block(machine.FileText("C:\\Windows\\WININIT.INI").size() + 16);
    const auto used = platform::ReadIniSection(
        "rename", block.data(), static_cast<std::uint32_t>(block.size()), "WININIT.INI");
    for (const std::string& entry : fuzz::Split(std::string(block.data(), used), '\0')) {
        if (entry.empty())
            continue;
        const std::size_t equals = entry.find('=');
        fuzz::Require(equals != std::string::npos, "a rename entry: " + entry);
        const std::string to = entry.substr(0, equals);
        const std::string from = entry.substr(equals + 1);
        fuzz::Require(fuzz::IsAtOrBelow(fuzz::Canonical(machine, from), install),
                      "a WININIT.INI entry outside the install folder: " + entry);
        fuzz::Require(to == "NUL" || fuzz::IsAtOrBelow(fuzz::Canonical(machine, to), install),
                      "a WININIT.INI entry outside the install folder: " + entry);
    }
}

void CheckOutsideUntouched(sim::Machine& machine, const fuzz::FileSnapshot& before,
                           const fuzz::FileSnapshot& after, const std::string& install) {
    std::vector<std::string> protectedFolders;
    for (const auto& shell : kShellFolderValues)
        protectedFolders.push_back(fuzz::Canonical(machine, shell.folder));
    auto isProtected = [&](const std::string& folder) {
        for (const auto& shell : protectedFolders) {
            if (fuzz::IsAtOrBelow(shell, folder))
                return true;
        }
        return false;
    };

    for (const auto& [key, was] : before) {
        if (fuzz::IsAtOrBelow(key, install))
            continue;
        auto now = after.find(key);
        if (now == after.end()) {
            if (was.folder)
                fuzz::Require(!isProtected(key), "a shell folder removed: " + was.path);
            else
                fuzz::Require(IsShortcutName(key), "a file outside deleted: " + was.path);
            continue;
        }
        fuzz::Require(now->second.folder == was.folder, "changed kind: " + was.path);
        fuzz::Require(now->second.data == was.data, "a file outside changed: " + was.path);
        fuzz::Require(now->second.attributes == was.attributes,
                      "attributes outside changed: " + was.path);
    }
    const std::string wininit = fuzz::Canonical(machine, "C:\\Windows\\WININIT.INI");
    for (const auto& [key, now] : after) {
        if (fuzz::IsAtOrBelow(key, install) || before.count(key) != 0)
            continue;
        fuzz::Require((now.folder && fuzz::IsAtOrBelow(install, key)) || key == wininit,
                      "made outside the install folder: " + now.path);
    }
}

} // namespace

// A manifest and a log of a few dozen lines each meet every rule; longer inputs only slow the
// runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=1500"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string text = fuzz::Text(data + 1, size - 1);
    const std::size_t split = text.find('\f');
    const std::string manifest = text.substr(0, split);
    const std::string log = split == std::string::npos ? std::string() : text.substr(split + 1);

    sim::Machine machine;
    std::string logPath;
    BuildMachine(machine, flags, manifest, log, &logPath);
    ResetSetupState();
    theSetupState.sourceDir = kSource;
    theSetupState.installDir = std::string(kInstall) + ((flags & kTrailingSeparator) ? "\\" : "");
    const std::string manifestPath = In(kSource, "PictrvUnInst.log");

    const fuzz::FileSnapshot before = fuzz::SnapshotFiles(machine);
    fuzz::RegistrySnapshot registry = fuzz::SnapshotRegistry(machine);

    // An upgrade: the earlier shortcuts and group go, then the files the new manifest drops,
    // then the copies. Then an uninstall by the log.
    RemoveLinksAndMadeFolders(logPath);
    RemoveListedFiles(manifestPath, theSetupState.installDir, kFileDelPrefix);
    CopyManifestFiles(manifestPath);
    RemoveLinksAndMadeFolders(logPath);
    RemoveListedFiles(logPath, theSetupState.installDir);

    const std::string install = fuzz::Canonical(machine, kInstall);
    CheckOutsideUntouched(machine, before, fuzz::SnapshotFiles(machine), install);
    CheckDeferredOperations(machine, install);
    fuzz::RegistrySnapshot now = fuzz::SnapshotRegistry(machine);
    const std::string pending = "hklm\\system\\currentcontrolset\\control\\session manager";
    for (auto* snapshot : {&registry, &now}) {
        for (auto it = snapshot->begin(); it != snapshot->end();)
            it = it->first.compare(0, pending.size(), pending) == 0 ? snapshot->erase(it)
                                                                    : std::next(it);
    }
    fuzz::Require(registry == now, "the registry changed beyond the pending operations");
    return 0;
}
