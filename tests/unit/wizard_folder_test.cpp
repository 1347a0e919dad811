// The install type and folder page: the folder browser, what a chosen folder becomes, the
// hint, and the install type stored when the page is left.
#include "tests/unit/wizard_fixture.h"

#include "platform/ui.h"

namespace {

// Each test starts with installDir at kEarlier; Browse queues a whole wizard run that reaches the
// folder page, browses once and cancels with the confirmation answered Yes.
class FolderPageTest : public WizardTest {
  protected:
    static constexpr char kEarlier[] = "C:\\Apps\\Pictorva 6";
    const std::string initialHint =
        "To install into a different folder, Click Browse, and select another one.";

    FolderPageTest() { common::theSetupState.installDir = kEarlier; }

    // Opens the folder page, browses once with choice, then runs look and cancels.
    void Browse(
        const sim::BrowserChoice& choice, std::function<void()> look = [] {}) {
        // The two presses pass the welcome and agreement pages.
        Next(2);
        // The choice is queued as a step, so it is added in order with the other queued actions,
        // just before the press that opens the browser.
        ui.Then([this, choice] { ui.browserChoices.push_back(choice); });
        ui.Press(IDC_BROWSE);
        ui.Then(std::move(look));
        Cancel();
        // The queued presses and steps only take effect here, while the modal frame runs.
        RunWizard();
    }
    // Only folder is set; every other field of the choice keeps its default.
    static sim::BrowserChoice Choose(const std::string& folder) {
        sim::BrowserChoice choice;
        choice.folder = folder;
        return choice;
    }
};

TEST_F(FolderPageTest, BrowseOpensOnTheInstallFolderAndFreesWhatItGets) {
    // The install folder is made for the browser to open on (where its parent exists, else
    // the browser starts on the desktop) and goes again unless it holds something. The page
    // owns the browser.
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* selection;
        bool folderStays;
    };
    // The cases share one machine, so their order matters: the no-parent case has to run before
    // the second case adds C:\Apps, and the last case's file keeps the folder in place.
    for (const Case& c : std::vector<Case>{
             {"no parent", [] {}, "", false},
             {"parent there", [this] { machine.AddFolder("C:\\Apps"); }, kEarlier, false},
             {"holds a file",
              [this] { machine.AddFile(std::string(kEarlier) + "\\notes.txt", "n"); }, kEarlier,
              true},
         }) {
        SCOPED_TRACE(c.name);
        c.before();
        // A previous iteration stored its chosen folder in installDir, so it is reset here for
        // this case.
        common::theSetupState.installDir = kEarlier;
        // Clearing makes front() this iteration's browser.
        ui.browsers.clear();
        platform::WindowHandle page = 0;
        // The page is captured while the frame runs, because its window is gone once the wizard
        // has been cancelled.
        Browse(Choose("C:\\Empty"), [&] { page = ui.Page(); });
        ASSERT_EQ(ui.browsers.size(), 1u);
        const auto& shown = ui.browsers.front();
        EXPECT_EQ(shown.title, "Select the folder where where Pictorva should be installed.");
        EXPECT_EQ(shown.flags, 0x71u);
        EXPECT_EQ(shown.selection, c.selection);
        EXPECT_EQ(shown.owner, page);
        EXPECT_NE(page, 0u);
        EXPECT_TRUE(ui.itemLists.empty()) << "the item list is freed";
        EXPECT_TRUE(machine.system.comInitialized) << "COM is started for the browser";
        EXPECT_EQ(machine.IsFolder(kEarlier), c.folderStays);
    }
}

TEST_F(FolderPageTest, WhatAChosenFolderBecomes) {
    struct Case {
        const char* name;
        std::vector<const char*> files; // made under the chosen folder
        const char* chosen;
        const char* stored; // installDir afterwards
        unsigned message;   // 0: none
    };
    // A folder holding Pictrv.exe or Pictrv5.exe is refused with a message and installDir keeps
    // kEarlier, even when Pictrv6.exe is there as well; one holding Pictrv6.exe is used as chosen;
    // any other content, a subfolder included, gets "\Pictorva 6" appended. For "C:\" the
    // separator is added after the root's own, which gives two.
    for (const Case& c : std::vector<Case>{
             {"old version first",
              {"Pictrv.exe", "Pictrv6.exe"},
              "C:\\Old",
              kEarlier,
              IDS_OLD_VERSION_FOLDER},
             {"version 5", {"Pictrv5.exe"}, "C:\\Five", kEarlier, IDS_OLD_VERSION_FOLDER},
             {"version 6 kept", {"Pictrv6.exe", "other.txt"}, "C:\\Six", "C:\\Six", 0},
             {"other content",
              {"notes.txt"},
              "C:\\Program Files",
              "C:\\Program Files\\Pictorva 6",
              0},
             {"a subfolder only", {"Sub\\x"}, "C:\\Deep", "C:\\Deep\\Pictorva 6", 0},
             {"drive root", {}, "C:\\", "C:\\\\Pictorva 6", 0},
         }) {
        SCOPED_TRACE(c.name);
        // Clearing lets the expected list hold only this case's boxes, where the cancel
        // confirmation always comes last.
        machine.system.messageBoxes.clear();
        common::theSetupState.installDir = kEarlier;
        for (const char* file : c.files)
            machine.AddFile(std::string(c.chosen) + "\\" + file, "x");
        // The display is checked while the page is still up, and c is captured by copy for that
        // later step.
        Browse(Choose(c.chosen), [this, c] { EXPECT_EQ(ui.Text(IDC_FOLDER_DISPLAY), c.stored); });
        EXPECT_EQ(common::theSetupState.installDir, c.stored);
        std::vector<std::string> expected;
        if (c.message != 0)
            expected.push_back(String(c.message));
        expected.push_back(String(IDS_CONFIRM_CANCEL));
        EXPECT_EQ(MessageTexts(), expected);
        EXPECT_TRUE(ui.itemLists.empty());
    }
}

TEST_F(FolderPageTest, AFolderThatCannotBeListedIsNeverUsedDirectly) {
    // Another program's files may lie there: the product goes into a folder of its own.
    machine.AddFile("C:\\Viewer\\readme.txt", "the viewer's");
    for (const char* call : {"FileSearch::Start", "FileSearch::Next"}) {
        SCOPED_TRACE(call);
        common::theSetupState.installDir = kEarlier;
        // Making the folder listing fail at its first or at a later step makes the folder count as
        // occupied; failing is stopped again so that the next iteration starts clean.
        machine.FailCalls(call, "C:\\Viewer\\*");
        Browse(Choose("C:\\Viewer"));
        machine.StopFailing(call);
        EXPECT_EQ(common::theSetupState.installDir, "C:\\Viewer\\Pictorva 6");
    }
}

TEST_F(FolderPageTest, AnEmptyOrNewFolderIsUsedAndRemovedAgain) {
    machine.AddFolder("C:\\Empty");
    // Each choice is a copy so that makeFolder can be set on it; the second folder has to be made
    // by the browser itself.
    for (sim::BrowserChoice choice : {Choose("C:\\Empty"), Choose("C:\\Made\\Here")}) {
        choice.makeFolder = choice.folder == "C:\\Made\\Here";
        SCOPED_TRACE(*choice.folder);
        Browse(choice);
        EXPECT_EQ(common::theSetupState.installDir, *choice.folder);
        // The chosen folder is stored, but since it is empty it is removed again after browsing.
        EXPECT_FALSE(machine.IsFolder(*choice.folder));
    }
}

TEST_F(FolderPageTest, CancelInTheBrowserOrAnItemWithoutPathChangesNothing) {
    machine.AddFolder(kEarlier); // empty: the browser's folder dance removes it
    sim::BrowserChoice noPath = Choose("::{Control Panel}");
    noPath.notFileSystem = true;
    // Neither the default choice nor an item outside the file system changes the display or
    // installDir.
    for (const sim::BrowserChoice& choice : {sim::BrowserChoice{}, noPath}) {
        Browse(choice, [this] { EXPECT_EQ(ui.Text(IDC_FOLDER_DISPLAY), kEarlier); });
        EXPECT_EQ(common::theSetupState.installDir, kEarlier);
        EXPECT_TRUE(ui.itemLists.empty());
    }
    // The empty folder added above is gone after both runs.
    EXPECT_FALSE(machine.IsFolder(kEarlier));
}

TEST_F(FolderPageTest, ATypedNameThatIsNoFolderKeepsTheBrowserOpen) {
    sim::BrowserChoice choice = Choose("C:\\Empty");
    choice.invalidNames = {"C:\\no such"};
    Browse(choice);
    // The browser reports the typed name as invalid once and stays open; the later valid choice is
    // then stored.
    EXPECT_EQ(ui.browsers.front().validateAnswers, std::vector<int>{1});
    EXPECT_EQ(MessageTexts().front(), String(IDS_INVALID_FOLDER));
    EXPECT_EQ(machine.system.messageBoxes.front().type, 0x30u);
    EXPECT_EQ(common::theSetupState.installDir, "C:\\Empty");
}

TEST_F(FolderPageTest, TheHintNamesAnEarlierCopyOnlyOverAnEarlierInstallation) {
    machine.AddFile(std::string(kEarlier) + "\\Pictrv6.exe", "old");
    machine.AddFile("C:\\Other\\readme.txt", "x");
    const std::string previous = String(IDS_PREVIOUS_COPY);
    // The steps capture newInstall by reference, which holds because RunWizard consumes them
    // within the same iteration.
    for (const int newInstall : {0, 1}) {
        SCOPED_TRACE(newInstall);
        common::theSetupState.newInstall = newInstall;
        common::theSetupState.installDir = kEarlier;
        Next(2);
        // Over an earlier installation whose folder holds Pictrv6.exe, the hint names the previous
        // copy; browsing elsewhere restores the initial hint, and browsing back brings the
        // previous-copy hint again.
        ui.Then([&] { EXPECT_EQ(ui.Text(IDC_FOLDER_HINT), newInstall ? initialHint : previous); });
        ui.Then([this] { ui.browserChoices.push_back(Choose("C:\\Other")); });
        ui.Press(IDC_BROWSE);
        ui.Then([&] { EXPECT_EQ(ui.Text(IDC_FOLDER_HINT), initialHint); });
        ui.Then([this] { ui.browserChoices.push_back(Choose(kEarlier)); });
        ui.Press(IDC_BROWSE);
        ui.Then([&] { EXPECT_EQ(ui.Text(IDC_FOLDER_HINT), newInstall ? initialHint : previous); });
        Cancel();
        RunWizard();
    }
}

// Pressing the current-user button clears the all-users button, and leaving the page either way
// stores allUsers as 0.
TEST_F(FolderPageTest, TheInstallTypeIsShownAndStoredWhenThePageIsLeft) {
    for (const bool byBack : {false, true}) {
        SCOPED_TRACE(byBack ? "Back" : "Next");
        common::theSetupState.allUsers = 1;
        Next(2);
        ui.Then([this] {
            EXPECT_FALSE(ui.Checked(IDC_CURRENT_USER));
            EXPECT_TRUE(ui.Checked(IDC_ALL_USERS));
            EXPECT_EQ(ui.Text(IDC_FOLDER_DISPLAY), kEarlier);
        });
        ui.Press(IDC_CURRENT_USER);
        ui.Then([this] { EXPECT_FALSE(ui.Checked(IDC_ALL_USERS)); });
        if (byBack)
            Back();
        else
            Next();
        // This step runs on the page reached after leaving, so it sees the value stored when the
        // folder page closed.
        ui.Then([] { EXPECT_EQ(common::theSetupState.allUsers, 0); });
        Cancel();
        RunWizard();
    }
}

} // namespace
