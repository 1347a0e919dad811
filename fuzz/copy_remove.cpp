// Copying and removal driven by a fuzzed manifest and log on a simulated machine, as an
// upgrade and an uninstall run them, with links in the install folder and the shell folders
// as Windows or as Wine 8 has them. Whatever the two files say, and however they spell a
// name (8.3 aliases, "\\?\" and "\\.\" forms), nothing outside the install folder changes,
// judged by what each entry is (links kept apart from what they name), except that shortcut
// files (.lnk, .pif, .url by their real names) in a program group and the product's own on a
// desktop or in a Startup folder may go, and that empty folders in a program group may be
// removed; the source folder keeps its files; and every operation deferred to the next start
// of Windows names a file in the install folder.
//
// Input: one byte of machine flags, one of links, then the manifest, a form feed, and the
// log; after a second form feed, "#k" makes the k-th simulated call of the runs fail, "#kp"
// that call and every one after it, and an "h" after either makes the failed writes leave the
// first half of their bytes (a full disk), so the same rules hold whatever fails midway.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/program.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "fuzz/fuzz_support.h"
#include "install/copy_files.h"
#include "platform/delayed_move.h"
#include "platform/profile.h"
#include "platform/sim/machine.h"
#include "platform/sim/snapshot.h"
#include "records/deferred_operations.h"
#include "records/log_format.h"
#include "records/remove_logged.h"
#include "simrun/package.h"
#include "simrun/windows_presets.h"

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

enum LinkFlag : std::uint8_t {
    kLinksAsWine = 0x01,
    kFiltersLinked = 0x02,   // the install folder's Filters links to the user's documents
    kReadmeLinked = 0x04,    // its readme.txt links to the user's thesis
    kHelpLinked = 0x08,      // its Help links to an empty folder of the user's
    kGroupLinked = 0x10,     // the user's program group links to the user's documents
    kDesktopLinked = 0x20,   // the desktop's "Pictorva 6.lnk" links to the user's thesis
    kOtherDataLinked = 0x40, // the install folder's "data" links to the Windows folder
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

simrun::WindowsPlaces BuildMachine(sim::Machine& machine, std::uint8_t flags, std::uint8_t links,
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
    machine.system.linksAsWine = links & kLinksAsWine;
    const std::string documents = In(places.profile, "Documents");
    const std::string thesis = In(documents, "thesis.doc");

    // The package.
    simrun::Package package;
    package.files[contract::kInstallLogName] = manifest;
    package.files[contract::kProductExecutableName] = "new product";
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
        *logPath = In(places.tempFolder, contract::kInstallLogName);
    } else {
        *logPath = In(kInstall, contract::kInstallLogName);
        auto& product =
            machine.AddFile(In(kInstall, contract::kProductExecutableName), "old product");
        if (flags & kProductRunning)
            product.hold = sim::Hold::RunningImage;
        if (links & kHelpLinked) {
            machine.AddFolderLink(In(kInstall, "Help"), In(places.profile, "Empty"));
        } else {
            auto& guide = machine.AddFile(In(kInstall, "Help\\Guide.chm"), "old guide");
            if (flags & kFileHeld)
                guide.hold = sim::Hold::Exclusive;
        }
        if (links & kReadmeLinked)
            machine.AddFileLink(In(kInstall, "readme.txt"), thesis);
        else
            machine.AddFile(In(kInstall, "readme.txt"), "old readme", 0x23);
        machine.AddFile(In(kInstall, "My notes.txt"), "the user's own");
        if (links & kFiltersLinked)
            machine.AddFolderLink(In(kInstall, "Filters"), documents);
        else
            machine.AddFolder(In(kInstall, "Filters"));
        if (links & kOtherDataLinked)
            machine.AddFolderLink(In(kInstall, "data"), places.windowsFolder);
    }
    machine.AddFile(*logPath, log);
    const std::string group = places.user.programs + "\\Pictorva 6";
    if (links & kGroupLinked) {
        machine.AddFolderLink(group, documents);
    } else {
        machine.AddFile(group + contract::kProductShortcut, "link");
        machine.AddFile(In(group, "Uninstall Pictorva 6.lnk"), "link");
        machine.AddFile(In(group, "Pictorva 6 Help.lnk"), "link", 0x21);
    }
    machine.AddFile(places.allUsers.programs + "\\Pictorva 6" + contract::kProductShortcut, "link");
    if (links & kDesktopLinked)
        machine.AddFileLink(places.user.desktop + contract::kProductShortcut, thesis);
    else
        machine.AddFile(places.user.desktop + contract::kProductShortcut, "link");
    machine.AddFile(places.user.startup + contract::kProductShortcut, "link");

    // Everything else on the machine, which must stay.
    machine.AddFile(thesis, "thesis", 0x21);
    machine.AddFile(In(documents, "Shot.pvf"), "the user's filter");
    machine.AddFile(In(documents, "old.lnk"), "a shortcut of the user's");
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
    return std::count(std::begin(contract::kShortcutFileExtensions),
                      std::end(contract::kShortcutFileExtensions), extension) > 0;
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
        "rename", block.data(), static_cast<std::uint32_t>(block.size()), records::kWinInitFile);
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

// The places where removal may take a shortcut or an empty folder outside the install folder:
// below a Programs folder but not a shell folder itself (a program group), and for the
// product's own shortcuts ("Pictorva ...") a desktop or a Startup folder.
struct ShortcutPlaces {
    std::vector<std::string> programs, fixedNameFolders, shellFolders;

    ShortcutPlaces(const sim::Machine& machine, const simrun::WindowsPlaces& places) {
        for (const std::string& folder : ShellFolders(places))
            shellFolders.push_back(fuzz::Canonical(machine, folder));
        for (const simrun::ShellFolders* set : {&places.user, &places.allUsers}) {
            programs.push_back(fuzz::Canonical(machine, set->programs));
            fixedNameFolders.push_back(fuzz::Canonical(machine, set->desktop));
            fixedNameFolders.push_back(fuzz::Canonical(machine, set->startup));
        }
    }

    bool InGroup(const std::string& folder) const {
        if (std::find(shellFolders.begin(), shellFolders.end(), folder) != shellFolders.end())
            return false;
        for (const std::string& programsFolder : programs) {
            if (folder != programsFolder && fuzz::IsAtOrBelow(folder, programsFolder))
                return true;
        }
        return false;
    }

    bool MayGo(const std::string& key, bool folder) const {
        const std::size_t slash = key.rfind('\\');
        const std::string parent = key.substr(0, slash);
        if (folder)
            return InGroup(key);
        if (!IsShortcutName(key))
            return false;
        return InGroup(parent) || (key.compare(slash, 10, "\\pictorva ") == 0 &&
                                   std::find(fixedNameFolders.begin(), fixedNameFolders.end(),
                                             parent) != fixedNameFolders.end());
    }
};

void CheckOutsideUntouched(sim::Machine& machine, const sim::Snapshot& before,
                           const sim::Snapshot& after, const std::string& install,
                           const simrun::WindowsPlaces& places, const std::string& winInit) {
    const ShortcutPlaces shortcutPlaces(machine, places);
    for (const auto& [key, was] : before.files) {
        if (fuzz::IsAtOrBelow(key, install))
            continue;
        auto now = after.files.find(key);
        if (now == after.files.end()) {
            fuzz::Require(shortcutPlaces.MayGo(key, was.folder),
                          std::string(was.folder ? "a folder" : "a file") +
                              " outside removed: " + was.path);
            continue;
        }
        fuzz::Require(now->second.folder == was.folder && now->second.link == was.link,
                      "changed kind: " + was.path);
        fuzz::Require(now->second.data == was.data, "a file outside changed: " + was.path);
        fuzz::Require(now->second.attributes == was.attributes,
                      "attributes outside changed: " + was.path);
    }
    // WININIT.INI, and the names its rewrite takes beside it (".PVN", ".PVO").
    const std::string wininit = fuzz::Canonical(machine, winInit);
    const std::string stem = wininit.substr(0, wininit.size() - 3);
    for (const auto& [key, now] : after.files) {
        if (fuzz::IsAtOrBelow(key, install) || before.files.count(key) != 0)
            continue;
        fuzz::Require((now.folder && fuzz::IsAtOrBelow(install, key)) || key == wininit ||
                          key == stem + "pvn" || key == stem + "pvo",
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
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t links = data[1];
    const std::string text = fuzz::Text(data + 2, size - 2);
    const std::size_t split = text.find('\f');
    const std::string manifest = text.substr(0, split);
    std::string log = split == std::string::npos ? std::string() : text.substr(split + 1);
    std::string fault;
    if (const std::size_t second = log.find('\f'); second != std::string::npos) {
        fault = log.substr(second + 1);
        log.resize(second);
    }

    sim::Machine machine;
    std::string logPath;
    const simrun::WindowsPlaces places =
        BuildMachine(machine, flags, links, manifest, log, &logPath);
    const std::string winInit = In(places.windowsFolder, records::kWinInitFile);
    app::StartProcessState();
    common::theSetupState.sourceDir = kSource;
    common::theSetupState.installDir =
        std::string(kInstall) + ((flags & kTrailingSeparator) ? "\\" : "");
    const std::string manifestPath = In(kSource, contract::kInstallLogName);

    const sim::Snapshot before = sim::Snapshot::Of(machine);
    if (fault.size() > 1 && fault[0] == '#')
        machine.SetCountdown(std::strtoull(fault.c_str() + 1, nullptr, 10),
                             fault.find('p') != std::string::npos,
                             fault.find('h') != std::string::npos ? sim::FailureMode::HalfWritten
                                                                  : sim::FailureMode::Clean);

    // An upgrade: the earlier shortcuts and group go, then the files the new manifest drops,
    // then the copies. Then an uninstall by the log.
    records::RemoveLinksAndMadeFolders(logPath);
    records::RemoveListedFiles(manifestPath, common::theSetupState.installDir,
                               contract::kFileDelPrefix);
    install::CopyManifestFiles(manifestPath);
    records::RemoveLinksAndMadeFolders(logPath);
    records::RemoveListedFiles(logPath, common::theSetupState.installDir);
    machine.StopCountdown();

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
