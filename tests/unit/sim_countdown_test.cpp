// The simulated machine's gate and countdown: every platform call passes the gate once, the
// countdown numbers the calls that Windows can fail and fails the k-th one, or every one
// from the k-th on, the way Windows fails that call.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/delayed_move.h"
#include "platform/file_bytes.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"
#include "platform/sim/snapshot.h"

namespace {

// This is the fixed starting state shared by the fixture's machine and by each fresh machine in
// the countdown table: two files and one registry string.
void Shape(sim::Machine& machine) {
    machine.AddFile("C:\\Data\\a.txt", "a");
    machine.AddFile("C:\\Data\\b.txt", "b");
    machine.SetRegString(platform::kCurrentUser, "Software\\Test", "Name", "value");
}

class CountdownTest : public ::testing::Test {
  protected:
    sim::Machine machine;

    CountdownTest() { Shape(machine); }

    // Five calls that can fail, each true when it succeeded, with calls between them that
    // never fail.
    std::vector<bool> FiveCalls() {
        // Results are kept in call order, so index i is counted call i+1.
        std::vector<bool> done;
        done.push_back(platform::PathExists("C:\\Data\\a.txt"));
        platform::CurrentProcessId();
        done.push_back(platform::CopyFileTo("C:\\Data\\a.txt", "C:\\Data\\c.txt"));
        platform::RegKey key = 0;
        done.push_back(platform::OpenKey(platform::kCurrentUser, "Software\\Test",
                                         platform::kKeyRead, &key) == platform::kErrorSuccess);
        platform::CloseKey(key);
        done.push_back(platform::CreateFolder("C:\\Data\\Sub"));
        done.push_back(platform::RemoveFile("C:\\Data\\b.txt"));
        return done;
    }
};

using Results = std::vector<bool>;

} // namespace

// Each row traces one setting. With k=0 nothing fails. With k=2 once, only the copy fails. With
// k=2 persistent, the copy and every later call fail. With k=5 persistent, only the removal fails.
// With k=6, the countdown is never reached by five calls.
TEST_F(CountdownTest, TheKthCallFailsOnceOrFromThereOn) {
    const struct {
        std::uint64_t k;
        bool persistent;
        Results done;
    } kCases[] = {
        {0, false, {true, true, true, true, true}},    {2, false, {true, false, true, true, true}},
        {2, true, {true, false, false, false, false}}, {5, true, {true, true, true, true, false}},
        {6, true, {true, true, true, true, true}},
    };
    for (const auto& c : kCases) {
        // Each row gets its own machine, so a copy or removal from an earlier row cannot change a
        // later result. The check on fresh.CountedCalls shows the platform calls go to it.
        sim::Machine fresh;
        Shape(fresh);
        fresh.SetCountdown(c.k, c.persistent);
        EXPECT_EQ(FiveCalls(), c.done) << "k = " << c.k << (c.persistent ? " persistent" : "");
        EXPECT_EQ(fresh.CountedCalls(), 5u) << "the process id and the closing are not counted";
    }
}

// setUp runs before the countdown is armed, so its own calls are not the ones that fail.
TEST_F(CountdownTest, FailedCallsFailAsWindowsFailsThem) {
    // The first counted call after the set-up fails with the error its caller can read, and
    // changes nothing.
    platform::ScopedKey key;
    platform::StreamFile stream;
    // The key is opened with full access, so a failing SetValue or QueryValue comes from the
    // countdown and not from missing rights.
    auto openKey = [&] {
        platform::OpenKey(platform::kCurrentUser, "Software\\Test", platform::kKeyAllAccess,
                          key.out());
    };
    const struct {
        const char* call;
        std::function<void()> setUp;
        std::function<bool()> failsAsWindows;
    } kCases[] = {
        {"RemoveFile", nullptr,
         [&] {
             return !platform::RemoveFile("C:\\Data\\a.txt") && machine.IsFile("C:\\Data\\a.txt");
         }},
        {"CopyFileTo", nullptr,
         [&] {
             // The failed copy leaves the existing target's content untouched.
             return !platform::CopyFileTo("C:\\Data\\a.txt", "C:\\Data\\b.txt") &&
                    machine.FileText("C:\\Data\\b.txt") == "b";
         }},
        {"OpenKey", nullptr,
         [&] {
             // A failed open returns access denied and leaves the out-parameter at 0.
             platform::RegKey opened = 0;
             return platform::OpenKey(platform::kCurrentUser, "Software\\Test", platform::kKeyRead,
                                      &opened) == platform::kErrorAccessDenied &&
                    opened == 0;
         }},
        {"SetValue", openKey,
         [&] {
             return platform::SetValue(key.get(), "Name", platform::kRegSz, "new", 4) ==
                        platform::kErrorAccessDenied &&
                    machine.GetRegString(platform::kCurrentUser, "Software\\Test", "Name") ==
                        "value";
         }},
        {"QueryValue", openKey,
         [&] {
             char buffer[16];
             std::uint32_t size = sizeof buffer;
             return platform::QueryValue(key.get(), "Name", nullptr, buffer, &size) ==
                    platform::kErrorAccessDenied;
         }},
        {"StreamFile::Open", nullptr,
         [&] { return !platform::StreamFile::Open("C:\\Data\\a.txt", "r"); }},
        {"StreamFile::PutText",
         [&] { stream = platform::StreamFile::Open("C:\\Data\\a.txt", "a"); },
         [&] { return !stream.PutText("more") && machine.FileText("C:\\Data\\a.txt") == "a"; }},
        {"ScheduleDelayedMove", nullptr,
         [&] {
             // A failed delayed move writes no pending-renames value.
             return !platform::ScheduleDelayedMove("C:\\Data\\a.txt", nullptr) &&
                    !machine.GetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                                         platform::kPendingRenamesValue);
         }},
    };
    // All cases share the fixture's machine. This works only because each failure changes nothing
    // that a later case reads.
    for (const auto& c : kCases) {
        if (c.setUp)
            c.setUp();
        // The countdown is armed at 1, once, so exactly the checked call fails. It is stopped
        // before the next case's setUp.
        machine.SetCountdown(1, false);
        EXPECT_TRUE(c.failsAsWindows()) << c.call;
        machine.StopCountdown();
    }
}

// Worked halves: a 10-byte copy leaves "01234". "more" appended to "a" leaves "amo". Six bytes
// leave "abc", four leave "ab". The ten-character section text "[s]\r\nk=v\r\n" leaves "[s]\r\n".
TEST_F(CountdownTest, AWriteFailedHalfWrittenLeavesTheFirstPartOfItsBytes) {
    // In the half-written mode each call that writes a file fails having written the first half
    // of what it had to write, over whatever the file held; the numbering stays the same.
    machine.AddFile("C:\\Data\\long.txt", "0123456789");
    platform::StreamFile stream;
    platform::ByteFile bytes;
    platform::ShellLink link;
    const struct {
        const char* call;
        std::function<void()> setUp;
        std::function<bool()> write;
        const char* path;
        std::string left;
    } kCases[] = {
        {"CopyFileTo (over a file)", nullptr,
         [] { return platform::CopyFileTo("C:\\Data\\long.txt", "C:\\Data\\b.txt"); },
         "C:\\Data\\b.txt", "01234"},
        {"CopyFileTo (a new file)", nullptr,
         [] { return platform::CopyFileTo("C:\\Data\\long.txt", "C:\\Data\\new.txt"); },
         "C:\\Data\\new.txt", "01234"},
        {"StreamFile::PutText",
         [&] { stream = platform::StreamFile::Open("C:\\Data\\a.txt", "ab"); },
         [&] { return stream.PutText("more"); }, "C:\\Data\\a.txt", "amo"},
        {"StreamFile::Write", [&] { stream = platform::StreamFile::Open("C:\\Data\\w.txt", "wb"); },
         [&] { return stream.Write("abcdef", 6) == 6; }, "C:\\Data\\w.txt", "abc"},
        {"ByteFile::Write", [&] { bytes = platform::ByteFile::Create("C:\\Data\\bytes.bin"); },
         [&] { return bytes.Write("abcd", 4); }, "C:\\Data\\bytes.bin", "ab"},
        {"WriteIniSection", nullptr,
         [] { return platform::WriteIniSection("s", "k=v\0", "C:\\Data\\p.ini"); },
         "C:\\Data\\p.ini", "[s]\r\n"},
        {"ShellLink::Save",
         [&] {
             // The link is prepared before the countdown, so Save is the first counted call.
             platform::InitializeCom();
             link.Create();
             link.QueryPersistFile();
             link.SetPath("C:\\P.exe");
         },
         [&] { return platform::Succeeded(link.Save(L"C:\\Data\\s.lnk", true)); },
         "C:\\Data\\s.lnk", "[shortcut]\r\nta"},
    };
    for (const auto& c : kCases) {
        if (c.setUp)
            c.setUp();
        machine.SetCountdown(1, false, sim::FailureMode::HalfWritten);
        EXPECT_FALSE(c.write()) << c.call;
        machine.StopCountdown();
        // The stream and byte file are replaced with empty ones before the file is read. No handle
        // from this case stays open into the next.
        stream = platform::StreamFile();
        bytes = platform::ByteFile();
        EXPECT_EQ(machine.FileText(c.path), c.left) << c.call;
    }
    // A call that writes nothing fails cleanly in that mode too.
    machine.SetCountdown(1, false, sim::FailureMode::HalfWritten);
    // RemoveFile writes nothing, so half-written mode fails it outright and the file stays.
    EXPECT_FALSE(platform::RemoveFile("C:\\Data\\a.txt"));
    EXPECT_TRUE(machine.IsFile("C:\\Data\\a.txt"));
}

TEST_F(CountdownTest, AMessageBoxAskedWhileFailingTakesItsDefaultButton) {
    // The user's queued answer waits for the next box that can be asked.
    machine.system.messageBoxAnswers = {platform::kIdYes};
    // A persistent countdown fails every box that follows. Each box then returns the answer shown,
    // and none takes the queued reply.
    machine.SetCountdown(1, true);
    EXPECT_EQ(platform::ShowMessageBox("Uninstall?", "Setup", 0x134), platform::kIdNo);
    EXPECT_EQ(platform::ShowMessageBox("Go on?", "Setup", 0x34), platform::kIdYes);
    EXPECT_EQ(platform::ShowMessageBox("Done.", "Setup", 0x40), platform::kIdOk);
    machine.StopCountdown();
    EXPECT_EQ(machine.system.messageBoxes.size(), 3u);
    // The queued Yes is still waiting after the three failed boxes. The first box after
    // StopCountdown receives it.
    EXPECT_EQ(machine.system.messageBoxAnswers.size(), 1u);
    EXPECT_EQ(platform::ShowMessageBox("Uninstall?", "Setup", 0x134), platform::kIdYes);
}

TEST_F(CountdownTest, TheGateShowsEveryCallOnceWithItsArgument) {
    // A profile section written through the machine's own stream is one call, not four.
    std::vector<std::string> seen;
    // Each line holds the call name, its argument, and the second argument if one is given. It
    // adds "failed" when the call failed, and "(never fails)" when the countdown number is 0,
    // which marks an uncounted call.
    machine.callObserver.entered = [&](const sim::Machine::PlatformCall& call) {
        seen.push_back(std::string(call.name) + " " + *call.argument +
                       (call.second->empty() ? "" : " " + *call.second) +
                       (call.failed ? " failed" : "") +
                       (call.countdown == 0 ? " (never fails)" : ""));
    };
    machine.SetCountdown(1, false);
    // The countdown at 1 is spent on this move, so the profile write after it succeeds.
    platform::MoveFileTo("C:\\Data\\a.txt", "C:\\Data\\c.txt");
    // The bare name WININIT.INI reaches the gate as C:\Windows\WININIT.INI. The value is a
    // NUL-terminated list, which is written out as CRLF-ended lines.
    platform::WriteIniSection("rename", "NUL=C:\\x\0", "WININIT.INI");
    platform::CurrentProcessId();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "MoveFileTo C:\\Data\\a.txt C:\\Data\\c.txt failed",
                        "WriteIniSection C:\\Windows\\WININIT.INI",
                        "CurrentProcessId  (never fails)",
                    }));
    EXPECT_EQ(machine.FileText("C:\\Windows\\WININIT.INI"), "[rename]\r\nNUL=C:\\x\r\n");
}

TEST_F(CountdownTest, AProgramThatNeverStopsCallingIsStopped) {
    // Once more than callLimit calls pass the gate, RunawayProgram is thrown, which ends the
    // endless loop.
    machine.callLimit = 100;
    EXPECT_THROW(for (;;) platform::PathExists("C:\\Data\\a.txt"), sim::RunawayProgram);
}

using SnapshotTest = CountdownTest;

TEST_F(SnapshotTest, NamesEveryChangeAndTheFootprintThoseThatMay) {
    auto& processes = machine.Processes();
    const std::uint32_t editor = processes.Start();
    const std::uint32_t viewer = processes.Start();
    processes.AddWindow(viewer, "Viewer");
    // The session manager key exists before the snapshot. The scheduled move therefore shows up as
    // pending operations and not as an added key.
    machine.MakeKey(platform::kLocalMachine, platform::kSessionManagerKey);
    const sim::Snapshot before = sim::Snapshot::Of(machine);
    machine.AddFile("C:\\Data\\Sub\\new.txt", "new");
    machine.AddFile("C:\\Data\\a.txt", "changed", 0x21);
    platform::RemoveFile("C:\\Data\\b.txt");
    machine.AddFile("C:\\Other\\stray.txt", "stray");
    // Only the value type changes here, to expand-string with the same text, and that still counts
    // as a changed value. The current user's key is named under HKEY_USERS with the machine's SID.
    machine.SetRegValue(platform::kCurrentUser, "Software\\Test", "Name", platform::kRegExpandSz,
                        std::string("value\0", 6));
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Other", "Kept", "x");
    platform::ScheduleDelayedMove("C:\\Data\\a.txt", nullptr);
    processes.End(editor);
    const auto changes = sim::Compare(before, sim::Snapshot::Of(machine));
    std::vector<std::string> named;
    for (auto change : changes) {
        // The detail is cleared so that Describe gives only the kind of change and its path.
        change.detail.clear();
        named.push_back(change.Describe());
    }
    EXPECT_EQ(named,
              (std::vector<std::string>{
                  "changed file C:\\Data\\a.txt",
                  "removed file C:\\Data\\b.txt",
                  "added folder C:\\Data\\Sub",
                  "added file C:\\Data\\Sub\\new.txt",
                  "added folder C:\\Other",
                  "added file C:\\Other\\stray.txt",
                  "added key HKEY_LOCAL_MACHINE\\SOFTWARE\\Other",
                  "changed value HKEY_USERS\\" + machine.currentUserSid + "\\Software\\Test [Name]",
                  "added value HKEY_LOCAL_MACHINE\\SOFTWARE\\Other [Kept]",
                  "added pending operations HKEY_LOCAL_MACHINE\\" +
                      std::string(platform::kSessionManagerKey),
                  "removed process " + std::to_string(editor),
              }));

    sim::Footprint footprint(machine);
    // The lower-case, forward-slash tree path still covers the C:\Data changes.
    footprint.AddTree("c:/data");
    footprint.AddKeyTree(platform::kCurrentUser, "Software\\Test");
    footprint.AddValue(platform::kLocalMachine, platform::kSessionManagerKey,
                       platform::kPendingRenamesValue);
    std::vector<std::string> outside;
    // The key SOFTWARE\Other and its value Kept share one path, so that path is listed twice. The
    // ended process is outside every tree as well.
    for (const auto& change : footprint.Outside(changes))
        outside.push_back(change.path);
    EXPECT_EQ(outside, (std::vector<std::string>{"C:\\Other", "C:\\Other\\stray.txt",
                                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other",
                                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\Other",
                                                 std::to_string(editor)}));
}
