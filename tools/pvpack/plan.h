// pvpack plan: the real program run on a simulated Windows machine made for the occasion.
// The package is placed at C:\Package and installed unattended ("-install -s" and the
// setup's own switches), optionally over an earlier package installed first, with installed
// files held open or running; then the installed uninstaller runs through its self-removal
// run. What became of every manifest line is told from what the program did (the machine's
// record of its file calls) and from the machine's state afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package_folder.h"
#include "platform/sim/machine.h"
#include "platform/sim/snapshot.h"

class COXInstanceManager;

namespace pvpack {

enum class WindowsKind { Bits32, Bits64, Win9x };

struct PlanOptions {
    WindowsKind windows = WindowsKind::Bits64;
    std::vector<std::string> inUse;   // installed files held open, relative to the install folder
    std::vector<std::string> running; // installed programs running
    bool userOnly = false;            // no administrator rights
    std::vector<std::string> setupArguments; // after "-install -s"
};

// What became of one file of a manifest line.
struct FileFate {
    std::string path; // full path on the machine
    std::string fate; // copied, replaced, moved-aside, staged, passed-over, deleted, made,
                      // removed, kept, failed, not-copied
    std::string detail;
    std::string source; // the package's file it came from, when it is a copy
};

struct LineOutcome {
    int line = 0;
    std::string text;
    std::string note; // for the line as a whole ("passed over: ...")
    bool passedOver = false;
    std::vector<FileFate> files;
};

struct ShortcutMade {
    std::string path;
    std::string target;
    std::string workingFolder;
};

struct RegistryEntry {
    std::string key; // "HKLM\SOFTWARE\..."
    std::string name;
    std::string data;
};

struct ProgramOutcome {
    std::string commandLine;
    int status = 0;
    std::vector<std::uint32_t> ended;  // processes the program ended (running copies)
    std::vector<std::string> messages; // message boxes shown, "caption: text"
};

struct LeftOver {
    std::string what;
    std::string note;
    bool expected = false; // the uninstaller's copy, deleted at the next start of Windows
};

struct PlanReport {
    std::string windows;
    std::vector<std::string> notes; // about the machine and the options
    std::vector<ProgramOutcome> earlierRuns;
    std::vector<ProgramOutcome> installRuns;
    std::string installFolder;
    std::vector<LineOutcome> lines;
    std::vector<std::string> otherFiles; // made by the install apart from the lines
    std::vector<ShortcutMade> shortcuts;
    std::vector<RegistryEntry> registry;
    std::vector<std::string> pending; // operations for the next start of Windows
    std::vector<std::string> afterRestart;
    std::vector<ProgramOutcome> uninstallRuns;
    std::vector<LeftOver> leftOvers;

    // A file failed, a program ended with a status other than 0, or something is left.
    bool Failed() const;
};

class Plan {
  public:
    // machine must be active; it is shaped into the chosen Windows by the constructor.
    Plan(sim::Machine& machine, const PlanOptions& options, const PackageFolder& package,
         const PackageFolder* earlier);
    ~Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // The earlier package, installed unattended from C:\Earlier (when there is one).
    void InstallEarlier();
    // The package, installed from C:\Package with the holds of the options in force.
    void Install();
    // Holds end and Windows carries out the pending operations, as at its next start.
    void Restart();
    // The installed uninstaller, then its temporary copy's self-removal run.
    void Uninstall();

    const PlanReport& Report() const { return report_; }
    static constexpr char kPackageFolder[] = "C:\\Package";
    static constexpr char kEarlierFolder[] = "C:\\Earlier";

  private:
    // A running copy of the product: a process in the shared instance list.
    struct ProductCopy {
        std::uint32_t id = 0;
        std::unique_ptr<COXInstanceManager> instances;
    };

    void ShapeMachine();
    ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                              const std::string& currentFolder, std::string* replacedBy,
                              std::string* replacedProgram);
    void HoldFiles();
    void ReleaseHolds();
    std::vector<LineOutcome> Fates(const std::string& manifest);

    sim::Machine& machine_;
    PlanOptions options_;
    const PackageFolder& package_;
    const PackageFolder* earlier_;
    PlanReport report_;
    sim::Snapshot baseline_;      // before anything is installed
    sim::Snapshot beforeInstall_; // before the package's install
    std::vector<ProductCopy> productCopies_;
    std::string installFolder_;
};

} // namespace pvpack
