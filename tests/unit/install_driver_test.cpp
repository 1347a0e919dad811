// One installation from start to end on a typical machine.
#include "tests/unit/engine_fixture.h"

#include "install/install_driver.h"
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "run_report/run_record.h"
#include "simrun/restart.h"

namespace {

using Strings = std::vector<std::string>;

// Adds a full package to the typical machine: source files, a manifest naming them, and the
// version and choices the install reads from the shared setup state.
class InstallDriverTest : public EngineTest {
  protected:
    // Seven entries: plain copies, a folder, a wildcard copy that Help\index.htm matches, and a
    // "File Del: " entry that upgrades act on.
    const Strings manifest = {"File Copy: Pictrv6.exe",
                              "File Copy: PictrvUnInst.exe",
                              "File Copy: Pictrv6Man.chm",
                              "File Copy: readme.txt",
                              "Make Dir: Help",
                              "File Copy: Help\\*.htm",
                              "File Del: old.dll | retired"};
    // The group's folder under Ann's Programs, where shortcuts go unless all users are chosen.
    const std::string group = std::string(kUserPrograms) + "\\Pictorva 6";

    // Each source file holds "new " and its name, so a test can tell a copied file from an earlier
    // one by its text.
    InstallDriverTest() {
        for (const char* name :
             {"Pictrv6.exe", "PictrvUnInst.exe", "Pictrv6Man.chm", "readme.txt", "Help\\index.htm"})
            machine.AddFile(Src(name), std::string("new ") + name);
        WriteManifest(manifest);
        // A new installation with no desktop shortcut; tests that want otherwise change these
        // before calling PerformInstall.
        common::theSetupState.newInstall = 1;
        common::theSetupState.desktopIcon = 0;
        common::theSetupState.productVersion.major = 6;
        common::theSetupState.productVersion.minor = 70;
        common::theSetupState.productVersion.build = 2;
    }

    // "<missing>" marks an absent value, so it cannot be mistaken for an empty string.
    std::string Uninstall(const char* name) const {
        return machine
            .GetRegString(platform::kLocalMachine,
                          "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6",
                          name)
            .value_or("<missing>");
    }
    std::string Product(const char* name) const {
        return machine
            .GetRegString(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6", name)
            .value_or("<missing>");
    }

    // Paths in the order the shortcuts were made; the tests rely on that order.
    Strings ShortcutPaths() const {
        Strings paths;
        for (const auto& shortcut : machine.system.shortcuts)
            paths.push_back(shortcut.path);
        return paths;
    }
};

} // namespace

// The desktop and startup choices add the fifth and sixth shortcuts to the group's four.
TEST_F(InstallDriverTest, ANewInstallationFromStartToEnd) {
    common::theSetupState.desktopIcon = 1;
    common::theSetupState.autoStart = 1;
    install::PerformInstall();

    // The install folder holds the copied files, the Help folder and the log written by the
    // install; the "File Del: " entry adds nothing.
    EXPECT_EQ(machine.List(kInstall),
              (Strings{"Help", "Pictrv6.exe", "Pictrv6Man.chm", "PictrvUnInst.exe",
                       "PictrvUnInst.log", "readme.txt"}));
    EXPECT_EQ(machine.List(Dst("Help")), (Strings{"index.htm"}));

    // The log: the manifest unchanged, an empty line, the group, the six shortcuts in order.
    Strings log = manifest;
    // Appended lines follow the manifest: an empty line, then the group folder.
    log.push_back("");
    log.push_back("Made Dir: " + group);
    const Strings links = {group + "\\Pictorva 6.lnk",
                           group + "\\Pictorva 6 Help.lnk",
                           group + "\\Read about Pictorva 6.lnk",
                           group + "\\Uninstall Pictorva 6.lnk",
                           "C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk",
                           std::string(kUserPrograms) + "\\Startup\\Pictorva 6.lnk"};
    for (const auto& link : links)
        log.push_back("Shell Link: " + link);
    EXPECT_EQ(Lines(Dst("PictrvUnInst.log")), log);

    // ASSERT because the loop below indexes the shortcut list by position.
    ASSERT_EQ(ShortcutPaths(), links);
    // targets[i] is what links[i] points at; the desktop and startup shortcuts both start the
    // product.
    const Strings targets = {"Pictrv6.exe",      "Pictrv6Man.chm", "readme.txt",
                             "PictrvUnInst.exe", "Pictrv6.exe",    "Pictrv6.exe"};
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto& shortcut = machine.system.shortcuts[i];
        EXPECT_EQ(shortcut.target, Dst(targets[i])) << i;
        // Only shortcuts that start the product get "%APPDATA%" as working directory; the others
        // have none.
        const bool product = targets[i] == "Pictrv6.exe";
        EXPECT_EQ(shortcut.workingDirectory,
                  product ? std::optional<std::string>("%APPDATA%") : std::nullopt)
            << i;
        EXPECT_TRUE(machine.IsFile(links[i])) << i;
    }

    // "A" is stored when shortcuts go to the user's folders; the AllUsers test shows "B" for the
    // common ones.
    EXPECT_EQ(Product("AllUsers"), "A");
    EXPECT_EQ(Product("Path"), kInstall);
    EXPECT_EQ(machine
                  .GetRegString(platform::kLocalMachine,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                                "Paths\\Pictrv6.exe",
                                nullptr)
                  .value_or(""),
              Dst("Pictrv6.exe"));
    EXPECT_EQ(Uninstall("Contact"), "Support");
    EXPECT_EQ(Uninstall("DisplayName"), "Pictorva 6");
    // Minor and build are shown with at least two digits: 70 and 2 give "6.70.02".
    EXPECT_EQ(Uninstall("DisplayVersion"), "6.70.02");
    EXPECT_EQ(Uninstall("Publisher"), "Quillmark Technology LLC");
    EXPECT_EQ(Uninstall("UninstallString"), Dst("PictrvUnInst.exe"));
    EXPECT_EQ(Uninstall("URLInfoAbout"), "http://www.quillmark.example");
    // What tools read beside them: the silent command, the folder, the icon.
    EXPECT_EQ(Uninstall("QuietUninstallString"), "\"" + Dst("PictrvUnInst.exe") + "\" -s");
    EXPECT_EQ(Uninstall("InstallLocation"), kInstall);
    EXPECT_EQ(Uninstall("DisplayIcon"), Dst("Pictrv6.exe"));
    // Every text is a string stored with its one terminating zero; the numbers are REG_DWORD:
    // the size in KiB of what was installed (a few bytes: 1), and no modify or repair.
    const std::map<std::string, std::uint32_t> numbers = {
        {"estimatedsize", 1}, {"nomodify", 1}, {"norepair", 1}};
    // Exact value counts: AllUsers and Path; the App Paths default value; and the Uninstall key's
    // nine strings checked above plus its three numbers, 9 + 3 = 12.
    const std::pair<const char*, std::size_t> keys[] = {
        {"SOFTWARE\\Quillmark\\Pictorva 6", 2},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe", 1},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6", 12}};
    for (const auto& [key, count] : keys) {
        const auto node = machine.FindKey(platform::kLocalMachine, key);
        ASSERT_TRUE(node) << key;
        EXPECT_EQ(node->values.size(), count) << key;
        // Values are keyed by the folded name, so the lower-case names in numbers match however
        // the value was spelled.
        for (const auto& [folded, value] : node->values) {
            const auto number = numbers.find(folded);
            if (number == numbers.end()) {
                EXPECT_EQ(value.type, platform::kRegSz) << key << " " << value.name;
                // The first zero byte is the last byte, so each string has exactly one terminator.
                EXPECT_EQ(value.data.find('\0'), value.data.size() - 1) << key << " " << value.name;
                continue;
            }
            EXPECT_EQ(value.type, platform::kRegDword) << value.name;
            std::uint32_t data = 0;
            // Checked before memcpy so a shorter value is never read past its end.
            ASSERT_EQ(value.data.size(), sizeof data) << value.name;
            std::memcpy(&data, value.data.data(), sizeof data);
            EXPECT_EQ(data, number->second) << value.name;
        }
    }
    EXPECT_TRUE(machine.system.messageBoxes.empty());
    // Nothing was held open, so no move waits for a restart.
    EXPECT_TRUE(PendingOperations().empty());
}

// Installs four times over the same machine; each run overwrites DisplayVersion. The revision of 9
// never shows, and 123 and 456 are printed in full.
TEST_F(InstallDriverTest, DisplayVersionShowsThreeNumbers) {
    for (const auto& [minor, build, text] : std::vector<std::tuple<int, int, std::string>>{
             {70, 2, "6.70.02"}, {1, 10, "6.01.10"}, {0, 0, "6.00.00"}, {123, 456, "6.123.456"}}) {
        common::theSetupState.productVersion.minor = static_cast<std::uint32_t>(minor);
        common::theSetupState.productVersion.build = static_cast<std::uint32_t>(build);
        common::theSetupState.productVersion.revision = 9;
        install::PerformInstall();
        EXPECT_EQ(Uninstall("DisplayVersion"), text);
    }
}

TEST_F(InstallDriverTest, WhatIsNotInPlaceIsNeitherLinkedNorRegistered) {
    // An install folder where nothing can be made leaves no group, shortcut or value behind.
    // Without the product's file there is no shortcut to it, no program path, no version and
    // no icon. Over an earlier installation whose product could be neither replaced nor
    // staged, the earlier copy keeps its shortcuts, path and version.
    const std::string uninstallKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6";
    const std::string appPathsKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe";
    enum class Shape { FolderUnchangeable, ProductMissing, EarlierProductStuck };
    struct Case {
        Shape shape;
        Strings links; // in the group
        bool productKey, appPaths;
        std::string displayVersion, displayIcon;
        Strings failed;
    };
    const Case cases[] = {
        {Shape::FolderUnchangeable,
         {},
         false,
         false,
         "<missing>",
         "<missing>",
         {Dst("Pictrv6.exe"), Dst("PictrvUnInst.exe"), Dst("Pictrv6Man.chm"), Dst("readme.txt"),
          Dst("Help\\index.htm"), Dst("PictrvUnInst.log")}},
        {Shape::ProductMissing,
         {"Pictorva 6 Help.lnk", "Read about Pictorva 6.lnk", "Uninstall Pictorva 6.lnk"},
         true,
         false,
         "<missing>",
         "<missing>",
         {Dst("Pictrv6.exe")}},
        {Shape::EarlierProductStuck,
         {"Pictorva 6 Help.lnk", "Pictorva 6.lnk", "Read about Pictorva 6.lnk",
          "Uninstall Pictorva 6.lnk"},
         true,
         true,
         "6.10.00",
         Dst("Pictrv6.exe"),
         {Dst("Pictrv6.exe")}},
    };
    // Each case gets a fresh machine and a freshly started setup state, filled again as the
    // fixture constructor does, so no case sees another's files, registry or run record.
    for (const Case& c : cases) {
        sim::Machine nested;
        simrun::ShapeWindows(nested, Windows());
        app::StartProcessState();
        nested.programPath = Src("setup.exe");
        common::theSetupState.sourceDir = kSource;
        common::theSetupState.installDir = kInstall;
        common::theSetupState.groupName = "Pictorva 6";
        common::theSetupState.newInstall = 1;
        common::theSetupState.desktopIcon = 1;
        common::theSetupState.productVersion.major = 6;
        common::theSetupState.productVersion.minor = 70;
        for (const char* name : {"Pictrv6.exe", "PictrvUnInst.exe", "Pictrv6Man.chm", "readme.txt",
                                 "Help\\index.htm"}) {
            // Only ProductMissing leaves out the product's source file.
            if (c.shape != Shape::ProductMissing || std::string(name) != "Pictrv6.exe")
                nested.AddFile(Src(name), name);
        }
        // The manifest is the one the fixture constructor wrote on the other machine.
        nested.AddFile(Src("PictrvUnInst.log"), machine.FileText(Src("PictrvUnInst.log")));
        // A folder nobody may write to makes every copy and the log fail, listed in copy order
        // with the log last.
        if (c.shape == Shape::FolderUnchangeable) {
            nested.AddFolder(kInstall).writers = sim::Writers::Nobody;
        } else if (c.shape == Shape::EarlierProductStuck) {
            // An upgrade whose earlier product is held exclusively, with a folder already standing
            // at the staging name, so the new copy can be neither written nor staged; the earlier
            // version value must survive.
            common::theSetupState.newInstall = 0;
            nested.AddFile(Dst("Pictrv6.exe"), "old").hold = sim::Hold::Exclusive;
            nested.AddFolder(Dst("Pictrv6.exe.new"));
            nested.SetRegString(platform::kLocalMachine, uninstallKey, "DisplayVersion", "6.10.00");
        }
        install::PerformInstall();

        // The case's position in Shape, 0 to 2, labels any failing expectation.
        const auto where = static_cast<int>(c.shape);
        EXPECT_EQ(nested.IsFolder(group) ? nested.List(group) : Strings{}, c.links) << where;
        // The desktop shortcut is expected exactly where the App Paths key is, that is, only when
        // a product file is in place.
        EXPECT_EQ(nested.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk"), c.appPaths) << where;
        EXPECT_EQ(nested.FindKey(platform::kLocalMachine, "SOFTWARE\\Quillmark\\Pictorva 6") !=
                      nullptr,
                  c.productKey)
            << where;
        EXPECT_EQ(nested.FindKey(platform::kLocalMachine, appPathsKey) != nullptr, c.appPaths)
            << where;
        const auto value = [&](const char* name) {
            return nested.GetRegString(platform::kLocalMachine, uninstallKey, name)
                .value_or("<missing>");
        };
        EXPECT_EQ(value("DisplayVersion"), c.displayVersion) << where;
        EXPECT_EQ(value("DisplayIcon"), c.displayIcon) << where;
        EXPECT_EQ(value("UninstallString"), c.productKey ? Dst("PictrvUnInst.exe") : "<missing>")
            << where;
        // ProductMissing and EarlierProductStuck each list only the product as failed.
        EXPECT_EQ(run_report::theRunRecord.failed, c.failed) << where;
    }
}

// The first PutText on the log writes half its text and fails once; the run still makes its
// shortcuts.
TEST_F(InstallDriverTest, ALineTheInstallLogCannotTakeMakesTheLogFailed) {
    // A full disk cuts the install log's own lines short from the group's "Made Dir: " on (the
    // shortcuts' "Shell Link: " lines too): the uninstall would not act on them, so the run
    // does not pass for whole. The log is listed once; the files stay listed as installed.
    machine.FailCalls("StreamFile::PutText", Dst("PictrvUnInst.log"), 1,
                      sim::FailureMode::HalfWritten);
    install::PerformInstall();
    EXPECT_EQ(run_report::theRunRecord.failed, Strings{Dst("PictrvUnInst.log")});
    EXPECT_TRUE(run_report::ListsPath(run_report::theRunRecord.installed, Dst("Pictrv6.exe")));
    EXPECT_TRUE(machine.IsFile(group + "\\Pictorva 6.lnk"));
}

TEST_F(InstallDriverTest, ANewInstallationRemovesNothingFirst) {
    machine.AddFile(Dst("old.dll"), "kept");
    machine.AddFile(Dst("install.log"), "Shell Link: C:\\Users\\Ann\\Desktop\\keep.lnk\r\n");
    machine.AddFile("C:\\Users\\Ann\\Desktop\\keep.lnk", "l");
    install::PerformInstall();
    EXPECT_TRUE(machine.IsFile(Dst("old.dll")));
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Ann\\Desktop\\keep.lnk"));
}

// The earlier group sits two levels deep, so removing it once empty must take its Quillmark parent
// too.
TEST_F(InstallDriverTest, AnUpgradeClearsTheEarlierShortcutsGroupAndRetiredFiles) {
    // Both earlier logs are read; the earlier group goes once empty; "File Del: " files go.
    const std::string oldGroup = std::string(kUserPrograms) + "\\Quillmark\\Pictorva";
    machine.AddFile(oldGroup + "\\Pictorva 6.lnk", "l");
    machine.AddFile("C:\\Users\\Ann\\Desktop\\Pictorva 5.lnk", "l");
    machine.AddFile(Dst("PictrvUnInst.log"), "File Copy: Pictrv6.exe\r\n\r\nMade Dir: " + oldGroup +
                                                 "\r\nShell Link: " + oldGroup +
                                                 "\\Pictorva 6.lnk\r\n");
    machine.AddFile(Dst("install.log"), "Shell Link: C:\\Users\\Ann\\Desktop\\Pictorva 5.lnk\r\n");
    machine.AddFile(Dst("old.dll"), "retired", 0x23);
    machine.AddFile(Dst("Pictrv6.exe"), "old");
    machine.AddFile(Dst("user.dat"), "mine");
    // Marks an upgrade, so the earlier logs and "File Del: " entries are acted on.
    common::theSetupState.newInstall = 0;
    install::PerformInstall();
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Quillmark"));
    EXPECT_FALSE(machine.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 5.lnk"));
    EXPECT_FALSE(machine.IsFile(Dst("old.dll")));
    EXPECT_EQ(machine.FileText(Dst("Pictrv6.exe")), "new Pictrv6.exe");
    // A file no log names is left alone.
    EXPECT_EQ(machine.FileText(Dst("user.dat")), "mine");
    EXPECT_TRUE(machine.IsFile(group + "\\Pictorva 6.lnk"));
    // The earlier log is replaced, not merged.
    EXPECT_EQ(Lines(Dst("PictrvUnInst.log")).front(), manifest.front());
    // Manifest lines, the empty line, "Made Dir: " and the four group shortcuts: 7 + 2 + 4 = 13,
    // with no desktop or startup lines.
    EXPECT_EQ(Lines(Dst("PictrvUnInst.log")).size(), manifest.size() + 2 + 4);
}

// The held product cannot be overwritten during the run; the new copy takes its place only when
// Windows restarts, and the staged file is gone afterwards.
TEST_F(InstallDriverTest, AProductInUseIsReplacedAtTheNextStart) {
    machine.AddFile(Dst("Pictrv6.exe"), "old").hold = sim::Hold::Exclusive;
    common::theSetupState.newInstall = 0;
    install::PerformInstall();
    EXPECT_EQ(machine.FileText(Dst("Pictrv6.exe")), "old");
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText(Dst("Pictrv6.exe")), "new Pictrv6.exe");
    EXPECT_FALSE(machine.IsFile(Dst("Pictrv6.exe.new")));
}

// "C:\P" has exactly four characters and is still used; "C:\" has three and sends the run to Ann's
// folders with "A" stored.
TEST_F(InstallDriverTest, AllUsersNeedsAUsableCommonProgramsFolder) {
    // A missing "Common Programs", or one shorter than 4 characters, sends every shortcut to
    // the user's folders.
    struct Case {
        std::optional<std::string> commonPrograms;
        std::string allUsers;
        std::string groupParent;
        std::string desktop;
        std::string startup;
    };
    const std::string commonStartup = std::string(kCommonPrograms) + "\\Startup";
    const std::string userStartup = std::string(kUserPrograms) + "\\Startup";
    machine.AddFolder("C:\\P\\Pictorva 6");
    const std::vector<Case> cases = {
        {kCommonPrograms, "B", kCommonPrograms, "C:\\Users\\Public\\Desktop", commonStartup},
        {std::string("C:\\P"), "B", "C:\\P", "C:\\Users\\Public\\Desktop", commonStartup},
        {std::string("C:\\"), "A", kUserPrograms, "C:\\Users\\Ann\\Desktop", userStartup},
        {std::nullopt, "A", kUserPrograms, "C:\\Users\\Ann\\Desktop", userStartup},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commonPrograms.value_or("missing"));
        // Shortcuts would pile up across rounds; clearing them keeps indexes 0, 4 and 5 on this
        // round's group, desktop and startup shortcuts.
        sim::Machine::Active().system.shortcuts.clear();
        if (c.commonPrograms)
            machine.SetRegString(platform::kLocalMachine, common::kShellFoldersKey,
                                 "Common Programs", *c.commonPrograms);
        else
            machine.FindKey(platform::kLocalMachine, common::kShellFoldersKey)
                ->values.erase("common programs");
        common::theSetupState.allUsers = 1;
        common::theSetupState.desktopIcon = 1;
        common::theSetupState.autoStart = 1;
        install::PerformInstall();
        EXPECT_EQ(Product("AllUsers"), c.allUsers);
        ASSERT_EQ(machine.system.shortcuts.size(), 6u);
        // The group lies under the chosen Programs folder, whichever one passed the check.
        EXPECT_EQ(machine.system.shortcuts[0].path, c.groupParent + "\\Pictorva 6\\Pictorva 6.lnk");
        EXPECT_EQ(machine.system.shortcuts[4].path, c.desktop + "\\Pictorva 6.lnk");
        EXPECT_EQ(machine.system.shortcuts[5].path, c.startup + "\\Pictorva 6.lnk");
    }
}

// The name is cleaned in the shared state itself; its two levels are made one after the other, but
// only the full path is logged.
TEST_F(InstallDriverTest, TheGroupNameIsCleanedAndMadeLevelByLevel) {
    common::theSetupState.groupName = " /Tools/Pictorva 6/ ";
    install::PerformInstall();
    EXPECT_EQ(common::theSetupState.groupName, "Tools\\Pictorva 6");
    const std::string made = std::string(kUserPrograms) + "\\Tools\\Pictorva 6";
    EXPECT_TRUE(machine.IsFile(made + "\\Pictorva 6.lnk"));
    const Strings log = Lines(Dst("PictrvUnInst.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Made Dir: " + made), 1);
}

// With Ann's Programs value gone the prefix is empty: the log records "\Pictorva 6" and the folder
// is made at the drive's root.
TEST_F(InstallDriverTest, WithoutAProgramsFolderTheGroupLiesAtTheDrivesRoot) {
    machine.FindKey(platform::kCurrentUser, common::kShellFoldersKey)->values.erase("programs");
    install::PerformInstall();
    const Strings log = Lines(Dst("PictrvUnInst.log"));
    // manifest.size() + 1 skips the manifest and the empty line that follows it.
    EXPECT_EQ(log[manifest.size() + 1], "Made Dir: \\Pictorva 6");
    EXPECT_TRUE(machine.IsFile("C:\\Pictorva 6\\Pictorva 6.lnk"));
}

TEST_F(InstallDriverTest, AGroupFolderThatCannotBeMadeGetsNoShortcuts) {
    // Its four shortcuts are reported as not made.
    machine.FailCalls("CreateFolder", group);
    common::theSetupState.desktopIcon = 1;
    install::PerformInstall();
    EXPECT_EQ(ShortcutPaths(), (Strings{"C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk"}));
    const Strings log = Lines(Dst("PictrvUnInst.log"));
    // The group line is logged even though its folder could not be made.
    EXPECT_EQ(log[manifest.size() + 1], "Made Dir: " + group);
    EXPECT_EQ(
        run_report::theRunRecord.shortcutsNotMade,
        (Strings{group + "\\Pictorva 6.lnk", group + "\\Pictorva 6 Help.lnk",
                 group + "\\Read about Pictorva 6.lnk", group + "\\Uninstall Pictorva 6.lnk"}));
}

// The product was copied this run, so shortcuts to it do not depend on a later existence check
// that fails.
TEST_F(InstallDriverTest, AFileThisRunInstalledIsLinkedWithoutALookThatMayFail) {
    // A look at the installed product that fails does not take its shortcuts away.
    machine.FailCalls("PathExists", Dst("Pictrv6.exe"));
    common::theSetupState.desktopIcon = 1;
    install::PerformInstall();
    EXPECT_TRUE(machine.IsFile(group + "\\Pictorva 6.lnk"));
    EXPECT_TRUE(machine.IsFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk"));
    EXPECT_TRUE(run_report::theRunRecord.shortcutsNotMade.empty());
}

// A settings file beside the package is installed only when SFXNAME gives a full path to the
// package; a bare name or no variable brings nothing, and no .reg file is ever made.
TEST_F(InstallDriverTest, SettingsFilesBesideThePackage) {
    struct Case {
        std::optional<std::string> sfxname;
        bool iniInstalled;
    };
    machine.AddFile("C:\\Downloads\\Pictrv6.ini", "settings");
    for (const auto& c : std::vector<Case>{{std::nullopt, false},
                                           {std::string("setup.exe"), false},
                                           {std::string("C:\\Downloads\\setup.exe"), true}}) {
        machine.system.environment.erase("sfxname");
        if (c.sfxname)
            machine.system.environment["SFXNAME"] = *c.sfxname;
        // Removes the previous round's copy so each round starts without it.
        platform::RemoveFile(Dst("Pictrv6.ini"));
        install::PerformInstall();
        EXPECT_EQ(machine.IsFile(Dst("Pictrv6.ini")), c.iniInstalled) << c.sfxname.value_or("-");
        EXPECT_FALSE(machine.IsFile(Dst("Pictrv6.reg")));
        machine.system.environment.erase("SFXNAME");
    }
}

// The install log and the manifest are then the same file, so the install's lines are appended
// after the manifest rather than written to a fresh log.
TEST_F(InstallDriverTest, InstallingIntoTheSourceFolderAppendsToTheManifestItself) {
    common::theSetupState.installDir = kSource;
    install::PerformInstall();
    const Strings log = Lines(Src("PictrvUnInst.log"));
    // Seven manifest lines, then the empty line, "Made Dir: " and four shortcuts: 13 lines in all.
    ASSERT_EQ(log.size(), manifest.size() + 2 + 4);
    EXPECT_EQ(log[manifest.size()], "");
}
