// A member of the shared instance list for the load test: it joins and leaves the list again
// and again, as setup processes do, while copies of the product come and go; or it asks
// copies to close.
//
//   instance_stress churn REPORT STOP-FILE SECONDS
//       Until STOP-FILE exists or SECONDS have passed: makes an instance manager (which
//       joins), checks that the list holds this process exactly once, removes it, checks that
//       the list no longer holds it, and lets the manager go. Report lines: "self <pid>",
//       "iterations <n>", "largest <count>", and one "anomaly ..." line for each check that
//       failed.
//   instance_stress close PID...
//       Posts WM_CLOSE to each process's main window, without joining the list. Prints
//       "close <pid> <posted>" for each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "instances/instance_manager.h"
#include "instances/window_search.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/top_windows.h"

namespace {

int Churn(const char* reportPath, const char* stopFile, unsigned seconds) {
    FILE* report = std::fopen(reportPath, "wb");
    if (report == nullptr)
        return 2;
    const std::uint32_t self = platform::CurrentProcessId();
    std::fprintf(report, "self %lu\n", static_cast<unsigned long>(self));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    unsigned long iterations = 0;
    int largest = 0;
    int anomalies = 0;
    auto anomaly = [&](const char* what, int seen) {
        // A flood of one fault says no more than its first few lines.
        if (++anomalies <= 20)
            std::fprintf(report, "anomaly %s (iteration %lu, seen %d)\n", what, iterations, seen);
    };
    while (platform::GetFileAttrs(stopFile) == platform::kInvalidAttributes &&
           std::chrono::steady_clock::now() < deadline) {
        instances::COXInstanceManager manager;
        std::vector<std::uint32_t> ids;
        if (!manager.GetInstanceList(ids)) {
            anomaly("list unreachable after joining", 0);
        } else {
            const int mine = static_cast<int>(std::count(ids.begin(), ids.end(), self));
            if (mine != 1)
                anomaly("own entry after joining", mine);
            largest = std::max(largest, static_cast<int>(ids.size()));
        }
        if (!manager.RemoveInstance(self))
            anomaly("own entry not removable", 0);
        ids.clear();
        if (manager.GetInstanceList(ids)) {
            const int mine = static_cast<int>(std::count(ids.begin(), ids.end(), self));
            if (mine != 0)
                anomaly("own entry after leaving", mine);
        }
        ++iterations;
    }
    std::fprintf(report, "iterations %lu\nlargest %d\n", iterations, largest);
    std::fclose(report);
    return 0;
}

int Close(int count, char** pids) {
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<std::uint32_t>(std::strtoul(pids[i], nullptr, 10));
        const platform::WindowHandle window = instances::FindInstanceWindow(id);
        const bool posted =
            window != 0 && platform::PostWindowMessage(window, platform::kWmClose, 0, 0);
        std::printf("close %lu %d\n", static_cast<unsigned long>(id), posted ? 1 : 0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "churn") == 0)
        return Churn(argv[2], argv[3], static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)));
    if (argc >= 2 && std::strcmp(argv[1], "close") == 0)
        return Close(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: instance_stress churn REPORT STOP-FILE SECONDS\n"
                         "       instance_stress close PID...\n");
    return 2;
}
