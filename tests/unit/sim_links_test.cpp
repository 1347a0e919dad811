// The simulated machine's links and 8.3 aliases where the contract tests cannot reach: the
// aliases exactly as Windows forms them, the limit on links and the error a loop gives, rights
// judged where an entry really is, and pictures of the machine that tell links apart.
#include <gtest/gtest.h>

#include <vector>

#include "platform/current_folder.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_identity.h"
#include "platform/sim/machine.h"
#include "platform/sim/snapshot.h"

TEST(SimAliases, WindowsFormsThemFromTheNamesFirstCharacters) {
    // "first six usable characters~n.first three of the extension", upper case, numbered on
    // at each clash in the folder; a valid 8.3 name keeps its own.
    sim::Machine machine;
    machine.codePage = 932;
    const struct {
        const char* name;
        const char* alias;
    } kCases[] = {
        {"Long Folder Name", "LONGFO~1"},
        {"Long Folder Names", "LONGFO~2"},
        {"readme.txt", "readme.txt"},
        {"README.TXT.bak", "README~1.BAK"},
        {"Readme Document.html", "README~1.HTM"},
        {"Readme Documents.html", "README~2.HTM"},
        {"a b", "AB~1"},
        {"x.tar.gz", "XTAR~1.GZ"},
        {"name+1;2.txt", "NAME_1~1.TXT"},
        {".profile", "PROFIL~1"},
        {"abcdefghi", "ABCDEF~1"},
        {"\x83\x41\x83\x43\x83\x45\x83\x47.document", "\x83\x41\x83\x43\x83\x45~1.DOC"},
    };
    for (const auto& c : kCases)
        machine.AddFile(std::string("C:\\Data\\") + c.name, "x");
    for (const auto& c : kCases) {
        EXPECT_EQ(machine.ShortName(std::string("C:\\Data\\") + c.name), c.alias) << c.name;
        EXPECT_TRUE(machine.IsFile(std::string("C:\\Data\\") + c.alias)) << c.alias;
    }
}

TEST(SimAliases, TheNumberGrowsIntoTheStemAndAnAliasOutlivesItsNeighbours) {
    sim::Machine machine;
    for (int i = 1; i <= 10; ++i)
        machine.AddFolder("C:\\Data\\Long Folder Name " + std::to_string(i));
    EXPECT_EQ(machine.ShortName("C:\\Data\\Long Folder Name 9"), "LONGFO~9");
    EXPECT_EQ(machine.ShortName("C:\\Data\\Long Folder Name 10"), "LONGF~10");
    // The first one going frees its alias for the next name made, not for the others.
    ASSERT_TRUE(platform::RemoveFolder("C:\\Data\\Long Folder Name 1"));
    EXPECT_EQ(machine.ShortName("C:\\Data\\Long Folder Name 2"), "LONGFO~2");
    ASSERT_TRUE(platform::CreateFolder("C:\\Data\\Long Folder Name 11"));
    EXPECT_EQ(machine.ShortName("C:\\Data\\Long Folder Name 11"), "LONGFO~1");
    // A rename gives the entry the alias of its new name there.
    ASSERT_TRUE(platform::MoveFileTo("C:\\Data\\LONGFO~2", "C:\\Data\\Other Folder Name"));
    EXPECT_EQ(machine.ShortName("C:\\Data\\Other Folder Name"), "OTHERF~1");
    EXPECT_FALSE(platform::PathExists("C:\\Data\\LONGFO~2"));
}

TEST(SimLinks, AtMostSixtyThreeLinksAreFollowedOnOnePath) {
    // Beyond them, and in a loop, a call fails with ERROR_CANT_RESOLVE_FILENAME.
    sim::Machine machine;
    machine.AddFile("C:\\Target\\file.txt", "x");
    for (int i = 1; i <= 64; ++i)
        machine.AddFolderLink("C:\\Links\\" + std::to_string(i),
                              i == 64 ? "C:\\Target" : "C:\\Links\\" + std::to_string(i + 1));
    machine.AddFileLink("C:\\Links\\loop", "loop"); // relative: beside itself
    std::vector<sim::FileCall> told;
    machine.callObserver.returned = [&](const sim::FileCall& call) { told.push_back(call); };
    EXPECT_TRUE(platform::CopyFileTo("C:\\Links\\2\\file.txt", "C:\\copy63"));
    EXPECT_FALSE(platform::CopyFileTo("C:\\Links\\1\\file.txt", "C:\\copy64"));
    EXPECT_FALSE(platform::CopyFileTo("C:\\Links\\loop", "C:\\copy"));
    EXPECT_FALSE(platform::RemoveFile("C:\\Links\\1\\file.txt"));
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[1].error, sim::kErrorCantResolveFilename);
    EXPECT_EQ(told[2].error, sim::kErrorCantResolveFilename);
    EXPECT_EQ(told[3].error, sim::kErrorCantResolveFilename);
    // The loop itself is an entry like any other: it goes.
    EXPECT_TRUE(platform::RemoveFile("C:\\Links\\loop"));
}

TEST(SimLinks, ARelativeTargetIsTakenFromTheLinksFolder) {
    sim::Machine machine;
    machine.AddFile("C:\\App\\Data\\file.txt", "data");
    machine.AddFolderLink("C:\\App\\Bin\\data", "..\\Data");
    machine.AddFileLink("C:\\App\\Bin\\file", "data\\file.txt");
    EXPECT_EQ(machine.FileText("C:\\App\\Bin\\file"), "data");
    EXPECT_EQ(platform::FinalPath("C:\\APP\\BIN\\FILE"), "C:\\App\\Data\\file.txt");
    EXPECT_EQ(machine.LinkTarget("C:\\App\\Bin\\file"), "data\\file.txt");
    // Moved elsewhere, it names what is beside it there.
    ASSERT_TRUE(platform::MoveFileTo("C:\\App\\Bin\\file", "C:\\file"));
    EXPECT_FALSE(platform::FinalPath("C:\\file").has_value());
    EXPECT_TRUE(machine.IsLink("C:\\file"));
}

TEST(SimLinks, RightsAreThoseOfWhereTheEntryIs) {
    // A user may remove a link in a folder of their own, not what it leads to in a folder of
    // administrators.
    sim::Machine machine;
    machine.AddFile("C:\\Program Files\\App\\app.exe", "x");
    machine.AddFolder("C:\\Users\\Me").writers = sim::Writers::Everyone;
    machine.AddFolderLink("C:\\Users\\Me\\app", "C:\\Program Files\\App");
    machine.userIsAdministrator = false;
    EXPECT_FALSE(machine.MayChange("C:\\Users\\Me\\app\\app.exe"));
    EXPECT_TRUE(machine.MayChange("C:\\Users\\Me\\app"));
    EXPECT_FALSE(platform::RemoveFile("C:\\Users\\Me\\app\\app.exe"));
    EXPECT_FALSE(platform::CopyFileTo("C:\\Users\\Me\\app\\app.exe", "C:\\Users\\Me\\app\\b.exe"));
    EXPECT_TRUE(platform::CopyFileTo("C:\\Users\\Me\\app\\app.exe", "C:\\Users\\Me\\b.exe"));
    EXPECT_TRUE(platform::RemoveFolder("C:\\Users\\Me\\app"));
    EXPECT_TRUE(machine.IsFile("C:\\Program Files\\App\\app.exe"));
}

TEST(SimLinks, TheCurrentFolderIsKeptByWhatItIsNotByItsSpelling) {
    // A process's current folder cannot be removed by any name; a link to it can.
    sim::Machine machine;
    machine.AddFolder("C:\\Work");
    machine.AddFolderLink("C:\\Here", "C:\\Work");
    ASSERT_TRUE(platform::SetCurrentFolder("C:\\Here"));
    EXPECT_EQ(platform::CurrentFolder(), "C:\\Here");
    EXPECT_FALSE(platform::RemoveFolder("C:\\Work"));
    EXPECT_TRUE(platform::RemoveFolder("C:\\Here"));
    EXPECT_TRUE(machine.IsFolder("C:\\Work"));
}

TEST(SimLinks, APictureTellsALinkAddedRemovedOrRetargeted) {
    sim::Machine machine;
    machine.AddFile("C:\\A\\file.txt", "x");
    machine.AddFile("C:\\B\\file.txt", "x");
    machine.AddFolderLink("C:\\Old", "C:\\A");
    machine.AddFolderLink("C:\\Moved", "C:\\A");
    const sim::Snapshot before = sim::Snapshot::Of(machine);
    // A link is pictured as itself, not as what it leads to.
    EXPECT_EQ(before.files.count("c:\\old\\file.txt"), 0u);
    EXPECT_EQ(before.files.at("c:\\old").link, "C:\\A");
    ASSERT_TRUE(platform::RemoveFolder("C:\\Old"));
    ASSERT_TRUE(platform::RemoveFolder("C:\\Moved"));
    machine.AddFolderLink("C:\\Moved", "C:\\B");
    machine.AddFileLink("C:\\New", "C:\\B\\file.txt");
    std::vector<std::string> described;
    for (const sim::Change& change : sim::Compare(before, sim::Snapshot::Of(machine)))
        described.push_back(change.Describe());
    EXPECT_EQ(described,
              (std::vector<std::string>{
                  "changed folder C:\\Moved: folder link to C:\\A -> folder link to C:\\B",
                  "removed folder C:\\Old: folder link to C:\\A",
                  "added file C:\\New: file link to C:\\B\\file.txt",
              }));
}

TEST(SimPaths, DevicePrefixesReachWhatTheirPathReaches) {
    sim::Machine machine;
    machine.AddFile("C:\\Data\\Long File Name.txt", "x");
    machine.currentDirectory = "C:\\Data";
    const struct {
        const char* path;
        bool reaches;
    } kCases[] = {
        {"\\\\?\\C:\\Data\\Long File Name.txt", true},
        {"\\\\?\\C:\\DATA\\LONGFI~1.TXT", true},
        {"\\\\.\\C:\\Data\\..\\Data\\Long File Name.txt", true},
        {"\\\\?\\C:\\Data\\..\\Data\\Long File Name.txt", false},
        {"\\\\?\\C:\\Data\\\\Long File Name.txt", false},
        {"\\\\?\\C:\\Data\\Long File Name.txt.", false},
        {"\\\\?\\Data\\Long File Name.txt", false}, // no drive: not the current folder's
        {"\\\\?\\UNC\\server\\share\\Long File Name.txt", false},
        {"\\\\.\\PhysicalDrive0", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(machine.IsFile(c.path), c.reaches) << c.path;
    EXPECT_EQ(platform::FullLongName("\\\\?\\C:\\DATA\\LONGFI~1.TXT"),
              "C:\\DATA\\Long File Name.txt");
}
