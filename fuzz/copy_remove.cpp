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

#include "app/program.h"
#include "common/product_registry.h"
#include "common/setup_state.h"
#include "fuzz_support.h"
#include "install/copy_files.h"
#include "platform/delayed_move.h"
#include "platform/profile.h"
#include "platform/sim/machine.h"
#include "platform/sim/snapshot.h"
#include "records/deferred_operations.h"
#include "records/log_format.h"
#include "records/remove_logged.h"
#include "simrun/package.h"
#include "simrun/windows.h"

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

std::string In(const std::string& folder, const char* name) {
    return folder + "\\" + name;
}

// The shell's own folders, as the Shell Folders values name them.
std::vector<std::string> ShellFolders(const simrun::WindowsPlaces& places) {
    std::vector<std::string> folders;
    for (const simrun::ShellFolders* set : {&places.user, &places.allUsers}) {
        for (const std::string* folder :
             {&set->startMenu, &set->programs, &set->startup, &set->desktop})
            folders.push_back(*folder);
    }
    return folders;
}

simrun::WindowsPlaces BuildMachine(sim::Machine& machine, std::uint8_t flags,
                                   const std::string& manifest, const std::string& log,
                                   std::string* logPath) {
    simrun::WindowsPreset windows;
    windows.family = (flags & kWindows9x) ? sim::WindowsFamily::Win9x : sim::WindowsFamily::NT;
    windows.is64Bit = flags & kWindows64;
    windows.administrator = !(flags & kNotAdministrator);
    windows.profiles = simrun::Profiles::Compact;
    windows.userName = "Ann";
    windows.namesStartMenus = true;
    const simrun::WindowsPlaces places = simrun::ShapeWindows(machine, windows);
    machine.codePage = (flags & kJapanese) ? 932 : 1252;

    // The package.
    simrun::Package package;
    package.files[kInstallLogName] = manifest;
    package.files[kProductExecutableName] = "new product";
    package.files["PvCodec.dll"] = "codec";
    package.files["agreement.txt"] = "agreement";
    package.files["Help\\Guide.chm"] = "new guide";
    package.files["Filters\\Blur.pvf"] = "blur";
    package.files["Filters\\Sepia.pvf"] = "sepia";
    simrun::PlacePackage(machine, kSource, package);
    machine.AddFile(In(kSource, "readme.txt"), "new readme", 0x21);
    machine.AddFile(In(kSource, "Help\\Tips.chm"), "tips", 0x22);

    // The earlier installation, its program group and shortcuts.
    if (flags & kNoInstallFolder) {
        *logPath = In(places.tempFolder, kInstallLogName);
    } else {
        *logPath = In(kInstall, kInstallLogName);
        auto& product = machine.AddFile(In(kInstall, kProductExecutableName), "old product");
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
    const std::string group = places.user.programs + "\\Pictorva 6";
    machine.AddFile(group + kProductShortcut, "link");
    machine.AddFile(In(group, "Uninstall Pictorva 6.lnk"), "link");
    machine.AddFile(In(group, "Pictorva 6 Help.lnk"), "link", 0x21);
    machine.AddFile(places.allUsers.programs + "\\Pictorva 6" + kProductShortcut, "link");
    machine.AddFile(places.user.desktop + kProductShortcut, "link");
    machine.AddFile(places.user.startup + kProductShortcut, "link");

    // Everything else on the machine, which must stay.
    machine.AddFile(In(places.profile, "Documents\\thesis.doc"), "thesis", 0x21);
    machine.AddFile(In(places.user.desktop, "photo.jpg"), "photo", 0x22);
    machine.AddFile(In(places.user.desktop, "Notes.url"), "a shortcut of the user's");
    machine.AddFile(In(places.user.programs, "Other App\\Other.lnk"), "link");
    machine.AddFile(In(places.systemFolder, "kernel32.dll"), "system");
    machine.AddFile(In(places.windowsFolder, "win.ini"), "[windows]\r\n");
    machine.AddFile(In(places.tempFolder, "held.tmp"), "held").hold = sim::Hold::Exclusive;
    machine.AddFile("C:\\Program Files\\Quillmark\\Pictorva 6 Beta\\keep.txt", "beta");
    machine.AddFile("C:\\Program Files\\Other\\app.exe", "another program");
    machine.AddFolder(In(places.profile, "Empty"));
    return places;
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
void CheckDeferredOperations(sim::Machine& machine, const std::string& install,
                             const std::string& winInit) {
    if (auto pending = machine.GetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                                           platform::kPendingRenamesValue)) {
        for (std::string name : fuzz::Split(pending->data, '\0')) {
            if (name.empty())
                continue;
            if (name[0] == '!') // a rename that replaces its target
                name.erase(0, 1);
            fuzz::Require(name.compare(0, 4, "\\??\\") == 0, "a delayed move in NT form");
            fuzz::Require(fuzz::IsAtOrBelow(machine.Lower(name.substr(4)), install),
                          "a delayed move outside the install folder: " + name);
        }
    }
    // A block is never longer than the file's text and its two zero bytes.
    std::vector<char> block(machine.FileText(winInit).size() + 16);
    const auto used = platform::ReadIniSection(
        "rename", block.data(), static_cast<std::uint32_t>(block.size()), kWinInitFile);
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

void CheckOutsideUntouched(sim::Machine& machine, const sim::Snapshot& before,
                           const sim::Snapshot& after, const std::string& install,
                           const simrun::WindowsPlaces& places, const std::string& winInit) {
    std::vector<std::string> protectedFolders;
    for (const std::string& folder : ShellFolders(places))
        protectedFolders.push_back(fuzz::Canonical(machine, folder));
    auto isProtected = [&](const std::string& folder) {
        for (const auto& shell : protectedFolders) {
            if (fuzz::IsAtOrBelow(shell, folder))
                return true;
        }
        return false;
    };

    for (const auto& [key, was] : before.files) {
        if (fuzz::IsAtOrBelow(key, install))
            continue;
        auto now = after.files.find(key);
        if (now == after.files.end()) {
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
    const std::string wininit = fuzz::Canonical(machine, winInit);
    for (const auto& [key, now] : after.files) {
        if (fuzz::IsAtOrBelow(key, install) || before.files.count(key) != 0)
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
    const simrun::WindowsPlaces places = BuildMachine(machine, flags, manifest, log, &logPath);
    const std::string winInit = In(places.windowsFolder, kWinInitFile);
    StartProcessState();
    theSetupState.sourceDir = kSource;
    theSetupState.installDir = std::string(kInstall) + ((flags & kTrailingSeparator) ? "\\" : "");
    const std::string manifestPath = In(kSource, kInstallLogName);

    const sim::Snapshot before = sim::Snapshot::Of(machine);

    // An upgrade: the earlier shortcuts and group go, then the files the new manifest drops,
    // then the copies. Then an uninstall by the log.
    RemoveLinksAndMadeFolders(logPath);
    RemoveListedFiles(manifestPath, theSetupState.installDir, kFileDelPrefix);
    CopyManifestFiles(manifestPath);
    RemoveLinksAndMadeFolders(logPath);
    RemoveListedFiles(logPath, theSetupState.installDir);

    const std::string install = fuzz::Canonical(machine, kInstall);
    const sim::Snapshot after = sim::Snapshot::Of(machine);
    CheckOutsideUntouched(machine, before, after, install, places, winInit);
    CheckDeferredOperations(machine, install, winInit);
    for (const sim::Change& change : sim::Compare(before, after)) {
        if (change.what == sim::Change::What::Key || change.what == sim::Change::What::Value)
            fuzz::Require(false, "the registry changed beyond the pending operations: " +
                                     change.Describe());
    }
    return 0;
}
