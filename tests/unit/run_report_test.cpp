// What a run leaves for the tools that started it, as every program writes it: the result
// file written whole through the program's own file calls, its JSON text, and the trace's
// lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_report/result_file.h"
#include "run_report/trace_lines.h"

namespace {

// File calls that record what they are asked and fail where a case says.
struct FileCallLog {
    std::vector<std::string> calls;
    bool temporaryFails = false;
    bool writeFails = false;
    bool replaceFails = false;
};
FileCallLog theLog;

std::string MakeTemporary(const std::string& folder) {
    theLog.calls.push_back("temporary in " + folder);
    return theLog.temporaryFails ? std::string() : folder + "res1.tmp";
}

bool Write(const std::string& path, const std::string& bytes) {
    theLog.calls.push_back("write " + path + (bytes.empty() ? " (nothing)" : ""));
    return !theLog.writeFails;
}

bool Replace(const std::string& from, const std::string& to) {
    theLog.calls.push_back("rename " + from + " over " + to);
    return !theLog.replaceFails;
}

void Remove(const std::string& path) {
    theLog.calls.push_back("remove " + path);
}

bool NoConversion(const std::string&, std::wstring*) {
    return false;
}

// Latin-1, as code page 1252 has it below 0x80 and for the letters used here.
bool Latin1(const std::string& text, std::wstring* wide) {
    wide->clear();
    for (unsigned char c : text)
        wide->push_back(static_cast<wchar_t>(c));
    return true;
}

} // namespace

TEST(RunReport, AResultFileIsWhollyThereOrNotAtAll) {
    // The object goes to a temporary file beside the result, renamed over it; whatever
    // step fails, no temporary file stays behind.
    const struct {
        const char* name;
        bool temporaryFails, writeFails, replaceFails;
        bool written;
        std::vector<std::string> calls;
    } kCases[] = {
        {"every step works",
         false,
         false,
         false,
         true,
         {"temporary in C:\\Logs", "write C:\\Logsres1.tmp",
          "rename C:\\Logsres1.tmp over C:\\Logs\\r.json"}},
        {"no temporary file", true, false, false, false, {"temporary in C:\\Logs"}},
        {"the write fails",
         false,
         true,
         false,
         false,
         {"temporary in C:\\Logs", "write C:\\Logsres1.tmp", "remove C:\\Logsres1.tmp"}},
        {"the rename fails",
         false,
         false,
         true,
         false,
         {"temporary in C:\\Logs", "write C:\\Logsres1.tmp",
          "rename C:\\Logsres1.tmp over C:\\Logs\\r.json", "remove C:\\Logsres1.tmp"}},
    };
    RunResult result;
    result.run = "install";
    for (const auto& c : kCases) {
        theLog = FileCallLog{{}, c.temporaryFails, c.writeFails, c.replaceFails};
        EXPECT_EQ(run_report::WriteResultFile("C:\\Logs", "C:\\Logs\\r.json", result, Latin1,
                                              {MakeTemporary, Write, Replace, Remove}),
                  c.written)
            << c.name;
        EXPECT_EQ(theLog.calls, c.calls) << c.name;
    }
}

TEST(RunReport, AResultAtADrivesRootIsMadeInTheRoot) {
    // "C:" alone is the drive's current folder, not its root.
    const struct {
        const char* folder;
        const char* temporaryIn;
    } kCases[] = {
        {"C:", "temporary in C:\\"}, {"", "temporary in \\"}, {"C:\\", "temporary in C:\\"}};
    for (const auto& c : kCases) {
        theLog = FileCallLog{};
        theLog.temporaryFails = true;
        run_report::WriteResultFile(c.folder, "r.json", RunResult(), Latin1,
                                    {MakeTemporary, Write, Replace, Remove});
        EXPECT_EQ(theLog.calls, std::vector<std::string>{c.temporaryIn}) << c.folder;
    }
}

TEST(RunReport, JsonStringsAreUtf8WithEveryControlCharacterEscaped) {
    const struct {
        const char* name;
        std::string text;
        run_report::AnsiToUtf16 convert;
        std::string json;
    } kCases[] = {
        {"quotes and backslashes", "C:\\a \"b\"", Latin1, "\"C:\\\\a \\\"b\\\"\""},
        {"line ends, tabs and other controls", "a\r\n\tb\x01", Latin1, "\"a\\r\\n\\tb\\u0001\""},
        {"a letter of the code page", "caf\xE9", Latin1, "\"caf\xC3\xA9\""},
        // A text the code page cannot convert is still written, each byte as its own
        // character, rather than dropped.
        {"unconvertible bytes", "\xE9\x81", NoConversion, "\"\xC3\xA9\xC2\x81\""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(run_report::JsonString(c.text, c.convert), c.json) << c.name;
}

TEST(RunReport, ACharacterBeyondUtf16sFirstPlaneIsOneUtf8Sequence) {
    // U+1F600 arrives from the code page as a surrogate pair.
    const auto pair = [](const std::string&, std::wstring* wide) {
        *wide = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
        return true;
    };
    EXPECT_EQ(run_report::JsonString("?", pair), "\"\xF0\x9F\x98\x80\"");
}

TEST(RunReport, TraceLinesMarkOnlyRealFailuresAsFailed) {
    const struct {
        run_report::CallEnd end;
        const char* line;
    } kCases[] = {
        {run_report::CallEnd::Succeeded, "DeleteFileA(\"C:\\a\") = TRUE"},
        {run_report::CallEnd::NotThere, "DeleteFileA(\"C:\\a\") = FALSE, not there, error 2"},
        {run_report::CallEnd::AlreadyThere,
         "DeleteFileA(\"C:\\a\") = FALSE, already there, error 2"},
        {run_report::CallEnd::Failed, "DeleteFileA(\"C:\\a\") = FALSE, FAILED error 2"},
    };
    for (const auto& c : kCases) {
        const bool ok = c.end == run_report::CallEnd::Succeeded;
        EXPECT_EQ(run_report::CallLine("DeleteFileA", run_report::QuotedText("C:\\a", SIZE_MAX),
                                       ok ? "TRUE" : "FALSE", c.end, ok ? 0 : 2),
                  c.line);
    }
    EXPECT_EQ(run_report::CallLine("ExitProcess", "0", "", run_report::CallEnd::Succeeded, 0),
              "ExitProcess(0)");
    EXPECT_EQ(run_report::QuotedText("a\r\n\t\x1b", SIZE_MAX), "\"a\\r\\n\\t\\x1b\"");
    EXPECT_EQ(run_report::EndOfRunLine(1, 1), "end of run: status 1, 1 failed call");
    EXPECT_EQ(run_report::EndOfRunLine(0, 2), "end of run: status 0, 2 failed calls");
    EXPECT_EQ(run_report::StampedLine(7, 5, 3, 9, 212, "trace of x"),
              "07:05:03.009 [212] trace of x\r\n");
}
