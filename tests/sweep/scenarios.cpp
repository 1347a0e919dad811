// The scenarios: the machine each is given, the command it runs, and the footprint that the
// product may change.
#include "tests/sweep/places.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "common/registry_strings.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "platform/delayed_move.h"
#include "platform/message_box.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_image.h"
#include "platform/sim/ui_model.h"
#include "records/log_format.h"
#include "simrun/package.h"
#include "simrun/windows_presets.h"

namespace sweep {

using platform::kClassesRoot;
using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

namespace {

// The sample package of the given version, as the Windows build assembles it; read once.
const simrun::Package& SamplePackage(std::uint16_t minor, std::uint16_t revision) {
    static std::map<std::pair<int, int>, simrun::Package> packages;
    auto known = packages.find({minor, revision});
    if (known == packages.end())
        known = packages
                    .emplace(std::make_pair(minor, revision),
                             simrun::SamplePackage(PICTORVA_PACKAGE_FILES, 6, minor, 0, revision))
                    .first;
    return known->second;
}

} // namespace

void BaseMachine(World& world) {
    sim::Machine& machine = world.machine;
    // Windows XP on 64 or 32 bits, or 98, with Ann at work (an administrator, or not) and Bob
    // logged on too; its ProgramFilesDir names C:\Program Files, where kInstall lies.
    simrun::WindowsPreset windows;
    windows.family =
        world.kind == MachineKind::Win98 ? sim::WindowsFamily::Win9x : sim::WindowsFamily::NT;
    windows.is64Bit = world.kind == MachineKind::Xp64 || world.kind == MachineKind::Xp64User;
    windows.administrator = world.kind != MachineKind::Xp64User;
    windows.profiles = simrun::Profiles::DocumentsAndSettings;
    windows.userName = "Ann";
    windows.programFiles = "C:\\Program Files";
    simrun::ShapeWindows(machine, windows);
    // Where users have no administrator rights, the administrator made the install folder
    // theirs to change, as a deployment of the product to such users does.
    if (world.kind == MachineKind::Xp64User)
        machine.AddFolder(kInstall).writers = sim::Writers::Everyone;
    simrun::LogOnUser(machine, windows, kOtherUser, "Bob");
    // Bob has the product's shortcut on his desktop from an installation of his own.
    machine.AddFile(std::string("C:\\Documents and Settings\\Bob\\Desktop") +
                        contract::kProductShortcut,
                    "[shortcut]");
    // Other programs' things beside the product's.
    machine.AddFile("C:\\Documents and Settings\\Ann\\My Documents\\letter.txt", "Dear Bob,");
    machine.AddFile("C:\\Documents and Settings\\Ann\\Desktop\\Paint.lnk", "[shortcut]");
    machine.AddFile("C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Accessories\\"
                    "Paint.lnk",
                    "[shortcut]");
    machine.AddFile("C:\\Program Files\\Other\\other.exe", sim::ProgramImage(1, 0, 0, 0));
    machine.AddFile("C:\\Windows\\System32\\kernel32.dll", "kernel");
    machine.AddFile(std::string(kBrowsed) + "\\Viewer\\viewer.exe", sim::ProgramImage(2, 0, 0, 0));
    // The viewer's own read-me, under a name the product installs too.
    machine.AddFile(std::string(kBrowsed) + "\\readme.txt", "Viewer read-me\r\n");
    // The user's things beside the install folder, named like it.
    machine.AddFile(std::string(kInstall) + " Presets\\Warm.pal", "the user's palette");
    machine.AddFile(std::string(kInstall) + ".txt", "the user's list");
    // Another program waits for the next start of Windows: a file to delete and one to take
    // its new name, in the record this Windows carries out; on NT WININIT.INI holds an entry
    // for another family of Windows too.
    machine.AddFile(kOtherStaleFile, "stale");
    machine.AddFile(std::string(kOtherUpdatedFile) + ".new", kOtherUpdate);
    if (world.kind == MachineKind::Win98) {
        machine.AddFile(machine.system.windowsFolder + "\\WININIT.INI",
                        std::string("[rename]\r\nNUL=") + kOtherStaleFile + "\r\n" +
                            kOtherUpdatedFile + "=" + kOtherUpdatedFile + ".new\r\n");
    } else {
        const std::string moves = std::string("\\??\\") + kOtherStaleFile + '\0' + '\0' + "\\??\\" +
                                  kOtherUpdatedFile + ".new" + '\0' + "\\??\\" + kOtherUpdatedFile +
                                  '\0' + '\0';
        machine.SetRegValue(kLocalMachine, platform::kSessionManagerKey,
                            platform::kPendingRenamesValue, 7, moves);
        machine.AddFile(machine.system.windowsFolder + "\\WININIT.INI",
                        "[rename]\r\nNUL=C:\\Other Tools\\old.log\r\n");
    }
    machine.SetRegString(kLocalMachine, "SOFTWARE\\Quillmark\\Vistorel 4", "Path",
                         "C:\\Program Files\\Vistorel");
    machine.SetRegString(kLocalMachine, std::string(contract::kAppPathsRoot) + "\\other.exe",
                         nullptr, "C:\\Program Files\\Other\\other.exe");
    machine.SetRegString(kLocalMachine, std::string(contract::kUninstallRoot) + "\\Other",
                         "DisplayName", "Other");
    machine.SetRegString(kClassesRoot, ".txt", nullptr, "txtfile");
    // The product took over two image types when it was first run; one it found free.
    const std::string types = contract::kFileExtsKey;
    machine.SetRegString(kCurrentUser, types + "\\.png", "Application",
                         std::string(kInstall) + "\\" + contract::kProductExecutableName);
    machine.SetRegString(kCurrentUser, types + "\\.png", contract::kKeptAssociation, "mspaint.exe");
    machine.SetRegString(kCurrentUser, types + "\\.gif", "Application",
                         contract::kProductExecutableName);
    machine.SetRegString(kCurrentUser, types + "\\.jpg", "Application", "photos.exe");
    machine.SetRegString(
        kClassesRoot, std::string(contract::kDocumentType) + "\\shell\\open\\command", nullptr,
        "\"" + std::string(kInstall) + "\\" + contract::kProductExecutableName + "\" \"%1\"");

    simrun::PlacePackage(machine, kPackage, SamplePackage(20, 0));
    // The setup package came as a self-extracting download, with settings beside it.
    machine.system.environment["sfxname"] = "C:\\Downloads\\Pictorva6.exe";
    machine.AddFile("C:\\Downloads\\Pictorva6.exe", "self-extracting package");
    machine.AddFile("C:\\Downloads\\Pictrv6.ini", "[Settings]\r\nUnits=cm\r\n");
}

// ---- The scenarios' commands ----

RunEnd UninstallFrom(World& world, const std::string& folder) {
    world.machine.system.messageBoxAnswers.clear();
    world.machine.system.messageBoxAnswers.push_back(platform::kIdYes); // "completely uninstall?"
    RunEnd end = world.RunProgram(folder + "\\" + contract::kUninstallerName, {});
    if (end.replaced)
        end = world.RunOverlaidProgram();
    return end;
}

RunEnd UnattendedInstall(World& world) {
    return world.RunProgram(std::string(kPackage) + "\\setup.exe", {"-s", "-autostart"});
}

namespace {

RunEnd UnattendedUpgrade(World& world) {
    return world.RunProgram(std::string(kPackage) + "\\setup.exe", {"-s"});
}

// The person at the wizard: each step acts on its control when the page shows it, and
// otherwise gives up the way a person does, with Cancel and Yes to the question that follows.
class WizardUser {
  public:
    explicit WizardUser(sim::UiModel& ui) : ui_(ui) {}

    void Press(int id) {
        ui_.Then([this, id] {
            if (const auto control = Usable(id))
                ui_.Click(control);
            else
                GiveUp();
        });
    }

    void Type(int id, const std::string& text) {
        ui_.Then([this, id, text] {
            const auto control = Usable(id);
            if (control == 0)
                return GiveUp();
            sim::UiWindow& edit = ui_.Window(control);
            ui_.focus = control;
            edit.text = text;
            edit.selStart = edit.selEnd = edit.viewStart = static_cast<int>(text.size());
        });
    }

  private:
    platform::WindowHandle Usable(int id) const {
        const auto control = ui_.Find(id);
        return control != 0 && ui_.IsShown(control) && ui_.IsEnabled(control) ? control : 0;
    }

    void GiveUp() {
        const auto dialog = ui_.ModalDialog();
        if (dialog == 0 || ui_.Window(dialog).events == nullptr)
            return;
        sim::Machine::Active().system.messageBoxAnswers.push_front(platform::kIdYes);
        ui_.Window(dialog).events->OnCommandMessage(platform::kIdCancel, 0);
    }

    sim::UiModel& ui_;
};

RunEnd Wizard(World& world) {
    sim::UiModel& ui = sim::Ui();
    ui.actions.clear();
    ui.browserChoices.clear();
    world.machine.system.messageBoxAnswers.clear();
    WizardUser user(ui);
    user.Press(1); // welcome: Next
    user.Press(1); // agreement: Next (Yes)
    ui.browserChoices.push_back(sim::BrowserChoice{{}, std::string(kBrowsed), false, false});
    user.Press(1005); // Browse..., to a folder that holds other things
    user.Press(1);
    user.Type(1000, kTypedGroup);
    user.Press(1); // group: Next
    user.Press(1); // ready: Next, the installation
    user.Press(1); // Finish
    return world.RunProgram(std::string(kPackage) + "\\setup.exe", {});
}

RunEnd Uninstall(World& world) {
    return UninstallFrom(world, kInstall);
}

// ---- Preparing the machine ----

void PrepareNewInstall(World& world) {
    BaseMachine(world);
}

// Version 6.10.0.5 installed unattended from a package that also had a module and a filter
// that the new one drops; the user's own files in the install folder; readme.txt held open
// by an editor, the thumbnail handler loaded by the shell, and a copy of the product running.
void PrepareUpgrade(World& world) {
    BaseMachine(world);
    sim::Machine& machine = world.machine;
    simrun::Package old = SamplePackage(10, 5);
    old.files["readme.txt"] = "Pictorva 6.10 read-me\r\n";
    old.files["PvLegacy.dll"] = "legacy module\r\n";
    old.files["Filters\\Emboss.pvf"] = "Emboss\r\n";
    old.files[contract::kInstallLogName] += "File Copy: PvLegacy.dll\r\n";
    simrun::PlacePackage(machine, kOldPackage, old);
    // Where the users have no administrator rights, an administrator installed the earlier
    // version for them.
    const bool user = !machine.userIsAdministrator;
    machine.userIsAdministrator = true;
    const RunEnd earlier = world.RunProgram(std::string(kOldPackage) + "\\setup.exe", {"-s"});
    machine.userIsAdministrator = !user;
    if (earlier.kind != RunEnd::Kind::Returned || earlier.status != 0)
        throw std::runtime_error("the earlier installation failed: " + earlier.Describe());
    for (const char* name : kUserFiles)
        machine.AddFile(std::string(kInstall) + "\\" + name, std::string("the user's ") + name);

    auto& processes = machine.Processes();
    processes.AddWindow(processes.Start(), "readme.txt - Notepad");
    machine.Find(std::string(kInstall) + "\\readme.txt")->hold = sim::Hold::Exclusive;
    processes.AddWindow(processes.Start(), "Program Manager");
    machine.Find(std::string(kInstall) + "\\PvThumb.dll")->hold = sim::Hold::RunningImage;
    world.StartProductCopy();
}

// The product installed unattended, and two copies of it running.
void PrepareUninstall(World& world) {
    BaseMachine(world);
    const RunEnd install = UnattendedInstall(world);
    if (install.kind != RunEnd::Kind::Returned || install.status != 0)
        throw std::runtime_error("the installation failed: " + install.Describe());
    for (const char* name : kUserFiles)
        world.machine.AddFile(std::string(kInstall) + "\\" + name,
                              std::string("the user's ") + name);
    world.StartProductCopy();
    world.StartProductCopy();
}

} // namespace

// ---- The footprint ----

sim::Footprint ProductFootprint(const World& world) {
    const sim::Machine& machine = world.machine;
    sim::Footprint footprint(machine);
    // The install folder: the default one, and the one the wizard's user browses to.
    footprint.AddTree(kInstall);
    footprint.AddTree(kBrowsedInstall);

    // The program group and the product's shortcuts in every set of shell folders.
    struct ShellSet {
        platform::RegKey root;
        std::string key;
        const char *programs, *startup, *desktop;
    };
    const ShellSet kSets[] = {
        {kLocalMachine, common::kShellFoldersKey, "Common Programs", "Common Startup",
         "Common Desktop"},
        {kCurrentUser, common::kShellFoldersKey, "Programs", "Startup", "Desktop"},
        {kUsers, std::string(kOtherUser) + "\\" + common::kShellFoldersKey, "Programs", "Startup",
         "Desktop"},
    };
    for (const auto& set : kSets) {
        const std::string programs = machine.GetRegString(set.root, set.key, set.programs).value();
        footprint.AddTree(programs + "\\" + contract::kProductKeyName);
        footprint.AddTree(programs + "\\" + kTypedGroup);
        for (const char* value : {set.startup, set.desktop})
            footprint.AddPath(machine.GetRegString(set.root, set.key, value).value() +
                              contract::kProductShortcut);
    }

    // The product's keys, the maker's key itself, the Windows entries, the document type and
    // the image types.
    footprint.AddKeyTree(kLocalMachine, contract::kProductKey);
    footprint.AddKey(kLocalMachine, contract::kMakerKey);
    for (const std::string& hive :
         {machine.currentUserSid, std::string(kOtherUser), std::string(".DEFAULT")}) {
        footprint.AddKeyTree(kUsers, hive + "\\" + contract::kProductKey);
        footprint.AddKey(kUsers, hive + "\\" + contract::kMakerKey);
    }
    footprint.AddKeyTree(kLocalMachine, contract::kUninstallKey);
    footprint.AddKeyTree(kLocalMachine, contract::kAppPathsKey);
    footprint.AddKeyTree(kClassesRoot, contract::kDocumentType);
    for (const char* extension : contract::kImageExtensions) {
        footprint.AddKeyTree(kCurrentUser, std::string(contract::kFileExtsKey) + "\\" + extension);
        footprint.AddKeyTree(kClassesRoot, extension);
    }

    // The uninstaller's temporary copy, and what is left for the next start of Windows.
    footprint.AddPattern(machine.system.TempFolder(), "uni*.tmp");
    footprint.AddValue(kLocalMachine, platform::kSessionManagerKey, platform::kPendingRenamesValue);
    footprint.AddPath(machine.system.windowsFolder + "\\WININIT.INI");
    footprint.AddPattern(machine.system.windowsFolder, "WININIT.PV?"); // its replacement's names
    for (std::uint32_t id : world.ProductCopies())
        footprint.AddProcess(id);
    return footprint;
}

// ---- The scenarios ----

namespace {

Scenario MakeScenario(const char* name, std::function<void(World&)> prepare,
                      std::function<RunEnd(World&)> command) {
    Scenario scenario;
    scenario.name = name;
    scenario.prepare = std::move(prepare);
    scenario.command = std::move(command);
    return scenario;
}

} // namespace

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = [] {
        // An unreadable all-users Programs folder makes the installation the current user's,
        // and that choice is stored ("A") for every later run to keep.
        const Variant forTheCurrentUser{"the install type fell back to the current user",
                                        {{"QueryValue", "Common Programs"}}};

        Scenario newInstall = MakeScenario("new_install", PrepareNewInstall, UnattendedInstall);
        newInstall.variants = {forTheCurrentUser};

        // Over an earlier installation the folder is read twice before (the earlier group, and
        // the places of the earlier log's shortcuts), and those reads went well.
        Variant afterTheEarlierGroup = forTheCurrentUser;
        afterTheEarlierGroup.passFirst = 2;

        Scenario upgrade = MakeScenario("upgrade", PrepareUpgrade, UnattendedUpgrade);
        upgrade.upgrade = true;
        upgrade.variants = {afterTheEarlierGroup};

        Scenario wizard = MakeScenario("wizard", PrepareNewInstall, Wizard);
        wizard.wizard = true;
        wizard.variants = {
            // The browser could not be shown, or gave no path: the folder stays the default
            // one, and a later installation elsewhere does not take the first one away.
            {"the folder browser failed: installed in the default folder",
             {{"BrowseForFolder", ""}}},
            // The folder made for the browser's start could not be removed again.
            {"the browser's starting folder stayed", {{"RemoveFolder", kInstall}}},
        };

        Scenario uninstall = MakeScenario("uninstall", PrepareUninstall, Uninstall);
        uninstall.uninstall = true;

        Scenario restart = MakeScenario("restart_after_upgrade", PrepareUpgrade, UnattendedUpgrade);
        restart.upgrade = true;
        restart.restartAfter = true;
        restart.variants = {afterTheEarlierGroup};
        std::vector<Scenario> all{newInstall, upgrade, wizard, uninstall, restart};
        // Windows 98: the same commands, what waits for the restart in WININIT.INI.
        for (Scenario scenario : {newInstall, upgrade, uninstall, restart}) {
            scenario.name += "_win98";
            scenario.machine = MachineKind::Win98;
            all.push_back(scenario);
        }
        // XP on 32 bits: no "File Copy x64: " line installs.
        for (Scenario scenario : {newInstall, upgrade, uninstall, restart}) {
            scenario.name += "_nt32";
            scenario.machine = MachineKind::Nt32;
            all.push_back(scenario);
        }
        // A user without administrator rights: the machine's keys and folders are not his, and
        // nothing of his waits for the next start of Windows.
        for (Scenario scenario : {newInstall, uninstall, upgrade}) {
            scenario.name += "_user";
            scenario.machine = MachineKind::Xp64User;
            all.push_back(scenario);
        }
        return all;
    }();
    return scenarios;
}

} // namespace sweep
