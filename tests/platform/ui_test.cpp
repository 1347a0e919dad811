// Dialogs, edit controls and the keyboard focus, as the wizard's pages rely on them: the
// frame (dialog 103) and the agreement page (dialog 104) with its text view. Windows need a
// display; where there is none (Wine run headless) these cases are skipped, and a run with a
// display takes them.
#include <string>

#include "tests/platform/contract_env.h"
#include "platform/message_box.h"
#include "platform/ui.h"
#include "res/resource.h"

using namespace platform;

namespace {

class UiContract : public ContractTest {
  protected:
    struct Events : DialogEvents {
        bool initAnswer = true;
        bool showsItself = false; // shows itself during its start-up, as the agreement page
        bool OnInitDialogMessage(WindowHandle dialog) override {
            if (showsItself)
                SetWindowPosOf(dialog, kHwndTop, 4, 4, 0, 0, kSwpNoSize | kSwpShowWindow);
            return initAnswer;
        }
        void OnCommandMessage(int, int) override {}
        void OnWindowGone() override {}
    };

    const std::string text = "The licence.\r\nSecond line.\r\nThird line.\r\n";
    Events frameEvents;
    Events pageEvents;
    WindowHandle frame = 0;

    void SetUp() override {
        ContractTest::SetUp();
        frame = CreateModelessDialog(IDD_SETUP_FRAME, 0, &frameEvents);
        if (frame == 0)
            GTEST_SKIP() << "no display to make windows on";
        ShowWindowOf(frame, kSwShow);
    }
    void TearDown() override {
        if (frame != 0)
            DestroyWindowOf(frame);
        ContractTest::TearDown();
    }

    // The agreement page inside the frame, shown, with the text in its view.
    WindowHandle MakePage() {
        const WindowHandle page = CreateModelessDialog(IDD_AGREEMENT_PAGE, frame, &pageEvents);
        EXPECT_NE(page, 0u);
        SetWindowTextOf(DialogItem(page, IDC_AGREEMENT_TEXT), text);
        SetWindowPosOf(page, kHwndTop, 4, 4, 0, 0, kSwpNoSize | kSwpShowWindow);
        return page;
    }

    static std::pair<std::uint32_t, std::uint32_t> Selection(WindowHandle edit) {
        std::uint32_t start = 99, end = 99;
        SendWindowMessage(edit, kEmGetSel, reinterpret_cast<std::uintptr_t>(&start),
                          reinterpret_cast<std::intptr_t>(&end));
        return {start, end};
    }
};

using Range = std::pair<std::uint32_t, std::uint32_t>;

} // namespace

TEST_F(UiContract, SettingAnEditsTextPutsTheCaretAtItsStartWithNothingSelected) {
    const WindowHandle view = DialogItem(MakePage(), IDC_AGREEMENT_TEXT);
    const auto all = static_cast<std::uint32_t>(text.size());
    SendWindowMessage(view, kEmSetSel, 0, -1);
    EXPECT_EQ(Selection(view), Range(0, all));
    SetWindowTextOf(view, text);
    EXPECT_EQ(Selection(view), Range(0, 0));
    // A start of -1 takes the selection away and leaves the caret where it ended.
    SendWindowMessage(view, kEmSetSel, 3, 7);
    SendWindowMessage(view, kEmSetSel, static_cast<std::uintptr_t>(-1), 0);
    EXPECT_EQ(Selection(view), Range(7, 7));
}

TEST_F(UiContract, APageTakesNoFocusWhenItIsMade) {
    // Even when its start-up asks for the default focus, a page made hidden inside the frame
    // leaves the focus where it was, also one that shows itself meanwhile.
    const WindowHandle next = DialogItem(frame, kIdOk);
    pageEvents.initAnswer = true;
    for (const bool showsItself : {false, true}) {
        SCOPED_TRACE(showsItself ? "shows itself" : "shown afterwards");
        SetFocusTo(next);
        ASSERT_EQ(FocusedWindow(), next);
        pageEvents.showsItself = showsItself;
        const WindowHandle page = MakePage();
        EXPECT_EQ(FocusedWindow(), next);
        EXPECT_EQ(Selection(DialogItem(page, IDC_AGREEMENT_TEXT)), Range(0, 0));
        DestroyWindowOf(page);
    }
}

TEST_F(UiContract, ADialogGivenTheFocusSelectsItsEditsWholeText) {
    // The dialog hands the focus to its first control, the view, and selects all of it.
    const WindowHandle page = MakePage();
    const WindowHandle view = DialogItem(page, IDC_AGREEMENT_TEXT);
    SetFocusTo(DialogItem(frame, kIdOk));
    SetFocusTo(page);
    EXPECT_EQ(FocusedWindow(), view);
    EXPECT_EQ(Selection(view), Range(0, static_cast<std::uint32_t>(text.size())));
}
