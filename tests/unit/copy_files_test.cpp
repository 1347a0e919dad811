// Copying what the file manifest names into the install folder.
#include "tests/unit/engine_fixture.h"

#include "install/copy_files.h"
#include "platform/files.h"
#include "run_report/run_record.h"

namespace {

class CopyFilesTest : public EngineTest {
  protected:
    void Run() { install::CopyManifestFiles(Src("PictrvUnInst.log")); }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(CopyFilesTest, PlainAndTargetedEntriesAndFolders) {
    machine.AddFile(Src("Pictrv6.exe"), "exe");
    machine.AddFile(Src("a.dll"), "a");
    machine.AddFile(Src("Help\\one.chm"), "1");
    machine.AddFile(Src("Help\\two.chm"), "2");
    machine.AddFile(Src("Help\\skip.txt"), "s");
    WriteManifest({"File Copy: Pictrv6.exe", "File Copy: a.dll  >  b.dll", "Make Dir: Help",
                   "File Copy: Help\\*.chm", "Make Dir: Help"});
    Run();
    EXPECT_EQ(machine.List(kInstall), (Strings{"b.dll", "Help", "Pictrv6.exe"}));
    EXPECT_EQ(machine.FileText(Dst("b.dll")), "a");
    EXPECT_EQ(machine.List(Dst("Help")), (Strings{"one.chm", "two.chm"}));
}

TEST_F(CopyFilesTest, X64LinesOnlyOn64BitWindowsAndInManifestOrder) {
    machine.AddFile(Src("filter.dll"), "32");
    machine.AddFile(Src("filter64.dll"), "64");
    WriteManifest({"File Copy: filter.dll", "File Copy x64: filter64.dll > filter.dll",
                   "File Copy x64: filter64.dll"});
    for (bool is64 : {false, true}) {
        sim::Machine nested; // a second computer, shaped like the first
        nested.system.is64Bit = is64;
        nested.programPath = Src("setup.exe");
        nested.AddFile(Src("filter.dll"), "32");
        nested.AddFile(Src("filter64.dll"), "64");
        nested.AddFile(Src("PictrvUnInst.log"), machine.FileText(Src("PictrvUnInst.log")));
        Run();
        EXPECT_EQ(nested.FileText(Dst("filter.dll")), is64 ? "64" : "32") << is64;
        EXPECT_EQ(nested.IsFile(Dst("filter64.dll")), is64);
    }
}

TEST_F(CopyFilesTest, SharedModulesOnlyWhereWindowsLacksThem) {
    // The setup's own copy beside it would be found first; it is hidden during the check
    // and back under its own name afterwards, whatever the answer.
    for (bool windowsHasIt : {true, false}) {
        sim::Machine nested;
        nested.programPath = Src("setup.exe");
        if (windowsHasIt)
            nested.AddFile("C:\\Windows\\System32\\mfc42.dll", "system");
        nested.AddFile(Src("mfc42.dll"), "ours");
        nested.AddFile(Src("PictrvUnInst.log"), "File Copy ind: mfc42.dll\r\n"
                                                "File Copy ind: mfc42.dll > shared.dll\r\n");
        Run();
        EXPECT_EQ(nested.IsFile(Dst("mfc42.dll")), !windowsHasIt);
        EXPECT_EQ(nested.IsFile(Dst("shared.dll")), !windowsHasIt);
        EXPECT_EQ(nested.List(kSource), (Strings{"mfc42.dll", "PictrvUnInst.log"}));
        EXPECT_TRUE(nested.system.loadedModules.empty());
    }
}

TEST_F(CopyFilesTest, AModuleThatCannotBeHiddenIsInstalledUnloaded) {
    // Its copy beside the setup would answer for Windows: it is neither loaded nor taken for
    // Windows' own, and the product gets its module.
    machine.AddFile(Src("mfc42.dll"), "ours");
    machine.FailCalls("MoveFileTo", Src("mfc42.dll"));
    WriteManifest({"File Copy ind: mfc42.dll"});
    Run();
    EXPECT_EQ(machine.FileText(Dst("mfc42.dll")), "ours");
    EXPECT_EQ(machine.List(kSource), (Strings{"mfc42.dll", "PictrvUnInst.log"}));
    EXPECT_TRUE(machine.system.loadedModules.empty());
}

TEST_F(CopyFilesTest, AModuleThatStaysHiddenIsInstalledAllTheSame) {
    // Its name could not be given back after the check: it is installed from the hidden one,
    // under its own (and a target's), and the next run gives it its name back.
    machine.AddFile(Src("mfc42.dll"), "ours");
    machine.AddFolder(kInstall); // made by an earlier line, as a line with a target needs
    // Once the module is asked for, no move succeeds.
    machine.callObserver.entered = [this](const sim::Machine::PlatformCall& call) {
        if (std::string(call.name) == "ScopedModule::Load")
            machine.FailCalls("MoveFileTo");
    };
    WriteManifest({"File Copy ind: mfc42.dll", "File Copy ind: mfc42.dll > shared.dll"});
    Run();
    machine.callObserver.entered = nullptr;
    machine.StopFailing("MoveFileTo");
    EXPECT_EQ(machine.FileText(Dst("mfc42.dll")), "ours");
    EXPECT_EQ(machine.FileText(Dst("shared.dll")), "ours");
    Run();
    EXPECT_EQ(machine.List(kSource), (Strings{"mfc42.dll", "PictrvUnInst.log"}));
}

TEST_F(CopyFilesTest, AWildcardMatchingNothingLeavesTheInstallFolderUnmade) {
    WriteManifest({"File Copy: *.none", "File Copy: missing.dll", "File Copy: gone.dll > x.dll"});
    Run();
    EXPECT_FALSE(machine.IsFolder(kInstall));
    EXPECT_FALSE(machine.IsFolder("C:\\Program Files\\Quillmark"));
}

TEST_F(CopyFilesTest, AMatchMakesTheWholeFolderChain) {
    machine.AddFile(Src("a.dll"), "a");
    WriteManifest({"File Copy: a.dll"});
    Run();
    EXPECT_TRUE(machine.IsFile(Dst("a.dll")));
}

TEST_F(CopyFilesTest, ASubfolderPatternNeedsItsFolderMadeFirst) {
    machine.AddFolder(kInstall);
    machine.AddFile(Src("Help\\one.chm"), "1");
    WriteManifest({"File Copy: Help\\*.chm"});
    Run();
    EXPECT_EQ(machine.List(kInstall), Strings{});
}

TEST_F(CopyFilesTest, AStagedFileLetsItsWildcardLineGoOnAndAFailureEndsIt) {
    // b.dll in use can only be staged for the next start: c.dll is still copied. A folder in
    // the way of b.dll is a failure: c.dll is then not copied, and both are recorded failed.
    struct Case {
        bool folderInTheWay;
        Strings installFolder;
        Strings installed, staged, failed;
    };
    const Case cases[] = {
        {false,
         {"a.dll", "b.dll", "b.dll.new", "c.dll", "d.exe"},
         {Dst("a.dll"), Dst("c.dll"), Dst("d.exe")},
         {Dst("b.dll")},
         {}},
        {true,
         {"a.dll", "b.dll", "d.exe"},
         {Dst("a.dll"), Dst("d.exe")},
         {},
         {Dst("b.dll"), Dst("c.dll")}},
    };
    for (const Case& c : cases) {
        sim::Machine nested;
        nested.programPath = Src("setup.exe");
        run_report::theRunRecord = run_report::RunRecord();
        for (const char* name : {"a.dll", "b.dll", "c.dll", "d.exe"})
            nested.AddFile(Src(name), name);
        if (c.folderInTheWay)
            nested.AddFolder(Dst("b.dll"));
        else
            nested.AddFile(Dst("b.dll"), "old").hold = sim::Hold::Exclusive;
        nested.AddFile(Src("PictrvUnInst.log"), "File Copy: *.dll\r\nFile Copy: d.exe\r\n");
        Run();
        EXPECT_EQ(nested.List(kInstall), c.installFolder) << c.folderInTheWay;
        EXPECT_EQ(run_report::theRunRecord.installed, c.installed) << c.folderInTheWay;
        EXPECT_EQ(run_report::theRunRecord.staged, c.staged) << c.folderInTheWay;
        EXPECT_EQ(run_report::theRunRecord.failed, c.failed) << c.folderInTheWay;
    }
}

TEST_F(CopyFilesTest, AFileMissingFromThePackageIsRecordedFailed) {
    // Named plainly or with a target, the file is expected; a wildcard may match nothing.
    machine.AddFile(Src("here.dll"), "h");
    WriteManifest({"File Copy: here.dll", "File Copy: gone.dll", "File Copy: lost.dat > kept.dat",
                   "File Copy: *.pvf"});
    Run();
    EXPECT_EQ(run_report::theRunRecord.installed, Strings{Dst("here.dll")});
    EXPECT_EQ(run_report::theRunRecord.failed, (Strings{Dst("gone.dll"), Dst("kept.dat")}));
}

TEST_F(CopyFilesTest, AWildcardWhoseSearchFailsIsRecordedFailed) {
    // The package's matches are unknown from the failure on: the pattern is failed, and the
    // run does not pass for whole. Before it, what was found is installed.
    struct Case {
        const char* call;
        Strings installed;
    };
    const Case cases[] = {
        {"FileSearch::Start", {}},
        {"FileSearch::Next", {Dst("a.pvf")}},
    };
    for (const Case& c : cases) {
        sim::Machine nested;
        nested.programPath = Src("setup.exe");
        nested.AddFile(Src("a.pvf"), "a");
        nested.AddFile(Src("b.pvf"), "b");
        nested.AddFile(Src("PictrvUnInst.log"), "File Copy: *.pvf\r\n");
        run_report::theRunRecord = run_report::RunRecord();
        nested.FailCalls(c.call);
        Run();
        EXPECT_EQ(run_report::theRunRecord.installed, c.installed) << c.call;
        EXPECT_EQ(run_report::theRunRecord.failed, Strings{Dst("*.pvf")}) << c.call;
    }
}

TEST_F(CopyFilesTest, FoldersMatchingAWildcardAreNotCopiedNorDisturbed) {
    machine.AddFile(Src("Data\\inner.txt"), "source");
    machine.AddFile(Src("z.txt"), "z");
    machine.AddFile(Dst("Data\\keep.txt"), "keep");
    EXPECT_EQ(install::CopyMatchingFiles("*.*", kInstall, kSource), 1);
    EXPECT_EQ(machine.List(Dst("Data")), (Strings{"keep.txt"}));
    EXPECT_TRUE(machine.IsFile(Dst("z.txt")));
}

TEST_F(CopyFilesTest, BadManifestLinesArePassedOver) {
    // Other letter case, a leading blank, a " | " note on a copy line, a line longer than the
    // buffer (its tail has no prefix), a missing file: only the good lines act.
    machine.AddFile(Src("good.dll"), "g");
    machine.AddFile(Src("x.dll"), "x");
    machine.AddFile(Src("long.dll"), "l");
    WriteManifest({"file copy: x.dll", " File Copy: x.dll", "File Copy: x.dll | note",
                   "garbage \x01\xff", "", "File Copy: missing.dll",
                   "Make Dir: " + std::string(600, 'm') + "File Copy: long.dll",
                   "File Copy: " + std::string(520, 'n'), "File Copy: good.dll"});
    Run();
    EXPECT_EQ(machine.List(kInstall), (Strings{"good.dll"}));
    EXPECT_EQ(machine.List(kSource),
              (Strings{"good.dll", "long.dll", "PictrvUnInst.log", "x.dll"}));
}

TEST_F(CopyFilesTest, AnUnreadableManifestLineEndsTheWalkWithTheManifestFailed) {
    // A read error is no end of the file: the files of the lines after it were not installed.
    machine.AddFile(Src("a.dll"), "a");
    machine.AddFile(Src("b.dll"), "b");
    WriteManifest({"File Copy: a.dll", "File Copy: b.dll"});
    machine.FailCalls("StreamFile::GetLine", Src("PictrvUnInst.log"), 1);
    Run();
    EXPECT_EQ(run_report::theRunRecord.installed, Strings{Dst("a.dll")});
    EXPECT_EQ(run_report::theRunRecord.failed, Strings{Src("PictrvUnInst.log")});
}

TEST_F(CopyFilesTest, AMissingManifestCopiesNothing) {
    machine.AddFile(Src("a.dll"), "a");
    Run();
    EXPECT_FALSE(machine.IsFolder(kInstall));
    EXPECT_EQ(run_report::theRunRecord.failed, Strings{Src("PictrvUnInst.log")});
}

TEST_F(CopyFilesTest, AManifestThatCannotBeOpenedIsRecordedFailed) {
    // Nothing is installed, and the run does not pass for a whole one.
    machine.AddFile(Src("a.dll"), "a");
    WriteManifest({"File Copy: a.dll"});
    machine.FailCalls("StreamFile::Open", Src("PictrvUnInst.log"));
    Run();
    EXPECT_FALSE(machine.IsFolder(kInstall));
    EXPECT_TRUE(run_report::theRunRecord.installed.empty());
    EXPECT_EQ(run_report::theRunRecord.failed, Strings{Src("PictrvUnInst.log")});
}

TEST_F(CopyFilesTest, TheWow64AnswerIsFalseWhereWindowsCannotGiveIt) {
    machine.system.is64Bit = true;
    EXPECT_TRUE(install::RunningUnderWow64());
    machine.FailCalls("AskIsWow64Process");
    EXPECT_FALSE(install::RunningUnderWow64());
    machine.StopFailing("AskIsWow64Process");
    machine.system.hasIsWow64Process = false;
    EXPECT_FALSE(install::RunningUnderWow64());
}
