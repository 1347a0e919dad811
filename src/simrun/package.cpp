/*
 * Builds the sample package in memory from a host folder and copies a package onto a simulated
 * machine. SamplePackage reads every regular file below the folder, turning its line ends and the
 * separators in its name into the Windows forms. It then requires the manifest and sets the
 * program entries to simulated images. PlacePackage makes the folders before it adds the files.
 */
#include "simrun/package.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/sim/program_image.h"
#include "records/log_format.h"

namespace simrun {

std::string SetupProgramImage() {
    return sim::ProgramImageWithoutVersion() + "setup";
}

Package SamplePackage(const std::string& hostFolder, std::uint16_t major, std::uint16_t minor,
                      std::uint16_t build, std::uint16_t revision) {
    namespace fs = std::filesystem;
    Package package;
    for (const auto& entry : fs::recursive_directory_iterator(hostFolder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::string windows;
        for (char c : text) {
            // A bare \n gets a \r before it, and a \n that already follows \r is left alone, so
            // "a\r\nb\nc" becomes "a\r\nb\r\nc". Every file is converted this way.
            if (c == '\n' && (windows.empty() || windows.back() != '\r'))
                windows += '\r';
            windows += c;
        }
        std::string name = fs::relative(entry.path(), hostFolder).generic_string();
        for (char& c : name) {
            if (c == '/')
                c = '\\';
        }
        package.files[name] = windows;
    }
    // The manifest must come from the host folder. The program entries set after this check
    // replace any host file of the same name.
    if (package.files.count(contract::kInstallLogName) == 0)
        throw std::runtime_error(hostFolder + ": the sample package has no manifest");
    package.files[contract::kProductExecutableName] =
        sim::ProgramImage(major, minor, build, revision);
    package.files["setup.exe"] = SetupProgramImage();
    package.files[contract::kUninstallerName] = SetupProgramImage();
    package.files["PvCodec.dll"] = sim::ProgramImageWithoutVersion() + "codec";
    return package;
}

void PlacePackage(sim::Machine& machine, const std::string& folder, const Package& package) {
    machine.AddFolder(folder);
    for (const std::string& name : package.folders)
        machine.AddFolder(folder + "\\" + name);
    for (const auto& [name, bytes] : package.files)
        machine.AddFile(folder + "\\" + name, bytes);
}

} // namespace simrun
