/*
 * Holds the process's installation settings, reset to defaults at each process start, and formats
 * a product version for display.
 */
#include "common/setup_state.h"

#include <cstdio>

#include "common/process_start.h"

namespace common {

SetupState theSetupState;

namespace {

const ProcessStart freshSettings([] { theSetupState = SetupState(); });

} // namespace

std::string DisplayVersionText(const ProductVersion& version) {
    if (version.major == 0)
        return std::string();
    char text[64];
    // Major 6, minor 5 and build 3 give "6.05.03".
    std::snprintf(text, sizeof text, "%d.%02d.%02d", static_cast<int>(version.major),
                  static_cast<int>(version.minor), static_cast<int>(version.build));
    return text;
}

} // namespace common
