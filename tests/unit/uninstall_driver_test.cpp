// Uninstalling an installation from start to end on the simulated machine.
#include "tests/unit/engine_fixture.h"

#include <algorithm>

#include "install/install_driver.h"
#include "platform/sim/program_image.h"
#include "run_report/run_record.h"
#include "uninstall/uninstall_driver.h"

using platform::kCurrentUser;
using platform::kLocalMachine;
using platform::kUsers;

namespace {

class Uninstall : public EngineTest {
  protected:
    const std::string kFolder = std::string(kInstall) + "\\";

    // A complete current-user installation with a user-named group, desktop and start-up
    // shortcuts, a subfolder of help files, and a product key with settings.
    void InstallProduct(const char* group = "Tools\\Imaging") {
        machine.AddFile(Src("Pictrv6.exe"), sim::ProgramImage(6, 20, 0, 0));
        machine.AddFile(Src("PictrvUnInst.exe"), sim::ProgramImageWithoutVersion());
        machine.AddFile(Src("readme.txt"), "read me");
        machine.AddFile(Src("Help\\intro.chm"), "help");
        machine.AddFile(Src("Help\\tools.chm"), "help");
        WriteManifest({"File Copy: Pictrv6.exe", "File Copy: PictrvUnInst.exe",
                       "File Copy: readme.txt", "Make Dir: Help", "File Copy: Help\\*.chm"});
        common::theSetupState.newInstall = 1;
        common::theSetupState.allUsers = 0;
        common::theSetupState.desktopIcon = 1;
        common::theSetupState.autoStart = 1;
        common::theSetupState.groupName = group;
        common::theSetupState.productVersion = {0, 0, 20, 6};
        install::PerformInstall();
        machine.SetRegString(kCurrentUser, "SOFTWARE\\Quillmark\\Pictorva 6\\Settings", "Zoom",
                             "100");
    }
};

} // namespace

TEST_F(Uninstall, LeavesNothingOfACompleteInstallation) {
    InstallProduct();
    ASSERT_TRUE(machine.IsFile(Dst("Help\\tools.chm")));
    ASSERT_TRUE(machine.IsFolder(std::string(kUserPrograms) + "\\Tools\\Imaging"));

    machine.currentDirectory = kInstall; // the folder the uninstaller was started in

    uninstall::PerformUninstall(kFolder);

    EXPECT_FALSE(machine.IsFolder(kInstall)) << "install folder";
    EXPECT_TRUE(machine.IsFolder("C:\\Program Files\\Quillmark"));
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Tools")) << "group and parent";
    EXPECT_TRUE(machine.IsFolder(kUserPrograms));
    EXPECT_FALSE(machine.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk"));
    EXPECT_FALSE(machine.IsFile(std::string(kUserPrograms) + "\\Startup\\Pictorva 6.lnk"));
    EXPECT_FALSE(machine.KeyExists(kLocalMachine, "SOFTWARE\\Quillmark"));
    EXPECT_FALSE(machine.KeyExists(kCurrentUser, "SOFTWARE\\Quillmark"));
    EXPECT_FALSE(machine.KeyExists(
        kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6"));
    EXPECT_FALSE(machine.KeyExists(
        kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe"));
    // The current folder was moved off the install folder, to the drive's root.
    EXPECT_EQ(machine.currentDirectory, "C:\\");
}

TEST_F(Uninstall, ALogReadInPartStaysAndIsListedAsNotRemoved) {
    // The shortcut passes read the log whole; the file pass fails after two lines. What the
    // unread lines name stays, and so does the log, for a later uninstall to finish.
    InstallProduct();
    const std::string log = Dst("PictrvUnInst.log");
    const std::string text = machine.FileText(log);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    machine.FailCalls("StreamFile::GetLine", log, 2 * (lines + 1) + 2);
    run_report::theRunRecord.run = "uninstall";

    uninstall::PerformUninstall(kFolder);

    EXPECT_FALSE(machine.IsFile(Dst("Pictrv6.exe")));
    EXPECT_TRUE(machine.IsFile(Dst("readme.txt")));
    EXPECT_TRUE(machine.IsFile(log));
    EXPECT_EQ(run_report::theRunRecord.failed, std::vector<std::string>{log});
}

TEST_F(Uninstall, AnEarlierVersionsLogIsHonouredToo) {
    // What "install.log" records goes as well: its shortcuts, its made folders and its files.
    // The log itself goes because the later log names it.
    InstallProduct("Pictorva 6");
    const std::string oldGroup = std::string(kUserPrograms) + "\\Pictorva 5";
    machine.AddFile(oldGroup + "\\Pictorva 5.lnk", "lnk");
    machine.AddFile("C:\\Users\\Ann\\Desktop\\Pictorva 5.lnk", "lnk");
    machine.AddFile(Dst("Pictrv5.dll"), "old");
    machine.AddFile(Dst("Filters\\blur.flt"), "old");
    machine.AddFile(Dst("install.log"), "File Copy: Pictrv5.dll\r\nMake Dir: Filters\r\n"
                                        "File Copy: Filters\\*.flt\r\nMade Dir: " +
                                            oldGroup + "\r\nShell Link: " + oldGroup +
                                            "\\Pictorva 5.lnk\r\nShell Link: "
                                            "C:\\Users\\Ann\\Desktop\\Pictorva 5.lnk\r\n");
    machine.AddFile(Dst("PictrvUnInst.log"),
                    machine.FileText(Dst("PictrvUnInst.log")) + "File Del: install.log\r\n");

    uninstall::PerformUninstall(kFolder);

    EXPECT_FALSE(machine.IsFolder(oldGroup));
    EXPECT_FALSE(machine.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 5.lnk"));
    EXPECT_FALSE(machine.IsFolder(kInstall));
}

TEST_F(Uninstall, FileInUseKeepsItselfAndTheInstallFolder) {
    InstallProduct("Pictorva 6");
    machine.Find(Dst("readme.txt"))->hold = sim::Hold::Exclusive;

    uninstall::PerformUninstall(kFolder);

    EXPECT_TRUE(machine.IsFile(Dst("readme.txt")));
    EXPECT_EQ(machine.List(kInstall), std::vector<std::string>{"readme.txt"});
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Pictorva 6"));
}

TEST_F(Uninstall, SweepFindsTheFixedNameShortcutsAndGroupsWithoutLogs) {
    // Logs lost: only the registry and the fixed-name shortcuts and groups can be found.
    const std::string otherSid = "S-1-5-21-1004336348-1177238915-682003330-1002";
    machine.LoadUserHive(otherSid);
    const std::string otherPrograms = "C:\\Users\\Bob\\Start Menu\\Programs";
    machine.SetRegString(kUsers, otherSid + "\\" + common::kShellFoldersKey, "Programs",
                         otherPrograms);
    machine.SetRegString(kUsers, otherSid + "\\" + common::kShellFoldersKey, "Desktop",
                         "C:\\Users\\Bob\\Desktop");
    const std::vector<std::string> kept = {"C:\\Users\\Bob\\Desktop\\Other.lnk",
                                           std::string(kUserPrograms) + "\\Other\\x.lnk"};
    const std::vector<std::string> gone = {
        std::string(kCommonPrograms) + "\\Pictorva 6\\Pictorva 6.lnk",
        std::string(kCommonPrograms) + "\\Startup\\Pictorva 6.lnk",
        "C:\\Users\\Public\\Desktop\\Pictorva 6.lnk",
        std::string(kUserPrograms) + "\\Pictorva 6\\notes the user put here.txt",
        "C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk",
        otherPrograms + "\\Pictorva 6\\Pictorva 6 Help.lnk",
        "C:\\Users\\Bob\\Desktop\\Pictorva 6.lnk"};
    for (const auto& path : kept)
        machine.AddFile(path, "lnk");
    for (const auto& path : gone)
        machine.AddFile(path, "lnk");
    machine.AddFile(Dst("Pictrv6.exe"), "exe");

    uninstall::PerformUninstall(kFolder);

    for (const auto& path : gone)
        EXPECT_FALSE(machine.IsFile(path)) << path;
    for (const auto& path : kept)
        EXPECT_TRUE(machine.IsFile(path)) << path;
    EXPECT_FALSE(machine.IsFolder(std::string(kCommonPrograms) + "\\Pictorva 6"));
    EXPECT_FALSE(machine.IsFolder(otherPrograms + "\\Pictorva 6"));
    // Nothing records the product's files, so they and their folder stay.
    EXPECT_TRUE(machine.IsFile(Dst("Pictrv6.exe")));
}

TEST_F(Uninstall, WithoutAdministratorRightsTheUsersOwnPartGoes) {
    // The machine's keys, other users' hives, Program Files and the all-users shell folders
    // are out of this user's reach and keep what they hold; the user's own part goes.
    InstallProduct("Pictorva 6");
    const std::string otherSid = "S-1-5-21-1004336348-1177238915-682003330-1002";
    machine.LoadUserHive(otherSid);
    machine.SetRegString(kUsers, otherSid + "\\" + common::kShellFoldersKey, "Desktop",
                         "C:\\Users\\Bob\\Desktop");
    machine.AddFile("C:\\Users\\Bob\\Desktop\\Pictorva 6.lnk", "lnk");
    machine.AddFile("C:\\Users\\Public\\Desktop\\Pictorva 6.lnk", "lnk");
    machine.userIsAdministrator = false;

    uninstall::PerformUninstall(kFolder);

    EXPECT_FALSE(machine.KeyExists(kCurrentUser, "SOFTWARE\\Quillmark"));
    EXPECT_TRUE(machine.KeyExists(kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6"));
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Bob\\Desktop\\Pictorva 6.lnk")); // hive not writable
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Public\\Desktop\\Pictorva 6.lnk"));
    EXPECT_TRUE(machine.IsFile(Dst("Pictrv6.exe")));
    EXPECT_TRUE(machine.IsFile(Dst("PictrvUnInst.log")));
    EXPECT_FALSE(machine.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk"));
    EXPECT_FALSE(machine.IsFile(std::string(kUserPrograms) + "\\Startup\\Pictorva 6.lnk"));
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Pictorva 6"));
}
