/*
 * Builds, as a chain of calls, what an earlier installation left on a simulated machine: each call
 * records a file's bytes by name or sets a flag, and PlaceOn then writes all the files into the
 * folder and, as asked, the product key's Path and AllUsers values. Files are kept in a map, so a
 * later call under the same name replaces the earlier bytes.
 */
#include "tests/unit/engine_fixture.h"

#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/sim/program_image.h"
#include "records/log_format.h"
#include "simrun/package.h"

// Every line ends with CR LF, the last one too, so {"a", ""} gives "a\r\n\r\n", the shape the
// engine fixture's Lines reads back as two lines.
std::string WindowsText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

EarlierInstallation& EarlierInstallation::Product(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                                  std::uint16_t d) {
    return File(contract::kProductExecutableName, sim::ProgramImage(a, b, c, d));
}

EarlierInstallation& EarlierInstallation::File(const std::string& name, const std::string& bytes) {
    files_[name] = bytes;
    return *this;
}

EarlierInstallation& EarlierInstallation::InstallLog(const std::vector<std::string>& manifest,
                                                     const std::string& groupFolder,
                                                     const std::vector<std::string>& shortcuts) {
    std::vector<std::string> lines = manifest;
    lines.push_back("");
    // After the manifest come one empty line, the group's folder line and one line per shortcut,
    // the shape RecordInstallation in the engine fixture also writes.
    lines.push_back(contract::kMadeDirPrefix + groupFolder);
    for (const auto& shortcut : shortcuts)
        lines.push_back(contract::kShellLinkPrefix + shortcut);
    return LogLines(lines);
}

EarlierInstallation& EarlierInstallation::LogLines(const std::vector<std::string>& lines) {
    return File(contract::kInstallLogName, WindowsText(lines));
}

EarlierInstallation& EarlierInstallation::Unrecorded() {
    recorded_ = false;
    return *this;
}

EarlierInstallation& EarlierInstallation::AllUsers(const std::string& stored) {
    allUsers_ = stored;
    return *this;
}

void EarlierInstallation::PlaceOn(sim::Machine& machine) const {
    simrun::Package package;
    package.files = files_;
    simrun::PlacePackage(machine, folder_, package);
    // Unrecorded leaves out the Path value; the AllUsers value is written only after AllUsers gave
    // one, and then stored as given.
    if (recorded_)
        machine.SetRegString(platform::kLocalMachine, contract::kProductKey, contract::kPathValue,
                             folder_);
    if (allUsers_)
        machine.SetRegString(platform::kLocalMachine, contract::kProductKey,
                             contract::kAllUsersValue, *allUsers_);
}
