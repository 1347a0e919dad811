// The fault sweep: the real program, run on a simulated machine, with the countdown failing
// its k-th platform call (transient) or every call from the k-th on (persistent), for every k
// of a scenario, and the machine checked after every run. Each k whose call writes a file's
// bytes is run once more both ways with the writes failing part way (half-written), as a
// full disk leaves them.
//
// A scenario is one command that a person or an administrator gives (an unattended install,
// an upgrade, the wizard, an uninstall) on a machine made ready for it. It runs once without
// faults to count its calls N and to give the state it should end in; then, for each k, on a
// fresh machine with the fault, and once more without it on the same machine (healing). The
// oracle (oracle.h) judges every end from the package and the starting machine alone.
//
// Some outcomes under a fault, by which nobody loses anything, are the program's documented
// behaviour and cannot be otherwise without changing what it is documented to do (a shell folder
// read as empty is used as read; the uninstaller deletes its own file before the rest). Each has a
// name and a precise test in sweep.cpp, and is counted under its name in the result, never passed
// over.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/sim/snapshot.h"
#include "simrun/program_run.h"

namespace sweep {

// How one run of the program ended.
using simrun::RunEnd;

// The Windows a scenario runs on: XP on 64 bits with an administrator at work, the same with
// a user without administrator rights at work, XP on 32 bits with an administrator, or 98,
// where what waits for the next start lies in WININIT.INI and everyone may change everything.
enum class MachineKind { Xp64, Xp64User, Nt32, Win98 };

// A deliberate fault, for the sweep's own test only: the machine acts as an engine with that
// fault would (through its gate's observer), so that the test can see the sweep catch it.
enum class Sabotage {
    None,
    // The uninstall notes the earlier program of an image type as given back, and leaves the
    // product's value in place.
    ImageTypeNotGivenBack,
    // Each write of WININIT.INI's "rename" section keeps only the entry it adds.
    WinInitEntriesDropped,
    // The uninstall empties the install folder before it removes it.
    UserFilesDeleted,
};

// One simulated machine with everything a scenario puts on it: the package, an earlier
// installation, running copies of the product, files held open, the user's own files.
class World {
  public:
    explicit World(MachineKind kind = MachineKind::Xp64) : kind(kind) {}

    const MachineKind kind;
    sim::Machine machine;

    // A running copy of the product, a member of the instance list with its main window.
    std::uint32_t StartProductCopy();
    const std::vector<std::uint32_t>& ProductCopies() const { return copyIds_; }

    // Runs the program as a new process from its file with these arguments (the program's
    // own path excluded) until it ends, and ends the process. A person starts it from its
    // own folder.
    RunEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments);
    // The same for the process that the last exec overlay started, in the caller's folder.
    RunEnd RunOverlaidProgram();

    // The install folders that the program's runs on this machine chose (folded), and the
    // last one.
    const std::set<std::string>& InstallFolders() const { return installFolders_; }
    const std::string& LastInstallFolder() const { return lastInstallFolder_; }

    // From now on the machine acts with this fault.
    void Arm(Sabotage sabotage);

  private:
    RunEnd NoteInstallFolder(const RunEnd& end);

    std::vector<std::uint32_t> copyIds_;
    std::set<std::string> installFolders_;
    std::string lastInstallFolder_;
};

// A documented way for the first run to go, given as failures of named calls during it: when
// a faulted run and its healing end where this one and its healing end, the fault only took
// the program down that documented way.
struct Variant {
    std::string name;
    std::vector<std::pair<std::string, std::string>> failures; // call, path ("" for every)
    int passFirst = 0; // the first calls of each failure that pass still
};

struct Scenario {
    std::string name;
    MachineKind machine = MachineKind::Xp64;
    // Shapes a fresh machine before the run; its calls are not counted.
    std::function<void(World&)> prepare;
    // The command, from its start to the end of every process it makes.
    std::function<RunEnd(World&)> command;
    // Over an earlier installation: the files the user put in the install folder must stay.
    bool upgrade = false;
    // Windows starts again after the run, and every file the manifest installs must be
    // there in its old or its new version.
    bool restartAfter = false;
    // A scripted user drives the wizard; one who cannot go on under a fault leaves it.
    bool wizard = false;
    // Removes the product; its own file goes first, so it may not be run a second time.
    bool uninstall = false;
    std::vector<Variant> variants;
};

// The scenarios: new install, upgrade, wizard, uninstall, restart after the upgrade on XP, and
// all but the wizard on 98 and on 32-bit XP too; new install, upgrade and uninstall by a user
// without administrator rights.
const std::vector<Scenario>& Scenarios();

// The part of the machine that the program is allowed to change.
sim::Footprint ProductFootprint(const World& world);

// The calls that write a file's bytes, which fail part way in the half-written mode: a copy,
// a stream's or a handle's write, a profile section's rewrite, a shortcut's save.
bool WritesFile(const char* call);

struct Violation {
    std::uint64_t k = 0;
    bool persistent = false;
    std::string invariant;
    std::string detail;
    sim::FailureMode mode = sim::FailureMode::Clean;
};

// "transient", "persistent", each followed by " half-written" in that mode.
std::string FaultName(const Violation& violation);

struct ScenarioResult {
    std::string name;
    std::uint64_t calls = 0; // N, the calls that can fail, of the fault-free run
    std::uint64_t stride = 1;
    std::uint64_t runs = 0;                    // faulted runs made
    std::uint64_t halfWrittenRuns = 0;         // of them, with a write failed part way
    std::map<std::string, std::uint64_t> ends; // how the faulted runs ended
    std::vector<Violation> violations;
    // Runs whose outcome a documented behaviour explains, by the behaviour's name, and each
    // such outcome (invariant: the name).
    std::map<std::string, std::uint64_t> documented;
    std::vector<Violation> documentedDetails;
};

struct SweepOptions {
    std::uint64_t stride = 1;           // every stride-th k, from 1
    Sabotage sabotage = Sabotage::None; // armed for every run of the command, the reference's too
    std::function<void(const std::string&)> progress;
};

ScenarioResult Sweep(const Scenario& scenario, const SweepOptions& options);

// Runs the scenario once without faults and tells every platform call it makes, in order.
void Trace(const Scenario& scenario,
           const std::function<void(const sim::Machine::PlatformCall&)>& observer);

} // namespace sweep
