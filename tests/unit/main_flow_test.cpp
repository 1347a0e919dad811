// Install mode's own steps: the install switches, the earlier program group, the web page
// opened afterwards and the product started.
#include "tests/unit/engine_fixture.h"

#include "app/command_line.h"
#include "app/main_flow.h"
#include "common/maker.h"
#include "platform/file_ops.h"

namespace {

// Every test starts from this default install folder unless it sets another.
class MainFlow : public EngineTest {
  protected:
    MainFlow() { common::theSetupState.installDir = "C:\\Program Files\\Pictorva 6"; }
};

using Args = std::vector<std::string>;

} // namespace

// Every switch except -instdir matches in any letter case, and each must be written with a dash
// and spelled in full. The last -instdir decides: a folder that does not exist falls back to the
// default rather than to an earlier valid one. A trailing slash of either kind is dropped.
TEST_F(MainFlow, InstallSwitches) {
    machine.AddFolder("C:\\Target");
    const struct {
        Args arguments;
        const char* installDir;
        int runAfter, allUsers, autoStart, desktopIcon;
    } kCases[] = {
        {{}, "C:\\Program Files\\Pictorva 6", 0, 0, 0, 1},
        {{"-instdir", "C:\\Target\\"}, "C:\\Target", 0, 0, 0, 1},
        {{"-instdir", "C:\\Target/"}, "C:\\Target", 0, 0, 0, 1},
        {{"-s", "-instdir"}, "C:\\Program Files\\Pictorva 6", 0, 0, 0, 1},
        {{"-INSTDIR", "C:\\Target"}, "C:\\Program Files\\Pictorva 6", 0, 0, 0, 1},
        {{"-instdir", "C:\\Missing"}, "C:\\Program Files\\Pictorva 6", 0, 0, 0, 1},
        {{"-instdir", "C:\\Target", "-instdir", "C:\\Missing"},
         "C:\\Program Files\\Pictorva 6",
         0,
         0,
         0,
         1},
        {{"-instdir", "C:\\Missing", "-instdir", "C:\\Target"}, "C:\\Target", 0, 0, 0, 1},
        {{"-RunAfter", "-ALLUSERS", "-autostart", "-NoDeskIco"},
         "C:\\Program Files\\Pictorva 6",
         1,
         1,
         1,
         0},
        // The path after -instdir is looked at as a switch too.
        {{"-instdir", "-runafter"}, "C:\\Program Files\\Pictorva 6", 1, 0, 0, 1},
        {{"-nodeskico", "-autostart", "/runafter", "-run"},
         "C:\\Program Files\\Pictorva 6",
         0,
         0,
         1,
         0},
    };
    for (const auto& c : kCases) {
        // Resetting the state before each case keeps one case's switches from carrying into the
        // next. The install folder is put back by hand.
        app::StartProcessState();
        common::theSetupState.installDir = "C:\\Program Files\\Pictorva 6";
        app::ApplyInstallSwitches(c.arguments);
        std::string label;
        for (const auto& a : c.arguments)
            label += a + " ";
        EXPECT_EQ(common::theSetupState.installDir, c.installDir) << label;
        EXPECT_EQ(common::theSetupState.runAfter, c.runAfter) << label;
        EXPECT_EQ(common::theSetupState.allUsers, c.allUsers) << label;
        EXPECT_EQ(common::theSetupState.autoStart, c.autoStart) << label;
        EXPECT_EQ(common::theSetupState.desktopIcon, c.desktopIcon) << label;
    }
}

// The last Shell Link line under Programs gives the group, even if that line spells Programs in
// capitals. The group is the folder path between Programs and the file name. The Made Dir line,
// the earlier group, and the later desktop and Startup shortcuts are passed over.
TEST_F(MainFlow, EarlierGroupFromTheLastShortcutUnderPrograms) {
    const std::string programs = kUserPrograms;
    machine.AddFile(common::theSetupState.installDir + "\\PictrvUnInst.log",
                    "File Copy: Pictrv6.exe\r\n\r\n"
                    "Made Dir: " +
                        programs +
                        "\\Tools\\Pictorva 6\r\n"
                        "Shell Link: " +
                        programs +
                        "\\Old Group\\Pictorva 6.lnk\r\n"
                        "Shell Link: C:\\USERS\\ANN\\START MENU\\PROGRAMS\\Tools\\Pictorva "
                        "6\\Pictorva 6.lnk\r\n"
                        "Shell Link: C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk\r\n"
                        "Shell Link: " +
                        programs + "\\Startup\\Pictorva 6.lnk\r\n");
    common::theSetupState.groupName = "Pictorva 6";
    app::ReadEarlierProgramGroup();
    EXPECT_EQ(common::theSetupState.groupName, "Tools\\Pictorva 6");
}

// With no PictrvUnInst.log, install.log is read instead.
TEST_F(MainFlow, EarlierGroupFallsBackToTheEarlierVersionsLog) {
    machine.AddFile(common::theSetupState.installDir + "\\install.log",
                    "Shell Link: " + std::string(kUserPrograms) + "\\Pictorva.lnk\r\n");
    common::theSetupState.groupName = "Pictorva 6";
    app::ReadEarlierProgramGroup(); // a shortcut right in Programs: an empty group
    EXPECT_EQ(common::theSetupState.groupName, "");
}

TEST_F(MainFlow, EarlierGroupFollowsTheInstallType) {
    machine.AddFile(common::theSetupState.installDir + "\\PictrvUnInst.log",
                    "Shell Link: " + std::string(kUserPrograms) +
                        "\\Mine\\Pictorva 6.lnk\r\n"
                        "Shell Link: " +
                        std::string(kCommonPrograms) + "\\Shared\\Pictorva 6.lnk\r\n");
    // An all-users install looks only under the common Programs folder, so the user's "Mine" line
    // is skipped.
    common::theSetupState.allUsers = 1;
    app::ReadEarlierProgramGroup();
    EXPECT_EQ(common::theSetupState.groupName, "Shared");

    // Without a Startup folder value no line counts; without a log nothing changes.
    common::theSetupState.allUsers = 0;
    common::theSetupState.groupName = "Pictorva 6";
    machine.SetRegString(platform::kCurrentUser, common::kShellFoldersKey, "Startup", "");
    app::ReadEarlierProgramGroup();
    EXPECT_EQ(common::theSetupState.groupName, "Pictorva 6");
    common::theSetupState.installDir = "C:\\Elsewhere";
    app::ReadEarlierProgramGroup();
    EXPECT_EQ(common::theSetupState.groupName, "Pictorva 6");
}

// A group must lie below the Programs folder by what it is. Steps up out of it, or a folder there
// that links elsewhere, leave the default group, while a group genuinely below it is taken.
TEST_F(MainFlow, AnEarlierGroupOutsideTheProgramsFolderIsPassedOver) {
    // A group must lie below the Programs folder by what it is: steps up out of it, or a
    // folder there that links elsewhere, leave the default group; a group below it is taken.
    const std::string programs = kUserPrograms;
    machine.AddFolder("C:\\Elsewhere");
    machine.AddFolderLink(programs + "\\Linked", "C:\\Elsewhere");
    machine.AddFolder(programs + "\\Tools");
    const struct {
        std::string shortcut;
        const char* group;
    } kCases[] = {
        {programs + "\\..\\..\\..\\..\\..\\elsewhere\\made\\by\\setup\\x.lnk", "Pictorva 6"},
        {programs + "\\Tools\\..\\..\\Mine\\x.lnk", "Pictorva 6"},
        {programs + "\\Linked\\x.lnk", "Pictorva 6"},
        {programs + "\\Linked\\Sub\\x.lnk", "Pictorva 6"},
        {programs + "\\Tools\\x.lnk", "Tools"},
    };
    for (const auto& c : kCases) {
        // Each case writes a new log, so only its own shortcut line is read.
        machine.AddFile(common::theSetupState.installDir + "\\PictrvUnInst.log",
                        "Shell Link: " + c.shortcut + "\r\n");
        common::theSetupState.groupName = "Pictorva 6";
        app::ReadEarlierProgramGroup();
        EXPECT_EQ(common::theSetupState.groupName, c.group) << c.shortcut;
    }
}

// Exactly one page opens in every case. The install-script page, with the first URL= line's query
// added, is used only for a new install whose first URL= line points at the product's own http
// page and carries a query. Anything else opens the installed page: a later URL= line, https, a
// lower-case key, a missing file, or an existing install.
TEST_F(MainFlow, PageOpenedAfterInstalling) {
    const struct {
        const char* homePage; // nullptr: no file
        int newInstall;
        std::string opened;
    } kCases[] = {
        {"[InternetShortcut]\r\nURL=http://www.quillmark.example/p6?src=cd&v=6\r\n", 1,
         std::string(common::kMakerInstallScriptPage) + "?src=cd&v=6"},
        {"URL=http://www.quillmark.example/p6\r\nURL=http://x/?late=1\r\n", 1,
         common::kMakerInstalledPage},
        {"URL=https://secure/?q=1\r\nurl=http://x/?q=2\r\n", 1, common::kMakerInstalledPage},
        {nullptr, 1, common::kMakerInstalledPage},
        {"URL=http://www.quillmark.example/p6?src=cd\r\n", 0, common::kMakerInstalledPage},
    };
    for (const auto& c : kCases) {
        machine.runs.opened.clear();
        if (c.homePage)
            machine.AddFile(common::theSetupState.installDir + "\\HomePage.url", c.homePage);
        common::theSetupState.newInstall = c.newInstall;
        app::OpenPageAfterInstall();
        ASSERT_EQ(machine.runs.opened.size(), 1u);
        EXPECT_EQ(machine.runs.opened[0], c.opened) << (c.homePage ? c.homePage : "none");
        // Removing HomePage.url makes the next case without a file really have none.
        platform::RemoveFile(common::theSetupState.installDir + "\\HomePage.url");
    }
}

// The product starts from its full path with no quotes, in the install folder.
TEST_F(MainFlow, InstalledProductStartsInTheInstallFolder) {
    machine.AddFile(common::theSetupState.installDir + "\\Pictrv6.exe", "exe");
    app::StartInstalledProduct();
    ASSERT_EQ(machine.runs.started.size(), 1u);
    EXPECT_EQ(machine.runs.started[0].commandLine, "C:\\Program Files\\Pictorva 6\\Pictrv6.exe");
    EXPECT_EQ(machine.runs.started[0].currentFolder, "C:\\Program Files\\Pictorva 6");
}
