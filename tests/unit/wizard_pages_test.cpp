// The welcome, agreement, group and ready pages as the user sees and leaves them.
#include "tests/unit/wizard_fixture.h"

#include <tuple>

namespace {

using WizardPagesTest = WizardTest;

// Each case sets the stored version and checks the first line of the version text. {0, 1, 7, 6}
// gives "6.07.01 ", so minor and build are padded to two digits, while {0, 1000, 123, 6} shows
// wider numbers in full. A revision of 0 leaves the trailing blank with no label, and revision 3
// appends "Beta 3".
TEST_F(WizardPagesTest, WelcomeShowsTheVersionAndABetaLabelOnlyForARevision) {
    struct Case {
        common::ProductVersion version; // revision, build, minor, major
        const char* firstLine;
    };
    for (const Case& c : std::vector<Case>{{{0, 1, 7, 6}, "Pictorva ver. 6.07.01 "},
                                           {{3, 1, 7, 6}, "Pictorva ver. 6.07.01 Beta 3"},
                                           {{0, 1000, 123, 6}, "Pictorva ver. 6.123.1000 "},
                                           {{0, 0, 0, 0}, "Pictorva ver. 0.00.00 "}}) {
        SCOPED_TRACE(c.firstLine);
        // The version is stored before the run so that the welcome page reads the new value when
        // it opens.
        common::theSetupState.productVersion = c.version;
        ui.Then([&] {
            const std::string text = ui.Text(IDC_VERSION_TEXT);
            EXPECT_EQ(text.substr(0, text.find('\n')), c.firstLine);
            // substr from the newline's position keeps the newline itself, so the expected
            // remainder starts with "\n".
            EXPECT_EQ(text.substr(text.find('\n')),
                      "\nCopyright \xA9 Quillmark Technology LLC.\nAll rights reserved.");
        });
        // Each case cancels and runs the wizard anew, so every version is checked on a freshly
        // opened welcome page.
        Cancel();
        RunWizard();
    }
}

// The text mixes CRLF, a bare LF, a bare CR and bytes above 127. The view must hold it unchanged,
// so the page may do no line-end conversion or character translation.
TEST_F(WizardPagesTest, AgreementShowsTheFileByteForByteFromItsStart) {
    const std::string agreement = "Licence \xE9t\xE9\r\n\r\nline\nbare LF\rlone CR";
    machine.AddFile(Src("agreement.txt"), agreement);
    Next();
    ui.Then([&] {
        const auto view = ui.Window(ui.Find(IDC_AGREEMENT_TEXT));
        EXPECT_EQ(view.text, agreement);
        EXPECT_EQ(view.selStart, view.selEnd) << "nothing selected";
        EXPECT_EQ(view.selEnd, 0);
        EXPECT_EQ(view.viewStart, 0) << "the view shows the start";
        // The focus stays on the button the user pressed; the view would select all of its
        // text on taking it.
        EXPECT_TRUE(ui.Focused(IDOK));
        // Over the picture, at (4, 4) in the frame's client area.
        const auto page = platform::WindowRectOf(ui.Page());
        // x and y start as the page's top-left corner on the screen and are converted in place
        // into the frame's client coordinates.
        int x = page.left, y = page.top;
        platform::ScreenToClientOf(ui.ModalDialog(), &x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 4));
    });
    Cancel();
    RunWizard();
}

// The first visit shows the agreement the fixture provides. Replacing it with an empty file and
// revisiting shows an empty view. A failing open also leaves the view empty, and the message check
// at the end shows that no box is raised for it.
TEST_F(WizardPagesTest, AgreementIsReadAgainOnEachVisitAndMayBeMissing) {
    Next();
    ui.Then([this] {
        EXPECT_EQ(ui.Text(IDC_AGREEMENT_TEXT), "The licence.\r\nSecond line.\r\n");
        machine.AddFile(Src("agreement.txt"), "");
    });
    // Back then Next leaves and re-enters the agreement page, so the emptied file is read again.
    Back();
    Next();
    ui.Then([this] {
        EXPECT_EQ(ui.Text(IDC_AGREEMENT_TEXT), "");
        machine.FailCalls("StreamFile::Open");
        machine.AddFile(Src("agreement.txt"), "unreadable");
    });
    // Going on to the folder page and back re-enters the agreement page after opens have started
    // to fail.
    Next();
    Back();
    ui.Then([this] { EXPECT_EQ(ui.Text(IDC_AGREEMENT_TEXT), ""); });
    Next(); // Yes still works
    ui.Then([this] { EXPECT_EQ(ShownPage(), IDD_FOLDER_PAGE); });
    Cancel();
    RunWizard();
    // Only the cancel confirmation appears, so neither the empty file nor the unreadable one
    // raises a box.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{String(IDS_CONFIRM_CANCEL)});
}

class GroupPageTest : public WizardTest {
  protected:
    // Opens the group page, types name, presses Next (or Back) and cancels the wizard.
    void Leave(const std::string& name, bool byBack = false) {
        // Three Next presses pass the welcome, agreement and folder pages and reach the group
        // page.
        Next(3);
        ui.Type(IDC_GROUP_NAME, name);
        if (byBack)
            Back();
        else
            Next();
        Cancel();
        RunWizard();
    }
};

// The stored group name and the two option values fill the page's edit box and check boxes when it
// opens.
TEST_F(GroupPageTest, OpensWithTheStoredSettings) {
    common::theSetupState.groupName = "Imaging";
    common::theSetupState.autoStart = 1;
    common::theSetupState.desktopIcon = 0;
    Next(3);
    ui.Then([this] {
        EXPECT_EQ(ui.Text(IDC_GROUP_NAME), "Imaging");
        EXPECT_TRUE(ui.Checked(IDC_AUTO_START));
        EXPECT_FALSE(ui.Checked(IDC_DESKTOP_ICON));
    });
    Cancel();
    RunWizard();
}

// The cases show the rules. The name is trimmed of blanks and tabs before it is checked, so "ab"
// is refused as too short while "abc" passes. A name equal to either start-up folder's last part
// is refused in any letter case. A name that only contains such a part, as in "Tools\\Startup" or
// "Startup Tools", is stored as typed.
TEST_F(GroupPageTest, NamesAreTrimmedAndCheckedAgainstTheStartupFolders) {
    // The user's start-up folder ends in "Startup"; the all-users one here in "Autostart".
    machine.SetRegString(platform::kLocalMachine, common::kShellFoldersKey, "Common Startup",
                         "C:\\ProgramData\\Autostart");
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
        unsigned message;
    };
    for (const Case& c : std::vector<Case>{
             {"  ab \t", nullptr, IDS_GROUP_TOO_SHORT},
             {"", nullptr, IDS_GROUP_TOO_SHORT},
             {" abc ", "abc", 0},
             {"Startup", nullptr, IDS_GROUP_IS_STARTUP},
             {" sTARTup\t", nullptr, IDS_GROUP_IS_STARTUP},
             {"AUTOSTART", nullptr, IDS_GROUP_IS_STARTUP},
             {"Tools\\Startup", "Tools\\Startup", 0},
             {"Startup Tools", "Startup Tools", 0},
         }) {
        SCOPED_TRACE(c.typed);
        // Boxes are cleared for each case, so MessageTexts holds only the boxes of this case.
        machine.system.messageBoxes.clear();
        // The name is reset on each pass, so a refused name shows up as this unchanged value.
        common::theSetupState.groupName = "Pictorva 6";
        Leave(c.typed);
        EXPECT_EQ(common::theSetupState.groupName, c.stored ? c.stored : "Pictorva 6");
        std::vector<std::string> expected;
        if (c.message != 0)
            expected.push_back(String(c.message));
        // The cancel confirmation always comes last, after any refusal box.
        expected.push_back(String(IDS_CONFIRM_CANCEL));
        EXPECT_EQ(MessageTexts(), expected);
        if (c.message != 0) {
            EXPECT_EQ(machine.system.messageBoxes.front().type, 0x30u);
            EXPECT_EQ(machine.system.messageBoxes.front().caption, "Pictorva Setup");
        }
    }
}

// Two setups are tried: both folder values point at paths ending in "Autostart", or both keys are
// denied. Either way "Startup" matches no folder and is stored with no box.
TEST_F(GroupPageTest, StartupIsAcceptedWhereTheFoldersAreNamedOtherwiseOrMissing) {
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "values missing" : "other names");
        for (const auto& [root, name] : {std::pair{platform::kCurrentUser, "Startup"},
                                         std::pair{platform::kLocalMachine, "Common Startup"}}) {
            if (missing)
                machine.DenyKey(root, common::kShellFoldersKey); // read as empty texts
            else
                machine.SetRegString(root, common::kShellFoldersKey, name,
                                     "C:\\Users\\Ann\\Autostart");
        }
        machine.system.messageBoxes.clear();
        Leave("Startup");
        EXPECT_EQ(common::theSetupState.groupName, "Startup");
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{String(IDS_CONFIRM_CANCEL)});
    }
}

// The options are changed and a too-short "x" is typed, so Back is refused and neither option is
// stored. Once "Graphics " is accepted, Back stores the trimmed name and both options together.
TEST_F(GroupPageTest, OptionsAreStoredOnlyWithAnAcceptedNameByNextOrBack) {
    common::theSetupState.autoStart = 0;
    common::theSetupState.desktopIcon = 1;
    Next(3);
    ui.Check(IDC_AUTO_START, true);
    ui.Check(IDC_DESKTOP_ICON, false);
    ui.Type(IDC_GROUP_NAME, "x");
    Back();
    ui.Then([] {
        EXPECT_EQ(common::theSetupState.autoStart, 0);
        EXPECT_EQ(common::theSetupState.desktopIcon, 1);
    });
    ui.Type(IDC_GROUP_NAME, "Graphics ");
    Back();
    ui.Then([this] {
        // An accepted name lets Back move on to the folder page.
        EXPECT_EQ(ShownPage(), IDD_FOLDER_PAGE);
        EXPECT_EQ(common::theSetupState.autoStart, 1);
        EXPECT_EQ(common::theSetupState.desktopIcon, 0);
        EXPECT_EQ(common::theSetupState.groupName, "Graphics");
    });
    // Next returns to the group page, which fills again from the stored values.
    Next();
    ui.Then([this] {
        EXPECT_EQ(ui.Text(IDC_GROUP_NAME), "Graphics");
        EXPECT_TRUE(ui.Checked(IDC_AUTO_START));
        EXPECT_FALSE(ui.Checked(IDC_DESKTOP_ICON));
    });
    Cancel();
    RunWizard();
}

// Next(4) reaches the ready page, where the ready text and hint are shown while the installing and
// run controls stay hidden.
TEST_F(WizardPagesTest, ReadyPageOpensWithItsReadyTexts) {
    Next(4);
    ui.Then([this] {
        EXPECT_EQ(ui.Text(IDC_READY_TEXT), "You are now ready to install Pictorva.");
        EXPECT_TRUE(ui.Shown(IDC_READY_TEXT));
        EXPECT_TRUE(ui.Shown(IDC_READY_HINT));
        EXPECT_FALSE(ui.Shown(IDC_INSTALLING));
        EXPECT_FALSE(ui.Shown(IDC_RUN_PICTORVA));
    });
    Cancel();
    RunWizard();
}

} // namespace
