// Whether a folder is an installation of the product that the uninstall may remove. The
// uninstaller is the setup program under another name, so any copy of it (a renamed setup in
// its package, on a distribution share) would otherwise uninstall from wherever it lies.
#pragma once

#include <string>

namespace uninstall {

// folder ends with a backslash. False for a package (its manifest lacks the lines an install
// appends); false for a folder that is not the one the registry records for the product,
// compared by what each is, not how it is written. With no folder recorded (or the recorded
// one gone), an installation is a folder whose install log carries the lines an install
// appends: an empty line and then "Made Dir: ".
bool IsRemovableInstallation(const std::string& folder);

// Tells the user, unless the run is silent, that folder is no installation and nothing was
// uninstalled.
void TellNotAnInstallation(const std::string& folder);

} // namespace uninstall
