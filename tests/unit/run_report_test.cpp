// What a run leaves for the tools that started it, as every program writes it: the result
// file written whole through the platform's file calls, its JSON text, the trace's lines, and
// the switches that name both files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/call_recorder.h"
#include "platform/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"
#include "run_report/json_text.h"
#include "run_report/own_trace.h"
#include "run_report/result_file.h"
#include "run_report/switches.h"
#include "run_report/trace.h"
#include "run_report/trace_lines.h"

namespace {

using Strings = std::vector<std::string>;

constexpr char kLogs[] = "C:\\Logs";
constexpr char kResult[] = "C:\\Logs\\r.json";

// The names in a folder of the machine.
Strings Listing(const sim::Machine& machine, const std::string& folder) {
    Strings names;
    if (const sim::FsNode* node = machine.Find(folder)) {
        for (const auto& [key, child] : node->children)
            names.push_back(child->name);
    }
    return names;
}

} // namespace

TEST(RunReport, AResultFileIsWhollyThereOrNotAtAll) {
    // The object goes to a temporary file beside the result, renamed over it; whatever step
    // fails, the earlier result stays as it was and no temporary file stays behind.
    const struct {
        const char* name;
        const char* failing; // the call made to fail; null: none
        bool written;
    } kCases[] = {
        {"every step works", nullptr, true},
        {"no temporary file", "CreateTempFile", false},
        {"the write fails", "StreamFile::Write", false},
        {"the rename fails", "MoveFileReplacing", false},
    };
    run_report::RunResult result;
    result.run = "install";
    result.status = 7;
    for (const auto& c : kCases) {
        sim::Machine machine;
        machine.AddFolder(kLogs);
        machine.AddFile(kResult, "earlier");
        if (c.failing != nullptr)
            machine.FailCalls(c.failing);
        EXPECT_EQ(run_report::WriteResultFile(kLogs, kResult, result), c.written) << c.name;
        EXPECT_EQ(machine.FileText(kResult),
                  c.written ? run_report::RunResultJson(result) : "earlier")
            << c.name;
        EXPECT_EQ(Listing(machine, kLogs), Strings{"r.json"}) << c.name;
    }
}

TEST(RunReport, AResultAtADrivesRootIsMadeInTheRoot) {
    // "C:" alone is the drive's current folder, not its root.
    for (const char* folder : {"C:", "C:\\"}) {
        sim::Machine machine;
        machine.AddFolder("C:\\Elsewhere");
        machine.currentDirectory = "C:\\Elsewhere";
        EXPECT_TRUE(run_report::WriteResultFile(folder, "C:\\r.json", run_report::RunResult()))
            << folder;
        EXPECT_TRUE(machine.IsFile("C:\\r.json")) << folder;
        EXPECT_TRUE(Listing(machine, "C:\\Elsewhere").empty()) << folder;
    }
}

TEST(RunReport, JsonStringsAreUtf8WithEveryControlCharacterEscaped) {
    const struct {
        const char* name;
        std::string text;
        bool converts;
        std::string json;
    } kCases[] = {
        {"quotes and backslashes", "C:\\a \"b\"", true, "\"C:\\\\a \\\"b\\\"\""},
        {"line ends, tabs and other controls", "a\r\n\tb\x01", true, "\"a\\r\\n\\tb\\u0001\""},
        {"a letter of the code page", "caf\xE9", true, "\"caf\xC3\xA9\""},
        // A text the code page cannot convert is still written, each byte as its own
        // character, rather than dropped.
        {"unconvertible bytes", "\xE9\x81", false, "\"\xC3\xA9\xC2\x81\""},
    };
    for (const auto& c : kCases) {
        sim::Machine machine;
        if (!c.converts)
            machine.FailCalls("AnsiToWide");
        EXPECT_EQ(run_report::JsonString(c.text), c.json) << c.name;
    }
}

TEST(RunReport, OneEscapingForEveryJsonOutput) {
    // The result file writes line ends and tabs short; pvpack's output writes every control
    // character by its number. Beyond the first plane a character is one UTF-8 sequence.
    const struct {
        std::uint32_t point;
        const char* shortForm;
        const char* numeric;
    } kCases[] = {
        {'\n', "\\n", "\\u000a"},
        {'\r', "\\r", "\\u000d"},
        {'\t', "\\t", "\\u0009"},
        {0x1B, "\\u001b", "\\u001b"},
        {'"', "\\\"", "\\\""},
        {'\\', "\\\\", "\\\\"},
        {0x7F, "\x7F", "\x7F"},
        {0xE9, "\xC3\xA9", "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : kCases) {
        std::string shortForm;
        std::string numeric;
        run_report::AppendJsonCharacter(shortForm, c.point, run_report::ControlEscapes::Short);
        run_report::AppendJsonCharacter(numeric, c.point, run_report::ControlEscapes::Numeric);
        EXPECT_EQ(shortForm, c.shortForm) << c.point;
        EXPECT_EQ(numeric, c.numeric) << c.point;
    }
}

TEST(RunReport, TraceLinesMarkOnlyRealFailuresAsFailed) {
    using platform::CallEnd;
    const struct {
        CallEnd end;
        const char* line;
        bool counted;
    } kCases[] = {
        {CallEnd::Succeeded, "DeleteFileA(\"C:\\a\") = TRUE", false},
        {CallEnd::NotThere, "DeleteFileA(\"C:\\a\") = FALSE, not there, error 2", false},
        {CallEnd::AlreadyThere, "DeleteFileA(\"C:\\a\") = FALSE, already there, error 2", false},
        {CallEnd::Failed, "DeleteFileA(\"C:\\a\") = FALSE, FAILED error 2", true},
    };
    for (const auto& c : kCases) {
        const bool ok = c.end == CallEnd::Succeeded;
        EXPECT_EQ(run_report::CallLine("DeleteFileA", platform::QuotedText("C:\\a", SIZE_MAX),
                                       ok ? "TRUE" : "FALSE", c.end, ok ? 0 : 2),
                  c.line);
        EXPECT_EQ(run_report::CountsAsFailed(c.end), c.counted) << c.line;
    }
    // The simulated machine's failures have no error code.
    EXPECT_EQ(run_report::CallLine("RemoveFile", "\"C:\\a\"", "", CallEnd::MadeToFail, 0),
              "RemoveFile(\"C:\\a\") fails");
    EXPECT_TRUE(run_report::CountsAsFailed(CallEnd::MadeToFail));
    EXPECT_EQ(run_report::CallLine("ExitProcess", "0", "", CallEnd::Succeeded, 0),
              "ExitProcess(0)");
    EXPECT_EQ(run_report::LeavingLine("_execv", "\"C:\\u.tmp\", \"u.tmp -delself\""),
              "_execv(\"C:\\u.tmp\", \"u.tmp -delself\") ...");
    EXPECT_EQ(platform::QuotedText("a\r\n\t\x1b", SIZE_MAX), "\"a\\r\\n\\t\\x1b\"");
    EXPECT_EQ(run_report::EndOfRunLine(1, 1), "end of run: status 1, 1 failed call");
    EXPECT_EQ(run_report::EndOfRunLine(0, 2), "end of run: status 0, 2 failed calls");
}

TEST(RunReport, TheFileSwitchesTakeTheirValuesOut) {
    // The value is never read as a switch, the last one wins, and a switch with nothing after
    // it stays, an argument nothing recognises. The trace's file is taken first, as the
    // programs take it.
    const struct {
        Strings arguments;
        const char* trace;
        const char* result;
        Strings left;
    } kCases[] = {
        {{"-s", "-log", "t.txt", "-result", "r.json"}, "t.txt", "r.json", {"-s"}},
        {{"-log", "-s", "-log", "u.txt"}, "u.txt", "", {}},
        {{"-result", "-log", "t.txt"}, "t.txt", "", {"-result"}},
        {{"-LOG", "t.txt", "-log"}, "", "", {"-LOG", "t.txt", "-log"}},
    };
    for (const auto& c : kCases) {
        Strings arguments = c.arguments;
        EXPECT_EQ(run_report::TakeTraceFile(arguments), c.trace);
        EXPECT_EQ(run_report::TakeResultFile(arguments), c.result);
        EXPECT_EQ(arguments, c.left);
    }
}

TEST(RunReport, ATraceIsHandedItsOwnProcesssCallsAndGivesBackTheOneBefore) {
    // A program run inside another's wait traces into a trace of its own, with its own count
    // of failed calls; when it ends, the caller's calls go to the caller's trace again. Another
    // process's calls go to neither, and nothing is traced once the traces are gone.
    sim::Machine machine;
    machine.AddFolder(kLogs);
    const std::string outer = std::string(kLogs) + "\\outer.txt";
    const std::string inner = std::string(kLogs) + "\\inner.txt";
    machine.FailCalls("RemoveFolder");
    sim::ProcessTable& processes = machine.Processes();
    const std::uint32_t caller = processes.current;
    const std::uint32_t waited = processes.Start();
    {
        run_report::ProcessTrace callersTrace(outer);
        platform::RemoveFolder("C:\\Caller");
        {
            sim::ProcessTable::As as(processes, waited);
            run_report::ProcessTrace waitedsTrace;
            EXPECT_EQ(run_report::TraceFile(), "");
            run_report::StartTrace(inner);
            platform::RemoveFolder("C:\\Waited");
            platform::CreateFolder("C:\\Waited");
            run_report::EndTrace(3);
            run_report::FinishTrace();
        }
        {
            sim::ProcessTable::As as(processes, processes.Start());
            platform::CreateFolder("C:\\Other");
        }
        EXPECT_EQ(run_report::TraceFile(), outer);
        platform::CreateFolder("C:\\Caller");
        run_report::EndTrace(0);
        run_report::FinishTrace();
        run_report::FinishTrace();
    }
    platform::CreateFolder("C:\\Untraced");
    const auto line = [](std::uint32_t process, const std::string& text) {
        return "[" + std::to_string(process) + "] " + text + "\r\n";
    };
    EXPECT_EQ(machine.FileText(outer), line(caller, "trace of " + machine.programPath) +
                                           line(caller, "RemoveFolder(\"C:\\Caller\") fails") +
                                           line(caller, "CreateFolder(\"C:\\Caller\")") +
                                           line(caller, "end of run: status 0, 1 failed call"));
    EXPECT_EQ(machine.FileText(inner), line(waited, "trace of " + machine.programPath) +
                                           line(waited, "RemoveFolder(\"C:\\Waited\") fails") +
                                           line(waited, "CreateFolder(\"C:\\Waited\")") +
                                           line(waited, "end of run: status 3, 1 failed call"));
}

TEST(RunReport, AWatchKeepsTheLastCallThatDidNotSucceed) {
    // What a program that traces no calls names when a step of its own fails: the call, as a
    // trace shows a failed one. Clearing forgets it.
    sim::Machine machine;
    machine.FailCalls("RemoveFolder");
    run_report::CallWatch watch;
    platform::CreateFolder("C:\\A");
    EXPECT_FALSE(watch.Failed());
    platform::RemoveFolder("C:\\A");
    platform::CreateFolder("C:\\B");
    ASSERT_TRUE(watch.Failed());
    EXPECT_EQ(watch.FailedLine(), "RemoveFolder(\"C:\\A\"), FAILED error 0");
    watch.Clear();
    EXPECT_FALSE(watch.Failed());
    EXPECT_EQ(watch.Error(), 0u);
}

TEST(RunReport, AProgramsOwnTraceHoldsItsOwnLinesAlone) {
    // Its command line, its lines and its end, and none of its calls; without a file, nothing.
    sim::Machine machine;
    machine.AddFolder(kLogs);
    const std::string path = std::string(kLogs) + "\\own.txt";
    {
        run_report::OwnTrace trace(path);
        trace.Line("bundle damaged, FAILED: C:\\b.exe");
        platform::CreateFolder("C:\\A");
        trace.End(1, 0);
    }
    {
        run_report::OwnTrace none("");
        none.Line("nowhere");
        none.End(1, 0);
    }
    const std::string process = "[" + std::to_string(machine.Processes().current) + "] ";
    EXPECT_EQ(machine.FileText(path), process + "trace of " + machine.programPath + "\r\n" +
                                          process + "bundle damaged, FAILED: C:\\b.exe\r\n" +
                                          process + "end of run: status 1, 0 failed calls\r\n");
    EXPECT_EQ(Listing(machine, kLogs), Strings{"own.txt"});
}
