// The sweep itself: the fault-free reference of a scenario, every faulted run and its checks,
// and the outcomes that the program's documented behaviour explains.
#include "tests/sweep/oracle.h"
#include "tests/sweep/places.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "contract/package_files.h"
#include "contract/registry.h"
#include "records/log_format.h"
#include "run_report/run_record.h"
#include "simrun/restart.h"

namespace sweep {
namespace {

using platform::kClassesRoot;
using platform::kCurrentUser;
using Kind = sim::Change::Kind;
using What = sim::Change::What;

// What a fault-free run gives: its count of calls, the machine after it and a restart, the
// same after each documented variant, and the manifest's versions of every installed file.
struct Reference {
    std::uint64_t calls = 0;
    std::uint64_t allCalls = 0;     // those that never fail too
    std::set<std::uint64_t> writes; // the countdown numbers of the calls that write a file
    sim::Snapshot restarted;
    std::vector<std::pair<std::string, sim::Snapshot>> variants;
    // The files that the manifest installs, by folded path, with every content the new
    // manifest can put under each name.
    std::map<std::string, std::set<std::string>> versions;
    std::set<std::string> installed;
};

// Ended by itself with the status a run without faults has on this machine.
bool EndedAsWithoutFaults(const RunEnd& end, const Oracle& oracle, const World& world) {
    return (end.kind == RunEnd::Kind::Returned || end.kind == RunEnd::Kind::Exited) &&
           end.status == oracle.FaultFreeStatus(world);
}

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
    std::istringstream manifest(
        machine.FileText(std::string(kPackage) + "\\" + contract::kInstallLogName));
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
    // Windows; entries the program added there stay, and nothing ever takes them away. 95,
    // 98 and Me keep what they last carried out as WININIT.BAK, which tells what waited then.
    // The oracle judges other programs' entries in both.
    const std::string winInit = machine.system.windowsFolder + "\\WININIT.INI";
    const std::string backup = machine.system.windowsFolder + "\\WININIT.BAK";
    const bool nt = machine.system.family == sim::WindowsFamily::NT;
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [&](const sim::Change& change) {
                                     return (nt && Is(machine, change.path, winInit)) ||
                                            Is(machine, change.path, backup);
                                 }),
                  changes.end());
    return changes;
}

// Runs the command on a fresh machine, once shaped by the variant's failures and once more
// without them, and gives the machine after a restart.
sim::Snapshot HealedEnd(const Scenario& scenario, const Variant* variant, Reference* counts,
                        Sabotage sabotage, ScenarioResult& result) {
    World world(scenario.machine);
    scenario.prepare(world);
    world.Arm(sabotage);
    const Oracle oracle(scenario, world);
    sim::Machine& machine = world.machine;
    const sim::Footprint footprint = ProductFootprint(world);
    const sim::Snapshot before = sim::Snapshot::Of(machine);
    if (variant != nullptr) {
        for (const auto& [call, path] : variant->failures)
            machine.FailCalls(call, path, variant->passFirst);
    }
    machine.SetCountdown(0, false);
    if (counts != nullptr) {
        auto earlier = machine.callObserver.entered;
        machine.callObserver.entered = [earlier, counts](const sim::Machine::PlatformCall& call) {
            if (call.countdown != 0 && WritesFile(call.name))
                counts->writes.insert(call.countdown);
            if (earlier)
                earlier(call);
        };
    }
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
    if (!EndedAsWithoutFaults(end, oracle, world))
        throw std::runtime_error(label + ": the run without faults " + end.Describe());
    if (variant == nullptr) {
        for (const auto& [invariant, detail] : oracle.Reported(world, end))
            result.violations.push_back({0, false, invariant, detail});
        for (const auto& change :
             footprint.Outside(sim::Compare(before, sim::Snapshot::Of(machine))))
            result.violations.push_back(
                {0, false, "nothing outside the footprint changes", change.Describe()});
        for (const auto& [invariant, detail] : oracle.AfterRun(world, false))
            result.violations.push_back({0, false, invariant, detail});
        for (const auto& [invariant, detail] : oracle.PvcheckTells(world))
            result.violations.push_back({0, false, invariant, detail});
        simrun::RestartWindows(machine);
        for (const auto& [invariant, detail] : oracle.Healed(world))
            result.violations.push_back({0, false, invariant, detail});
        const sim::Snapshot restarted = sim::Snapshot::Of(machine);
        // The same command once more must end where the first left the machine: else
        // healing could not be judged at all. Only a file the first could not replace, which
        // the restart let go of, is the second's to install.
        const int status = oracle.FaultFreeStatus(world);
        const RunEnd again = scenario.command(world);
        simrun::RestartWindows(machine);
        if (again.kind != RunEnd::Kind::NotStarted &&
            !((again.kind == RunEnd::Kind::Returned || again.kind == RunEnd::Kind::Exited) &&
              again.status == status))
            result.violations.push_back(
                {0, false, "a second run without faults changes nothing", again.Describe()});
        for (const auto& change :
             WithoutWinInit(machine, sim::Compare(restarted, sim::Snapshot::Of(machine)))) {
            if (!(change.kind == Kind::Changed && oracle.Unreplaceable(machine.Lower(change.path))))
                result.violations.push_back(
                    {0, false, "a second run without faults changes nothing", change.Describe()});
        }
        return restarted;
    }
    const RunEnd heal = scenario.command(world);
    if (!EndedAsWithoutFaults(heal, oracle, world))
        throw std::runtime_error(label + ": the second run " + heal.Describe());
    simrun::RestartWindows(machine);
    const sim::Snapshot healed = sim::Snapshot::Of(machine);
    // Whichever group the installation took this way, its uninstall takes it away again.
    if (!scenario.uninstall) {
        const RunEnd removed = UninstallFrom(world, world.LastInstallFolder());
        if (!removed.EndedWell())
            result.violations.push_back({0, false,
                                         "the uninstall after " + variant->name + " ends well",
                                         removed.Describe()});
        for (const auto& group : oracle.GroupsLeft(world))
            result.violations.push_back(
                {0, false, "the uninstall removes the group the installation made", group});
    }
    return healed;
}

Reference MakeReference(const Scenario& scenario, Sabotage sabotage, ScenarioResult& result) {
    Reference reference;
    reference.restarted = HealedEnd(scenario, nullptr, &reference, sabotage, result);
    for (const auto& variant : scenario.variants)
        reference.variants.emplace_back(variant.name,
                                        HealedEnd(scenario, &variant, nullptr, sabotage, result));
    World world(scenario.machine);
    BaseMachine(world);
    reference.versions = ManifestVersions(world.machine);
    // What a fault-free run leaves in the install folder, but for the install log, the
    // settings file and the user's own files.
    const std::string folder = world.machine.Lower(kInstall) + "\\";
    std::set<std::string> excluded = {folder + world.machine.Lower(contract::kInstallLogName),
                                      folder + "pictrv6.ini"};
    for (const char* name : kUserFiles)
        excluded.insert(folder + world.machine.Lower(name));
    for (const auto& [path, file] : reference.restarted.files) {
        if (!file.folder && path.compare(0, folder.size(), folder) == 0 && !excluded.count(path))
            reference.installed.insert(path);
    }
    return reference;
}

// ---- Documented outcomes: each a named behaviour and a precise test ----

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
        const std::string log =
            machine.Lower(machine.FileText(folder + "\\" + contract::kInstallLogName));
        for (const std::string& line :
             {"shell link: " + named + "\r\n", "made dir: " + named + "\r\n",
              "shell link: " + named + "\\"}) {
            if (log.find(line) != std::string::npos)
                return true;
        }
    }
    return false;
}

constexpr char kModuleAside[] = "the module check's copy stayed aside";
constexpr char kRootShortcut[] =
    "a shell folder read as empty: the group or a shortcut at the drive's root";
// Removal keeps to the places the product puts shortcuts and folders, and the drive's root
// is none of them: what the faulty run put there stays after the run without faults.
constexpr char kRootShortcutStays[] =
    "the group or a shortcut a shell folder read as empty put at the drive's root stays";
constexpr char kKeptBeside[] = "a replaced file kept under its aside or staging name";
constexpr char kStagedEarlier[] = "a file staged for the restart by an earlier line or run";
constexpr char kTempCopy[] = "the uninstaller's temporary copy that could not be started stays";
// A copy that runs out of disk part way over an earlier installation's file has already
// overwritten it: the run reports the file not installed (status 7), and the run without
// faults puts it in place.
constexpr char kCutShortReported[] =
    "a product file cut short by a full disk, reported not installed";
// WININIT.INI is rewritten through a copy that takes its place by two renames (95, 98 and Me
// have no rename that replaces); a run stopped between them leaves it whole under the name it
// is kept by, which the next write puts back: nothing is lost, its entries wait for that run.
constexpr char kWinInitKept[] = "WININIT.INI kept whole beside it between its rewrite's renames";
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
        // The manifest's versions by the name in the default install folder, wherever the
        // file is (the wizard's user browses to another folder).
        auto versionsOf = [&](const std::string& path) {
            const std::string browsed = machine.Lower(kBrowsedInstall) + "\\";
            if (path.compare(0, browsed.size(), browsed) != 0)
                return reference.versions.find(path);
            return reference.versions.find(machine.Lower(kInstall) + "\\" +
                                           path.substr(browsed.size()));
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
            versions = versionsOf(base);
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
            versions = versionsOf(folded);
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
                  bool persistent, sim::FailureMode mode, Sabotage sabotage,
                  ScenarioResult& result) {
    World world(scenario.machine);
    scenario.prepare(world);
    world.Arm(sabotage);
    const Oracle oracle(scenario, world);
    sim::Machine& machine = world.machine;
    const sim::Footprint footprint = ProductFootprint(world);
    const sim::Snapshot before = sim::Snapshot::Of(machine);
    auto violation = [&](const char* invariant, const std::string& detail) {
        result.violations.push_back({k, persistent, invariant, detail, mode});
    };
    // The documented outcomes of this run: each counts once, with every detail listed.
    std::set<std::string> outcomes;
    auto documented = [&](const std::string& name, const std::string& detail) {
        outcomes.insert(name);
        result.documentedDetails.push_back({k, persistent, name, detail, mode});
    };
    struct CountOutcomes {
        std::set<std::string>& names;
        ScenarioResult& result;
        ~CountOutcomes() {
            for (const auto& name : names)
                ++result.documented[name];
        }
    } countOutcomes{outcomes, result};

    machine.SetCountdown(k, persistent, mode);
    // Far more calls than the run makes without faults: the program is looping.
    machine.callLimit = 10 * reference.allCalls + 10000;
    const RunEnd end = scenario.command(world);
    const bool faultMade = machine.CountedCalls() >= k;
    // The product files the run reported not installed, folded.
    std::set<std::string> reportedFailed;
    for (const std::string& path : run_report::theRunRecord.failed)
        reportedFailed.insert(machine.Lower(path));
    machine.StopCountdown();
    machine.callLimit = 0;
    ++result.runs;
    if (mode == sim::FailureMode::HalfWritten)
        ++result.halfWrittenRuns;
    ++result.ends[end.Describe().substr(0, end.Describe().find(" ("))];

    // No crash (one ends the sweep itself), no hang, no exception but the program's own end.
    const bool userLeft = end.kind == RunEnd::Kind::UserLeft && scenario.wizard && faultMade;
    if (end.kind == RunEnd::Kind::Hung || end.kind == RunEnd::Kind::Threw ||
        end.kind == RunEnd::Kind::NotStarted || (end.kind == RunEnd::Kind::UserLeft && !userLeft))
        violation("no crash, hang or exception", end.Describe());

    // Nothing outside the footprint.
    const sim::Snapshot after = sim::Snapshot::Of(machine);
    std::set<std::string> atTheRoot;
    for (const auto& change : footprint.Outside(sim::Compare(before, after))) {
        if (ModuleLeftAside(machine, before, change))
            documented(kModuleAside, change.Describe());
        else if (AtTheDrivesRoot(world, change) && atTheRoot.insert(change.Describe()).second)
            documented(kRootShortcut, change.Describe());
        else
            violation("nothing outside the footprint changes", change.Describe());
    }

    // The sweep's own judge: nothing of anyone else's lost, every installed file old or new,
    // after the run and after a restart; and pvcheck tells the user what is wrong.
    // Only a write failed part way leaves a file neither old nor new, and the run must say so.
    auto judge = [&](const Oracle::Findings& findings) {
        for (const auto& [invariant, detail] : findings) {
            const std::size_t cut = detail.rfind(": other bytes");
            const bool cutShort = mode == sim::FailureMode::HalfWritten &&
                                  cut != std::string::npos && cut + 13 == detail.size() &&
                                  reportedFailed.count(detail.substr(0, cut)) != 0;
            if (cutShort)
                documented(kCutShortReported, detail);
            else if (invariant == "other programs' WININIT.INI entries stay" &&
                     oracle.WinInitKeptWhole(machine))
                documented(kWinInitKept, detail);
            else
                violation(invariant.c_str(), detail);
        }
    };
    judge(oracle.AfterRun(world, false));
    judge(oracle.Reported(world, end));
    judge(oracle.PvcheckTells(world));
    if (scenario.restartAfter) {
        simrun::RestartWindows(machine);
        judge(oracle.AfterRun(world, true));
    }

    // Healing: the same command without faults ends where a fault-free run ends.
    RunEnd heal = scenario.command(world);
    if (heal.kind == RunEnd::Kind::NotStarted && scenario.uninstall) {
        documented(kNotRepeatable, heal.Describe());
        const RunEnd install = UnattendedInstall(world);
        heal = install.EndedWell() ? scenario.command(world) : install;
    }
    if (!EndedAsWithoutFaults(heal, oracle, world))
        violation("a run without faults afterwards heals", "it " + heal.Describe());
    for (const auto& [invariant, detail] : oracle.Reported(world, heal))
        violation(invariant.c_str(), detail);
    simrun::RestartWindows(machine);
    for (const auto& [invariant, detail] : oracle.Healed(world))
        violation(invariant.c_str(), detail);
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
        const std::string temp = machine.Lower(machine.system.TempFolder()) + "uni";
        // Without administrator rights no copy goes at the next start: the fault-free run's
        // stays too, and the healing run's may take another name or find an empty one there.
        const bool anyChange = !machine.userIsAdministrator;
        const bool tempCopy = scenario.uninstall && (change.kind == Kind::Added || anyChange) &&
                              path.rfind(temp, 0) == 0 && path.size() > 4 &&
                              path.compare(path.size() - 4, 4, ".tmp") == 0;
        if (tempCopy)
            documented(kTempCopy, change.Describe());
        else if (atTheRoot.count(change.Describe()) != 0)
            documented(kRootShortcutStays, change.Describe());
        else
            violation("a run without faults afterwards heals", change.Describe());
    }
    for (const auto& name : names)
        documented(name, "");
}

} // namespace

std::string FaultName(const Violation& violation) {
    return std::string(violation.persistent ? "persistent" : "transient") +
           (violation.mode == sim::FailureMode::HalfWritten ? " half-written" : "");
}

bool WritesFile(const char* call) {
    static const std::set<std::string> writers = {"CopyFileTo",        "StreamFile::PutText",
                                                  "StreamFile::Write", "ByteFile::Write",
                                                  "WriteIniSection",   "ShellLink::Save"};
    return writers.count(call) != 0;
}

void Trace(const Scenario& scenario,
           const std::function<void(const sim::Machine::PlatformCall&)>& observer) {
    World world(scenario.machine);
    scenario.prepare(world);
    world.machine.SetCountdown(0, false);
    world.machine.callObserver.entered = observer;
    scenario.command(world);
    world.machine.callObserver.entered = nullptr;
}

ScenarioResult Sweep(const Scenario& scenario, const SweepOptions& options) {
    ScenarioResult result;
    result.name = scenario.name;
    result.stride = options.stride == 0 ? 1 : options.stride;
    const Reference reference = MakeReference(scenario, options.sabotage, result);
    result.calls = reference.calls;
    for (std::uint64_t k = 1; k <= reference.calls; k += result.stride) {
        for (bool persistent : {false, true})
            RunWithFault(scenario, reference, k, persistent, sim::FailureMode::Clean,
                         options.sabotage, result);
        // A write failed part way differs from a clean failure only from a write on.
        if (reference.writes.count(k) != 0) {
            for (bool persistent : {false, true})
                RunWithFault(scenario, reference, k, persistent, sim::FailureMode::HalfWritten,
                             options.sabotage, result);
        }
        if (options.progress)
            options.progress(scenario.name + ": k = " + std::to_string(k) + " of " +
                             std::to_string(reference.calls) + ", " +
                             std::to_string(result.violations.size()) + " violations");
    }
    return result;
}

} // namespace sweep
