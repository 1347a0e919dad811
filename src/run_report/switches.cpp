/*
 * Pulls a switch and its value out of an argument list, keeping the other arguments in order; the
 * trace and result switches are two names sent through the same routine.
 */
#include "run_report/switches.h"

#include <cstddef>

#include "contract/switches.h"

namespace run_report {

std::string TakeSwitchWithValue(std::vector<std::string>& arguments, const char* name) {
    std::string value;
    // The test i + 1 < size leaves a name in the last place alone, since nothing follows it. i
    // does not move after an erase, so the argument that slid into place is checked too: "-log a
    // -x -log b" gives "b" and leaves "-x".
    for (std::size_t i = 0; i + 1 < arguments.size();) {
        if (arguments[i] == name) {
            value = arguments[i + 1];
            arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                            arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else {
            ++i;
        }
    }
    return value;
}

std::string TakeTraceFile(std::vector<std::string>& arguments) {
    return TakeSwitchWithValue(arguments, contract::kLogSwitch);
}

std::string TakeResultFile(std::vector<std::string>& arguments) {
    return TakeSwitchWithValue(arguments, contract::kResultSwitch);
}

} // namespace run_report
