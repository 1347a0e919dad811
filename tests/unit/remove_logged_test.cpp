// Removing the shortcuts, files and folders that a log records.
#include "tests/unit/engine_fixture.h"

#include "platform/delayed_move.h"
#include "platform/files.h"
#include "records/remove_logged.h"
#include "simrun/restart.h"

namespace {

class RemoveLoggedTest : public EngineTest {
  protected:
    const std::string log = Dst("PictrvUnInst.log");

    void WriteLog(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines)
            text += line + "\r\n";
        machine.AddFile(log, text);
    }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(RemoveLoggedTest, ShortcutsGoThenMadeFoldersAndTheParentsTheyLeaveEmpty) {
    const std::string group = std::string(kUserPrograms) + "\\Tools\\Pictorva 6";
    machine.AddFile(group + "\\Pictorva 6.lnk", "l");
    machine.AddFile("C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk", "l");
    machine.AddFile(std::string(kUserPrograms) + "\\Other.lnk", "o");
    WriteLog({"Made Dir: " + group, "Shell Link: " + group + "\\Pictorva 6.lnk",
              "Shell Link: C:\\Users\\Ann\\Desktop\\Pictorva 6.lnk",
              "Shell Link: C:\\Users\\Ann\\Desktop\\missing.lnk"});
    records::RemoveLinksAndMadeFolders(log);
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Tools"));
    EXPECT_EQ(machine.List(kUserPrograms), (Strings{"Other.lnk", "Startup"}));
    EXPECT_EQ(machine.List("C:\\Users\\Ann\\Desktop"), Strings{});
}

TEST_F(RemoveLoggedTest, AMadeFolderThatHoldsAFileStaysWithItsParents) {
    // Its shortcut goes, but the user's file keeps the folder and so its parents; a missing
    // folder changes nothing; the lines after them are still acted on.
    const std::string group = std::string(kUserPrograms) + "\\Tools\\Pictorva 6";
    const std::string other = std::string(kUserPrograms) + "\\Other\\Sub";
    machine.AddFile(group + "\\notes.txt", "n");
    machine.AddFile(group + "\\Pictorva 6.lnk", "l");
    machine.AddFolder(other);
    WriteLog({"Made Dir: " + group, "Made Dir: C:\\Nowhere\\At All", "Made Dir: " + other,
              "Shell Link: " + group + "\\Pictorva 6.lnk"});
    records::RemoveLinksAndMadeFolders(log);
    EXPECT_EQ(machine.List(group), Strings{"notes.txt"});
    EXPECT_TRUE(machine.IsFolder(std::string(kUserPrograms) + "\\Tools"));
    EXPECT_FALSE(machine.IsFolder(std::string(kUserPrograms) + "\\Other"));
    EXPECT_TRUE(machine.IsFolder(kUserPrograms));
}

TEST_F(RemoveLoggedTest, ListedFilesGoFromTheFolder) {
    // Targets rather than names, wildcards in subfolders, " | " notes, every file prefix,
    // read-only and hidden files; other files stay.
    machine.AddFile(Dst("a.dll"), "a");
    machine.AddFile(Dst("b.dll"), "b");
    machine.AddFile(Dst("x.exe"), "x");
    machine.AddFile(Dst("y.dll"), "y", 0x23);
    machine.AddFile(Dst("z64.dll"), "z");
    machine.AddFile(Dst("mfc42.dll"), "m");
    machine.AddFile(Dst("over.ini"), "o");
    machine.AddFile(Dst("Help\\one.chm"), "1");
    machine.AddFile(Dst("Help\\two.CHM"), "2");
    machine.AddFile(Dst("Data\\keep.dat"), "k");
    WriteLog({"File Copy: a.dll >  b.dll", "File Copy: Help\\*.chm", "File Copy: x.exe | note",
              "File Del: y.dll", "File Copy x64: z64.dll", "File Copy ind: mfc42.dll",
              "File Overwrite: over.ini", "Make Dir: Help", "Make Dir: Data",
              "Shell Link: " + Dst("a.dll")});
    records::RemoveListedFiles(log, kInstall);
    EXPECT_EQ(machine.List(kInstall), (Strings{"a.dll", "Data", "PictrvUnInst.log"}));
    // A second run finds nothing more to do.
    records::RemoveListedFiles(log, kInstall);
    EXPECT_EQ(machine.List(kInstall), (Strings{"a.dll", "Data", "PictrvUnInst.log"}));
}

TEST_F(RemoveLoggedTest, AFileStagedForTheRestartGoesWithItsFile) {
    // Its rename waits for the next start: left, it would bring the file back into a folder
    // the uninstall emptied.
    machine.AddFile(Dst("readme.txt"), "old");
    machine.AddFile(Dst("readme.txt.new"), "new");
    ASSERT_TRUE(
        platform::ScheduleDelayedMove(Dst("readme.txt.new"), Dst("readme.txt").c_str(), true));
    WriteLog({"File Copy: readme.txt"});
    records::RemoveListedFiles(log, kInstall);
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.List(kInstall), (Strings{"PictrvUnInst.log"}));
}

TEST_F(RemoveLoggedTest, ANoteMarkInThePrefixLeavesTheLineWithoutAnEntry) {
    // " | " may take the blank that ends the prefix: nothing is left to delete for that line,
    // and the lines after it are still read.
    machine.AddFile(Dst("keep.dll"), "k");
    machine.AddFile(Dst("old.dll"), "o");
    WriteLog({"File Del: | keep.dll", "File Copy: | ", "File Del: old.dll"});
    records::RemoveListedFiles(log, kInstall);
    EXPECT_EQ(machine.List(kInstall), (Strings{"keep.dll", "PictrvUnInst.log"}));
}

TEST_F(RemoveLoggedTest, OnePrefixLeavesTheOtherFileLinesAlone) {
    machine.AddFile(Dst("old.dll"), "o");
    machine.AddFile(Dst("keep.dll"), "k");
    machine.AddFolder(Dst("Empty"));
    machine.AddFile(Dst("Full\\f"), "f");
    WriteLog({"File Copy: keep.dll", "File Del: old.dll", "Make Dir: Empty", "Make Dir: Full"});
    records::RemoveListedFiles(log, std::string(kInstall) + "\\", "File Del: ");
    EXPECT_EQ(machine.List(kInstall), (Strings{"Full", "keep.dll", "PictrvUnInst.log"}));
}

TEST_F(RemoveLoggedTest, NestedMakeDirFoldersAllGo) {
    // Installing lists a folder before its subfolders; each is empty when its turn comes.
    machine.AddFile(Dst("Help\\Images\\Small\\a.png"), "a");
    machine.AddFile(Dst("Help\\b.htm"), "b");
    WriteLog({"Make Dir: Help", "Make Dir: Help\\Images", "Make Dir: Help\\Images\\Small",
              "File Copy: Help\\Images\\Small\\*.png", "File Copy: Help\\*.htm"});
    records::RemoveListedFiles(log, kInstall);
    EXPECT_EQ(machine.List(kInstall), (Strings{"PictrvUnInst.log"}));
}

TEST_F(RemoveLoggedTest, WhatCannotGoStaysAndNothingUnnamedIsTouched) {
    // A file in use or protected stays, and so does its folder. A line whose target is empty
    // names nothing, not the file before its ">"; overlong lines and names name nothing.
    machine.AddFile(Dst("held.dll"), "h").hold = sim::Hold::RunningImage;
    machine.AddFile(Dst("Help\\locked.chm"), "l").undeletable = true;
    machine.AddFile(Dst("named.dll"), "n");
    machine.AddFile(Dst("other.dll"), "o");
    WriteLog({"File Copy: held.dll", "File Copy: Help\\*.chm", "File Copy: nothing\\*.*",
              "File Copy: named.dll >", "File Copy: *.dll > ", "Make Dir: Help",
              "File Copy: " + std::string(400, 'q'),
              "File Del: " + std::string(600, 'r') + "other.dll"});
    records::RemoveListedFiles(log, kInstall);
    EXPECT_EQ(machine.List(kInstall),
              (Strings{"held.dll", "Help", "named.dll", "other.dll", "PictrvUnInst.log"}));
    EXPECT_TRUE(machine.IsFile(Dst("Help\\locked.chm")));
}

TEST_F(RemoveLoggedTest, DeleteMatchingCountsFilesOnly) {
    // Subfolders and "." pass through the deletion and are not counted.
    machine.AddFile(Dst("a.txt"), "a");
    machine.AddFile(Dst("b"), "b", 0x21);
    machine.AddFolder(Dst("Sub"));
    EXPECT_EQ(records::DeleteMatchingFiles("*.*", kInstall), 2);
    EXPECT_EQ(machine.List(kInstall), (Strings{"Sub"}));
    EXPECT_EQ(records::DeleteMatchingFiles("*.*", kInstall), 0);
    EXPECT_EQ(records::DeleteMatchingFiles("*.*", "C:\\Missing"), 0);
}

TEST_F(RemoveLoggedTest, ASweepClearsTheFolderItselfButLeavesItsParentAsItIs) {
    // "." is the group, cleared so that it can be removed; ".." is the Programs folder.
    const std::string group = std::string(kUserPrograms) + "\\Pictorva 6";
    machine.AddFile(group + "\\Pictorva 6.lnk", "l");
    machine.AddFolder(kUserPrograms).attributes =
        platform::kAttrReadOnly | platform::kAttrDirectory;
    machine.AddFolder(group).attributes =
        platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrDirectory;
    EXPECT_EQ(records::DeleteMatchingFiles("*.*", group), 1);
    EXPECT_EQ(platform::GetFileAttrs(kUserPrograms),
              platform::kAttrReadOnly | platform::kAttrDirectory);
    EXPECT_EQ(platform::GetFileAttrs(group), platform::kAttrDirectory);
}

TEST_F(RemoveLoggedTest, PathsBeyondTheBufferAreRefusedWhole) {
    // A folder and pattern longer than 259 characters are not acted on, even where the
    // path they spell would name a file.
    const std::string deep = "C:\\" + std::string(250, 'd');
    machine.AddFile(deep + "\\abc", "a");
    EXPECT_EQ(records::DeleteMatchingFiles(std::string(10, 'x') + "\\..\\abc", deep), 0);
    EXPECT_TRUE(machine.IsFile(deep + "\\abc"));
    EXPECT_EQ(records::DeleteMatchingFiles("abc", deep), 1);
}

TEST_F(RemoveLoggedTest, AMissingLogRemovesNothing) {
    machine.AddFile(Dst("a.dll"), "a");
    records::RemoveLinksAndMadeFolders(Dst("install.log"));
    records::RemoveListedFiles(Dst("install.log"), kInstall);
    EXPECT_EQ(machine.List(kInstall), (Strings{"a.dll"}));
}
