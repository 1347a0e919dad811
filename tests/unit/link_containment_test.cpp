// Links and aliases where the product removes and writes: a link in the install folder or in a
// profile's shell folders is never followed out of what the product owns, and a folder or a
// shortcut is judged by what it is, however a log spells it. Every case runs with links as
// Windows has them and as Wine 8 has them (a file link shown as its target, deleted through).
#include "tests/unit/engine_fixture.h"

#include <map>

#include "contract/package_files.h"
#include "install/copy_files.h"
#include "install/install_driver.h"
#include "install/install_file.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "records/log_format.h"
#include "records/remove_logged.h"
#include "uninstall/uninstall_driver.h"

using platform::kUsers;

namespace {

using Strings = std::vector<std::string>;

constexpr char kDocuments[] = "C:\\Users\\Ann\\Documents";
constexpr char kEmpty[] = "C:\\Users\\Ann\\Empty";

class LinkContainment : public EngineTest, public ::testing::WithParamInterface<bool> {
  protected:
    LinkContainment() {
        machine.system.linksAsWine = GetParam();
        machine.AddFile(Doc("thesis.doc"), "thesis",
                        platform::kAttrReadOnly | platform::kAttrHidden);
        machine.AddFile(Doc("notes.txt"), "notes");
        machine.AddFile(Doc("a.pvf"), "mine");
        machine.AddFolder(kEmpty);
    }

    static std::string Doc(const std::string& name) {
        return std::string(kDocuments) + "\\" + name;
    }

    // The user's documents and empty folder, each file with its attributes and contents.
    std::map<std::string, std::string> Documents() const {
        std::map<std::string, std::string> files;
        for (const std::string& name : machine.List(kDocuments))
            files[name] = std::to_string(machine.FindEntry(Doc(name))->attributes) + " " +
                          machine.FileText(Doc(name));
        files["<empty folder>"] = machine.IsFolder(kEmpty) ? "there" : "gone";
        return files;
    }

    void WriteInstallLog(const Strings& lines) {
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        machine.AddFile(Dst(contract::kInstallLogName), text);
    }
};

std::string LinkBehaviour(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "AsWine" : "AsWindows";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Links, LinkContainment, ::testing::Values(false, true), LinkBehaviour);

TEST_P(LinkContainment, RemovalNeverReachesThroughALinkInTheInstallFolder) {
    // Folders of the install folder replaced by links to the user's documents and to an empty
    // folder, a file by a link to one of them: the log's own lines, and lines that pass the
    // check of their spelling, delete nothing behind them; the product's real file still goes.
    // A file link goes itself where Windows deletes it as itself, and stays under Wine.
    machine.AddFolderLink(Dst("Filters"), kDocuments);
    machine.AddFolderLink(Dst("Data Files"), kDocuments);
    machine.AddFolderLink(Dst("Help"), kEmpty);
    machine.AddFileLink(Dst("readme.txt"), Doc("notes.txt"));
    machine.AddFile(Dst("Pictrv6.exe"), "product");
    const auto before = Documents();
    WriteInstallLog({"File Copy: Pictrv6.exe", "File Copy: Filters\\*.pvf",
                     "File Del: data files\\*", "File Del: DATAFI~1\\*.*", "File Copy: readme.txt",
                     "File Del: Filters", "File Del: *", "Make Dir: Help", "Make Dir: Filters"});

    uninstall::PerformUninstall(std::string(kInstall) + "\\");

    EXPECT_EQ(Documents(), before);
    EXPECT_FALSE(machine.IsFile(Dst("Pictrv6.exe")));
    EXPECT_FALSE(machine.IsFile(Dst(contract::kInstallLogName)));
    EXPECT_TRUE(machine.IsLink(Dst("Filters")));
    EXPECT_TRUE(machine.IsLink(Dst("Help")));
    EXPECT_EQ(machine.IsLink(Dst("readme.txt")), GetParam());
}

TEST_P(LinkContainment, TheSweepRemovesAGroupOnlyWhereItIsWhatItClaims) {
    // Two other users, logged on, name folders of their own as Programs and Desktop, where
    // "Pictorva 6" links to Ann's documents or to her empty folder and "Pictorva 6.lnk" to her
    // notes. The sweep changes nothing of Ann's; her own real group still goes.
    const std::string bob = "S-1-5-21-1004336348-1177238915-682003330-1002";
    const std::string carl = "S-1-5-21-1004336348-1177238915-682003330-1003";
    for (const std::string& sid : {bob, carl}) {
        machine.LoadUserHive(sid);
        const std::string home = "C:\\Users\\" + sid.substr(sid.size() - 4);
        machine.SetRegString(kUsers, sid + "\\" + common::kShellFoldersKey, "Programs",
                             home + "\\Mine");
        machine.SetRegString(kUsers, sid + "\\" + common::kShellFoldersKey, "Desktop",
                             home + "\\Desk");
        machine.AddFileLink(home + "\\Desk\\Pictorva 6.lnk", Doc("notes.txt"));
        machine.AddFolderLink(home + "\\Mine\\Pictorva 6", sid == bob ? kDocuments : kEmpty);
    }
    machine.AddFile(std::string(kUserPrograms) + "\\Pictorva 6\\Pictorva 6.lnk", "lnk");
    const auto before = Documents();

    uninstall::PerformUninstall(std::string(kInstall) + "\\");

    EXPECT_EQ(Documents(), before);
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Pictorva 6"));
}

TEST_P(LinkContainment, AnInstallReplacesLinksInTheInstallFolderAndNeverWritesThroughThem) {
    // -instdir names a folder that holds a file link "readme.txt", a folder link "Filters"
    // and the install log's name as a link: each link's target keeps what it had, the files
    // are real files in the install folder, and the lines into the linked folder are passed
    // over.
    machine.AddFile(Src("Pictrv6.exe"), "product");
    machine.AddFile(Src("readme.txt"), "read me");
    machine.AddFile(Src("Filters\\sharpen.pvf"), "filter");
    WriteManifest({"File Copy: Pictrv6.exe", "File Copy: readme.txt", "Make Dir: Filters",
                   "File Copy: Filters\\*.pvf", "File Copy: readme.txt > Filters\\about.txt",
                   "Make Dir: Filters\\More"});
    common::theSetupState.installDir = "C:\\Target";
    machine.AddFileLink("C:\\Target\\readme.txt", Doc("notes.txt"));
    machine.AddFileLink("C:\\Target\\PictrvUnInst.log", Doc("a.pvf"));
    machine.AddFolderLink("C:\\Target\\Filters", kEmpty);
    const auto before = Documents();
    common::theSetupState.newInstall = 1;

    install::PerformInstall();

    EXPECT_EQ(Documents(), before);
    EXPECT_EQ(machine.List(kEmpty), Strings{});
    for (const char* name : {"readme.txt", "PictrvUnInst.log"})
        EXPECT_FALSE(machine.IsLink(std::string("C:\\Target\\") + name)) << name;
    EXPECT_EQ(machine.FileText("C:\\Target\\readme.txt"), "read me");
    EXPECT_EQ(Lines("C:\\Target\\PictrvUnInst.log").front(), "File Copy: Pictrv6.exe");
    EXPECT_EQ(machine.FileText("C:\\Target\\Pictrv6.exe"), "product");
}

TEST_P(LinkContainment, TheStagingNamesBesideAFileAreNeverWrittenOrDeletedThroughALink) {
    // "X.new" and "X.old" planted as links beside the product's file: free or held open, the
    // install neither writes the new version through them nor deletes what they name.
    const struct {
        const char* name;
        sim::Hold hold;
    } kCases[] = {{"readme.txt", sim::Hold::None}, {"Pictrv6.exe", sim::Hold::Exclusive}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        machine.AddFile(Src(c.name), "new version");
        machine.AddFile(Dst(c.name), "old version").hold = c.hold;
        machine.AddFileLink(Dst(std::string(c.name) + ".new"), Doc("notes.txt"));
        machine.AddFileLink(Dst(std::string(c.name) + ".old"), Doc("thesis.doc"));
        const auto before = Documents();

        install::InstallFile(c.name, kSource, kInstall);

        EXPECT_EQ(Documents(), before);
    }
}

TEST_P(LinkContainment, ShortcutsAndMadeFoldersGoOnlyWhereTheProductPutsThem) {
    // A tampered log names the shell folders in "\\?\", "\\.\" and 8.3 spellings, files whose
    // 8.3 aliases end in ".LNK" and ".URL", shortcuts and empty folders elsewhere, and a
    // shortcut reached through a link: none of them goes. The product's own group, its
    // shortcuts and its desktop shortcut still go.
    const std::string desktop = "C:\\Users\\Ann\\Desktop";
    const std::string group = std::string(kUserPrograms) + "\\Pictorva 6";
    machine.SetRegString(platform::kCurrentUser, common::kShellFoldersKey, "Start Menu",
                         "C:\\Users\\Ann\\Start Menu");
    for (const char* name : {"Pictorva 6.lnk", "Uninstall Pictorva 6.lnk"})
        machine.AddFile(group + "\\" + name, "lnk");
    machine.AddFile(desktop + "\\Pictorva 6.lnk", "lnk");
    machine.AddFile(group + "\\notes.lnkbackup", "notes");
    machine.AddFile(desktop + "\\holiday.urlx", "holiday");
    machine.AddFile(Doc("old.lnk"), "lnk");
    machine.AddFile(desktop + "\\Other.lnk", "lnk");
    machine.AddFolder("C:\\Empty");
    machine.AddFolderLink(std::string(kUserPrograms) + "\\Linked", kDocuments);
    platform::RemoveFolder(std::string(kUserPrograms) + "\\Startup");
    const std::string startMenuAlias = machine.ShortName("C:\\Users\\Ann\\Start Menu");
    const Strings kept = {group + "\\notes.lnkbackup", desktop + "\\holiday.urlx", Doc("old.lnk"),
                          desktop + "\\Other.lnk"};
    WriteInstallLog({
        "Shell Link: " + group + "\\Pictorva 6.lnk",
        "Shell Link: " + group + "\\Uninstall Pictorva 6.lnk",
        "Shell Link: " + desktop + "\\Pictorva 6.lnk",
        "Shell Link: " + group + "\\" + machine.ShortName(group + "\\notes.lnkbackup"),
        "Shell Link: " + desktop + "\\" + machine.ShortName(desktop + "\\holiday.urlx"),
        "Shell Link: " + Doc("old.lnk"),
        "Shell Link: " + desktop + "\\Other.lnk",
        "Shell Link: " + std::string(kUserPrograms) + "\\Linked\\old.lnk",
        "Made Dir: \\\\?\\" + desktop,
        "Made Dir: \\\\.\\" + group + "\\..\\Linked",
        "Made Dir: \\\\.\\" + group,
        "Made Dir: C:\\Users\\Ann\\" + startMenuAlias + "\\Programs\\Pictorva 6",
        "Made Dir: C:\\Empty",
        "Made Dir: " + std::string(kEmpty),
    });
    ASSERT_NE(startMenuAlias, "Start Menu");
    const std::string notesAlias = machine.ShortName(group + "\\notes.lnkbackup");
    ASSERT_EQ(notesAlias.substr(notesAlias.size() - 4), ".LNK");

    records::RemoveLinksAndMadeFolders(Dst(contract::kInstallLogName));

    for (const std::string& path : kept)
        EXPECT_TRUE(machine.IsFile(path)) << path;
    EXPECT_FALSE(machine.IsFile(desktop + "\\Pictorva 6.lnk"));
    EXPECT_EQ(machine.List(group), Strings{"notes.lnkbackup"});
    for (const char* folder : {"C:\\Users\\Ann\\Desktop", kUserPrograms, "C:\\Empty", kEmpty})
        EXPECT_TRUE(machine.IsFolder(folder)) << folder;
    EXPECT_TRUE(machine.IsLink(std::string(kUserPrograms) + "\\Linked"));

    // Emptied, the group goes through its 8.3 spelling, and the climb stops at Programs.
    platform::RemoveFile(group + "\\notes.lnkbackup");
    records::RemoveLinksAndMadeFolders(Dst(contract::kInstallLogName));
    EXPECT_FALSE(machine.IsFolder(group));
    EXPECT_TRUE(machine.IsFolder(kUserPrograms));
}

TEST_P(LinkContainment, AnInstallFolderThatIsALinkIsNotRemovedThroughIt) {
    // The uninstaller's folder replaced by a link to the user's empty folder: that folder stays.
    machine.AddFolderLink("C:\\Program Files\\Linked", kEmpty);
    uninstall::PerformUninstall("C:\\Program Files\\Linked\\");
    EXPECT_TRUE(machine.IsFolder(kEmpty));
}
