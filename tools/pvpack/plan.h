// pvpack plan: the real program run on a simulated Windows machine made for the occasion.
// The package is placed at C:\Package and installed unattended ("-install -s" and the
// setup's own switches), optionally over an earlier package installed first, with installed
// files held open or running; then the installed uninstaller runs through its self-removal
// run. What became of every manifest line is told from what the program did (pvpack's record
// of its file calls, file_calls.h) and from the machine's state afterwards. The machine, the
// runs and the restart are simrun's; this is the report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pvpack/package_folder.h"
#include "platform/sim/machine.h"
#include "platform/sim/snapshot.h"
#include "simrun/program_run.h"
#include "simrun/windows_presets.h"

namespace pvpack {

enum class WindowsKind { Bits32, Bits64, Win9x };

struct PlanOptions {
    WindowsKind windows = WindowsKind::Bits64;
    std::vector<std::string> inUse;   // installed files held open, relative to the install folder
    std::vector<std::string> running; // installed programs running
    bool userOnly = false;            // no administrator rights
    unsigned codePage = 1252;         // the Windows' ANSI code page, in which names are read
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
    unsigned codePage = 1252;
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

    // Why the run cannot be made as asked ("" when it can): a -instdir path the simulated
    // Windows cannot hold. Nothing is to be run then.
    const std::string& Problem() const { return problem_; }
    const PlanReport& Report() const { return report_; }
    static constexpr char kPackageFolder[] = "C:\\Package";
    static constexpr char kEarlierFolder[] = "C:\\Earlier";

  private:
    // One run of the program as the report tells it; *replaced when the exec overlay ended it.
    ProgramOutcome Run(const std::string& commandLine, const std::function<simrun::RunEnd()>& run,
                       bool* replaced = nullptr);
    ProgramOutcome Run(const simrun::ProgramStart& start, bool* replaced = nullptr);
    void PrepareInstallFolder(const std::string& path);
    void HoldFiles();
    void EndProductCopies();
    // What became of each line of the manifest, from the install run's file calls.
    std::vector<LineOutcome> Fates(const std::string& manifest,
                                   const std::vector<sim::FileCall>& record) const;

    sim::Machine& machine_;
    PlanOptions options_;
    const PackageFolder& package_;
    const PackageFolder* earlier_;
    PlanReport report_;
    simrun::WindowsPlaces places_;
    sim::Snapshot baseline_;                   // before anything is installed
    std::vector<std::uint32_t> productCopies_; // running copies of the product, by process
    std::string installFolder_;
    std::string problem_;
    std::vector<std::string> madeForInstallFolder_; // folded full paths
};

} // namespace pvpack
