// The uninstaller's hand-over to a temporary copy of itself, and the copy's run.
#include "tests/unit/engine_fixture.h"

#include "platform/message_box.h"
#include "platform/sim/program_end.h"
#include "platform/sim/program_image.h"
#include "simrun/restart.h"
#include "uninstall/self_removal.h"

namespace {

const std::string kUninstaller = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";

// Fixture whose running program is the installed uninstaller; its bytes are an unversioned program
// image, so the copy's contents can be compared against them.
class SelfRemoval : public EngineTest {
  protected:
    SelfRemoval() {
        machine.AddFile(kUninstaller, sim::ProgramImageWithoutVersion() + "uninstaller");
        machine.programPath = kUninstaller;
    }

    // Runs the launcher; the started copy's command line, or "returned N".
    std::string Relaunch() {
        // A successful hand-over never returns: it ends the program by throwing sim::ProgramEnded,
        // immediately and with status 0. Only a failed launch returns here.
        try {
            return "returned " + std::to_string(uninstall::RelaunchFromTemp());
        } catch (const sim::ProgramEnded& end) {
            EXPECT_TRUE(end.immediate);
            EXPECT_EQ(end.status, 0);
            return machine.runs.started.back().commandLine;
        }
    }
};

} // namespace

TEST_F(SelfRemoval, CopyStartsWithDelselfAndTheQuotedUninstallerPath) {
    // The temporary copy is named inside C:\Windows\Temp. The uninstaller's path has blanks, so it
    // is quoted after -delself.
    EXPECT_EQ(Relaunch(), "C:\\Windows\\Temp\\uni1A2B.tmp -delself \"" + kUninstaller + "\"");
    const auto& started = machine.runs.started.back();
    EXPECT_EQ(started.program, "C:\\Windows\\Temp\\uni1A2B.tmp");
    // The copy takes over the caller's process rather than running beside it.
    EXPECT_TRUE(started.replacedCaller);
    EXPECT_EQ(machine.FileText(started.program), machine.FileText(kUninstaller));
}

TEST_F(SelfRemoval, BlanksOrTabsInEitherPathAreQuotedAndSilenceIsPassedOn) {
    // Here the temporary folder has the blank and the uninstaller's path has none, so only the
    // copy's path gets quotes. The setup's silent flag adds a trailing -s.
    machine.system.environment["TMP"] = "C:\\Users\\Ann Smith\\Temp";
    machine.AddFolder("C:\\Users\\Ann Smith\\Temp");
    machine.AddFile("C:\\Apps\\P6\\PictrvUnInst.exe", "uninstaller");
    machine.programPath = "C:\\Apps\\P6\\PictrvUnInst.exe";
    common::theSetupState.silent = 1;
    EXPECT_EQ(Relaunch(), "\"C:\\Users\\Ann Smith\\Temp\\uni1A2B.tmp\" -delself "
                          "C:\\Apps\\P6\\PictrvUnInst.exe -s");
}

TEST_F(SelfRemoval, NothingStartsWhenTheCopyCannotBeMade) {
    // Nor does the empty file made for the copy stay in the temporary folder.
    const struct { const char* call; } kFailures[] = {{"CreateTempFile"}, {"CopyFileTo"}};
    // Each call is made to fail on its own: StopFailing clears it before the next case.
    for (const auto& failure : kFailures) {
        machine.FailCalls(failure.call);
        EXPECT_EQ(Relaunch(), "returned -1") << failure.call;
        EXPECT_TRUE(machine.runs.started.empty()) << failure.call;
        EXPECT_TRUE(machine.List("C:\\Windows\\Temp").empty()) << failure.call;
        machine.StopFailing(failure.call);
    }
}

TEST_F(SelfRemoval, PathTooLongToQuoteIsRefused) {
    // 258 characters with a blank need 260 once quoted: one more than the buffer holds.
    const std::string folder = "C:\\Long Folder\\" + std::string(258 - 15 - 17, 'x');
    const std::string path = folder + "\\PictrvUnInst.exe";
    ASSERT_EQ(path.size(), 258u);
    machine.AddFile(path, "uninstaller");
    machine.programPath = path;
    EXPECT_EQ(Relaunch(), "returned -1");
    EXPECT_TRUE(machine.runs.started.empty());
    EXPECT_TRUE(machine.List("C:\\Windows\\Temp").empty());
}

// This is the copy's side of the hand-over. The program is the temporary file, and it is given the
// original uninstaller's path.
TEST_F(SelfRemoval, CopysRunUninstallsAndSchedulesItsOwnDeletion) {
    machine.AddFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe", "exe");
    RecordInstallation("C:\\Program Files\\Pictorva 6",
                       {"File Copy: Pictrv6.exe", "File Copy: PictrvUnInst.exe"});
    machine.AddFile("C:\\Windows\\Temp\\uni1A2B.tmp", "copy");
    machine.programPath = "C:\\Windows\\Temp\\uni1A2B.tmp";
    // This answers the completion box that the copy shows before it ends.
    machine.system.messageBoxAnswers.push_back(platform::kIdOk);

    try {
        uninstall::RunSelfRemoval(kUninstaller);
        FAIL() << "the run must end the program";
    } catch (const sim::ProgramEnded& end) {
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(end.immediate);
    }

    // The copy waits 1000 ms before it removes anything.
    EXPECT_EQ(machine.runs.millisecondsWaited, 1000u);
    EXPECT_FALSE(machine.IsFolder("C:\\Program Files\\Pictorva 6"));
    // The copy's own path paired with an empty target is a deletion scheduled for the next start
    // of Windows.
    EXPECT_EQ(PendingOperations(),
              (std::vector<std::string>{"\\??\\C:\\Windows\\Temp\\uni1A2B.tmp", ""}));
    ASSERT_EQ(machine.system.messageBoxes.size(), 1u);
    EXPECT_EQ(machine.system.messageBoxes[0].text,
              "Pictorva 6 has been completely uninstalled from this computer.");
    EXPECT_EQ(machine.system.messageBoxes[0].caption, "Pictorva Setup");
    EXPECT_EQ(machine.system.messageBoxes[0].type, 0x30u);

    // The next start carries out the scheduled deletion, so only then is the copy gone.
    simrun::RestartWindows(machine);
    EXPECT_FALSE(machine.IsFile("C:\\Windows\\Temp\\uni1A2B.tmp"));
}

TEST_F(SelfRemoval, TheRunDeletesTheUninstallerItIsGivenAndUninstallsEitherWay) {
    // The uninstaller named after "-delself" goes, whatever its name (no log names it here);
    // one still in use stays, with its folder, and the rest is uninstalled all the same.
    const std::string folder = "C:\\Apps\\P6";
    const std::string uninstaller = folder + "\\Remove P6.exe";
    // Both cases run on one machine in turn; the files and the install record are placed again for
    // each.
    for (const bool inUse : {false, true}) {
        SCOPED_TRACE(inUse ? "in use" : "not in use");
        // A RunningImage hold keeps the uninstaller from being deleted, so it and its folder
        // remain.
        machine.AddFile(uninstaller, "uninstaller").hold =
            inUse ? sim::Hold::RunningImage : sim::Hold::None;
        machine.AddFile(folder + "\\Pictrv6.exe", "exe");
        RecordInstallation(folder);
        // When silent, the run shows no box, so it needs no answer.
        common::theSetupState.silent = 1;
        EXPECT_THROW(uninstall::RunSelfRemoval(uninstaller), sim::ProgramEnded);
        EXPECT_TRUE(machine.system.messageBoxes.empty());
        EXPECT_EQ(machine.List(folder),
                  inUse ? std::vector<std::string>{"Remove P6.exe"} : std::vector<std::string>{});
        EXPECT_EQ(machine.IsFolder(folder), inUse);
        // The installation's registry key goes whether or not the uninstaller could be deleted.
        EXPECT_FALSE(machine.KeyExists(platform::kLocalMachine, "SOFTWARE\\Quillmark"));
    }
}
