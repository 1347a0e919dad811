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

#include "tests/sweep/sweep.h"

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
    // The status a run without faults ends with on the machine as it is now: 7 while a file
    // the manifest installs is held open and nothing can wait for the next start of Windows,
    // else 0.
    int FaultFreeStatus(const World& world) const;
    // Whether a file is one of those, which a run after the restart (that let go of it) replaces.
    bool Unreplaceable(const std::string& folded) const {
        return unreplaceable_.count(folded) != 0;
    }
    // What an installation that ran to its end (0 or 7) reports: every file the manifest
    // installs that is not in its new version, nor put there at the next start, is listed as
    // failed (or the manifest is, when a line of it could not be read); and the program group
    // it chose, all users' or the user's, holds a shortcut to each of its files that is there
    // or is listed as not made.
    Findings Reported(const World& world, const RunEnd& end) const;
    // After an uninstall: the product's program groups, all users' or the user's, that are
    // there now and were not before the command ran.
    std::vector<std::string> GroupsLeft(const World& world) const;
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
    // The program group that the install log in the last install folder names (folded), or
    // empty.
    std::string LoggedGroup(const World& world) const;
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
    // The Programs folders a group may lie in (folded): all users', the user's, and the
    // drive's root where such a folder reads as empty.
    std::set<std::string> programsFolders_;
    std::set<std::string> groupsAtStart_;
    // Those held open at the start by another program, by folded path, where a user without
    // administrator rights can stage nothing for the next start of Windows.
    std::set<std::string> unreplaceable_;
};

} // namespace sweep
