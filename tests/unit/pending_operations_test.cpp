// Reading back what waits for the next start of Windows: the delayed-move list and the
// "rename" section of WININIT.INI, from their raw data and through the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/delayed_move.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "records/deferred_operations.h"
#include "records/pending_operations.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kWinInit[] = "C:\\Windows\\WININIT.INI";

// Each operation as one line of text, so that a list compares and prints whole.
Strings Described(const std::vector<records::PendingOperation>& operations) {
    Strings lines;
    for (const records::PendingOperation& operation : operations)
        lines.push_back(operation.IsDeletion()
                            ? "delete " + operation.path
                            : "rename " + operation.path + " -> " + operation.newPath);
    return lines;
}

// Strings joined by the zero bytes that end each of them.
std::string ZeroEnded(const Strings& strings) {
    std::string data;
    for (const std::string& text : strings)
        data += text + std::string(1, '\0');
    return data;
}

class PendingOperationsTest : public ::testing::Test {
  protected:
    sim::Machine machine;

    void SetDelayedMoves(const Strings& strings) {
        machine.SetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                            platform::kPendingRenamesValue, platform::kRegMultiSz,
                            ZeroEnded(strings));
    }
};

} // namespace

TEST(ParsePendingOperations, DelayedMovesInEveryFormWindowsWrites) {
    // Pairs in call order; "\??\" and a replacing rename's "!" are not part of the path; the
    // empty string that ends the list, and whatever follows it, are no operation.
    const struct {
        const char* what;
        Strings strings;
        Strings expected;
    } cases[] = {
        {"a deletion, the list's final empty string after it",
         {"\\??\\C:\\a.tmp", "", ""},
         {"delete C:\\a.tmp"}},
        {"a rename",
         {"\\??\\C:\\x.dll.new", "\\??\\C:\\x.dll", ""},
         {"rename C:\\x.dll.new -> C:\\x.dll"}},
        {"a rename that replaces its target",
         {"\\??\\C:\\x.dll.new", "!\\??\\C:\\x.dll", ""},
         {"rename C:\\x.dll.new -> C:\\x.dll"}},
        {"paths without the system's prefix",
         {"C:\\a.tmp", "", "C:\\b.new", "C:\\b", ""},
         {"delete C:\\a.tmp", "rename C:\\b.new -> C:\\b"}},
        {"deletions and renames in their order",
         {"\\??\\C:\\x.dll", "", "\\??\\C:\\x.dll.new", "\\??\\C:\\x.dll", "\\??\\C:\\y.old", "",
          ""},
         {"delete C:\\x.dll", "rename C:\\x.dll.new -> C:\\x.dll", "delete C:\\y.old"}},
        {"an empty string ends the list", {"", "\\??\\C:\\a.tmp", "", ""}, {}},
        {"a file without its new name", {"\\??\\C:\\a.tmp"}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Described(records::ParseDelayedMoves(ZeroEnded(test.strings))), test.expected);
    }
    // The list's very last zero byte may be missing.
    EXPECT_EQ(Described(records::ParseDelayedMoves(std::string("\\??\\C:\\a.tmp\0\0", 14))),
              Strings{"delete C:\\a.tmp"});
}

TEST(ParsePendingOperations, RenameSectionWithDeletionsAndOtherProgramsEntries) {
    // "NUL" in any letter case deletes; any other name is a rename, another program's entries
    // included, in their order; an entry without "=" is no operation.
    const std::string block =
        ZeroEnded({"NUL=C:\\a.tmp", "C:\\WINDOWS\\SYSTEM\\x.dll=C:\\x.new", "nul=C:\\b.tmp",
                   "not an entry", "NULL=C:\\c.tmp", "C:\\App\\y.dll=C:\\App\\y.dll.new"}) +
        std::string(1, '\0');
    EXPECT_EQ(Described(records::ParseRenameSection(block)),
              (Strings{"delete C:\\a.tmp", "rename C:\\x.new -> C:\\WINDOWS\\SYSTEM\\x.dll",
                       "delete C:\\b.tmp", "rename C:\\c.tmp -> NULL",
                       "rename C:\\App\\y.dll.new -> C:\\App\\y.dll"}));
    // The block ends at its first empty entry, or where the data ends.
    EXPECT_EQ(Described(records::ParseRenameSection(std::string("NUL=C:\\a\0\0NUL=C:\\b\0", 20))),
              Strings{"delete C:\\a"});
    EXPECT_EQ(Described(records::ParseRenameSection("NUL=C:\\a")), Strings{"delete C:\\a"});
    EXPECT_TRUE(records::ParseRenameSection(std::string()).empty());
}

TEST_F(PendingOperationsTest, BothRecordsAreReadDelayedMovesFirst) {
    // Windows carries out its own list before WININIT.INI's section; the reader keeps that
    // order, whatever the file holds besides the section.
    SetDelayedMoves({"\\??\\C:\\x.dll", "", "\\??\\C:\\x.dll.new", "!\\??\\C:\\x.dll", ""});
    machine.AddFile(kWinInit, "[other]\r\nNUL=C:\\not.me\r\n[rename]\r\nNUL=C:\\a.tmp\r\n"
                              "C:\\b=C:\\b.new\r\n");
    const records::PendingList pending = records::ReadPendingOperations();
    EXPECT_FALSE(pending.readFailed);
    EXPECT_EQ(Described(pending.operations),
              (Strings{"delete C:\\x.dll", "rename C:\\x.dll.new -> C:\\x.dll", "delete C:\\a.tmp",
                       "rename C:\\b.new -> C:\\b"}));
    EXPECT_EQ(Described(records::ReadDelayedMoves().operations).size(), 2u);
    EXPECT_EQ(Described(records::ReadRenameSection().operations).size(), 2u);
}

TEST_F(PendingOperationsTest, WhatTheSetupSchedulesReadsBackAsScheduled) {
    // The writers' and the reader's forms agree, on NT and on 95, 98 and Me.
    machine.AddFile("C:\\App\\x.dll", "x");
    machine.AddFile("C:\\App\\x.dll.new", "new x");
    for (const auto family : {sim::WindowsFamily::NT, sim::WindowsFamily::Win9x}) {
        machine.system.family = family;
        ASSERT_TRUE(records::DeleteFileAtRestart("C:\\App\\x.dll"));
        records::RenameFileAtRestart("C:\\App\\x.dll.new", "C:\\App\\x.dll");
    }
    const Strings once = {"delete C:\\App\\x.dll", "rename C:\\App\\x.dll.new -> C:\\App\\x.dll"};
    EXPECT_EQ(Described(records::ReadDelayedMoves().operations), once);
    EXPECT_EQ(Described(records::ReadRenameSection().operations), once);
}

TEST_F(PendingOperationsTest, AFailedReadIsNotAnEmptyList) {
    // Nothing scheduled, no key, no value, no WININIT.INI: empty lists, read. A registry that
    // refuses the read tells nothing of what waits: failed, while the section is still read.
    EXPECT_FALSE(records::ReadPendingOperations().readFailed);
    machine.MakeKey(platform::kLocalMachine, platform::kSessionManagerKey);
    EXPECT_FALSE(records::ReadDelayedMoves().readFailed);
    EXPECT_TRUE(records::ReadDelayedMoves().operations.empty());
    SetDelayedMoves({"\\??\\C:\\a.tmp", "", ""});
    machine.AddFile(kWinInit, "[rename]\r\nNUL=C:\\b.tmp\r\n");

    for (const char* call : {"OpenKey", "QueryValue"}) {
        SCOPED_TRACE(call);
        machine.FailCalls(call);
        EXPECT_TRUE(records::ReadDelayedMoves().readFailed);
        const records::PendingList pending = records::ReadPendingOperations();
        EXPECT_TRUE(pending.readFailed);
        EXPECT_EQ(Described(pending.operations), Strings{"delete C:\\b.tmp"});
        machine.StopFailing(call);
    }
    machine.DenyKey(platform::kLocalMachine, platform::kSessionManagerKey);
    EXPECT_TRUE(records::ReadDelayedMoves().readFailed);
}

TEST_F(PendingOperationsTest, ALongSectionIsReadWholeOrNotAtAll) {
    // Other programs' entries may far outgrow the setup's own block: none is cut or lost up to
    // 1 MiB. Beyond that the read fails, rather than deliver a list cut short.
    const auto sectionOf = [](int count) {
        std::string text = "[rename]\r\n";
        for (int i = 0; i < count; ++i)
            text +=
                "NUL=C:\\WINDOWS\\TEMP\\" + std::string(80, 'x') + std::to_string(i) + ".TMP\r\n";
        return text;
    };
    machine.AddFile(kWinInit, sectionOf(2000));
    records::PendingList pending = records::ReadRenameSection();
    EXPECT_FALSE(pending.readFailed);
    ASSERT_EQ(pending.operations.size(), 2000u);
    EXPECT_EQ(pending.operations.back().path,
              "C:\\WINDOWS\\TEMP\\" + std::string(80, 'x') + "1999.TMP");

    machine.AddFile(kWinInit, sectionOf(11000));
    pending = records::ReadRenameSection();
    EXPECT_TRUE(pending.readFailed);
    EXPECT_TRUE(pending.operations.empty());
    EXPECT_TRUE(records::ReadPendingOperations().readFailed);
}
