// The program's process-wide values start, and start again, with the values a new process
// of the program has: the settings record, the arguments, the message boxes' owner, the
// application object, the wizard's first button texts and the COM flags.
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/program.h"
#include "common/app_message_box.h"
#include "common/setup_state.h"
#include "install/shortcuts.h"
#include "platform/sim/machine.h"
#include "ui/win_app.h"
#include "wizard/setup_dlg.h"

TEST(ProcessState, TheSettingsRecordStartsWithTheProgramsStartValues) {
    common::theSetupState.silent = 1;
    common::theSetupState.installDir = "C:\\X";
    common::theSetupState.desktopIcon = 0;
    common::theSetupState.productVersion.major = 6;
    app::StartProcessState();

    const common::SetupState& s = common::theSetupState;
    EXPECT_EQ(s.silent, 0);
    EXPECT_EQ(s.installDir, "");
    EXPECT_EQ(s.sourceDir, "");
    EXPECT_EQ(s.groupName, "");
    EXPECT_EQ(s.allUsers, 0);
    EXPECT_EQ(s.autoStart, 0);
    EXPECT_EQ(s.desktopIcon, 1);
    EXPECT_EQ(s.runAfter, 0);
    EXPECT_EQ(s.newInstall, 0);
    EXPECT_EQ(s.upgradeInstall, 0);
    EXPECT_EQ(s.productVersion.major, 0u);
    EXPECT_EQ(s.productVersion.minor, 0u);
    EXPECT_EQ(s.productVersion.build, 0u);
    EXPECT_EQ(s.productVersion.revision, 0u);
}

TEST(ProcessState, EveryOtherValueStartsAfresh) {
    sim::Machine machine;
    std::string program = "C:\\Source\\setup.exe", silent = "-s";
    char* argv[] = {&program[0], &silent[0], nullptr};
    app::SetProgramArguments(2, argv);
    common::SetAppMessageBoxOwner(0x1234);
    theInitialNextText = "Next >";
    theInitialCancelText = "Cancel";
    CWinApp application;
    ASSERT_EQ(AfxGetApp(), &application);
    app::StartProcessState();

    EXPECT_TRUE(app::ProgramArguments().empty());
    EXPECT_EQ(common::AppMessageBoxOwner(), 0u);
    EXPECT_EQ(theInitialNextText, "");
    EXPECT_EQ(theInitialCancelText, "");
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(ProcessState, ANewProcessStartsComAgainForItsShortcuts) {
    // COM is started by the first shortcut of each process, and only by the first.
    sim::Machine machine;
    for (int process = 1; process <= 2; ++process) {
        app::StartProcessState();
        for (const char* name : {"C:\\A.lnk", "C:\\B.lnk"})
            install::CreateShortcut("C:\\Pictrv6.exe", name, std::nullopt);
        EXPECT_EQ(machine.system.comInitializeCalls, process);
    }
}
