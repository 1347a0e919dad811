// A setup package on the simulated machine: its files, placed in a folder as the program finds
// them beside itself. The sample package of the source tree with simulated programs standing
// in for the Windows build's is one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace simrun {

struct Package {
    // Bytes by name relative to the package's folder, with backslashes ("Filters\Blur.pvf").
    std::map<std::string, std::string> files;
    // Folders relative to the package's folder, empty ones included.
    std::vector<std::string> folders;
};

// The bytes of the simulated setup program, which the sample package also carries as the
// uninstaller: a program image without a version.
std::string SetupProgramImage();

// The sample package: the files of hostFolder (package/files of the source tree) with Windows
// line ends, the product Pictrv6.exe of version major.minor.build.revision, setup.exe and
// PictrvUnInst.exe, and the module PvCodec.dll, as the Windows build assembles it.
Package SamplePackage(const std::string& hostFolder, std::uint16_t major = 6,
                      std::uint16_t minor = 20, std::uint16_t build = 0,
                      std::uint16_t revision = 0);

// Makes folder (and its parents) on the machine and places the package's folders and files in
// it.
void PlacePackage(sim::Machine& machine, const std::string& folder, const Package& package);

} // namespace simrun
