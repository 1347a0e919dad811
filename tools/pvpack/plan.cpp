// pvpack plan: the runs of the program on the simulated machine and what they left, the
// registry, the pending operations and the uninstall's remains; each manifest line's fate is
// told in line_fates.cpp.
#include "pvpack/plan.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/setup_state.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/switches.h"
#include "platform/registry.h"
#include "platform/sim/processes.h"
#include "platform/sim/snapshot.h"
#include "pvpack/file_calls.h"
#include "pvpack/line_fates.h"
#include "records/discovery.h"
#include "records/pending_operations.h"
#include "simrun/restart.h"

namespace pvpack {
namespace {

bool SamePath(const std::string& a, const std::string& b) {
    return PathKey(a) == PathKey(b);
}

// Turns a value's bytes into one line of text by its type. Strings stop at their first NUL. A
// DWORD is read little-endian from up to four bytes: bytes 01 02 00 00 give 1 + (2 << 8) = 513.
// Any other type keeps its bytes and shows each NUL as '|', so "a\0b\0\0" reads "a|b||".
std::string RegistryData(const sim::Snapshot::Value& value) {
    switch (value.type) {
    case platform::kRegSz:
    // The first NUL ends the text; with none, find gives npos and substr keeps the whole string.
    case 2: // REG_EXPAND_SZ
        return value.data.substr(0, value.data.find('\0'));
    case 4: { // REG_DWORD
        std::uint32_t number = 0;
        // Fewer than four bytes leave the high bytes zero rather than reading past the data.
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
    // The current user's hive is matched without regard to case, so "hkey_users\<sid>\Software"
    // also becomes "HKCU\Software". HKEY_LOCAL_MACHINE below is matched exactly as written.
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

// Folders get a trailing backslash so that they read apart from files of the same name in the
// report.
std::string Shown(const sim::Change& change) {
    return change.path + (change.what == sim::Change::What::Folder ? "\\" : "");
}

// The operations Windows will carry out at its next start, as text.
std::vector<std::string> DescribePending(sim::Machine& machine) {
    // Each pending operation is a deletion or a rename. Uninstall later matches the deletions by
    // their "delete " prefix, so the wording here and the seven-character prefix checks there must
    // change together.
    std::vector<std::string> operations;
    for (const records::PendingOperation& operation : simrun::PendingAtRestart(machine).operations)
        operations.push_back(operation.IsDeletion()
                                 ? "delete " + operation.path
                                 : "rename " + operation.path + " to " + operation.newPath);
    return operations;
}

} // namespace

// A plan fails on any run whose status is not 0, including the -1 that Run gives a program that
// waited for a user or ended in another abnormal way. It also fails on any file that failed or was
// not copied, any staged file not in place after the restart, and any leftover not marked as
// expected.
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
    // The machine is shaped before anything is placed on it, so the package folders and the
    // -instdir folder land in a Windows of the chosen kind.
    simrun::WindowsPreset windows;
    windows.family =
        options_.windows == WindowsKind::Win9x ? sim::WindowsFamily::Win9x : sim::WindowsFamily::NT;
    windows.is64Bit = options_.windows == WindowsKind::Bits64;
    windows.administrator = !options_.userOnly;
    places_ = simrun::ShapeWindows(machine_, windows);
    machine_.codePage = options_.codePage;
    report_.codePage = options_.codePage;
    report_.windows = options_.windows == WindowsKind::Win9x ? "Windows 95, 98 or Me"
                      : windows.is64Bit ? "64-bit Windows (the setup runs as a 32-bit program)"
                                        : "32-bit Windows";
    if (options_.userOnly)
        report_.notes.push_back(
            options_.windows == WindowsKind::Win9x
                ? "Windows 95, 98 and Me know no user rights: --user-only changes nothing there"
                : "the user has no administrator rights");

    PlacePackage(package_, kPackageFolder);
    if (earlier_ != nullptr)
        PlacePackage(*earlier_, kEarlierFolder);
    // Only a switch followed by a value counts: a -instdir given as the last argument is skipped.
    // The loop stops at the first problem, so problem_ holds at most the first one.
    for (std::size_t i = 0; problem_.empty() && i + 1 < options_.setupArguments.size(); ++i) {
        if (options_.setupArguments[i] == contract::kInstallDirSwitch)
            PrepareInstallFolder(options_.setupArguments[i + 1]);
    }
    // The baseline is taken after the packages and any -instdir folder are placed. Uninstall
    // compares against it, so these never show up as leftovers, but a removed -instdir folder
    // shows up as removed.
    baseline_ = sim::Snapshot::Of(machine_);
}

void Plan::PrepareInstallFolder(const std::string& path) {
    // "-instdir" takes a path that exists: the machine gets a folder there unless something
    // is there already, which the setup then takes as it is.
    const auto resolved = machine_.Resolve(path);
    if (!resolved) {
        problem_ = "-instdir " + path + ": not a path the simulated Windows can hold";
        return;
    }
    if (std::toupper(static_cast<unsigned char>(resolved->drive)) != 'C') {
        problem_ = "-instdir " + path + ": the simulated Windows has one drive, C:";
        return;
    }
    // An existing entry is left as it is and not recorded in madeForInstallFolder_, so Uninstall
    // will not excuse its removal.
    if (machine_.FindEntry(path) != nullptr)
        return;
    try {
        machine_.AddFolder(path);
    } catch (const std::invalid_argument&) {
        problem_ = "-instdir " + path + ": a file or a link stands on its way";
        return;
    }
    // The lowered resolved path is stored so that Uninstall can compare it with lowered change
    // paths whatever case or form the argument used.
    madeForInstallFolder_.push_back(machine_.Lower(resolved->Text()));
    report_.notes.push_back("the folder " + path +
                            " is there for -instdir, which takes an existing folder");
}

Plan::~Plan() {
    // Ends any product copies still running, so none outlive the plan.
    EndProductCopies();
}

ProgramOutcome Plan::Run(const std::string& commandLine, const std::function<simrun::RunEnd()>& run,
                         bool* replaced) {
    // The counts taken before the run let only this run's message boxes and terminated processes
    // go into its outcome.
    const std::size_t boxes = machine_.system.messageBoxes.size();
    const std::size_t terminated = machine_.runs.terminated.size();
    ProgramOutcome outcome;
    outcome.commandLine = commandLine;
    const simrun::RunEnd end = run();
    outcome.status = end.status;
    if (replaced != nullptr)
        *replaced = end.replaced;
    // A program that waited at a window, or that ended in any way other than returning or exiting,
    // is reported with status -1, so Failed counts it.
    if (end.kind == simrun::RunEnd::Kind::UserLeft) {
        outcome.status = -1;
        outcome.messages.push_back("(the program waited for a user at a window)");
    } else if (end.kind != simrun::RunEnd::Kind::Returned &&
               end.kind != simrun::RunEnd::Kind::Exited) {
        outcome.status = -1;
        outcome.messages.push_back("(the program " + end.Describe() + ")");
    }
    // The setup state is shared with the simulated setup; the last run that reports an install
    // folder decides installFolder_.
    if (!common::theSetupState.installDir.empty())
        installFolder_ = common::theSetupState.installDir;
    outcome.ended.assign(machine_.runs.terminated.begin() + static_cast<long>(terminated),
                         machine_.runs.terminated.end());
    for (std::size_t i = boxes; i < machine_.system.messageBoxes.size(); ++i)
        outcome.messages.push_back(machine_.system.messageBoxes[i].caption + ": " +
                                   machine_.system.messageBoxes[i].text);
    return outcome;
}

ProgramOutcome Plan::Run(const simrun::ProgramStart& start, bool* replaced) {
    // Only the program path is quoted, and only when it holds a space. Arguments are joined as
    // they are.
    std::string commandLine =
        start.program.find(' ') != std::string::npos ? "\"" + start.program + "\"" : start.program;
    for (const std::string& argument : start.arguments)
        commandLine += " " + argument;
    return Run(
        commandLine, [&] { return simrun::RunProgram(machine_, start); }, replaced);
}

// The earlier package is installed silently with the same setup arguments as the main one, from
// its own folder.
void Plan::InstallEarlier() {
    if (earlier_ == nullptr)
        return;
    std::vector<std::string> args = {contract::kInstallSwitch, contract::kSilentSwitch};
    args.insert(args.end(), options_.setupArguments.begin(), options_.setupArguments.end());
    report_.earlierRuns.push_back(
        Run(simrun::ProgramStart{std::string(kEarlierFolder) + "\\" + contract::kSetupProgramName,
                                 args, kEarlierFolder, nullptr}));
}

void Plan::HoldFiles() {
    // Holds apply only to files already in the recorded install folder. With no folder recorded,
    // every name is noted as not installed.
    const std::string folder = records::FindInstalledFolder();
    auto installed = [&](const std::string& name) -> sim::FsNode* {
        sim::FsNode* node = folder.empty() ? nullptr : machine_.Find(folder + "\\" + name);
        // A folder with the given name counts as not installed, the same as a missing file.
        if (node == nullptr || node->folder) {
            report_.notes.push_back(name + " is not installed before the run: nothing holds it");
            return nullptr;
        }
        return node;
    };
    for (const std::string& name : options_.inUse) {
        if (sim::FsNode* node = installed(name)) {
            node->hold = sim::Hold::Exclusive;
            report_.notes.push_back("another program holds " + folder + "\\" + name +
                                    " open during the run");
        }
    }
    for (const std::string& name : options_.running) {
        sim::FsNode* node = installed(name);
        if (node == nullptr)
            continue;
        // Only the product executable gets a real process that the setup can close. Any other
        // running file is just marked as a running image.
        if (!common::EqualsIgnoringCase(name, contract::kProductExecutableName)) {
            node->hold = sim::Hold::RunningImage;
            report_.notes.push_back(folder + "\\" + name + " runs during the run");
            continue;
        }
        // A copy of the product, which the setup asks to close and then ends.
        productCopies_.push_back(simrun::StartProductCopy(machine_, true, folder + "\\" + name));
        report_.notes.push_back("a copy of the product runs from " + folder + "\\" + name);
    }
}

void Plan::EndProductCopies() {
    auto& processes = machine_.Processes();
    // The setup may already have ended a copy, so only copies still running are exited. Clearing
    // the list makes a second call, from Restart and then the destructor, do nothing.
    for (std::uint32_t copy : productCopies_) {
        if (processes.IsRunning(copy))
            processes.Exit(copy);
    }
    productCopies_.clear();
}

void Plan::Install() {
    // Holds are set before the before-snapshot, so they are not reported as changes made by the
    // setup.
    HoldFiles();
    const sim::Snapshot before = sim::Snapshot::Of(machine_);
    const std::size_t shortcuts = machine_.system.shortcuts.size();
    std::vector<std::string> args = {contract::kInstallSwitch, contract::kSilentSwitch};
    args.insert(args.end(), options_.setupArguments.begin(), options_.setupArguments.end());
    std::vector<sim::FileCall> calls;
    {
        // The record covers only the setup run. Its calls are taken inside the block, before the
        // record goes out of scope.
        FileCallRecord record(machine_);
        report_.installRuns.push_back(Run(
            simrun::ProgramStart{std::string(kPackageFolder) + "\\" + contract::kSetupProgramName,
                                 args, kPackageFolder, nullptr}));
        calls = record.Calls();
    }
    report_.installFolder = installFolder_;
    // Each manifest line's fate comes from the install log in the package folder, the recorded
    // file calls and the install folder the setup reported.
    report_.lines =
        LineFates(machine_, std::string(kPackageFolder) + "\\" + contract::kInstallLogName, calls,
                  installFolder_);

    for (std::size_t i = shortcuts; i < machine_.system.shortcuts.size(); ++i) {
        const sim::SavedShortcut& saved = machine_.system.shortcuts[i];
        report_.shortcuts.push_back(
            {saved.path, saved.target, saved.workingDirectory.value_or("")});
    }
    // Paths are lowered so that a file the setup wrote in another case still matches its line and
    // does not also show up under otherFiles.
    std::set<std::string> told;
    for (const LineOutcome& line : report_.lines) {
        for (const FileFate& file : line.files)
            told.insert(machine_.Lower(file.path));
    }
    const sim::Snapshot after = sim::Snapshot::Of(machine_);
    for (const sim::Change& change : sim::Compare(before, after)) {
        if (IsFileChange(change) && change.kind == sim::Change::Kind::Added &&
            told.count(machine_.Lower(change.path)) == 0)
            report_.otherFiles.push_back(Shown(change));
        // Added and changed values are listed with their data as they stand after the run. Removed
        // values are not listed, and neither are keys, files or folders.
        if (change.what != sim::Change::What::Value || change.kind == sim::Change::Kind::Removed)
            continue;
        // Snapshot values are keyed by the lowered key path and the lowered value name joined by a
        // backslash.
        auto value =
            after.values.find(machine_.Lower(change.path) + "\\" + machine_.Lower(change.name));
        if (value != after.values.end())
            report_.registry.push_back(
                {ShortKey(machine_, change.path), change.name, RegistryData(value->second)});
    }
    report_.pending = DescribePending(machine_);
}

void Plan::Restart() {
    // Product copies are ended first so that the restart does not meet them still running.
    EndProductCopies();
    simrun::RestartWindows(machine_);
    for (const LineOutcome& line : report_.lines) {
        for (const FileFate& file : line.files) {
            // Only staged files are checked: one is in place when it exists at its path with the
            // same content as its source.
            if (file.fate != "staged")
                continue;
            const bool inPlace = machine_.IsFile(file.path) &&
                                 machine_.FileText(file.path) == machine_.FileText(file.source);
            report_.afterRestart.push_back(file.path + (inPlace ? ": in place" : ": not in place"));
        }
    }
}

void Plan::Uninstall() {
    const std::string folder = records::FindInstalledFolder();
    if (folder.empty()) {
        report_.notes.push_back("no installation is recorded: there is nothing to uninstall");
    } else {
        bool replaced = false;
        // The uninstaller runs silently from System32, so its own folder is not its working
        // directory.
        report_.uninstallRuns.push_back(
            Run(simrun::ProgramStart{folder + "\\" + contract::kUninstallerName,
                                     {contract::kSilentSwitch},
                                     places_.windowsFolder + "\\System32",
                                     nullptr},
                &replaced));
        // When the uninstaller replaced itself, the copy it started is run next. Its command line
        // is that of the last started program.
        if (replaced) {
            // The temporary copy, started by the exec overlay in the first one's folder.
            report_.uninstallRuns.push_back(Run(machine_.runs.started.back().commandLine, [&] {
                return simrun::RunOverlaidProgram(machine_);
            }));
        }
    }

    // What the uninstall left, against the machine before anything was installed: files
    // and folders, keys and values; the operations pending for the next start are told one
    // by one below (on Windows 95, 98 and Me they are WININIT.INI).
    const sim::Snapshot after = sim::Snapshot::Of(machine_);
    // Pending operations are read before the comparison, so that files waiting for deletion can be
    // marked as expected.
    const std::vector<std::string> pending = DescribePending(machine_);
    const std::string wininit = machine_.Lower(machine_.system.windowsFolder + "\\WININIT.INI");
    for (const sim::Change& change : sim::Compare(baseline_, after)) {
        // Pending operations and processes are skipped here; the pending operations are listed
        // after this loop. WININIT.INI is skipped because on Windows 95, 98 and Me it carries
        // those operations.
        if (change.what == sim::Change::What::PendingOperations ||
            change.what == sim::Change::What::Process || machine_.Lower(change.path) == wininit)
            continue;
        const bool removed = change.kind == sim::Change::Kind::Removed;
        if (IsFileChange(change)) {
            // Seven is the length of "delete ", the prefix DescribePending gives deletions.
            const bool toGo =
                std::any_of(pending.begin(), pending.end(), [&](const std::string& op) {
                    return op.compare(0, 7, "delete ") == 0 && SamePath(op.substr(7), change.path);
                });
            // The uninstall removes the install folder once it is empty, even one that was
            // there before: for the folder made for -instdir that is as expected.
            const bool madeForInstallFolder =
                removed && change.what == sim::Change::What::Folder &&
                std::count(madeForInstallFolder_.begin(), madeForInstallFolder_.end(),
                           machine_.Lower(change.path)) > 0;
            // A file is expected only if it still exists and is due for deletion, or if it is the
            // removed -instdir folder. A file the uninstall added with no pending deletion gets an
            // empty reason and is unexpected.
            report_.leftOvers.push_back(
                {Shown(change),
                 madeForInstallFolder ? "made for -instdir, and removed by the uninstall as the "
                                        "empty install folder"
                 : removed            ? "was there before, and is gone"
                 : toGo               ? "deleted at the next start of Windows"
                 : change.kind == sim::Change::Kind::Changed ? "changed"
                                                             : "",
                 (toGo && !removed) || madeForInstallFolder});
        } else if (change.what == sim::Change::What::Key) {
            // Any key or value change, added, changed or removed, counts as unexpected.
            report_.leftOvers.push_back(
                {ShortKey(machine_, change.path),
                 removed ? "registry key, was there before and is gone" : "registry key", false});
        } else {
            // A removed value is missing from the after-snapshot, so it is shown without " =
            // data".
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
    // A deletion already matched to a leftover entry is not listed twice. Renames never match, so
    // each of them is added as an unexpected leftover.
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

} // namespace pvpack
