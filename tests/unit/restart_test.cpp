// The next start of Windows on the simulated machine: what waits for it is carried out in
// order, by Windows itself, and its record cleared.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/delayed_move.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "simrun/restart.h"

namespace {

constexpr char kWinInit[] = "C:\\Windows\\WININIT.INI";
constexpr char kWinInitBackup[] = "C:\\Windows\\WININIT.BAK";

class RestartTest : public ::testing::Test {
  protected:
    sim::Machine machine;

    RestartTest() {
        machine.AddFile("C:\\App\\x.dll", "old x").hold = sim::Hold::Exclusive;
        machine.AddFile("C:\\App\\x.dll.new", "new x");
        machine.AddFile("C:\\App\\y.dll.old", "old y");
    }

    std::optional<sim::RegValue> DelayedMoves() const {
        return machine.GetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                                   platform::kPendingRenamesValue);
    }

    // The deletion of x.dll, x.dll.new renamed to x.dll, the deletion of y.dll.old.
    void ScheduleOnNt() {
        std::string list;
        for (const char* text : {"\\??\\C:\\App\\x.dll", "", "\\??\\C:\\App\\x.dll.new",
                                 "\\??\\C:\\App\\x.dll", "\\??\\C:\\App\\y.dll.old", "", ""})
            list += std::string(text) + '\0';
        machine.SetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                            platform::kPendingRenamesValue, platform::kRegMultiSz, list);
    }

    void ExpectCarriedOut() const {
        EXPECT_EQ(machine.FileText("C:\\App\\x.dll"), "new x");
        EXPECT_EQ(machine.List("C:\\App"), std::vector<std::string>{"x.dll"});
    }
};

} // namespace

TEST_F(RestartTest, OnNtTheDelayedMovesAreCarriedOutInOrderAndCleared) {
    // The held file is free once Windows starts; Windows has every right, whoever the user,
    // and a WININIT.INI left by the setup is no concern of NT's.
    ScheduleOnNt();
    machine.AddFile(kWinInit, "[rename]\r\nNUL=C:\\App\\keep.txt\r\n");
    machine.AddFile("C:\\App\\keep.txt", "kept");
    machine.AddFolder("C:\\App").writers = sim::Writers::Administrators;
    machine.userIsAdministrator = false;
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText("C:\\App\\x.dll"), "new x");
    EXPECT_EQ(machine.List("C:\\App"), (std::vector<std::string>{"keep.txt", "x.dll"}));
    EXPECT_FALSE(DelayedMoves());
    EXPECT_TRUE(machine.IsFile(kWinInit));
    EXPECT_FALSE(machine.userIsAdministrator);
}

TEST_F(RestartTest, On9xTheSectionIsCarriedOutAndKeptAsWinInitBak) {
    machine.system.family = sim::WindowsFamily::Win9x;
    const std::string text =
        "[rename]\r\nNUL=C:\\App\\x.dll\r\nC:\\App\\x.dll=C:\\App\\x.dll.new\r\n"
        "nul=C:\\App\\y.dll.old\r\n";
    machine.AddFile(kWinInit, text);
    machine.AddFile(kWinInitBackup, "an earlier start's");
    simrun::RestartWindows(machine);
    ExpectCarriedOut();
    EXPECT_FALSE(machine.IsFile(kWinInit));
    EXPECT_EQ(machine.FileText(kWinInitBackup), text);
}

TEST_F(RestartTest, ItIsWindowsWorkNotTheProgramsCalls) {
    // No countdown reaches it and no file call of it is told as the program's.
    ScheduleOnNt();
    std::vector<sim::FileCall> told;
    machine.callObserver.returned = [&](const sim::FileCall& call) { told.push_back(call); };
    machine.SetCountdown(1, true);
    simrun::RestartWindows(machine);
    ExpectCarriedOut();
    EXPECT_EQ(machine.CountedCalls(), 0u);
    EXPECT_TRUE(told.empty());
}

TEST_F(RestartTest, AListThatCannotBeReadIsLeftAsItIs) {
    ScheduleOnNt();
    const auto scheduled = DelayedMoves();
    machine.FailCalls("QueryValue");
    simrun::RestartWindows(machine);
    EXPECT_EQ(machine.FileText("C:\\App\\x.dll.new"), "new x");
    ASSERT_TRUE(DelayedMoves());
    EXPECT_EQ(DelayedMoves()->data, scheduled->data);
}
