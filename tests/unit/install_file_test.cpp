// Putting one file in place, over files that are read-only, hidden or in use, and the
// operations deferred to the next start of Windows.
#include "tests/unit/engine_fixture.h"

#include <functional>

#include "install/install_file.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "simrun/restart.h"

namespace {

class InstallFileTest : public EngineTest {
  protected:
    const std::string dest = "C:\\App";
    const std::string x = "C:\\App\\x.dll";

    InstallFileTest() {
        machine.AddFile(Src("x.dll"), "new", 0x20);
        machine.AddFile(x, "old", 0x20);
    }

    std::string WinInitText() const { return machine.FileText("C:\\Windows\\WININIT.INI"); }
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(InstallFileTest, PlainReadOnlyAndHiddenDestinationsAreReplaced) {
    // The new file carries the source file's attributes; nothing waits for a restart.
    for (std::uint32_t attributes : {0x20u, 0x21u, 0x22u, 0x23u}) {
        machine.AddFile(x, "old", attributes);
        EXPECT_TRUE(install::InstallFile("x.dll", kSource, dest)) << attributes;
        EXPECT_EQ(machine.FileText(x), "new");
        EXPECT_EQ(platform::GetFileAttrs(x), 0x20u);
    }
    EXPECT_TRUE(install::InstallFile("x.dll", kSource, "C:\\App\\", "y.dll"));
    EXPECT_EQ(machine.FileText("C:\\App\\y.dll"), "new");
    EXPECT_TRUE(PendingOperations().empty());
}

TEST_F(InstallFileTest, AMissingSourceFails) {
    EXPECT_FALSE(install::InstallFile("none.dll", kSource, dest));
    EXPECT_EQ(machine.FileText(x), "old");
}

TEST_F(InstallFileTest, ACopyCutShortLeavesNoPartOfTheFileBehind) {
    // A copy that runs out of disk part way leaves the first part of a file that was not
    // there: it is taken away, whether it was to be the file itself or its staged copy.
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::string cut;  // the copy that fails part way
        std::string gone; // what must not be left
        std::string kept; // the product file, and its bytes after the run ("" for none)
    } kCases[] = {
        {"a new file", nullptr, "C:\\App\\y.dll", "C:\\App\\y.dll", ""},
        {"the staged copy of a running file",
         [&] { machine.Find(x)->hold = sim::Hold::RunningImage; }, x + ".new", x + ".new", "old"},
        {"a copy within one folder", nullptr, Src("y.dll"), Src("y.dll"), ""},
    };
    for (const auto& c : kCases) {
        machine.AddFile(Src("x.dll"), "new", 0x20);
        machine.AddFile(x, "old", 0x20);
        if (c.setUp)
            c.setUp();
        machine.FailCalls("CopyFileTo", c.cut, 0, sim::FailureMode::HalfWritten);
        const bool inFolder = c.cut == Src("y.dll");
        const bool y = c.cut.find("y.dll") != std::string::npos;
        EXPECT_FALSE(install::InstallFile("x.dll", kSource, inFolder ? kSource : dest,
                                          y ? std::optional<std::string>("y.dll") : std::nullopt))
            << c.name;
        EXPECT_FALSE(machine.IsFile(c.gone)) << c.name;
        if (!c.kept.empty()) {
            EXPECT_EQ(machine.FileText(x), c.kept) << c.name;
        }
        machine.StopFailing("CopyFileTo");
    }
}

TEST_F(InstallFileTest, WithinOneFolder) {
    // Under its own name nothing is done; under another name the copy replaces that file,
    // unless it cannot be deleted, which is left alone and reported done.
    EXPECT_TRUE(install::InstallFile("x.dll", "c:\\source\\", kSource));
    EXPECT_EQ(machine.List(kSource), (Strings{"x.dll"}));
    EXPECT_TRUE(install::InstallFile("x.dll", kSource, kSource, "y.dll"));
    EXPECT_EQ(machine.FileText(Src("y.dll")), "new");
    machine.AddFile(Src("z.dll"), "held").hold = sim::Hold::Exclusive;
    EXPECT_TRUE(install::InstallFile("x.dll", kSource, kSource, "z.dll"));
    EXPECT_EQ(machine.FileText(Src("z.dll")), "held");
    EXPECT_TRUE(PendingOperations().empty());
}

TEST_F(InstallFileTest, ARunningFileIsMovedAsideAndTheOldCopyGoesAtRestart) {
    // An earlier ".old" file that can be deleted makes way: its name is used again.
    for (const bool earlierOld : {false, true}) {
        SCOPED_TRACE(earlierOld ? "earlier .old" : "no .old");
        machine.AddFile(x, "old").hold = sim::Hold::RunningImage;
        if (earlierOld)
            machine.AddFile(x + ".old", "older");
        EXPECT_TRUE(install::InstallFile("x.dll", kSource, dest));
        EXPECT_EQ(machine.FileText(x), "new");
        EXPECT_EQ(machine.FileText(x + ".old"), "old");
        EXPECT_FALSE(machine.IsFile(x + ".old2"));
        // The staged file's replacing rename, which finds it gone into place, and the old
        // copy's deletion.
        EXPECT_EQ(PendingOperations(), (Strings{"\\??\\C:\\App\\x.dll.new", "!\\??\\C:\\App\\x.dll",
                                                "\\??\\C:\\App\\x.dll.old", ""}));
        simrun::RestartWindows(machine);
        EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
        EXPECT_TRUE(PendingOperations().empty());
    }
}

TEST_F(InstallFileTest, AnUndeletableOldCopyMakesWayForOld2) {
    machine.Find(x)->hold = sim::Hold::RunningImage;
    machine.AddFile(x + ".old", "older").hold = sim::Hold::RunningImage;
    machine.AddFile(x + ".old2", "stale");
    EXPECT_TRUE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(machine.FileText(x), "new");
    EXPECT_EQ(machine.FileText(x + ".old2"), "old");
    EXPECT_EQ(PendingOperations(),
              (Strings{"\\??\\C:\\App\\x.dll.old", "", "\\??\\C:\\App\\x.dll.new",
                       "!\\??\\C:\\App\\x.dll", "\\??\\C:\\App\\x.dll.old2", ""}));
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
}

TEST_F(InstallFileTest, ARunningFileMovedAsideIsInPlaceAfterTheRestartWhateverFails) {
    // Moved aside, the staged file could not take its name, nor a copy be made: the file is
    // missing until the next start, which puts the new one in place.
    machine.Find(x)->hold = sim::Hold::RunningImage;
    machine.FailCalls("MoveFileTo", x + ".new");
    machine.FailCalls("CopyFileTo", x);
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    machine.StopFailing("MoveFileTo");
    machine.StopFailing("CopyFileTo");
    EXPECT_FALSE(machine.IsFile(x));
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
    EXPECT_EQ(machine.FileText(x), "new");
}

TEST_F(InstallFileTest, AFileThatCannotBeMovedIsReplacedAtRestart) {
    machine.Find(x)->hold = sim::Hold::Exclusive;
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(machine.FileText(x), "old");
    EXPECT_EQ(machine.FileText(x + ".new"), "new");
    // One rename that replaces: no failure can leave a deletion without it.
    EXPECT_EQ(PendingOperations(), (Strings{"\\??\\C:\\App\\x.dll.new", "!\\??\\C:\\App\\x.dll"}));
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
    EXPECT_EQ(machine.FileText(x), "new");
}

TEST_F(InstallFileTest, AReplacementAtRestartIsScheduledWholeOrNotAtAll) {
    // On NT and on 98, whichever call fails, the restart leaves the old file or the new one.
    for (const auto family : {sim::WindowsFamily::NT, sim::WindowsFamily::Win9x}) {
        for (const char* failing : {"", "ScheduleDelayedMove", "WriteIniSection"}) {
            SCOPED_TRACE(std::string(failing) + (family == sim::WindowsFamily::NT ? " NT" : " 98"));
            machine.system.family = family;
            machine.AddFile(x, "old").hold = sim::Hold::Exclusive;
            // The staged file's own scheduling (its rename) fails, whatever came before it.
            if (*failing != '\0')
                machine.FailCalls(failing,
                                  std::string(failing) == "ScheduleDelayedMove" ? x + ".new" : "");
            EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
            machine.StopFailing(failing);
            simrun::RestartWindows(machine);
            const bool scheduled =
                *failing == '\0' || (family == sim::WindowsFamily::NT) !=
                                        (std::string(failing) == "ScheduleDelayedMove");
            EXPECT_EQ(machine.FileText(x), scheduled ? "new" : "old");
            machine.AddFile(x, "old");
            machine.Find(x)->hold = sim::Hold::None;
            platform::RemoveFile(x + ".new");
            platform::RemoveFile("C:\\Windows\\WININIT.INI");
        }
    }
}

TEST_F(InstallFileTest, AFilePutInPlaceOverridesAnEarlierStaging) {
    // An earlier run staged a version for the restart; this one puts its own in place
    // directly, and the restart must not bring the earlier one back.
    machine.Find(x)->hold = sim::Hold::Exclusive;
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    machine.Find(x)->hold = sim::Hold::None;
    machine.AddFile(Src("x.dll"), "newer", 0x20);
    EXPECT_TRUE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(machine.FileText(x), "newer");
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText(x), "newer");
}

TEST_F(InstallFileTest, ASecondStagingBeforeTheRestartKeepsTheFile) {
    // The first rename puts the second staging's file in place; the second finds nothing. On
    // 98 the second staging adds nothing: a second deletion would take that file away.
    machine.system.family = sim::WindowsFamily::Win9x;
    machine.Find(x)->hold = sim::Hold::Exclusive;
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    machine.AddFile(Src("x.dll"), "newer", 0x20);
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(machine.FileText("C:\\Windows\\WININIT.INI"),
              "[rename]\r\nNUL=C:\\App\\x.dll\r\nC:\\App\\x.dll=C:\\App\\x.dll.new\r\n");
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText(x), "newer");

    machine.system.family = sim::WindowsFamily::NT;
    machine.AddFile(Src("x.dll"), "new", 0x20);
    machine.AddFile(x, "old").hold = sim::Hold::Exclusive;
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    machine.AddFile(Src("x.dll"), "newer", 0x20);
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(machine.FileText(x + ".new"), "newer");
    EXPECT_EQ(PendingOperations(), (Strings{"\\??\\C:\\App\\x.dll.new", "!\\??\\C:\\App\\x.dll",
                                            "\\??\\C:\\App\\x.dll.new", "!\\??\\C:\\App\\x.dll"}));
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
    EXPECT_EQ(machine.FileText(x), "newer");
}

TEST_F(InstallFileTest, ACopyThatFailsLeavesTheOldFileInPlace) {
    // Whether the file is free or running, the old one keeps its name and nothing waits for
    // the restart.
    for (sim::Hold hold : {sim::Hold::None, sim::Hold::RunningImage}) {
        machine.AddFile(x, "old", 0x21).hold = hold;
        machine.FailCalls("CopyFileTo");
        EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
        machine.StopFailing("CopyFileTo");
        EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
        EXPECT_EQ(machine.FileText(x), "old");
        EXPECT_TRUE(PendingOperations().empty());
    }
}

TEST_F(InstallFileTest, WithoutAStagedCopyTheDestinationIsNotScheduled) {
    machine.Find(x)->hold = sim::Hold::Exclusive;
    machine.FailCalls("CopyFileTo", x + ".new");
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_TRUE(PendingOperations().empty());
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText(x), "old");
}

TEST_F(InstallFileTest, AFolderInTheWayIsLeftAlone) {
    machine.AddFile("C:\\App\\Sub\\keep.txt", "k");
    machine.AddFile(Src("Sub"), "file named like the folder");
    EXPECT_FALSE(install::InstallFile("Sub", kSource, dest));
    EXPECT_EQ(machine.FileText("C:\\App\\Sub\\keep.txt"), "k");
    EXPECT_FALSE(machine.IsFolder("C:\\App\\Sub.old"));
    EXPECT_TRUE(PendingOperations().empty());
}

TEST_F(InstallFileTest, PathsBeyondTheLimitAreRefusedWhole) {
    // A destination that fits but leaves no room for its ".old2" name is not touched either.
    const std::string deep = "C:\\App\\" + std::string(240, 'd');
    machine.AddFolder(deep);
    const std::string name(259 - deep.size() - 1, 'n');
    machine.AddFile(Src(name), "new");
    machine.AddFile(deep + "\\" + name, "old").hold = sim::Hold::RunningImage;
    EXPECT_FALSE(install::InstallFile(name, kSource, deep));
    EXPECT_EQ(machine.FileText(deep + "\\" + name), "old");
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, deep + "\\" + std::string(30, 'e')));
    EXPECT_TRUE(PendingOperations().empty());
}

// ---- Windows 95, 98 and Me: WININIT.INI ----

TEST_F(InstallFileTest, On9xAStagedReplacementGoesIntoWinInit) {
    machine.system.family = sim::WindowsFamily::Win9x;
    machine.AddFile("C:\\Windows\\WININIT.INI", "[rename]\r\nNUL=C:\\earlier.tmp\r\n");
    machine.Find(x)->hold = sim::Hold::Exclusive;
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(WinInitText(), "[rename]\r\nNUL=C:\\earlier.tmp\r\nNUL=C:\\App\\x.dll\r\n"
                             "C:\\App\\x.dll=C:\\App\\x.dll.new\r\n");
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText(x), "new");
    EXPECT_EQ(machine.List(dest), (Strings{"x.dll"}));
    EXPECT_FALSE(machine.IsFile("C:\\Windows\\WININIT.INI"));
}

TEST_F(InstallFileTest, OnNtADelayedMoveRefusedGoesIntoWinInit) {
    // A user who may write the Windows folder but not the machine's list of delayed moves.
    machine.userIsAdministrator = false;
    machine.AddFolder("C:\\Windows").writers = sim::Writers::Everyone;
    machine.Find(x)->hold = sim::Hold::Exclusive;
    EXPECT_FALSE(install::InstallFile("x.dll", kSource, dest));
    EXPECT_EQ(machine.FileText(x + ".new"), "new");
    EXPECT_EQ(WinInitText(), "[rename]\r\nNUL=C:\\App\\x.dll\r\n"
                             "C:\\App\\x.dll=C:\\App\\x.dll.new\r\n");
    EXPECT_TRUE(PendingOperations().empty());
}
