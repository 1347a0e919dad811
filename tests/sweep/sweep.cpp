#include "sweep.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/setup_app.h"
#include "common/app_message_box.h"
#include "common/setup_state.h"
#include "install/shortcuts.h"
#include "instances/instance_manager.h"
#include "platform/delayed_move.h"
#include "platform/message_box.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_end.h"
#include "platform/sim/program_image.h"
#include "platform/sim/ui_model.h"
#include "wizard/folder_dlg.h"

namespace sweep {
namespace {

using platform::kClassesRoot;
using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

constexpr char kPackage[] = "C:\\Package";
constexpr char kOldPackage[] = "C:\\Old";
constexpr char kInstall[] = "C:\\Program Files\\Pictorva 6";
constexpr char kBrowsed[] = "C:\\Apps";
constexpr char kBrowsedInstall[] = "C:\\Apps\\Pictorva 6";
constexpr char kTypedGroup[] = "Imaging Tools";
constexpr char kProductGroup[] = "Pictorva 6";
constexpr char kUninstaller[] = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
constexpr char kOtherUser[] = "S-1-5-21-1004336348-1177238915-682003330-1002";
constexpr const char* kImageExtensions[] = {".bmp",  ".dib", ".gif", ".jpg", ".jpeg", ".tif",
                                            ".tiff", ".png", ".cmp", ".tga", ".wpg"};
// The user's own files in the install folder, which no line of any manifest names.
constexpr const char* kUserFiles[] = {"My notes.txt", "Palettes\\Mine.pal"};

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

// A Windows machine of the setup's time with two users logged on, other programs' files
// and registry entries around the places the product uses, and the package in C:\Package.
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

// The C runtime's splitting of a command line into arguments (quotes group and go).
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.push_back(current);
    return arguments;
}

// ---- The scenarios' commands ----

RunEnd UnattendedInstall(World& world) {
    return world.RunProgram(std::string(kPackage) + "\\setup.exe", {"-s", "-autostart"});
}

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

// ---- Runs ----

bool RunEnd::EndedWell() const {
    return (kind == Kind::Returned || kind == Kind::Exited) && status == 0;
}

std::string RunEnd::Describe() const {
    static const char* const kKinds[] = {"returned",  "exited", "not started",
                                         "user left", "hung",   "threw"};
    std::string text = kKinds[static_cast<int>(kind)];
    if (kind == Kind::Returned || kind == Kind::Exited)
        text += " with status " + std::to_string(status);
    if (replaced)
        text += ", replaced by its temporary copy";
    if (!what.empty())
        text += " (" + what + ")";
    return text;
}

World::World() {
    ResetSetupState();
}

World::~World() {
    // The copies' objects go without their processes making calls.
    sim::Machine::InnerCalls quiet(machine);
    auto& processes = machine.Processes();
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        sim::ProcessTable::As as(processes, copyIds_[i]);
        copies_[i].reset();
    }
}

std::uint32_t World::StartProductCopy() {
    auto& processes = machine.Processes();
    const std::uint32_t id = processes.Start();
    processes.AddWindow(id, "Pictorva 6");
    sim::ProcessTable::As as(processes, id);
    copies_.push_back(std::make_unique<COXInstanceManager>());
    copyIds_.push_back(id);
    return id;
}

RunEnd World::RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    return Run(program, arguments, program.substr(0, program.rfind('\\')));
}

RunEnd World::RunOverlaidProgram() {
    if (machine.runs.started.empty() || !machine.runs.started.back().replacedCaller)
        return RunEnd{RunEnd::Kind::NotStarted, 0, false, "no program was started"};
    const sim::StartedProcess started = machine.runs.started.back();
    std::vector<std::string> arguments = SplitCommandLine(started.commandLine);
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return Run(started.program, arguments, started.currentFolder);
}

RunEnd World::Run(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& currentFolder) {
    if (!machine.IsFile(program))
        return RunEnd{RunEnd::Kind::NotStarted, 0, false, program};
    auto& processes = machine.Processes();
    const std::uint32_t id = processes.Start();
    sim::ProcessTable::As as(processes, id);
    machine.programPath = program;
    machine.system.programFolder = program.substr(0, program.rfind('\\'));
    machine.currentDirectory = currentFolder;
    // A new process: the program's own process-wide state starts afresh.
    ResetSetupState();
    ForgetComStarted();
    ForgetBrowserComStarted();
    SetAppMessageBoxOwner(0);

    std::vector<std::string> argumentTexts = arguments;
    argumentTexts.insert(argumentTexts.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : argumentTexts)
        argv.push_back(&argument[0]);

    RunEnd end;
    auto instances = std::make_unique<COXInstanceManager>();
    {
        CSetupApp app(*instances);
        try {
            app.Run(static_cast<int>(argv.size()), argv.data());
            end = RunEnd{RunEnd::Kind::Returned, app.ExitStatus(), false, ""};
        } catch (const sim::ProgramEnded& ended) {
            end = RunEnd{RunEnd::Kind::Exited, ended.status, ended.immediate, ""};
        } catch (const sim::UserScriptError& error) {
            end = RunEnd{RunEnd::Kind::UserLeft, 0, false, error.what()};
        } catch (const sim::RunawayProgram& error) {
            end = RunEnd{RunEnd::Kind::Hung, 0, false, error.what()};
        } catch (const std::logic_error& error) {
            // The simulation cannot go on: a wait that would never end.
            end = RunEnd{RunEnd::Kind::Hung, 0, false, error.what()};
        } catch (const std::exception& error) {
            end = RunEnd{RunEnd::Kind::Threw, 0, false, error.what()};
        }
    }
    if (!theSetupState.sourceDir.empty())
        installFolders_.insert(machine.Lower(theSetupState.installDir));
    const bool normalEnd =
        end.kind == RunEnd::Kind::Returned || (end.kind == RunEnd::Kind::Exited && !end.replaced);
    if (normalEnd) {
        // The end of the program takes it out of the instance list.
        instances.reset();
    } else {
        // An end without the program's clean-up: the process goes first, its objects after.
        processes.End(id);
        sim::Machine::InnerCalls quiet(machine);
        instances.reset();
    }
    processes.End(id);
    return end;
}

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

// ---- The sweep ----

namespace {

using Kind = sim::Change::Kind;
using What = sim::Change::What;

// What a fault-free run gives: its count of calls, the machine after it and a restart, the
// same after each documented variant, and the manifest's versions of every installed file.
struct Reference {
    std::uint64_t calls = 0;
    std::uint64_t allCalls = 0; // those that never fail too
    sim::Snapshot restarted;
    std::vector<std::pair<std::string, sim::Snapshot>> variants;
    // The files that the manifest installs, by folded path, with every content the new
    // manifest can put under each name.
    std::map<std::string, std::set<std::string>> versions;
    std::set<std::string> installed;
};

bool Is(const sim::Machine& machine, const std::string& path, const std::string& expected) {
    return machine.Lower(path) == machine.Lower(expected);
}

// Every content that the package's manifest installs under each name of the install folder:
// the package's file of that name and, for a line "source > target", the source.
std::map<std::string, std::set<std::string>> ManifestVersions(const sim::Machine& machine) {
    std::map<std::string, std::set<std::string>> versions;
    const sim::Snapshot snapshot = sim::Snapshot::Of(machine);
    const std::string package = machine.Lower(kPackage) + "\\";
    const std::string folder = machine.Lower(kInstall) + "\\";
    for (const auto& [path, file] : snapshot.files) {
        if (!file.folder && path.compare(0, package.size(), package) == 0)
            versions[folder + path.substr(package.size())].insert(file.data);
    }
    std::istringstream manifest(machine.FileText(std::string(kPackage) + "\\PictrvUnInst.log"));
    for (std::string line; std::getline(manifest, line);) {
        const std::size_t colon = line.find(": ");
        const std::size_t arrow = line.find(" > ");
        if (line.rfind("File Copy", 0) != 0 || colon == std::string::npos ||
            arrow == std::string::npos)
            continue;
        std::string target = line.substr(arrow + 3);
        while (!target.empty() && (target.back() == '\r' || target.back() == ' '))
            target.pop_back();
        const std::string source =
            package + machine.Lower(line.substr(colon + 2, arrow - colon - 2));
        if (auto file = snapshot.files.find(source); file != snapshot.files.end())
            versions[folder + machine.Lower(target)].insert(file->second.data);
    }
    return versions;
}

std::vector<sim::Change> WithoutWinInit(const sim::Machine& machine,
                                        std::vector<sim::Change> changes) {
    // On Windows NT the "rename" section of WININIT.INI is a record for another family of
    // Windows; entries the program added there stay, and nothing ever takes them away.
    const std::string winInit = machine.system.windowsFolder + "\\WININIT.INI";
    changes.erase(std::remove_if(
                      changes.begin(), changes.end(),
                      [&](const sim::Change& change) { return Is(machine, change.path, winInit); }),
                  changes.end());
    return changes;
}

// Runs the command on a fresh machine, once shaped by the variant's failures and once more
// without them, and gives the machine after a restart.
sim::Snapshot HealedEnd(const Scenario& scenario, const Variant* variant, Reference* counts,
                        ScenarioResult& result) {
    World world;
    scenario.prepare(world);
    sim::Machine& machine = world.machine;
    const sim::Footprint footprint = ProductFootprint(world);
    const sim::Snapshot before = sim::Snapshot::Of(machine);
    if (variant != nullptr) {
        for (const auto& [call, path] : variant->failures)
            machine.FailCalls(call, path);
    }
    machine.SetCountdown(0, false);
    const RunEnd end = scenario.command(world);
    if (counts != nullptr) {
        counts->calls = machine.CountedCalls();
        counts->allCalls = machine.CallsSinceSet();
    }
    if (variant != nullptr) {
        for (const auto& [call, path] : variant->failures)
            machine.StopFailing(call);
    }
    const std::string label = scenario.name + (variant ? " (" + variant->name + ")" : "");
    if (!end.EndedWell())
        throw std::runtime_error(label + ": the run without faults " + end.Describe());
    if (variant == nullptr) {
        for (const auto& change :
             footprint.Outside(sim::Compare(before, sim::Snapshot::Of(machine))))
            result.violations.push_back(
                {0, false, "nothing outside the footprint changes", change.Describe()});
        machine.Restart();
        const sim::Snapshot restarted = sim::Snapshot::Of(machine);
        // The same command once more must end where the first left the machine: else
        // healing could not be judged at all.
        const RunEnd again = scenario.command(world);
        machine.Restart();
        if (again.kind != RunEnd::Kind::NotStarted && !again.EndedWell())
            result.violations.push_back(
                {0, false, "a second run without faults changes nothing", again.Describe()});
        for (const auto& change :
             WithoutWinInit(machine, sim::Compare(restarted, sim::Snapshot::Of(machine))))
            result.violations.push_back(
                {0, false, "a second run without faults changes nothing", change.Describe()});
        return restarted;
    }
    const RunEnd heal = scenario.command(world);
    if (!heal.EndedWell())
        throw std::runtime_error(label + ": the second run " + heal.Describe());
    machine.Restart();
    return sim::Snapshot::Of(machine);
}

Reference MakeReference(const Scenario& scenario, ScenarioResult& result) {
    Reference reference;
    reference.restarted = HealedEnd(scenario, nullptr, &reference, result);
    for (const auto& variant : scenario.variants)
        reference.variants.emplace_back(variant.name,
                                        HealedEnd(scenario, &variant, nullptr, result));
    World world;
    BaseMachine(world);
    reference.versions = ManifestVersions(world.machine);
    // What a fault-free run leaves in the install folder, but for the install log, the
    // settings file and the user's own files.
    const std::string folder = world.machine.Lower(kInstall) + "\\";
    std::set<std::string> excluded = {folder + "pictrvuninst.log", folder + "pictrv6.ini"};
    for (const char* name : kUserFiles)
        excluded.insert(folder + world.machine.Lower(name));
    for (const auto& [path, file] : reference.restarted.files) {
        if (!file.folder && path.compare(0, folder.size(), folder) == 0 && !excluded.count(path))
            reference.installed.insert(path);
    }
    return reference;
}

// ---- Documented outcomes: each a named behaviour and a precise test ----

// The uninstall gave an image type back to the program that had it, and could not delete the
// value in which the product had kept that program's name: nothing takes it away later (an
// association that does not name the product is left alone).
bool KeptAssociationStayed(const sim::Machine& machine, const sim::Change& change) {
    if (change.kind != Kind::Added || change.what != What::Value || change.name != "PictrvOld")
        return false;
    const std::string key = machine.Lower(change.path);
    for (const char* extension : kImageExtensions) {
        const std::string users = std::string(kFileExts) + "\\" + extension;
        const bool user = key == "hkey_users\\" + machine.Lower(machine.currentUserSid) + "\\" +
                                     machine.Lower(users);
        const bool classes =
            key == "hkey_local_machine\\software\\classes\\" + std::string(extension);
        if (!user && !classes)
            continue;
        const auto given = user ? machine.GetRegString(kCurrentUser, users, "Application")
                                : machine.GetRegString(kClassesRoot, extension, nullptr);
        return given && given->find("Pictrv6.exe") == std::string::npos;
    }
    return false;
}

// The module check moves the setup's own copy of a module aside under ".toinst" while it asks
// Windows for the module, and moves it back after; a fault between the two moves leaves it
// aside (the next run moves it back).
bool ModuleLeftAside(const sim::Machine& machine, const sim::Snapshot& before,
                     const sim::Change& change) {
    const std::string module = std::string(kPackage) + "\\PvCodec.dll";
    if (change.kind == Kind::Removed && Is(machine, change.path, module))
        return true;
    const auto moved = before.files.find(machine.Lower(module));
    return change.kind == Kind::Added && Is(machine, change.path, module + ".toinst") &&
           moved != before.files.end();
}

// A shell folder that reads as empty is used as read: the program group or a shortcut lands
// at the root of the current drive, and the install log records it for the uninstaller.
bool AtTheDrivesRoot(const World& world, const sim::Change& change) {
    const sim::Machine& machine = world.machine;
    const std::string root = "c:\\";
    const std::string path = machine.Lower(change.path);
    if (change.kind != Kind::Added || path.compare(0, root.size(), root) != 0)
        return false;
    const std::string named = path.substr(root.size() - 1); // "\Group\Name.lnk"
    std::set<std::string> folders = world.InstallFolders();
    folders.insert(machine.Lower(kInstall));
    for (const auto& folder : folders) {
        const std::string log = machine.Lower(machine.FileText(folder + "\\PictrvUnInst.log"));
        for (const std::string& line :
             {"shell link: " + named + "\r\n", "made dir: " + named + "\r\n",
              "shell link: " + named + "\\"}) {
            if (log.find(line) != std::string::npos)
                return true;
        }
    }
    return false;
}

// The browsed folder's entries could not be counted, so it counted as empty and the product
// went into it directly: only additions, and only when that was the install folder.
bool AddedToTheBrowsedFolder(const World& world, const sim::Change& change) {
    const sim::Machine& machine = world.machine;
    const std::string folder = machine.Lower(kBrowsed);
    const std::string path = machine.Lower(change.path);
    return change.kind == Kind::Added && world.InstallFolders().count(folder) != 0 &&
           path.compare(0, folder.size() + 1, folder + "\\") == 0;
}

// The old file of a replacement kept under its aside name (moved aside, then its deletion at
// the restart could not be scheduled or its name could not be taken back) or the new one
// under its staging name (its deletion scheduled, its rename not).
bool KeptBeside(const sim::Snapshot& after, const std::string& path, const std::string& old,
                const std::set<std::string>& fresh) {
    for (const char* aside : {".old", ".old2"}) {
        auto kept = after.files.find(path + aside);
        if (kept != after.files.end() && kept->second.data == old)
            return true;
    }
    auto staged = after.files.find(path + ".new");
    return staged != after.files.end() && fresh.count(staged->second.data) != 0;
}

constexpr char kModuleAside[] = "the module check's copy stayed aside";
constexpr char kRootShortcut[] =
    "a shell folder read as empty: the group or a shortcut at the drive's root";
constexpr char kIntoBrowsed[] = "the chosen folder could not be read: installed in it directly";
constexpr char kKeptBeside[] =
    "a replaced file kept under its aside or staging name";
constexpr char kOtherVersion[] = "another version the manifest installs under that name";
constexpr char kStagedEarlier[] = "a file staged for the restart by an earlier line or run";
constexpr char kKeptAssociation[] =
    "a kept association that could not be deleted stays beside the one given back";
constexpr char kTempCopy[] = "the uninstaller's temporary copy that could not be started stays";
constexpr char kNotRepeatable[] =
    "the uninstaller had removed itself: installed again and uninstalled";

// The differences between a healed machine and the reference that the documented
// replacement of files in use explains; the rest are returned.
std::vector<sim::Change>
ExplainReplacements(const sim::Machine& machine, const sim::Snapshot& before,
                    const sim::Snapshot& healed, const Reference& reference,
                    const std::vector<sim::Change>& differences, std::vector<std::string>* names) {
    std::vector<sim::Change> rest;
    for (const auto& change : differences) {
        const std::string folded = machine.Lower(change.path);
        auto endsWith = [&](const char* suffix) {
            const std::string s = suffix;
            return folded.size() > s.size() &&
                   folded.compare(folded.size() - s.size(), s.size(), s) == 0;
        };
        auto versions = reference.versions.end();
        std::string base;
        for (const char* suffix : {".old2", ".old", ".new"}) {
            if (endsWith(suffix)) {
                base = folded.substr(0, folded.size() - std::string(suffix).size());
                break;
            }
        }
        if (change.kind == Kind::Added && change.what == What::File && !base.empty()) {
            // An aside copy with the old bytes, or a staged copy with new ones, that stayed.
            auto old = before.files.find(base);
            auto now = healed.files.find(folded);
            versions = reference.versions.find(base);
            const bool oldKept = old != before.files.end() && now != healed.files.end() &&
                                 now->second.data == old->second.data;
            const bool newKept = versions != reference.versions.end() &&
                                 now != healed.files.end() &&
                                 versions->second.count(now->second.data) != 0;
            if (oldKept || newKept) {
                names->push_back(kKeptBeside);
                continue;
            }
        }
        if (change.kind == Kind::Changed && change.what == What::File) {
            // A file that a staging waits to replace: still the old one, or the content
            // another line staged for it.
            auto old = before.files.find(folded);
            auto now = healed.files.find(folded);
            versions = reference.versions.find(folded);
            if (now != healed.files.end() && old != before.files.end() &&
                now->second.data == old->second.data && healed.files.count(folded + ".new") != 0) {
                names->push_back(kStagedEarlier);
                continue;
            }
            if (now != healed.files.end() && versions != reference.versions.end() &&
                versions->second.count(now->second.data) != 0) {
                names->push_back(kStagedEarlier);
                continue;
            }
        }
        rest.push_back(change);
    }
    return rest;
}

void RunWithFault(const Scenario& scenario, const Reference& reference, std::uint64_t k,
                  bool persistent, ScenarioResult& result) {
    World world;
    scenario.prepare(world);
    sim::Machine& machine = world.machine;
    const sim::Footprint footprint = ProductFootprint(world);
    const sim::Snapshot before = sim::Snapshot::Of(machine);
    auto violation = [&](const char* invariant, const std::string& detail) {
        result.violations.push_back({k, persistent, invariant, detail});
    };
    // The documented outcomes of this run: each counts once, with every detail listed.
    std::set<std::string> outcomes;
    auto documented = [&](const std::string& name, const std::string& detail) {
        outcomes.insert(name);
        result.documentedDetails.push_back({k, persistent, name, detail});
    };
    struct CountOutcomes {
        std::set<std::string>& names;
        ScenarioResult& result;
        ~CountOutcomes() {
            for (const auto& name : names)
                ++result.documented[name];
        }
    } countOutcomes{outcomes, result};

    machine.SetCountdown(k, persistent);
    // Far more calls than the run makes without faults: the program is looping.
    machine.callLimit = 10 * reference.allCalls + 10000;
    const RunEnd end = scenario.command(world);
    const bool faultMade = machine.CountedCalls() >= k;
    machine.StopCountdown();
    machine.callLimit = 0;
    ++result.runs;
    ++result.ends[end.Describe().substr(0, end.Describe().find(" ("))];

    // No crash (one ends the sweep itself), no hang, no exception but the program's own end.
    const bool userLeft = end.kind == RunEnd::Kind::UserLeft && scenario.wizard && faultMade;
    if (end.kind == RunEnd::Kind::Hung || end.kind == RunEnd::Kind::Threw ||
        end.kind == RunEnd::Kind::NotStarted || (end.kind == RunEnd::Kind::UserLeft && !userLeft))
        violation("no crash, hang or exception", end.Describe());

    // Nothing outside the footprint.
    const sim::Snapshot after = sim::Snapshot::Of(machine);
    for (const auto& change : footprint.Outside(sim::Compare(before, after))) {
        if (ModuleLeftAside(machine, before, change))
            documented(kModuleAside, change.Describe());
        else if (AtTheDrivesRoot(world, change))
            documented(kRootShortcut, change.Describe());
        else if (AddedToTheBrowsedFolder(world, change))
            documented(kIntoBrowsed, change.Describe());
        else
            violation("nothing outside the footprint changes", change.Describe());
    }

    // The user's own files in the install folder.
    if (scenario.upgrade) {
        for (const char* name : kUserFiles) {
            const std::string path = machine.Lower(std::string(kInstall) + "\\" + name);
            auto now = after.files.find(path);
            if (now == after.files.end() || now->second.data != before.files.at(path).data)
                violation("the user's files in the install folder stay", name);
        }
    }

    // Every file the manifest installs in its old or its new version: after the run of an
    // upgrade, and again after the restart.
    auto checkInstalled = [&](const sim::Snapshot& now, const char* invariant) {
        for (const auto& path : reference.installed) {
            static const std::set<std::string> kNone;
            const auto known = reference.versions.find(path);
            const std::set<std::string>& versions =
                known == reference.versions.end() ? kNone : known->second;
            auto old = before.files.find(path);
            auto file = now.files.find(path);
            const bool present = file != now.files.end();
            const bool isOld = old == before.files.end()
                                   ? !present
                                   : present && file->second.data == old->second.data;
            const bool isNew =
                present && file->second.data == reference.restarted.files.at(path).data;
            if (isOld || isNew)
                continue;
            if (present && versions.count(file->second.data) != 0)
                documented(kOtherVersion, path);
            else if (old != before.files.end() && KeptBeside(now, path, old->second.data, versions))
                documented(kKeptBeside, path);
            else
                violation(invariant, path + (present ? ": other bytes" : ": missing"));
        }
    };
    if (scenario.upgrade)
        checkInstalled(after, "every installed file is old or new");
    if (scenario.restartAfter) {
        machine.Restart();
        checkInstalled(sim::Snapshot::Of(machine),
                       "after the restart every installed file is old or new");
    }

    // Healing: the same command without faults ends where a fault-free run ends.
    RunEnd heal = scenario.command(world);
    if (heal.kind == RunEnd::Kind::NotStarted && scenario.uninstall) {
        documented(kNotRepeatable, heal.Describe());
        const RunEnd install = UnattendedInstall(world);
        heal = install.EndedWell() ? scenario.command(world) : install;
    }
    if (!heal.EndedWell())
        violation("a run without faults afterwards heals", "it " + heal.Describe());
    machine.Restart();
    const sim::Snapshot healed = sim::Snapshot::Of(machine);
    std::vector<sim::Change> differences =
        WithoutWinInit(machine, sim::Compare(reference.restarted, healed));
    if (differences.empty())
        return;
    for (const auto& [name, end] : reference.variants) {
        if (WithoutWinInit(machine, sim::Compare(end, healed)).empty()) {
            documented(name, "");
            return;
        }
    }
    std::vector<std::string> names;
    for (const auto& change :
         ExplainReplacements(machine, before, healed, reference, differences, &names)) {
        const std::string path = machine.Lower(change.path);
        const std::string temp = machine.Lower(machine.system.tempFolder) + "uni";
        const bool tempCopy = scenario.uninstall && change.kind == Kind::Added &&
                              path.rfind(temp, 0) == 0 && path.size() > 4 &&
                              path.compare(path.size() - 4, 4, ".tmp") == 0;
        if (tempCopy)
            documented(kTempCopy, change.Describe());
        else if (KeptAssociationStayed(machine, change))
            documented(kKeptAssociation, change.Describe());
        else
            violation("a run without faults afterwards heals", change.Describe());
    }
    for (const auto& name : names)
        documented(name, "");
}

} // namespace

void Trace(const Scenario& scenario,
           const std::function<void(const sim::Machine::PlatformCall&)>& observer) {
    World world;
    scenario.prepare(world);
    world.machine.SetCountdown(0, false);
    world.machine.callObserver = observer;
    scenario.command(world);
    world.machine.callObserver = nullptr;
}

ScenarioResult Sweep(const Scenario& scenario, const SweepOptions& options) {
    ScenarioResult result;
    result.name = scenario.name;
    result.stride = options.stride == 0 ? 1 : options.stride;
    const Reference reference = MakeReference(scenario, result);
    result.calls = reference.calls;
    for (std::uint64_t k = 1; k <= reference.calls; k += result.stride) {
        for (bool persistent : {false, true})
            RunWithFault(scenario, reference, k, persistent, result);
        if (options.progress)
            options.progress(scenario.name + ": k = " + std::to_string(k) + " of " +
                             std::to_string(reference.calls) + ", " +
                             std::to_string(result.violations.size()) + " violations");
    }
    return result;
}

} // namespace sweep
