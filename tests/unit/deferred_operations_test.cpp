// The operations deferred to the next start of Windows, as the setup writes them: on Windows
// 95, 98 and Me into the "rename" section of WININIT.INI.
#include "tests/unit/engine_fixture.h"

#include <tuple>

#include "platform/file_ops.h"
#include "records/deferred_operations.h"
#include "records/pending_operations.h"

namespace {

class DeferredOperationsTest : public EngineTest {
  protected:
    std::string WinInitText() const { return machine.FileText("C:\\Windows\\WININIT.INI"); }
};

} // namespace

TEST_F(DeferredOperationsTest, On9xDeferredOperationsStartAMissingSection) {
    machine.system.family = sim::WindowsFamily::Win9x;
    EXPECT_TRUE(records::DeleteFileAtRestart("C:\\Temp\\a.exe"));
    records::RenameFileAtRestart("C:\\b.new", "C:\\b");
    EXPECT_EQ(WinInitText(), "[rename]\r\nNUL=C:\\Temp\\a.exe\r\nC:\\b=C:\\b.new\r\n");
    EXPECT_TRUE(PendingOperations().empty());
}

TEST_F(DeferredOperationsTest, On9xZeroBytesInALineLoseNoLaterEntry) {
    // The profile functions read a line as a C string: zero bytes end that line only, so
    // every later entry stays and the new one follows them.
    machine.system.family = sim::WindowsFamily::Win9x;
    const char damaged[] = "[rename]\r\nNUL=C:\\a.tmp\0\0\0junk\r\n[ren\0x]\r\nNUL=C:\\b.tmp\r\n";
    machine.AddFile("C:\\Windows\\WININIT.INI", std::string(damaged, sizeof damaged - 1));
    EXPECT_TRUE(records::DeleteFileAtRestart("C:\\c.tmp"));
    EXPECT_EQ(WinInitText(),
              "[rename]\r\nNUL=C:\\a.tmp\r\n[ren\r\nNUL=C:\\b.tmp\r\nNUL=C:\\c.tmp\r\n");
}

TEST_F(DeferredOperationsTest, On9xAnEntryIsAddedOnlyWhereTheBlockHoldsIt) {
    // The block holds 16384 bytes with its final zero: an entry that fills it exactly is
    // added; one byte more is refused, and the section stays as it was, nothing lost.
    machine.system.family = sim::WindowsFamily::Win9x;
    const std::string path = "C:\\" + std::string(200, 'p');
    std::string text = "[rename]\r\n";
    std::size_t used = 0; // the entries' bytes with their zeros
    while (used + 205 + 1 <= 16384 - 300) {
        text += "NUL=" + path + "\r\n";
        used += 4 + path.size() + 1;
    }
    const std::size_t room = 16384 - 1 - used; // bytes left for one entry and its zero
    for (const std::size_t extra : {1u, 0u}) {
        SCOPED_TRACE(extra);
        machine.AddFile("C:\\Windows\\WININIT.INI", text);
        // "NUL=", "C:\\", the name and the entry's zero.
        const std::string target = "C:\\" + std::string(room - 4 - 3 - 1 + extra, 'f');
        EXPECT_EQ(records::DeleteFileAtRestart(target), extra == 0);
        EXPECT_EQ(WinInitText(), extra == 0 ? text + "NUL=" + target + "\r\n" : text);
    }
    // The full block takes nothing more.
    const std::string full = WinInitText();
    EXPECT_FALSE(records::DeleteFileAtRestart("C:\\x"));
    EXPECT_EQ(WinInitText(), full);
}

TEST_F(DeferredOperationsTest, On9xASectionThatCannotBeReadIsNeverRewritten) {
    // A failed read is no empty section: a rewrite would lose other programs' entries, so the
    // entry is refused, the file stays, and the reader says the read failed.
    machine.system.family = sim::WindowsFamily::Win9x;
    const std::string text = "[rename]\r\nNUL=C:\\Other\\a.tmp\r\n";
    machine.AddFile("C:\\Windows\\WININIT.INI", text);
    machine.FailCalls("ReadIniSection");
    EXPECT_FALSE(records::DeleteFileAtRestart("C:\\c.tmp"));
    records::RenameFileAtRestart("C:\\b.new", "C:\\b");
    EXPECT_TRUE(records::ReadRenameSection().readFailed);
    machine.StopFailing("ReadIniSection");
    EXPECT_EQ(WinInitText(), text);

    machine.Find("C:\\Windows\\WININIT.INI")->hold = sim::Hold::Exclusive;
    EXPECT_FALSE(records::DeleteFileAtRestart("C:\\c.tmp"));
    EXPECT_TRUE(records::ReadRenameSection().readFailed);
    machine.Find("C:\\Windows\\WININIT.INI")->hold = sim::Hold::None;
    EXPECT_EQ(WinInitText(), text);
    EXPECT_FALSE(records::ReadRenameSection().readFailed);
}

TEST_F(DeferredOperationsTest, On9xAWriteCutShortLosesNoEntryOfAnotherProgram) {
    // WININIT.INI is rewritten whole: a rewrite that runs out of disk, or a machine that stops
    // between the renames that put the new file in place, leaves every entry it held whole
    // where Windows reads it (at once, or from the next write on), and after the next write
    // nothing of the rewrite is left beside it.
    machine.system.family = sim::WindowsFamily::Win9x;
    const std::string text = "[rename]\r\nNUL=C:\\Other\\a.tmp\r\n[other]\r\nkey=value\r\n";
    const std::string added =
        "[rename]\r\nNUL=C:\\Other\\a.tmp\r\nNUL=C:\\c.tmp\r\n[other]\r\nkey=value\r\n";
    const struct {
        const char* call;
        const char* path;    // "" for every call
        int passFirst;       // the calls that pass first; the others fail from then on
        bool persistent;     // the deletions fail from the second on too
        const char* written; // WININIT.INI after the run; nullptr: missing
    } kCases[] = {
        {"WriteIniSection", "", 0, false, text.c_str()},
        {"CopyFileTo", "", 0, false, text.c_str()},
        {"MoveFileTo", "C:\\Windows\\WININIT.PVN", 0, false, text.c_str()},
        {"MoveFileTo", "C:\\Windows\\WININIT.INI", 1, true, nullptr},
        {"RemoveFile", "C:\\Windows\\WININIT.PVO", 0, false, added.c_str()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.path);
        machine.AddFile("C:\\Windows\\WININIT.INI", text);
        const std::vector<std::string> windows = machine.List("C:\\Windows");
        machine.FailCalls(c.call, c.path, c.passFirst, sim::FailureMode::HalfWritten);
        if (c.persistent)
            machine.FailCalls("RemoveFile", "", 1);
        EXPECT_EQ(records::DeleteFileAtRestart("C:\\c.tmp"),
                  c.written != nullptr && c.written == added);
        machine.StopFailing(c.call);
        machine.StopFailing("RemoveFile");
        EXPECT_EQ(machine.IsFile("C:\\Windows\\WININIT.INI"), c.written != nullptr);
        if (c.written != nullptr)
            EXPECT_EQ(WinInitText(), c.written);
        else
            EXPECT_EQ(machine.FileText("C:\\Windows\\WININIT.PVO"), text);
        EXPECT_TRUE(records::DeleteFileAtRestart("C:\\d.tmp"));
        const std::string first =
            c.written != nullptr && c.written == added ? "NUL=C:\\c.tmp\r\n" : "";
        EXPECT_EQ(WinInitText(), "[rename]\r\nNUL=C:\\Other\\a.tmp\r\n" + first +
                                     "NUL=C:\\d.tmp\r\n[other]\r\nkey=value\r\n");
        EXPECT_EQ(machine.List("C:\\Windows"), windows);
    }
}

TEST_F(DeferredOperationsTest, WhatAStoppedRewriteLeftIsPutRightAsARunStarts) {
    // Only a file kept with its new copy beside it, and no WININIT.INI, is one that a rewrite
    // stopped between its renames; a kept copy alone is one Windows may have carried out since
    // (it renames WININIT.INI away once done), and it must never come back.
    const std::string ini = "C:\\Windows\\WININIT.INI";
    const std::string kept = "C:\\Windows\\WININIT.PVO";
    const std::string staged = "C:\\Windows\\WININIT.PVN";
    const struct {
        const char* name;
        bool ini, kept, staged;
        std::string after; // WININIT.INI afterwards; "" for none
    } kCases[] = {
        {"stopped between the renames", false, true, true, "kept"},
        {"a kept copy alone", false, true, false, ""},
        {"a new copy alone", false, false, true, ""},
        {"both beside the file", true, true, true, "ini"},
        {"nothing beside the file", true, false, false, "ini"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, there, text] :
             {std::tuple{ini, c.ini, "ini"}, {kept, c.kept, "kept"}, {staged, c.staged, "new"}}) {
            if (there)
                machine.AddFile(path, text);
            else
                platform::RemoveFile(path);
        }
        records::TidyWinInit();
        EXPECT_EQ(machine.FileText(ini), c.after);
        EXPECT_FALSE(machine.IsFile(kept));
        EXPECT_FALSE(machine.IsFile(staged));
    }
}
