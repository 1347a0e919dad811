// The health of an installation, judged against its own records: the install log in its
// folder, the registry values the install writes, the operations pending for the next start
// of Windows. Reads only; changes nothing on the machine.
#pragma once

#include <string>
#include <vector>

#include "records/pending_operations.h"

namespace pvcheck {

// One thing found wrong: what (a fixed phrase such as "missing file"), the file, folder or
// registry value it is about, and what was found where that says more.
struct Problem {
    std::string kind;
    std::string subject;
    std::string detail;
};

struct HealthReport {
    std::string folder;     // the installation looked at, without a trailing backslash
    bool installed = false; // false: nothing to check (no folder named, or no log in it)
    int filesChecked = 0;
    int shortcutsChecked = 0;
    int valuesChecked = 0;
    std::vector<Problem> problems;
    // Files that are not there now and that the next start of Windows puts in place.
    std::vector<std::string> pendingReplacements;
    // Files of the folder that the next start of Windows replaces (staged renames).
    std::vector<std::string> staged;
    // The pending operations that name a file inside the install folder, in order.
    std::vector<records::PendingOperation> pending;

    bool Healthy() const { return installed && problems.empty(); }
    // Healthy, but only once Windows has started again: files wait to be put in place.
    bool HealthyAfterRestart() const {
        return Healthy() && (!pendingReplacements.empty() || !staged.empty());
    }
};

// Checks the installation in folder, or in the folder the registry names when folder is empty.
// Every file the install log names is there (or is put in place at the next start); every
// shortcut it names exists and points into the folder; the program group exists; the
// registry values agree with the folder and the installed product.
HealthReport CheckInstallation(const std::string& folder);

} // namespace pvcheck
