// The progress window, as the bundle's extractor shows it while it unpacks: a top-level window
// of this process with its caption while it lasts, gone with its object. Windows need a
// display; where there is none (Wine run headless) these cases are skipped, and a run with a
// display takes them.
#include <string>

#include "platform/processes.h"
#include "platform/progress_window.h"
#include "platform/top_windows.h"
#include "tests/platform/contract_env.h"

using namespace platform;

namespace {

using ProgressWindowContract = ContractTest;

constexpr char kCaption[] = "Pictorva contract progress";

// Whether this process has a top-level window of that title.
bool HasWindowTitled(const std::string& title) {
    struct Search {
        std::string title;
        std::uint32_t process;
        bool found = false;
    } search{title, CurrentProcessId()};
    EnumTopWindows(
        [](WindowHandle window, void* context) {
            auto* search = static_cast<Search*>(context);
            char text[128] = {};
            ReadWindowTitle(window, text, sizeof text);
            if (WindowProcessId(window) == search->process && search->title == text)
                search->found = true;
            return !search->found;
        },
        &search);
    return search.found;
}

} // namespace

TEST_F(ProgressWindowContract, AWindowOfThisProcessShowsTheWorkWhileItLasts) {
    {
        ProgressWindow window = ProgressWindow::Show(kCaption, "Unpacking...");
        if (!window)
            GTEST_SKIP() << "no display to make windows on";
        EXPECT_TRUE(HasWindowTitled(kCaption));
        // Any progress may be shown: none, some, more than the whole, and of nothing at all.
        window.SetProgress(0, 10);
        window.SetProgress(4, 10);
        window.SetProgress(12, 10);
        window.SetProgress(0, 0);
        EXPECT_TRUE(HasWindowTitled(kCaption));
    }
    EXPECT_FALSE(HasWindowTitled(kCaption));
}
