// Reading manifest and log lines, and appending to the install log.
#include <gtest/gtest.h>

#include "contract/install_log.h"
#include "platform/sim/machine.h"
#include "records/log_format.h"

namespace {

// Each test gets its own simulated machine, and ReadAll goes through it. ReadAll writes its text
// to the shared path and collects every line a fresh LogReader hands out. A test may call it
// several times, and each result reflects only the text just written.
class LogFormat : public ::testing::Test {
  protected:
    sim::Machine machine;
    const std::string path = "C:\\Source\\PictrvUnInst.log";

    std::vector<std::string> ReadAll(const std::string& contents) {
        machine.AddFile(path, contents);
        std::vector<std::string> lines;
        records::LogReader reader(path);
        // Next returns false once the file is used up. That ends the loop, and the last line it
        // filled is not pushed.
        for (std::string line; reader.Next(line);)
            lines.push_back(line);
        return lines;
    }
};

using Lines = std::vector<std::string>;

} // namespace

// A CRLF ending and a bare LF ending give the same lines. A final line with no ending at all is
// still returned.
TEST_F(LogFormat, LineEndsAndTrailingBlanksReadTheSame) {
    const Lines expected = {"File Copy: a.dll", "Make Dir: Help"};
    EXPECT_EQ(ReadAll("File Copy: a.dll\r\nMake Dir: Help\r\n"), expected);
    EXPECT_EQ(ReadAll("File Copy: a.dll\nMake Dir: Help\n"), expected);
    EXPECT_EQ(ReadAll("File Copy: a.dll  \t\r\nMake Dir: Help"), expected);
    // Trimming from the end drops the blank and the control bytes 0x01 and 0x1f. It stops at 0x7f
    // (DEL), so that byte and the blank before it are kept.
    EXPECT_EQ(ReadAll("File Copy: a.dll\x01\x1f \r\nMake Dir: Help \x7f"),
              (Lines{"File Copy: a.dll", "Make Dir: Help \x7f"}));
}

// Trimming stops before the first byte, even when that byte is the line's own ending or a blank.
// So an empty line comes back as "\n", a blank line as one space, and "  x  " as "  x".
TEST_F(LogFormat, TheFirstByteIsNeverRemoved) {
    // Blank and empty lines keep one byte; leading blanks stay.
    EXPECT_EQ(ReadAll("\r\n   \r\n  x  \r\n"), (Lines{"\n", " ", "  x"}));
}

// The trailing 0xa0 and 0xff survive, so they are not treated as blanks or control bytes.
TEST_F(LogFormat, BytesFrom128UpAreText) {
    EXPECT_EQ(ReadAll("File Copy: \xe9t\xe9\xa0\xff\r\n"), (Lines{"File Copy: \xe9t\xe9\xa0\xff"}));
}

// The first line is 11 + 500 + 300 = 811 bytes. It arrives as one piece of 511 bytes and then the
// remaining 300. The next real line still reads whole.
TEST_F(LogFormat, LongLinesArriveAsPiecesOf511Bytes) {
    const std::string head = "File Copy: " + std::string(500, 'n');
    const std::string tail = std::string(300, 't');
    const Lines lines = ReadAll(head + tail + "\r\nMake Dir: X\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (head + tail).substr(0, 511));
    EXPECT_EQ(lines[1], (head + tail).substr(511));
    EXPECT_EQ(lines[2], "Make Dir: X");
}

// The explicit lengths keep the zero bytes inside the strings. Everything after a zero up to the
// line's end is dropped, here "b.dll". A zero at the very start gives "", not the "\n" of an empty
// line.
TEST_F(LogFormat, AZeroByteEndsTheLineItIsIn) {
    EXPECT_EQ(ReadAll(std::string("File Copy: a\0b.dll\r\nMake Dir: X\r\n", 32)),
              (Lines{"File Copy: a", "Make Dir: X"}));
    EXPECT_EQ(ReadAll(std::string("\0File Copy: a.dll\r\n", 19)), (Lines{""}));
}

// A missing file is not an error. The reader simply reports that it is not open and yields no
// lines.
TEST_F(LogFormat, MissingFileReadsAsNoLines) {
    records::LogReader reader("C:\\Source\\missing.log");
    std::string line;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.Next(line));
}

// After the first pass runs out, Rewind makes Next start again at the first line.
TEST_F(LogFormat, RewindStartsASecondPass) {
    machine.AddFile(path, "a\r\nb\r\n");
    records::LogReader reader(path);
    std::string line;
    while (reader.Next(line)) {
    }
    reader.Rewind();
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "a");
}

// The prefixes include the blank after the colon, match only at the very start, and match
// case-sensitively. That is why "File Copy:a.dll", "File Copy x64:" and a bare "Shell Link:" all
// fail kFileCopyPrefix or kShellLinkPrefix.
TEST_F(LogFormat, PrefixesMatchExactlyAtTheStart) {
    const struct {
        const char* line;
        const char* prefix;
        bool matches;
    } kCases[] = {
        {"File Copy: a.dll", contract::kFileCopyPrefix, true},
        {"file copy: a.dll", contract::kFileCopyPrefix, false},
        {" File Copy: a.dll", contract::kFileCopyPrefix, false},
        {"File Copy:a.dll", contract::kFileCopyPrefix, false},
        {"File Copy x64: a.dll", contract::kFileCopyPrefix, false},
        {"File Copy x64: a.dll", contract::kFileCopyX64Prefix, true},
        {"File Copy ind: a.dll", contract::kFileCopyIndPrefix, true},
        {"File Overwrite: a", contract::kFileOverwritePrefix, true},
        {"File Del: a", contract::kFileDelPrefix, true},
        {"Make Dir: Help", contract::kMakeDirPrefix, true},
        {"Made Dir: C:\\G", contract::kMadeDirPrefix, true},
        {"Make Dir: Help", contract::kMadeDirPrefix, false},
        {"Shell Link: C:\\G\\x.lnk", contract::kShellLinkPrefix, true},
        {"Shell Link:", contract::kShellLinkPrefix, false},
        {"", contract::kFileCopyPrefix, false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(records::HasPrefix(c.line, c.prefix), c.matches) << c.line << " / " << c.prefix;
}

// Each append writes its text followed by CRLF. Appending "" to a file whose last line has no
// ending just ends that line, so no blank line appears. The same call on a file that is already
// ended adds an empty line.
TEST_F(LogFormat, AppendLogLineAddsOneCrLfLineEachTime) {
    machine.AddFile(path, "File Copy: a.dll");
    records::AppendLogLine(path, "");
    records::AppendLogLine(path, "Made Dir: C:\\Menu\\Pictorva 6");
    // The manifest's last line had no end: the empty line ends it, and the install's own
    // line still reads as a line of its own.
    EXPECT_EQ(machine.FileText(path), "File Copy: a.dll\r\nMade Dir: C:\\Menu\\Pictorva 6\r\n");
    EXPECT_EQ(ReadAll(machine.FileText(path)),
              (Lines{"File Copy: a.dll", "Made Dir: C:\\Menu\\Pictorva 6"}));
    records::AppendLogLine(path, "");
    EXPECT_EQ(machine.FileText(path), "File Copy: a.dll\r\nMade Dir: C:\\Menu\\Pictorva 6\r\n\r\n");
}

// Failures are silent. With no folder nothing is created, and a read-only file keeps its old
// contents.
TEST_F(LogFormat, AppendLogLineCreatesTheFileAndDropsLinesItCannotWrite) {
    records::AppendLogLine("C:\\Dest\\new.log", "x"); // no such folder: dropped
    EXPECT_FALSE(machine.IsFile("C:\\Dest\\new.log"));
    machine.AddFolder("C:\\Dest");
    records::AppendLogLine("C:\\Dest\\new.log", "x");
    EXPECT_EQ(machine.FileText("C:\\Dest\\new.log"), "x\r\n");

    machine.AddFile("C:\\Dest\\ro.log", "a\r\n", platform::kAttrReadOnly);
    records::AppendLogLine("C:\\Dest\\ro.log", "b");
    EXPECT_EQ(machine.FileText("C:\\Dest\\ro.log"), "a\r\n");
}

// Only a whole ".." component counts, so "a..b" and "c.." stay inside. Any ".." leaves, even
// "Help\\..", which only returns to the folder itself. Both separators count, and so does a drive
// letter anywhere in the name.
TEST_F(LogFormat, NamesThatLeaveTheFolderAreTold) {
    // Rooted names and parent steps leave the folder; everything else stays, odd or not.
    const struct {
        const char* name;
        bool staysInside;
    } kCases[] = {
        {"Pictrv6.exe", true},
        {"Help\\*.chm", true},
        {"Help/Sub/a.txt", true},
        {"a..b\\c..", true},
        {".\\a.dll", true},
        {"", true},
        {"..\\..\\Windows\\*.*", false},
        {"Help\\..\\..\\x", false},
        {"Help/../x", false},
        {"..", false},
        {"Help\\..", false},
        {"... \\x", false}, // Windows trims the dots and blanks after "..".
        {".. \\x", false},
        {"\\Windows\\win.ini", false},
        {"/etc", false},
        {"C:\\Windows\\x.dll", false},
        {"C:x.dll", false},
        {"Help\\d:\\x", false},
        {"1:x", true}, // no drive letter
    };
    for (const auto& c : kCases)
        EXPECT_EQ(records::StaysInsideFolder(c.name), c.staysInside) << c.name;
}

// Under code page 932, 0x95 is a lead byte, so the following backslash belongs to the same
// character. The ".." that follows is then not a component of its own.
TEST_F(LogFormat, ATwoByteCharacterEndingInABackslashIsNoSeparator) {
    // 0x95 0x5C is one character of code page 932: "\x95\\.." is one component there.
    const std::string name = "\x95\\..\\a.dll";
    EXPECT_FALSE(records::StaysInsideFolder(name));
    machine.codePage = 932;
    EXPECT_TRUE(records::StaysInsideFolder(name));
    // Here the double-byte character and "x" form one component, and the standalone ".." after it
    // still leaves.
    EXPECT_FALSE(records::StaysInsideFolder("\x95\\x\\..\\a.dll"));
}

// Both the source and the target on either side of ">" must stay inside. Blanks and tabs around
// each part are ignored, so "  \tC:\\b.dll" and " \\a.dll" count as rooted.
TEST_F(LogFormat, AFileEntryStaysInsideOnlyWithBothItsParts) {
    EXPECT_TRUE(records::FileEntryStaysInside("a.dll > Sub\\b.dll"));
    EXPECT_FALSE(records::FileEntryStaysInside("a.dll > ..\\b.dll"));
    EXPECT_FALSE(records::FileEntryStaysInside("..\\a.dll > b.dll"));
    EXPECT_FALSE(records::FileEntryStaysInside("a.dll >  \tC:\\b.dll"));
    EXPECT_FALSE(records::FileEntryStaysInside(" \\a.dll>b.dll"));
}

// Only the last name's final extension counts, in any letter case, for .lnk, .pif and .url. A
// later extension, a trailing blank, a folder named .lnk or a bare "lnk" all fail.
TEST_F(LogFormat, OnlyShortcutFilesAreShellLinks) {
    for (const char* path : {"C:\\G\\Pictorva 6.lnk", "C:\\G\\P.PIF", "C:\\G\\Home.Url"})
        EXPECT_TRUE(records::IsShortcutPath(path)) << path;
    for (const char* path : {"C:\\Users\\S\\Documents\\thesis.doc", "C:\\G\\x.lnk.doc",
                             "C:\\G.lnk\\file", "C:\\G\\lnk", "C:\\G\\x.lnk "})
        EXPECT_FALSE(records::IsShortcutPath(path)) << path;
}
