// The progress window on the simulated machine: a top-level window of the current process,
// titled with its caption, and what it shows recorded for the test (SystemModel's
// progressWindows). Making it can be made to fail ("ProgressWindow::Show"), as a machine without
// a display fails it.
#include "platform/progress_window.h"

#include <algorithm>

#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace platform {

struct ProgressWindowImpl {
    WindowHandle window = 0;
    std::size_t shown = 0; // its entry in SystemModel::progressWindows
};

namespace {

constexpr std::uint32_t kWsExTopmost = 0x00000008u;

} // namespace

void EndProgressWindow(ProgressWindowImpl* progress) {
    if (sim::Machine::HasActive()) {
        auto& machine = sim::Machine::Active();
        machine.CallPasses("ProgressWindow::End",
                           machine.system.progressWindows[progress->shown].caption);
        machine.system.progressWindows[progress->shown].open = false;
        auto& windows = machine.Processes().windows;
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [progress](const sim::SimWindow& window) {
                                         return window.handle == progress->window;
                                     }),
                      windows.end());
    }
    delete progress;
}

ProgressWindow ProgressWindow::Show(const std::string& caption, const std::string& text) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("ProgressWindow::Show", caption))
        return ProgressWindow();
    sim::ProcessTable& processes = machine.Processes();
    const WindowHandle window = processes.AddWindow(processes.current, caption, 0, kWsExTopmost);
    machine.system.progressWindows.push_back({caption, text});
    return ProgressWindow(
        new ProgressWindowImpl{window, machine.system.progressWindows.size() - 1});
}

void ProgressWindow::SetProgress(std::uint64_t done, std::uint64_t total) {
    sim::ShownProgress& shown = sim::Machine::Active().system.progressWindows[impl_.get()->shown];
    shown.done = done;
    shown.total = total;
}

} // namespace platform
