#include "plan.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "app/discovery.h"
#include "app/setup_app.h"
#include "common/ansi_text.h"
#include "common/app_message_box.h"
#include "common/folder_names.h"
#include "common/product_registry.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "install/shortcuts.h"
#include "instances/instance_manager.h"
#include "manifest_lines.h"
#include "platform/delayed_move.h"
#include "platform/find_files.h"
#include "platform/registry.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_end.h"
#include "platform/sim/snapshot.h"
#include "platform/sim/ui_model.h"
#include "records/log_format.h"
#include "records/pending_operations.h"
#include "simrun/restart.h"
#include "wizard/folder_dlg.h"

namespace pvpack {
namespace {

constexpr char kUser[] = "User";

// Modules that every Windows of the kinds planned for can load by name.
const char* const kSystemModules[] = {
    "kernel32.dll", "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll",   "shlwapi.dll", "version.dll",
    "winmm.dll",    "ws2_32.dll",   "wininet.dll",  "winspool.drv", "mpr.dll",     "imm32.dll"};

std::string ErrorText(std::uint32_t error) {
    switch (error) {
    case sim::kErrorFileNotFound:
        return "the file does not exist";
    case sim::kErrorPathNotFound:
        return "the folder it goes into does not exist";
    case sim::kErrorAccessDenied:
        return "access denied";
    case sim::kErrorSharingViolation:
        return "in use by another program";
    case sim::kErrorAlreadyExists:
        return "already there";
    case 145:
        return "the folder is not empty";
    case 206:
        return "the name is too long";
    default:
        return "Windows error " + std::to_string(error);
    }
}

bool SamePath(const std::string& a, const std::string& b) {
    auto& machine = sim::Machine::Active();
    auto ra = machine.Resolve(a);
    auto rb = machine.Resolve(b);
    if (!ra || !rb)
        return machine.Lower(a) == machine.Lower(b);
    return machine.Lower(ra->Text()) == machine.Lower(rb->Text());
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           sim::Machine::Active().Lower(text.substr(text.size() - end.size())) ==
               sim::Machine::Active().Lower(end);
}

// The arguments that a program's C runtime makes of its command line: the program name up
// to the next quote or the first blank, then arguments split at blanks and tabs outside
// quotes, with 2n backslashes before a quote giving n, 2n + 1 giving n and a quote.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    std::string program;
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        pos = close == std::string::npos ? line.size() : close + 1;
    } else {
        pos = std::min(line.find_first_of(" \t"), line.size());
        program = line.substr(0, pos);
    }
    arguments.push_back(program);
    while (true) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        std::string argument;
        bool quoted = false;
        for (; pos < line.size() && (quoted || (line[pos] != ' ' && line[pos] != '\t')); ++pos) {
            std::size_t slashes = 0;
            while (pos < line.size() && line[pos] == '\\') {
                ++slashes;
                ++pos;
            }
            if (pos < line.size() && line[pos] == '"') {
                argument.append(slashes / 2, '\\');
                if (slashes % 2 == 1)
                    argument += '"';
                else
                    quoted = !quoted;
            } else {
                argument.append(slashes, '\\');
                if (pos >= line.size())
                    break;
                if (!quoted && (line[pos] == ' ' || line[pos] == '\t'))
                    break;
                argument += line[pos];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::string RegistryData(const sim::Snapshot::Value& value) {
    switch (value.type) {
    case platform::kRegSz:
    case 2: // REG_EXPAND_SZ
        return value.data.substr(0, value.data.find('\0'));
    case 4: { // REG_DWORD
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < 4 && i < value.data.size(); ++i)
            number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[i]))
                      << (8 * i);
        return std::to_string(number);
    }
    default: {
        std::string text;
        for (char c : value.data)
            text += c == '\0' ? '|' : c;
        return text;
    }
    }
}

// A key as people write it: HKLM, and HKCU for the current user's own hive.
std::string ShortKey(const sim::Machine& machine, const std::string& key) {
    const std::string user = "HKEY_USERS\\" + machine.currentUserSid;
    if (machine.Lower(key.substr(0, user.size())) == machine.Lower(user))
        return "HKCU" + key.substr(user.size());
    const std::string local = "HKEY_LOCAL_MACHINE";
    if (key.compare(0, local.size(), local) == 0)
        return "HKLM" + key.substr(local.size());
    return key;
}

bool IsFileChange(const sim::Change& change) {
    return change.what == sim::Change::What::File || change.what == sim::Change::What::Folder;
}

std::string Shown(const sim::Change& change) {
    return change.path + (change.what == sim::Change::What::Folder ? "\\" : "");
}

// The operations Windows will carry out at its next start, as text.
std::vector<std::string> DescribePending(sim::Machine& machine) {
    std::vector<std::string> operations;
    for (const PendingOperation& operation : simrun::PendingAtRestart(machine).operations)
        operations.push_back(operation.IsDeletion()
                                 ? "delete " + operation.path
                                 : "rename " + operation.path + " to " + operation.newPath);
    return operations;
}

struct StreamPosition {
    int line = 0;
    bool ended = true;
};

} // namespace

bool PlanReport::Failed() const {
    for (const auto* runs : {&earlierRuns, &installRuns, &uninstallRuns}) {
        for (const ProgramOutcome& run : *runs) {
            if (run.status != 0)
                return true;
        }
    }
    for (const LineOutcome& line : lines) {
        for (const FileFate& file : line.files) {
            if (file.fate == "failed" || file.fate == "not-copied")
                return true;
        }
    }
    for (const std::string& after : afterRestart) {
        if (after.find("not in place") != std::string::npos)
            return true;
    }
    return std::any_of(leftOvers.begin(), leftOvers.end(),
                       [](const LeftOver& left) { return !left.expected; });
}

Plan::Plan(sim::Machine& machine, const PlanOptions& options, const PackageFolder& package,
           const PackageFolder* earlier)
    : machine_(machine), options_(options), package_(package), earlier_(earlier) {
    ShapeMachine();
}

Plan::~Plan() {
    ReleaseHolds();
}

void Plan::ShapeMachine() {
    const bool nt = options_.windows != WindowsKind::Win9x;
    const bool wide = options_.windows == WindowsKind::Bits64;
    report_.windows = !nt    ? "Windows 95, 98 or Me"
                      : wide ? "64-bit Windows (the setup runs as a 32-bit program)"
                             : "32-bit Windows";
    auto& system = machine_.system;
    system.family = nt ? sim::WindowsFamily::NT : sim::WindowsFamily::Win9x;
    system.is64Bit = wide;
    system.hasIsWow64Process = nt;
    const std::string windows = nt ? "C:\\Windows" : "C:\\WINDOWS";
    machine_.windowsFolder = windows;
    system.windowsFolder = windows;
    machine_.AddFolder(windows + (wide ? "\\SysWOW64" : "\\System32"));
    for (const char* module : kSystemModules)
        system.loadableModules.insert(module);

    // Keys every Windows has, under which the setup writes.
    for (const char* key :
         {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths",
          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", platform::kSessionManagerKey})
        machine_.MakeKey(platform::kLocalMachine, key);

    const std::string programFiles = wide ? "C:\\Program Files (x86)" : "C:\\Program Files";
    machine_.AddFolder("C:\\Program Files");
    machine_.AddFolder(programFiles);
    machine_.SetRegString(platform::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                          "ProgramFilesDir", programFiles);

    const std::string user = std::string("C:\\Users\\") + kUser;
    struct Folder {
        platform::RegKey root;
        const char* value;
        std::string path;
    };
    const std::vector<Folder> shellFolders =
        nt ? std::vector<
                 Folder>{{platform::kLocalMachine, "Common Programs",
                          "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
                         {platform::kLocalMachine, "Common Startup",
                          "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
                         {platform::kLocalMachine, "Common Desktop", "C:\\Users\\Public\\Desktop"},
                         {platform::kCurrentUser, "Programs",
                          user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
                         {platform::kCurrentUser, "Startup",
                          user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start "
                                 "Menu\\Programs\\Startup"},
                         {platform::kCurrentUser, "Desktop", user + "\\Desktop"}}
           : std::vector<Folder>{
                 {platform::kLocalMachine, "Common Programs",
                  windows + "\\All Users\\Start Menu\\Programs"},
                 {platform::kLocalMachine, "Common Startup",
                  windows + "\\All Users\\Start Menu\\Programs\\StartUp"},
                 {platform::kLocalMachine, "Common Desktop", windows + "\\All Users\\Desktop"},
                 {platform::kCurrentUser, "Programs", windows + "\\Start Menu\\Programs"},
                 {platform::kCurrentUser, "Startup", windows + "\\Start Menu\\Programs\\StartUp"},
                 {platform::kCurrentUser, "Desktop", windows + "\\Desktop"}};
    for (const Folder& folder : shellFolders) {
        machine_.SetRegString(folder.root, kShellFoldersKey, folder.value, folder.path);
        machine_.AddFolder(folder.path);
    }

    const std::string temp = nt ? user + "\\AppData\\Local\\Temp" : windows + "\\TEMP";
    machine_.AddFolder(temp);
    system.tempFolder = temp + "\\";
    system.environment = {{"windir", windows}, {"TEMP", temp}, {"TMP", temp}};
    if (nt)
        system.environment["APPDATA"] = user + "\\AppData\\Roaming";

    if (options_.userOnly) {
        if (nt) {
            machine_.userIsAdministrator = false;
            // What Windows keeps for administrators: Program Files, its own folder, the
            // all-users shell folders.
            for (const std::string& folder :
                 {std::string("C:\\Program Files"), programFiles, windows,
                  std::string("C:\\ProgramData\\Microsoft\\Windows\\Start Menu"),
                  std::string("C:\\Users\\Public\\Desktop")})
                machine_.AddFolder(folder).writers = sim::Writers::Administrators;
            report_.notes.push_back("the user has no administrator rights");
        } else {
            report_.notes.push_back(
                "Windows 95, 98 and Me know no user rights: --user-only changes nothing there");
        }
    }

    // "-instdir" takes a folder that exists; the machine has it.
    for (std::size_t i = 0; i + 1 < options_.setupArguments.size(); ++i) {
        if (options_.setupArguments[i] == "-instdir" &&
            machine_.Resolve(options_.setupArguments[i + 1])) {
            machine_.AddFolder(options_.setupArguments[i + 1]);
            report_.notes.push_back("the folder " + options_.setupArguments[i + 1] +
                                    " is there for -instdir, which takes an existing folder");
        }
    }

    PlacePackage(package_, kPackageFolder);
    if (earlier_ != nullptr)
        PlacePackage(*earlier_, kEarlierFolder);
    baseline_ = sim::Snapshot::Of(machine_);
}

ProgramOutcome Plan::RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& currentFolder, std::string* replacedBy,
                                std::string* replacedProgram) {
    machine_.programPath = program;
    machine_.system.programFolder = ParentFolder(program);
    machine_.currentDirectory = currentFolder;
    const std::size_t boxes = machine_.system.messageBoxes.size();
    const std::size_t started = machine_.runs.started.size();
    const std::size_t terminated = machine_.runs.terminated.size();

    ProgramOutcome outcome;
    outcome.commandLine = program.find(' ') != std::string::npos ? "\"" + program + "\"" : program;
    for (const std::string& argument : args)
        outcome.commandLine += " " + argument;

    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);

    auto& processes = machine_.Processes();
    const std::uint32_t id = processes.Start();
    {
        sim::ProcessTable::As as(processes, id);
        // A new process: the program's process-wide state starts afresh.
        ResetSetupState();
        ForgetComStarted();
        ForgetBrowserComStarted();
        SetAppMessageBoxOwner(0);
        // Built in this order by the program's static objects.
        COXInstanceManager instances;
        CSetupApp app(instances);
        try {
            app.Run(static_cast<int>(argv.size()), pointers.data());
            outcome.status = app.ExitStatus();
        } catch (const sim::ProgramEnded& end) {
            outcome.status = end.status;
            if (end.immediate && machine_.runs.started.size() > started) {
                *replacedBy = machine_.runs.started.back().commandLine;
                *replacedProgram = machine_.runs.started.back().program;
            }
        } catch (const sim::UserScriptError&) {
            outcome.status = -1;
            outcome.messages.push_back("(the program waited for a user at a window)");
        }
        if (!theSetupState.installDir.empty())
            installFolder_ = theSetupState.installDir;
    }
    processes.End(id);
    machine_.EndHolds(id);
    outcome.ended.assign(machine_.runs.terminated.begin() + static_cast<long>(terminated),
                         machine_.runs.terminated.end());
    for (std::size_t i = boxes; i < machine_.system.messageBoxes.size(); ++i)
        outcome.messages.push_back(machine_.system.messageBoxes[i].caption + ": " +
                                   machine_.system.messageBoxes[i].text);
    return outcome;
}

void Plan::InstallEarlier() {
    if (earlier_ == nullptr)
        return;
    std::vector<std::string> args = {"-install", "-s"};
    args.insert(args.end(), options_.setupArguments.begin(), options_.setupArguments.end());
    std::string replacedBy, replacedProgram;
    report_.earlierRuns.push_back(RunProgram(std::string(kEarlierFolder) + "\\setup.exe", args,
                                             kEarlierFolder, &replacedBy, &replacedProgram));
}

void Plan::HoldFiles() {
    const std::string folder = FindInstalledFolder();
    auto hold = [&](const std::string& name, sim::Hold kind) -> sim::FsNode* {
        sim::FsNode* node = folder.empty() ? nullptr : machine_.Find(folder + "\\" + name);
        if (node == nullptr || node->folder) {
            report_.notes.push_back(name + " is not installed before the run: nothing holds it");
            return nullptr;
        }
        node->hold = kind;
        return node;
    };
    for (const std::string& name : options_.inUse) {
        if (hold(name, sim::Hold::Exclusive) != nullptr)
            report_.notes.push_back("another program holds " + folder + "\\" + name +
                                    " open during the run");
    }
    for (const std::string& name : options_.running) {
        sim::FsNode* node = hold(name, sim::Hold::RunningImage);
        if (node == nullptr)
            continue;
        if (!EqualsIgnoringCase(name, kProductExecutableName)) {
            report_.notes.push_back(folder + "\\" + name + " runs during the run");
            continue;
        }
        // A copy of the product: a member of the shared instance list with its main window,
        // which the setup asks to close and then ends.
        auto& processes = machine_.Processes();
        const std::uint32_t id = processes.Start();
        node->holder = id;
        processes.AddWindow(id, "Pictorva 6");
        sim::ProcessTable::As as(processes, id);
        productCopies_.push_back({id, std::make_unique<COXInstanceManager>()});
        report_.notes.push_back("a copy of the product runs from " + folder + "\\" + name);
    }
}

void Plan::ReleaseHolds() {
    auto& processes = machine_.Processes();
    for (ProductCopy& copy : productCopies_) {
        {
            sim::ProcessTable::As as(processes, copy.id);
            copy.instances.reset();
        }
        if (processes.IsRunning(copy.id))
            processes.End(copy.id);
    }
    productCopies_.clear();
}

void Plan::Install() {
    HoldFiles();
    beforeInstall_ = sim::Snapshot::Of(machine_);
    const std::size_t shortcuts = machine_.system.shortcuts.size();
    machine_.fileCalls.clear();
    machine_.recordFileCalls = true;
    std::vector<std::string> args = {"-install", "-s"};
    args.insert(args.end(), options_.setupArguments.begin(), options_.setupArguments.end());
    std::string replacedBy, replacedProgram;
    report_.installRuns.push_back(RunProgram(std::string(kPackageFolder) + "\\setup.exe", args,
                                             kPackageFolder, &replacedBy, &replacedProgram));
    machine_.recordFileCalls = false;
    report_.installFolder = installFolder_;
    report_.lines = Fates(std::string(kPackageFolder) + "\\" + kInstallLogName);

    for (std::size_t i = shortcuts; i < machine_.system.shortcuts.size(); ++i) {
        const sim::SavedShortcut& saved = machine_.system.shortcuts[i];
        report_.shortcuts.push_back(
            {saved.path, saved.target, saved.workingDirectory.value_or("")});
    }
    std::set<std::string> told;
    for (const LineOutcome& line : report_.lines) {
        for (const FileFate& file : line.files)
            told.insert(machine_.Lower(file.path));
    }
    const sim::Snapshot after = sim::Snapshot::Of(machine_);
    for (const sim::Change& change : sim::Compare(beforeInstall_, after)) {
        if (IsFileChange(change) && change.kind == sim::Change::Kind::Added &&
            told.count(machine_.Lower(change.path)) == 0)
            report_.otherFiles.push_back(Shown(change));
        if (change.what != sim::Change::What::Value || change.kind == sim::Change::Kind::Removed)
            continue;
        auto value =
            after.values.find(machine_.Lower(change.path) + "\\" + machine_.Lower(change.name));
        if (value != after.values.end())
            report_.registry.push_back(
                {ShortKey(machine_, change.path), change.name, RegistryData(value->second)});
    }
    report_.pending = DescribePending(machine_);
}

void Plan::Restart() {
    ReleaseHolds();
    simrun::RestartWindows(machine_);
    for (const LineOutcome& line : report_.lines) {
        for (const FileFate& file : line.files) {
            if (file.fate != "staged")
                continue;
            const bool inPlace = machine_.IsFile(file.path) &&
                                 machine_.FileText(file.path) == machine_.FileText(file.source);
            report_.afterRestart.push_back(file.path + (inPlace ? ": in place" : ": not in place"));
        }
    }
}

void Plan::Uninstall() {
    const std::string folder = FindInstalledFolder();
    if (folder.empty()) {
        report_.notes.push_back("no installation is recorded: there is nothing to uninstall");
    } else {
        std::string replacedBy, replacedProgram;
        report_.uninstallRuns.push_back(RunProgram(folder + "\\" + kUninstallerName, {"-s"},
                                                   machine_.system.windowsFolder + "\\System32",
                                                   &replacedBy, &replacedProgram));
        if (!replacedBy.empty()) {
            // The temporary copy, started by the exec overlay in the first one's folder.
            std::vector<std::string> argv = SplitCommandLine(replacedBy);
            argv.erase(argv.begin());
            std::string again, againProgram;
            report_.uninstallRuns.push_back(RunProgram(replacedProgram, argv,
                                                       machine_.runs.started.back().currentFolder,
                                                       &again, &againProgram));
            report_.uninstallRuns.back().commandLine = replacedBy;
        }
    }

    // What the uninstall left, against the machine before anything was installed: files
    // and folders, keys and values; the operations pending for the next start are told one
    // by one below (on Windows 95, 98 and Me they are WININIT.INI).
    const sim::Snapshot after = sim::Snapshot::Of(machine_);
    const std::vector<std::string> pending = DescribePending(machine_);
    const std::string wininit = machine_.Lower(machine_.system.windowsFolder + "\\WININIT.INI");
    for (const sim::Change& change : sim::Compare(baseline_, after)) {
        if (change.what == sim::Change::What::PendingOperations ||
            change.what == sim::Change::What::Process || machine_.Lower(change.path) == wininit)
            continue;
        const bool removed = change.kind == sim::Change::Kind::Removed;
        if (IsFileChange(change)) {
            const bool toGo =
                std::any_of(pending.begin(), pending.end(), [&](const std::string& op) {
                    return op.compare(0, 7, "delete ") == 0 && SamePath(op.substr(7), change.path);
                });
            report_.leftOvers.push_back({Shown(change),
                                         removed ? "was there before, and is gone"
                                         : toGo  ? "deleted at the next start of Windows"
                                         : change.kind == sim::Change::Kind::Changed ? "changed"
                                                                                     : "",
                                         toGo && !removed});
        } else if (change.what == sim::Change::What::Key) {
            report_.leftOvers.push_back(
                {ShortKey(machine_, change.path),
                 removed ? "registry key, was there before and is gone" : "registry key", false});
        } else {
            auto value =
                after.values.find(machine_.Lower(change.path) + "\\" + machine_.Lower(change.name));
            const std::string name = change.name.empty() ? "(default)" : change.name;
            report_.leftOvers.push_back(
                {ShortKey(machine_, change.path) + "\\" + name +
                     (value != after.values.end() ? " = " + RegistryData(value->second) : ""),
                 removed ? "registry value, was there before and is gone" : "registry value",
                 false});
        }
    }
    for (const std::string& operation : pending) {
        const bool told = std::any_of(report_.leftOvers.begin(), report_.leftOvers.end(),
                                      [&](const LeftOver& left) {
                                          return operation.compare(0, 7, "delete ") == 0 &&
                                                 SamePath(operation.substr(7), left.what);
                                      });
        if (!told)
            report_.leftOvers.push_back({operation, "pending at the next start of Windows", false});
    }
}

std::vector<LineOutcome> Plan::Fates(const std::string& manifest) {
    // Every call the program made belongs to the manifest line it had read last, until it
    // read something else or came to the manifest's end.
    const std::string manifestKey = machine_.Lower(machine_.Resolve(manifest)->Text());
    std::map<int, std::vector<const sim::FileCall*>> byLine;
    std::map<int, StreamPosition> streams;
    int current = 0;
    for (const sim::FileCall& call : machine_.fileCalls) {
        if (call.call == "GetLine") {
            auto resolved = machine_.Resolve(call.path);
            if (!resolved || machine_.Lower(resolved->Text()) != manifestKey || !call.ok) {
                current = 0;
                continue;
            }
            StreamPosition& stream = streams[call.stream];
            if (stream.ended)
                ++stream.line;
            stream.ended = !call.other.empty() && call.other.back() == '\n';
            current = stream.line;
            continue;
        }
        if (current != 0)
            byLine[current].push_back(&call);
    }

    std::vector<LineOutcome> outcomes;
    for (const ManifestLine& line : ReadManifestLines(manifest)) {
        const LineKind kind = KindOf(line.pieces[0]);
        const std::vector<const sim::FileCall*>& calls = byLine[line.number];
        if (kind == LineKind::None && calls.empty())
            continue;
        LineOutcome outcome;
        outcome.line = line.number;
        outcome.text = line.text;
        const std::string rest = line.pieces[0].substr(std::strlen(PrefixOf(kind)));
        auto passOver = [&](const std::string& why) {
            outcome.passedOver = true;
            outcome.note = "passed over: " + why;
        };

        if (IsCopyKind(kind)) {
            std::vector<std::string> destinations;
            bool searched = false;
            bool matched = false;
            for (const sim::FileCall* call : calls) {
                if (call->call == "ScopedModule::Load")
                    outcome.note = call->ok ? "" : "Windows cannot load a module of this name";
                if (call->call == "ScopedModule::Load" && call->ok)
                    passOver("Windows can load a module of this name");
                if (call->call == "FileSearch::Start") {
                    searched = true;
                    matched = call->ok;
                }
                // The folders on the way to the install folder, made where they are missing.
                if (call->call == "CreateFolder" && call->error != sim::kErrorAlreadyExists)
                    outcome.files.push_back(
                        {call->path, call->ok ? "made" : "failed",
                         call->ok ? "folder" : "folder: " + ErrorText(call->error), ""});
                if (call->call != "CopyFileTo")
                    continue;
                std::string destination = call->other;
                if (EndsWith(destination, ".new")) {
                    const std::string final = destination.substr(0, destination.size() - 4);
                    const bool alsoFinal = std::any_of(calls.begin(), calls.end(), [&](auto* c) {
                        return c->call == "CopyFileTo" && SamePath(c->other, final);
                    });
                    if (alsoFinal)
                        destination = final;
                }
                if (std::none_of(destinations.begin(), destinations.end(),
                                 [&](const std::string& d) { return SamePath(d, destination); }))
                    destinations.push_back(destination);
            }
            for (const std::string& destination : destinations) {
                const sim::FileCall* final = nullptr;
                bool staged = false, movedAside = false, removed = false;
                std::string source;
                for (const sim::FileCall* call : calls) {
                    if (call->call == "CopyFileTo" && SamePath(call->other, destination)) {
                        final = call;
                        source = call->path;
                    }
                    if (call->call == "CopyFileTo" && call->ok &&
                        SamePath(call->other, destination + ".new"))
                        staged = true;
                    if (call->call == "MoveFileTo" && call->ok && SamePath(call->path, destination))
                        movedAside = true;
                    if (call->call == "RemoveFile" && call->ok && SamePath(call->path, destination))
                        removed = true;
                }
                FileFate fate{destination, "", "", source};
                if (final != nullptr && final->ok) {
                    fate.fate = movedAside                    ? "moved-aside"
                                : removed || final->overwrote ? "replaced"
                                                              : "copied";
                    if (movedAside)
                        fate.detail = "the file in use was moved to " + destination +
                                      ".old, which goes at the next start of Windows";
                } else if (staged) {
                    fate.fate = "staged";
                    fate.detail = "in use: the new file waits as " + destination +
                                  ".new and takes its place at the next start of Windows";
                } else {
                    fate.fate = "failed";
                    fate.detail = final != nullptr ? ErrorText(final->error) : "not copied";
                }
                outcome.files.push_back(fate);
            }
            const std::size_t arrow = FindChar(rest, '>');
            if (searched && !matched) {
                const bool pattern = rest.find_first_of("*?") != std::string::npos;
                outcome.files.push_back({pattern ? "" : installFolder_ + "\\" + rest, "failed",
                                         pattern ? "no file of the package matches " + rest
                                                 : "the package has no file " + rest,
                                         ""});
            } else if (searched && arrow == std::string::npos && !outcome.files.empty() &&
                       outcome.files.back().fate != "copied" &&
                       outcome.files.back().fate != "replaced" &&
                       outcome.files.back().fate != "moved-aside") {
                // The walk of a pattern ends at its first file that is not in place.
                const std::size_t end = FindLastChar(rest, '\\');
                const std::string to =
                    installFolder_ + (end == std::string::npos ? "" : "\\" + rest.substr(0, end));
                platform::FoundEntry entry;
                for (platform::FileSearch search = platform::FileSearch::Start(
                         std::string(kPackageFolder) + "\\" + rest, &entry);
                     search;) {
                    const std::string path = to + "\\" + entry.name;
                    if (entry.name != "." && entry.name != ".." &&
                        !(entry.attributes & platform::kAttrDirectory) &&
                        std::none_of(destinations.begin(), destinations.end(),
                                     [&](const std::string& d) { return SamePath(d, path); }))
                        outcome.files.push_back(
                            {path, "not-copied",
                             "the line's copying ended at the file before, which is not in place",
                             ""});
                    if (!search.Next(&entry))
                        break;
                }
            }
            if (calls.empty()) {
                if (!FileEntryStaysInside(rest))
                    passOver("the name or target leaves the install folder");
                else if (kind == LineKind::CopyX64 && !machine_.system.is64Bit)
                    passOver("a 64-bit file, and this Windows is 32-bit");
                else if (arrow != std::string::npos) {
                    const std::string name = TrimChars(rest.substr(0, arrow), kEntryWhiteSpace);
                    outcome.files.push_back(
                        {installFolder_ + "\\" +
                             TrimChars(rest.substr(arrow + 1), kEntryWhiteSpace),
                         "failed", "the package has no file " + name, ""});
                }
            }
        } else if (kind == LineKind::MakeDir) {
            for (const sim::FileCall* call : calls) {
                if (call->call == "RemoveFolder" && call->ok)
                    outcome.files.push_back(
                        {call->path, "removed", "empty before the upgrade, made again after", ""});
                if (call->call == "CreateFolder")
                    outcome.files.push_back({call->path,
                                             call->ok                                  ? "made"
                                             : call->error == sim::kErrorAlreadyExists ? "kept"
                                                                                       : "failed",
                                             call->ok ? "" : ErrorText(call->error), ""});
            }
            if (calls.empty() && !StaysInsideFolder(rest))
                passOver("the folder leaves the install folder");
        } else if (kind == LineKind::Del || kind == LineKind::Overwrite) {
            for (const sim::FileCall* call : calls) {
                if (call->call != "RemoveFile" || call->error == sim::kErrorFileNotFound ||
                    call->error == sim::kErrorPathNotFound)
                    continue;
                outcome.files.push_back({call->path, call->ok ? "deleted" : "kept",
                                         call->ok
                                             ? "before the upgrade"
                                             : "could not be deleted: " + ErrorText(call->error),
                                         ""});
            }
            if (outcome.files.empty())
                outcome.note = kind == LineKind::Overwrite
                                   ? "nothing at install; the uninstall deletes it"
                                   : "nothing to delete before the upgrade";
        } else {
            outcome.note = "nothing at install; an upgrade and the uninstall act on it";
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

} // namespace pvpack
