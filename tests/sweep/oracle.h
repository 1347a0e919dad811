// The sweep's own judge of a scenario's end: what the machine must hold, written from the
// package and the starting machine, never from a run of the program. The product owns the
// files its manifests name in the install folder, its log, its uninstaller and their staged
// copies; everything else the scenario put beside them (the user's files in and beside the
// install folder, other programs' entries for the next start of Windows, image types that
// were never the product's) must stay exactly as it was.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sweep.h"

namespace sweep {

class Oracle {
  public:
    // Read from the machine as the scenario prepared it, before its command runs.
    Oracle(const Scenario& scenario, const World& world);

    using Findings = std::vector<std::pair<std::string, std::string>>; // invariant, detail

    // After a run, faulted or not, and after a restart: nothing of anyone else's lost, and
    // every file the manifest installs in its old or its new version.
    Findings AfterRun(const World& world, bool restarted) const;
    // After the healing run and the restart: where the command, run once without faults,
    // must leave the machine.
    Findings Healed(const World& world) const;
    // What a user learns from pvcheck after a run: an installation that lacks a file the
    // manifest installs is not called healthy, and what an uninstall left of the product is
    // named as residue.
    Findings PvcheckTells(World& world) const;
    // WININIT.INI is missing, and its copy kept while a rewrite replaced it holds every other
    // program's entry: a run stopped between the rewrite's two renames.
    bool WinInitKeptWhole(const sim::Machine& machine) const;

  private:
    struct ImageType {
        std::string application; // "Application": the program that opens it
        std::string kept;        // the earlier program the product noted
        bool hasApplication = false, hasKept = false;
    };

    bool ProductOwned(const std::string& folded) const;
    std::vector<std::string> OthersRenameEntries(const sim::Machine& machine,
                                                 const char* name = "WININIT.INI") const;
    std::vector<std::string> OthersDelayedMoves(const sim::Machine& machine) const;
    ImageType ReadImageType(const sim::Machine& machine, const char* extension) const;

    bool install_ = true;
    std::set<std::string> folders_; // the folded install folders the product may use
    // The folded names, relative to an install folder, that belong to the product.
    std::set<std::string> productNames_;
    // What the manifest installs, by folded relative name: the bytes this machine gets, and
    // every version it may get (a variant line of another width, an earlier line's).
    std::map<std::string, std::string> expected_;
    std::map<std::string, std::set<std::string>> versions_;
    // Those a line names itself, without a wildcard: what the install log tells pvcheck.
    std::set<std::string> named_;
    std::map<std::string, std::string> before_;     // the install folders' files at the start
    std::map<std::string, std::string> bystanders_; // folded path -> bytes
    std::map<std::string, std::string> shortcuts_;  // every shortcut file at the start
    std::vector<std::string> renameEntries_, delayedMoves_;
    std::map<std::string, ImageType> imageTypes_;
};

} // namespace sweep
