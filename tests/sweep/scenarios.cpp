// The scenarios: the machine each is given, the command it runs, and the footprint that the
// product may change.
#include "places.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/delayed_move.h"
#include "platform/message_box.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_image.h"
#include "platform/sim/ui_model.h"

namespace sweep {

using platform::kClassesRoot;
using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

namespace {

// The package's own files, as the Windows build ships them: Windows line ends.
const std::map<std::string, std::string>& PackageFiles() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> read;
        const std::filesystem::path root = PICTORVA_PACKAGE_FILES;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::string text;
            for (char c : bytes.str()) {
                if (c == '\n' && (text.empty() || text.back() != '\r'))
                    text += '\r';
                text += c;
            }
            std::string name = std::filesystem::relative(entry.path(), root).generic_string();
            for (char& c : name) {
                if (c == '/')
                    c = '\\';
            }
            read[name] = text;
        }
        if (read.count("PictrvUnInst.log") == 0)
            throw std::runtime_error("the sample package has no manifest");
        return read;
    }();
    return files;
}

// A package in folder: the sample package's files, the product of the given version, the
// setup program (also as the uninstaller) and the codec module.
void AddPackage(sim::Machine& machine, const std::string& folder, std::uint16_t minor,
                std::uint16_t revision) {
    for (const auto& [name, bytes] : PackageFiles())
        machine.AddFile(folder + "\\" + name, bytes);
    machine.AddFile(folder + "\\Pictrv6.exe", sim::ProgramImage(6, minor, 0, revision));
    const std::string setup = sim::ProgramImageWithoutVersion() + "setup";
    machine.AddFile(folder + "\\setup.exe", setup);
    machine.AddFile(folder + "\\PictrvUnInst.exe", setup);
    machine.AddFile(folder + "\\PvCodec.dll", "codec module");
}

void AddShellFolders(sim::Machine& machine, platform::RegKey root, const std::string& key,
                     const std::string& profile, bool common) {
    const std::string programs = profile + "\\Start Menu\\Programs";
    const struct {
        const char* value;
        std::string folder;
    } kFolders[] = {
        {common ? "Common Programs" : "Programs", programs},
        {common ? "Common Startup" : "Startup", programs + "\\Startup"},
        {common ? "Common Desktop" : "Desktop", profile + "\\Desktop"},
    };
    for (const auto& f : kFolders) {
        machine.SetRegString(root, key, f.value, f.folder);
        machine.AddFolder(f.folder);
    }
}

} // namespace

void BaseMachine(World& world) {
    sim::Machine& machine = world.machine;
    machine.system.is64Bit = true;
    machine.SetRegString(kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                         "ProgramFilesDir", "C:\\Program Files");
    AddShellFolders(machine, kLocalMachine, kShellFolders, "C:\\Documents and Settings\\All Users",
                    true);
    AddShellFolders(machine, kCurrentUser, kShellFolders, "C:\\Documents and Settings\\Ann", false);
    machine.LoadUserHive(kOtherUser);
    AddShellFolders(machine, kUsers, std::string(kOtherUser) + "\\" + kShellFolders,
                    "C:\\Documents and Settings\\Bob", false);
    // Bob has the product's shortcut on his desktop from an installation of his own.
    machine.AddFile("C:\\Documents and Settings\\Bob\\Desktop\\Pictorva 6.lnk", "[shortcut]");
    // Other programs' things beside the product's.
    machine.AddFile("C:\\Documents and Settings\\Ann\\My Documents\\letter.txt", "Dear Bob,");
    machine.AddFile("C:\\Documents and Settings\\Ann\\Desktop\\Paint.lnk", "[shortcut]");
    machine.AddFile("C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Accessories\\"
                    "Paint.lnk",
                    "[shortcut]");
    machine.AddFile("C:\\Program Files\\Other\\other.exe", sim::ProgramImage(1, 0, 0, 0));
    machine.AddFile("C:\\Windows\\System32\\kernel32.dll", "kernel");
    machine.AddFile(std::string(kBrowsed) + "\\Viewer\\viewer.exe", sim::ProgramImage(2, 0, 0, 0));
    machine.SetRegString(kLocalMachine, "SOFTWARE\\Quillmark\\Vistorel 4", "Path",
                         "C:\\Program Files\\Vistorel");
    machine.SetRegString(kLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\other.exe",
                         nullptr, "C:\\Program Files\\Other\\other.exe");
    machine.SetRegString(kLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                         "DisplayName", "Other");
    machine.MakeKey(kLocalMachine, platform::kSessionManagerKey);
    machine.SetRegString(kClassesRoot, ".txt", nullptr, "txtfile");
    // The product took over two image types when it was first run; one it found free.
    machine.SetRegString(kCurrentUser, std::string(kFileExts) + "\\.png", "Application",
                         "C:\\Program Files\\Pictorva 6\\Pictrv6.exe");
    machine.SetRegString(kCurrentUser, std::string(kFileExts) + "\\.png", "PictrvOld",
                         "mspaint.exe");
    machine.SetRegString(kCurrentUser, std::string(kFileExts) + "\\.gif", "Application",
                         "Pictrv6.exe");
    machine.SetRegString(kCurrentUser, std::string(kFileExts) + "\\.jpg", "Application",
                         "photos.exe");
    machine.SetRegString(kClassesRoot, "PV6.Document\\shell\\open\\command", nullptr,
                         "\"C:\\Program Files\\Pictorva 6\\Pictrv6.exe\" \"%1\"");

    AddPackage(machine, kPackage, 20, 0);
    // The setup package came as a self-extracting download, with settings beside it.
    machine.system.environment["sfxname"] = "C:\\Downloads\\Pictorva6.exe";
    machine.AddFile("C:\\Downloads\\Pictorva6.exe", "self-extracting package");
    machine.AddFile("C:\\Downloads\\Pictrv6.ini", "[Settings]\r\nUnits=cm\r\n");
}

// ---- The scenarios' commands ----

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
    world.machine.system.messageBoxAnswers.clear();
    world.machine.system.messageBoxAnswers.push_back(platform::kIdYes); // "completely uninstall?"
    RunEnd end = world.RunProgram(kUninstaller, {});
    if (end.replaced)
        end = world.RunOverlaidProgram();
    return end;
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
    AddPackage(machine, kOldPackage, 10, 5);
    machine.AddFile(std::string(kOldPackage) + "\\readme.txt", "Pictorva 6.10 read-me\r\n");
    machine.AddFile(std::string(kOldPackage) + "\\PvLegacy.dll", "legacy module\r\n");
    machine.AddFile(std::string(kOldPackage) + "\\Filters\\Emboss.pvf", "Emboss\r\n");
    machine.AddFile(std::string(kOldPackage) + "\\PictrvUnInst.log",
                    machine.FileText(std::string(kOldPackage) + "\\PictrvUnInst.log") +
                        "File Copy: PvLegacy.dll\r\n");
    const RunEnd earlier = world.RunProgram(std::string(kOldPackage) + "\\setup.exe", {"-s"});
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
        {kLocalMachine, kShellFolders, "Common Programs", "Common Startup", "Common Desktop"},
        {kCurrentUser, kShellFolders, "Programs", "Startup", "Desktop"},
        {kUsers, std::string(kOtherUser) + "\\" + kShellFolders, "Programs", "Startup", "Desktop"},
    };
    for (const auto& set : kSets) {
        const std::string programs = machine.GetRegString(set.root, set.key, set.programs).value();
        footprint.AddTree(programs + "\\" + kProductGroup);
        footprint.AddTree(programs + "\\" + kTypedGroup);
        for (const char* value : {set.startup, set.desktop})
            footprint.AddPath(machine.GetRegString(set.root, set.key, value).value() +
                              "\\Pictorva 6.lnk");
    }

    // The product's keys, the maker's key itself, the Windows entries, the document type and
    // the image types.
    const std::string product = "SOFTWARE\\Quillmark\\Pictorva 6";
    footprint.AddKeyTree(kLocalMachine, product);
    footprint.AddKey(kLocalMachine, "SOFTWARE\\Quillmark");
    for (const std::string& hive :
         {machine.currentUserSid, std::string(kOtherUser), std::string(".DEFAULT")}) {
        footprint.AddKeyTree(kUsers, hive + "\\" + product);
        footprint.AddKey(kUsers, hive + "\\SOFTWARE\\Quillmark");
    }
    footprint.AddKeyTree(kLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6");
    footprint.AddKeyTree(kLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe");
    footprint.AddKeyTree(kClassesRoot, "PV6.Document");
    for (const char* extension : kImageExtensions) {
        footprint.AddKeyTree(kCurrentUser, std::string(kFileExts) + "\\" + extension);
        footprint.AddKeyTree(kClassesRoot, extension);
    }

    // The uninstaller's temporary copy, and what is left for the next start of Windows.
    footprint.AddPattern(machine.system.tempFolder, "uni*.tmp");
    footprint.AddValue(kLocalMachine, platform::kSessionManagerKey, platform::kPendingRenamesValue);
    footprint.AddPath(machine.system.windowsFolder + "\\WININIT.INI");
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

        Scenario upgrade = MakeScenario("upgrade", PrepareUpgrade, UnattendedUpgrade);
        upgrade.upgrade = true;
        upgrade.variants = {forTheCurrentUser};

        Scenario wizard = MakeScenario("wizard", PrepareNewInstall, Wizard);
        wizard.wizard = true;
        wizard.variants = {
            // The browser could not be shown, or gave no path: the folder stays the default
            // one, and a later installation elsewhere does not take the first one away.
            {"the folder browser failed: installed in the default folder",
             {{"BrowseForFolder", ""}}},
            // The chosen folder's entries could not be counted: it counts as empty and is
            // used itself.
            {"the chosen folder could not be read: installed in it directly",
             {{"FileSearch::Start", std::string(kBrowsed) + "\\*"}}},
            // The folder made for the browser's start could not be removed again.
            {"the browser's starting folder stayed", {{"RemoveFolder", kInstall}}},
        };

        Scenario uninstall = MakeScenario("uninstall", PrepareUninstall, Uninstall);
        uninstall.uninstall = true;

        Scenario restart = MakeScenario("restart_after_upgrade", PrepareUpgrade, UnattendedUpgrade);
        restart.upgrade = true;
        restart.restartAfter = true;
        restart.variants = {forTheCurrentUser};
        return std::vector<Scenario>{newInstall, upgrade, wizard, uninstall, restart};
    }();
    return scenarios;
}

} // namespace sweep
