// The one process-wide record of the installation's settings. Plain data: every routine that
// reads or writes a field reaches the global instance directly.
#pragma once

#include <cstdint>
#include <string>

namespace common {

// A file version a.b.c.d: major a, minor b, build c, revision d, each a 16-bit number. The
// fields are declared lowest first, as the product's version block lays them out.
struct ProductVersion {
    std::uint32_t revision = 0;
    std::uint32_t build = 0;
    std::uint32_t minor = 0;
    std::uint32_t major = 0;
};

struct SetupState {
    std::int32_t silent = 0;
    std::string installDir;
    std::string sourceDir;
    std::string groupName;
    std::int32_t allUsers = 0;
    std::int32_t autoStart = 0;
    std::int32_t desktopIcon = 1;
    std::int32_t runAfter = 0;
    // "-currentuser": an unattended new installation for the current user only.
    std::int32_t currentUser = 0;
    std::int32_t newInstall = 0;
    std::int32_t upgradeInstall = 0;
    ProductVersion productVersion;
};

// The version as the uninstall entry shows it, "%d.%02d.%02d" of major, minor and build
// ("6.20.00"); empty text for a version whose major number is 0 (none).
std::string DisplayVersionText(const ProductVersion& version);

// Fresh when a process of the program starts (common/process_start.h).
extern SetupState theSetupState;

} // namespace common
