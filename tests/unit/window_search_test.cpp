// Finding a running copy's main window among the top-level windows of the simulated machine.
#include <gtest/gtest.h>

#include <string>

#include "instances/window_search.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

using platform::kWsExToolWindow;

namespace {

// Each test gets a fresh simulated machine whose process table already holds two started
// processes; members are initialized in declaration order, so machine exists before processes
// binds to it and product is started before other.
class WindowSearchTest : public ::testing::Test {
  protected:
    sim::Machine machine;
    sim::ProcessTable& processes = machine.Processes();
    std::uint32_t product = processes.Start();
    std::uint32_t other = processes.Start();
};

} // namespace

// The match is a case-sensitive prefix test at the title's first character: "Pictorv" is too
// short, a leading space or a lower-case letter fails, and the empty title never qualifies.
TEST_F(WindowSearchTest, TitleMustBeginWithTheProductNameInItsCase) {
    // Only a title that starts, at its first character, with "Pictorva" qualifies.
    const struct {
        const char* title;
        bool found;
    } cases[] = {
        {"Pictorva 6", true},     {"Pictorva", true},
        {"Pictorva Setup", true}, {"Pictorva6 - image.png", true},
        {"pictorva 6", false},    {"PICTORVA 6", false},
        {" Pictorva 6", false},   {"Image - Pictorva 6", false},
        {"Pictorv", false},       {"", false},
    };
    for (const auto& c : cases) {
        // Clearing the table leaves only this case's window, so a miss must yield the null handle
        // 0 rather than a window left from an earlier case.
        processes.windows.clear();
        const auto window = processes.AddWindow(product, c.title);
        // The failure message quotes the title so that the empty and space-led cases stay visible
        // in the output.
        EXPECT_EQ(instances::FindInstanceWindow(product), c.found ? window : 0)
            << '"' << c.title << '"';
    }
}

// Until mine is added, the only window with a qualifying title and no owner belongs to other, so
// product must get 0 even though several of its windows carry the name.
TEST_F(WindowSearchTest, OwnedToolAndPlatformWindowsArePassedOver) {
    // Dialogs, tool windows and the hidden DDE and OLE windows are never the main window.
    const auto main = processes.AddWindow(other, "Pictorva 6");
    // Passing main as the owner makes this an owned window, which is skipped even though its title
    // qualifies.
    processes.AddWindow(product, "Pictorva 6 - Options", main);
    // The tool-window bit disqualifies even when other extended-style bits are set beside it.
    processes.AddWindow(product, "Pictorva tools", 0, kWsExToolWindow | 0x8);
    processes.AddWindow(product, "DDE Server Window");
    processes.AddWindow(product, "OleMainThreadWndName");
    processes.AddWindow(product, "");
    EXPECT_EQ(instances::FindInstanceWindow(product), 0u);

    // An extended style without the tool-window bit does not disqualify, so this window is found
    // once added.
    const auto mine = processes.AddWindow(product, "Pictorva 6", 0, 0x100);
    EXPECT_EQ(instances::FindInstanceWindow(product), mine);
    // The search is per process: other still gets its own window although product now has one too.
    EXPECT_EQ(instances::FindInstanceWindow(other), main);
}

TEST_F(WindowSearchTest, FirstQualifyingWindowInEnumerationOrderIsTaken) {
    const auto second = processes.AddWindow(product, "Pictorva 6 - b.png");
    const auto first = processes.AddWindow(product, "Pictorva 6 - a.png");
    // Swapping the table entries shows that enumeration order decides, not the order of creation;
    // the second swap checks the other direction.
    std::swap(processes.windows[0], processes.windows[1]);
    EXPECT_EQ(instances::FindInstanceWindow(product), first);
    std::swap(processes.windows[0], processes.windows[1]);
    EXPECT_EQ(instances::FindInstanceWindow(product), second);
}

// The null handle comes back for a process that owns no window, for one that has ended, and for an
// id that no started process is shown to hold.
TEST_F(WindowSearchTest, ProcessWithoutWindowsOrGoneYieldsNull) {
    processes.AddWindow(product, "Pictorva 6");
    EXPECT_EQ(instances::FindInstanceWindow(other), 0u);
    processes.End(product);
    EXPECT_EQ(instances::FindInstanceWindow(product), 0u);
    EXPECT_EQ(instances::FindInstanceWindow(99999), 0u);
}

// The title is 2013 bytes long, so only its start is read, and the qualifying prefix lies well
// within it.
TEST_F(WindowSearchTest, LongTitleIsCutButStillQualifies) {
    // Only the first 511 bytes of a title are read; the prefix decides.
    const auto window = processes.AddWindow(product, "Pictorva 6 - " + std::string(2000, 'x'));
    EXPECT_EQ(instances::FindInstanceWindow(product), window);
}
