// What is left of the product after an uninstall, anywhere the product puts something: its
// install folder, program groups and fixed-name shortcuts (all users and every loaded user
// profile), registry keys, the Windows entries, the document type, image types still handed
// to it, and the uninstaller's temporary copy. Reads only; changes nothing on the machine.
#pragma once

#include <string>
#include <vector>

namespace pvcheck {

struct ResidueItem {
    std::string kind;           // a fixed phrase such as "install folder" or "registry key"
    std::string subject;        // the path, or the registry key or value
    bool goesAtRestart = false; // the next start of Windows deletes it
};

struct ResidueReport {
    std::string folder; // the install folder looked for
    std::vector<ResidueItem> items;

    // Nothing is left but what the next start of Windows removes.
    bool Clean() const {
        for (const ResidueItem& item : items) {
            if (!item.goesAtRestart)
                return false;
        }
        return true;
    }
};

// Looks for what is left; folder is the install folder to look at, or empty for the one the
// registry still names, else the default one.
ResidueReport FindResidue(const std::string& folder);

} // namespace pvcheck
