// pvpack lint: each mistake a packager can make is found on its line, with the severity the
// setup's behaviour calls for; the sample package is clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pvpack/file_calls.h"
#include "pvpack/lint.h"
#include "pvpack/manifest_lines.h"
#include "tests/tools/package_fixture.h"
#include "platform/file_ops.h"
#include "platform/sim/machine.h"
#include "platform/sim/program_image.h"

namespace {

using pvpack::Severity;

// The smallest sound package: every file the shortcuts open, an agreement, one line each.
const std::vector<std::string> kBaseLines = {"File Copy: Pictrv6.exe",
                                             "File Copy: PictrvUnInst.exe", "File Copy: readme.txt",
                                             "File Copy: Pictrv6Man.chm"};

struct Expected {
    std::string file; // "" for the manifest
    int line;
    Severity severity;
    std::string code;

    // Compares every field, so EXPECT_EQ on two vectors of these checks each finding and also the
    // order the report lists them in.
    bool operator==(const Expected& other) const {
        return file == other.file && line == other.line && severity == other.severity &&
               code == other.code;
    }
};

// Lets gtest print both sides of a failed comparison in a compiler-like form; an empty file prints
// as the manifest's own name, to match how Findings blanked it.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << (e.file.empty() ? "PictrvUnInst.log" : e.file) << ":" << e.line << ": "
               << (e.severity == Severity::Error ? "error" : "warning") << " [" << e.code << "]";
}

// Writes the base package into dir: the programs, the files the shortcuts open, an agreement.
void WriteBase(const pvpack_test::PackageDir& dir) {
    dir.Write("setup.exe", sim::ProgramImageWithoutVersion());
    dir.Write("PictrvUnInst.exe", sim::ProgramImageWithoutVersion());
    // Cases below overwrite this image with one that has no version, or with version 0.9, to draw
    // the no-version error.
    dir.Write("Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
    dir.Write("readme.txt", "read me\r\n");
    dir.Write("Pictrv6Man.chm", "help");
    dir.Write("agreement.txt", "terms\r\n");
}

// Runs LintFolder on the test folder with the given code page, 1252 unless a case asks for 932.
pvpack::LintReport Lint(const pvpack_test::PackageDir& dir,
                        unsigned codePage = pvpack::kDefaultCodePage) {
    pvpack::LintReport report;
    std::string error;
    // EXPECT rather than ASSERT lets the caller still compare the findings after a failed read;
    // the report must echo back the code page it was linted in.
    EXPECT_TRUE(pvpack::LintFolder(dir.Path(), &report, &error, codePage)) << error;
    EXPECT_EQ(report.codePage, codePage);
    return report;
}

// Keeps the report's order. The manifest's own file name becomes "" so the case tables can write
// "" for manifest lines.
std::vector<Expected> Findings(const pvpack::LintReport& report) {
    std::vector<Expected> found;
    for (const pvpack::Finding& f : report.findings)
        found.push_back({f.file == "PictrvUnInst.log" ? "" : f.file, f.line, f.severity, f.code});
    return found;
}

// Lints in the default code page. With strict set, MakeWarningsErrors is applied before the
// findings are converted, just as the strict test expects.
std::vector<Expected> Findings(const pvpack_test::PackageDir& dir, bool strict = false) {
    pvpack::LintReport report = Lint(dir);
    if (strict)
        pvpack::MakeWarningsErrors(&report);
    return Findings(report);
}

// One-letter aliases keep the long case tables below to one finding per short brace group.
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// The base package is the smallest one that draws no finding at all; every other test adds one
// mistake to it and expects just its findings.
TEST(Lint, TheBasePackageAndTheSamplePackageAreClean) {
    pvpack_test::PackageDir base;
    WriteBase(base);
    base.WriteManifest(kBaseLines);
    EXPECT_EQ(Findings(base), std::vector<Expected>{});

    pvpack_test::PackageDir sample;
    // Sample package at the default version 6.20.0.0.
    sample.WriteSamplePackage();
    EXPECT_EQ(Findings(sample), std::vector<Expected>{});
    // The sample package must also be clean when its names are judged in code page 932.
    EXPECT_EQ(Findings(Lint(sample, 932)), std::vector<Expected>{});
}

// Each case writes the base files and any extra files, then a manifest of its before lines, the
// four base lines and its after lines, and expects exactly its list of findings in order.
TEST(Lint, EachManifestMistakeIsFoundOnItsLine) {
    // Lines put before the base lines and after them (the base lines then end at line 4 plus
    // the lines before), and extra files of the package.
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
        // Written after the base files, so an entry with a base file's name replaces it.
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<Expected> expected;
    };
    // With "File Copy: " in front this makes a line of 531 characters. The comment line next to it
    // is 532 characters and ends in a File Del that only a reader taking the whole line would see.
    const std::string longName(520, 'x');
    const Case kCases[] = {
        {"a missing source file",
         {},
         {"File Copy: PvCodec.dll"},
         {},
         {{"", 5, E, "missing-source"}}},
        {"a target's missing source",
         {},
         {"File Copy: old.pal > Default.pal"},
         {},
         {{"", 5, E, "missing-source"}}},
        {"a wildcard matching nothing", {}, {"File Copy: *.pvf"}, {}, {{"", 5, E, "no-match"}}},
        {"a subfolder no line makes",
         {},
         {"File Copy: Help\\*.htm"},
         {{"Help/a.htm", "a"}},
         {{"", 5, E, "no-make-dir"}}},
        {"a subfolder made only later",
         {},
         {"File Copy: Help\\a.htm > Help\\b.htm", "Make Dir: Help"},
         {{"Help/a.htm", "a"}},
         {{"", 5, E, "no-make-dir"}}},
        {"names that leave the install folder",
         {},
         {"File Copy: ..\\evil.dll", "File Copy: readme.txt > C:\\Windows\\readme.txt",
          "Make Dir: \\Temp", "File Del: ..\\..\\boot.ini | a note"},
         {{"evil.dll", "x"}},
         {{"evil.dll", 0, W, "unused-file"},
          {"", 5, E, "leaves-folder"},
          {"", 6, E, "leaves-folder"},
          {"", 7, E, "leaves-folder"},
          {"", 8, E, "leaves-folder"}}},
        {"a target with wildcards",
         {},
         {"File Copy: readme.txt > *.bak"},
         {},
         {{"", 5, E, "wildcard-with-target"}}},
        {"a note on a copy line",
         {},
         {"File Copy: readme.txt | the read-me"},
         {},
         {{"", 5, E, "note-on-copy"}, {"", 5, E, "missing-source"}}},
        {"lines longer than the reader takes",
         {},
         {"File Copy: " + longName, "; " + std::string(509, '-') + "File Del: Pictrv6.exe"},
         {},
         {{"", 5, E, "line-too-long"}, {"", 5, E, "missing-source"}, {"", 6, E, "line-too-long"}}},
        {"a slash before a pattern's name",
         {},
         {"Make Dir: Help", "File Copy: Help/*.htm"},
         {{"Help/a.htm", "a"}},
         {{"Help\\a.htm", 0, W, "unused-file"}, {"", 6, E, "forward-slash"}}},
        {"a folder made before the install folder exists",
         {"Make Dir: Help"},
         {},
         {},
         {{"", 1, E, "no-install-folder"}}},
        {"64-bit and module lines first, each making the install folder where it acts",
         {"File Copy x64: Thumb64.dll", "File Copy x64: Thumb64.dll > Thumb.dll",
          "File Copy ind: PvCodec.dll"},
         {},
         {{"Thumb64.dll", "64"}, {"PvCodec.dll", "codec"}},
         {}},
        {"a folder made where only a 64-bit line made the install folder",
         {"File Copy x64: Thumb64.dll", "Make Dir: Help", "File Copy: readme.txt > read.txt"},
         {},
         {{"Thumb64.dll", "64"}},
         {{"", 2, E, "no-install-folder"}, {"", 3, E, "no-install-folder"}}},
        {"lines every reader passes over",
         {},
         {"file copy: readme.txt", " File Copy: readme.txt", "File Copy:readme.txt",
          "; File Copy: readme.txt"},
         {},
         {{"", 5, W, "ignored-line"}, {"", 6, W, "ignored-line"}, {"", 7, W, "ignored-line"}}},
        {"lines the install writes itself",
         {},
         {"Made Dir: C:\\Menu\\Pictorva 6", "Shell Link: C:\\Menu\\Pictorva 6\\P.lnk"},
         {},
         {{"", 5, W, "install-line"}, {"", 6, W, "install-line"}}},
        {"a folder whose parent comes later",
         {},
         {"Make Dir: Help\\Pages", "Make Dir: Help"},
         {},
         {{"", 5, W, "parent-made-later"}}},
        {"a deletion of an installed file",
         {},
         {"File Del: readme.*"},
         {},
         {{"", 5, W, "deletes-installed"}}},
        {"two lines installing one target",
         {},
         {"File Copy: readme.txt", "File Copy: Pictrv6Man.chm > readme.txt"},
         {},
         {{"", 5, W, "same-target"}, {"", 6, W, "same-target"}}},
        {"a plain line over the 64-bit one",
         {},
         {"File Copy x64: Thumb64.dll > Thumb.dll", "File Copy: Thumb.dll"},
         {{"Thumb64.dll", "64"}, {"Thumb.dll", "32"}},
         {{"", 6, W, "same-target"}}},
        {"the 64-bit line after the plain one, as meant",
         {},
         {"File Copy: Thumb.dll", "File Copy x64: Thumb64.dll > Thumb.dll"},
         {{"Thumb64.dll", "64"}, {"Thumb.dll", "32"}},
         {}},
        {"a file no line names",
         {},
         {},
         {{"notes.txt", "n"}},
         {{"notes.txt", 0, W, "unused-file"}}},
        {"an installed path too long",
         {},
         {"File Copy: " + std::string(230, 'p') + ".txt"},
         {{std::string(230, 'p') + ".txt", "p"}},
         {{"", 5, W, "path-too-long"}, {"", 5, E, "unpack-path-too-long"}}},
    };
    // A fresh folder for each case, so files and manifests never carry over from one case to the
    // next.
    for (const Case& c : kCases) {
        pvpack_test::PackageDir dir;
        WriteBase(dir);
        for (const auto& [name, contents] : c.files)
            dir.Write(name, contents);
        // Before lines come first so the cases that test the order in which the install folder is
        // made can put a line ahead of any plain copy.
        std::vector<std::string> lines = c.before;
        lines.insert(lines.end(), kBaseLines.begin(), kBaseLines.end());
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        dir.WriteManifest(lines);
        // The case name is streamed so that a failure says which case broke.
        EXPECT_EQ(Findings(dir), c.expected) << c.name;
    }
}

// The base manifest's bytes, CR LF line ends.
std::string BaseManifest() {
    std::string text;
    for (const std::string& line : kBaseLines)
        text += line + "\r\n";
    return text;
}

// ASCII text as UTF-16, either byte order, with or without the byte-order mark.
std::string Utf16(const std::string& text, bool littleEndian, bool marked) {
    // The mark is FF FE for little-endian and FE FF for big-endian, as a Windows editor writes it.
    std::string bytes = marked ? (littleEndian ? "\xFF\xFE" : "\xFE\xFF") : "";
    // Only ASCII is supported: each byte becomes one code unit, for example 'A' becomes "A\0"
    // little-endian or "\0A" big-endian.
    for (char c : text) {
        bytes += littleEndian ? c : '\0';
        bytes += littleEndian ? '\0' : c;
    }
    return bytes;
}

// Replaces every occurrence of from with to and returns the result.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains from is
    // not scanned again. The Ctrl-Z case depends on this: its replacement ends with the very text
    // it replaces and would otherwise loop forever.
    for (std::size_t pos = text.find(from); pos != std::string::npos;
         pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// Each case writes its manifest bytes unchanged and checks the findings, then that each finding's
// message contains the matching text.
TEST(Lint, EachEncodingMistakeIsFoundOnItsLineWithItsFix) {
    // The manifest's bytes, the package's extra files, the code page the names are read in,
    // the findings, and a part of each finding's message, in the findings' order.
    struct Case {
        const char* name;
        std::string manifest;
        std::vector<std::pair<std::string, std::string>> files;
        unsigned codePage;
        std::vector<Expected> expected;
        std::vector<std::string> says;
    };
    // The base manifest is the starting point that each case corrupts in one way.
    const std::string base = BaseManifest();
    const std::string cafe = "Caf\xC3\xA9.txt"; // "Café.txt" as UTF-8 writes it
    const Case kCases[] = {
        {"a UTF-8 byte-order mark before a line kind",
         "\xEF\xBB\xBF" + base,
         {},
         1252,
         {{"", 0, W, "shortcut-target"}, {"", 1, E, "utf8-bom"}},
         {"Pictrv6.exe", "\"File Copy: \" prefix then does not match, and passes the line over; "
                         "save the manifest in code page 1252 (ANSI), without a byte-order mark"}},
        {"a UTF-8 byte-order mark before a comment",
         "\xEF\xBB\xBF; Pictorva 6\r\n" + base,
         {},
         1252,
         {{"", 1, W, "utf8-bom"}},
         {"a line kind put first would be passed over"}},
        {"UTF-16, little-endian, with its mark",
         Utf16(base, true, true),
         {},
         1252,
         {{"", 1, E, "utf16"}},
         {"UTF-16 (little-endian, with a byte-order mark): the setup reads 8-bit text and each "
          "line only up to its first zero byte, so no line acts and nothing is installed; save "
          "the manifest in code page 1252 (ANSI)"}},
        {"UTF-16, little-endian, without a mark",
         Utf16(base, true, false),
         {},
         1252,
         {{"", 1, E, "utf16"}},
         {"UTF-16 (little-endian): "}},
        {"UTF-16, big-endian, with its mark",
         Utf16(base, false, true),
         {},
         932,
         {{"", 1, E, "utf16"}},
         {"(big-endian, with a byte-order mark)"}},
        {"UTF-16, big-endian, without a mark",
         Utf16(base, false, false),
         {},
         1252,
         {{"", 1, E, "utf16"}},
         {"UTF-16 (big-endian): "}},
        {"old Mac line ends throughout",
         Replaced(base, "\r\n", "\r"),
         {},
         1252,
         {{"", 1, E, "cr-line-end"}},
         {"reads these 4 lines as one line of 98 bytes and acts on none of them as written; save "
          "the manifest with Windows line ends (CR LF)"}},
        {"one old Mac line end among Windows ones",
         Replaced(base, "PictrvUnInst.exe\r\n", "PictrvUnInst.exe\r"),
         {},
         1252,
         {{"", 2, E, "cr-line-end"}},
         {"these 2 lines as one line"}},
        {"a Ctrl-Z before the last lines",
         Replaced(base, "File Copy: readme",
                  "\x1A"
                  "File Copy: readme"),
         {},
         1252,
         {{"", 3, E, "ctrl-z"}},
         {"in column 1: the setup reads the manifest in text mode, where a Ctrl-Z ends the file, "
          "so it never reads what follows; remove it"}},
        {"a zero byte within a line",
         Replaced(base, "Pictrv6.exe\r\n", std::string("Pictrv6.exe\0 | the product\r\n", 28)),
         {},
         1252,
         {{"", 1, E, "zero-byte"}},
         {"a zero byte in column 23: the setup reads a line only up to it"}},
        {"a name saved as UTF-8",
         base + "File Copy: " + cafe + "\r\n",
         {{cafe, "c"}},
         1252,
         {{"", 5, E, "utf8-name"}},
         {"the name \"" + cafe +
          "\" is written in UTF-8 (C3 A9 is one UTF-8 character): the setup reads names in code "
          "page 1252, where those bytes are other characters, so it takes a garbled name; save "
          "the manifest in code page 1252 (ANSI)"}},
        {"a name saved as UTF-8 for a Japanese Windows",
         base + "File Copy: \xE6\x97\xA5\xE6\x9C\xAC.txt\r\n",
         {{"\xE6\x97\xA5\xE6\x9C\xAC.txt", "j"}},
         932,
         {{"", 5, E, "utf8-name"}},
         {"(E6 97 A5 is one UTF-8 character): the setup reads names in code page 932"}},
        {"names saved as UTF-8 on removal and folder lines",
         base + "File Del: " + cafe + "\r\nFile Overwrite: " + cafe +
             " | a note\r\nMake Dir: Caf\xC3\xA9\r\n",
         {},
         1252,
         {{"", 5, E, "utf8-name"}, {"", 6, E, "utf8-name"}, {"", 7, E, "utf8-name"}},
         {"\"" + cafe + "\" is written", "\"" + cafe + "\" is written",
          "\"Caf\xC3\xA9\" is written"}},
        {"files named in UTF-8 that a pattern copies",
         base + "Make Dir: Filters\r\nFile Copy: Filters\\*.pvf\r\n",
         {{"Filters/Blur.pvf", "b"},
          {"Filters/Cr\xC3\xA8me.pvf", "c"},
          {"Filters/D\xC3\xA9j\xC3\xA0.pvf", "d"}},
         1252,
         {{"", 6, E, "utf8-name"}},
         {"the name of the package's file \"Filters\\Cr\xC3\xA8me.pvf\", which this line copies, "
          "is written in UTF-8 (C3 A8 is one UTF-8 character): the setup reads names in code page "
          "1252, where those bytes are other characters, so it takes a garbled name; name the "
          "file in code page 1252 (and 1 other file this line copies)"}},
        {"a byte that is no character of code page 1252",
         base + "File Copy: a\x81.txt\r\n",
         {{"a\x81.txt", "a"}},
         1252,
         {{"", 5, E, "not-in-code-page"}},
         {"holds the byte 81, which is no character of code page 1252: Windows cannot take the "
          "name as written; save the manifest in code page 1252 (ANSI)"}},
        {"a name of code page 932 linted for 1252",
         base + "File Del: \x82\xA0\x81\x40.txt\r\n",
         {},
         1252,
         {{"", 5, E, "not-in-code-page"}},
         {"the byte 81, which is no character of code page 1252: Windows cannot take the name as "
          "written (a package for a Windows of code page 932 is linted with --codepage 932)"}},
        {"a two-byte character cut short in code page 932",
         base + "File Del: a\x93 .txt\r\n",
         {},
         932,
         {{"", 5, E, "not-in-code-page"}},
         {"holds the bytes 93 20, which are no character of code page 932"}},
        {"a slash in a target",
         base + "Make Dir: Help\r\nFile Copy: readme.txt > Help/readme.txt\r\n",
         {},
         1252,
         {{"", 6, E, "forward-slash"}},
         {"it looks for \"readme.txt\" in the install folder instead, deletes it there if there is "
          "one, and leaves \"Help\\readme.txt\" (and so its folder) behind; write "
          "\"Help\\readme.txt\""}},
        {"a slash in a removal line's name",
         base + "File Del: Filters/Emboss.pvf | dropped in 6.20\r\n",
         {},
         1252,
         {{"", 5, E, "forward-slash"}},
         {"write \"Filters\\Emboss.pvf\""}},
        {"slashes where Windows reads them as backslashes",
         base + "Make Dir: Help\r\nMake Dir: Help/Pages\r\nFile Copy: Help/Pages\\*.htm\r\n" +
             "File Copy: Help/a.htm > a.htm\r\n",
         {{"Help/Pages/p.htm", "p"}, {"Help/a.htm", "a"}},
         1252,
         {{"", 6, W, "slash-in-name"}, {"", 7, W, "slash-in-name"}, {"", 8, W, "slash-in-name"}},
         {"the folder \"Help/Pages\": Windows makes and removes the folder all the same, but the "
          "lines that fill it must name it with \"\\\"; write \"Help\\Pages\"",
          "write \"Help\\Pages\\*.htm\"", "write \"Help\\a.htm > a.htm\""}},
    };
    // A fresh folder per case, with the base files and any extra files that the manifest's names
    // refer to.
    for (const Case& c : kCases) {
        pvpack_test::PackageDir dir;
        WriteBase(dir);
        for (const auto& [name, contents] : c.files)
            dir.Write(name, contents);
        // Write is used instead of WriteManifest so that byte-order marks, UTF-16 bytes and odd
        // line ends reach the file as given.
        dir.Write("PictrvUnInst.log", c.manifest);
        const pvpack::LintReport report = Lint(dir, c.codePage);
        EXPECT_EQ(Findings(report), c.expected) << c.name;
        // ASSERT so that the loop below never indexes past the findings when their count is wrong.
        ASSERT_EQ(report.findings.size(), c.says.size()) << c.name;
        // Each expected text only has to appear somewhere in its finding's message, so a case can
        // check the part that matters and not the whole text.
        for (std::size_t i = 0; i < c.says.size(); ++i)
            EXPECT_NE(report.findings[i].message.find(c.says[i]), std::string::npos)
                << c.name << ": " << report.findings[i].message;
    }
}

// The same bytes that would be a mistake in one setting must pass where they really are characters
// of the code page used for linting.
TEST(Lint, NamesThatReadAsWrittenInTheirCodePageAreClean) {
    // Bytes that resemble UTF-8 without being it, and two-byte characters of code page 932.
    const struct {
        unsigned codePage;
        std::string name;
    } kCases[] = {
        {1252, "Caf\xE9.txt"},         // "é" in code page 1252
        {1252, "\xC0 la carte.txt"},   // a UTF-8 lead byte before a blank
        {1252, "\xE0\x80\xAF.txt"},    // an overlong form of "/"
        {1252, "\xED\xA0\x80.txt"},    // the form of a surrogate
        {1252, "Caf\xC3.txt"},         // a UTF-8 sequence cut short
        {932, "\x93\xFA\x96\x7B.txt"}, // two-byte characters
        {932, "\xB1\xB2.txt"},         // one-byte katakana
        {932, "\x95\x5C.old"},         // a second byte that is a backslash
    };
    for (const auto& c : kCases) {
        pvpack_test::PackageDir dir;
        WriteBase(dir);
        // As in the removal cases above, a File Del line needs no file in the package, so the name
        // alone is judged and no missing-source finding can appear.
        dir.Write("PictrvUnInst.log", BaseManifest() + "File Del: " + c.name + "\r\n");
        EXPECT_EQ(Findings(Lint(dir, c.codePage)), std::vector<Expected>{}) << c.name;
    }
}

// The limit shown: 74 characters of folder and backslash plus a name of at most 185 characters
// gives 259, the most Windows accepts.
TEST(Lint, APackagePathMustFitInTheTemporaryFolderABundleUnpacksInto) {
    // The folder and a backslash take 74 characters and leave 185 for a name.
    pvpack_test::PackageDir dir;
    WriteBase(dir);
    // 181 characters plus ".txt" is 185, so its path is exactly 259 and draws no finding.
    const std::string fits = std::string(181, 'f') + ".txt";
    const std::string tooLong = std::string(182, 'l') + ".txt";
    // Also 186 characters but not named in the manifest, so it is reported both as unused and as
    // too long to unpack: the length check covers every package file, not only copied ones.
    const std::string unnamed = std::string(182, 'u') + ".txt";
    for (const std::string& name : {fits, tooLong, unnamed})
        dir.Write(name, "x");
    dir.Write("PictrvUnInst.log",
              BaseManifest() + "File Copy: " + fits + "\r\nFile Copy: " + tooLong + "\r\n");
    const pvpack::LintReport report = Lint(dir);
    EXPECT_EQ(Findings(report), (std::vector<Expected>{{unnamed, 0, W, "unused-file"},
                                                       {unnamed, 0, E, "unpack-path-too-long"},
                                                       {"", 6, E, "unpack-path-too-long"}}));
    ASSERT_EQ(report.findings.size(), 3u);
    EXPECT_NE(report.findings[2].message.find(
                  "would have a path of 260 characters once a bundle unpacks it into a temporary "
                  "folder like C:\\Users\\<20-character user name>\\AppData\\Local\\Temp\\"
                  "PictorvaSetup.<8-digit process id>.0, more than the 259 Windows takes: the "
                  "bundle cannot unpack it and installs nothing; shorten the name and its folders "
                  "to 185 characters at most"),
              std::string::npos)
        << report.findings[2].message;
}

// Each case starts from the clean base package and manifest, removes some files, then writes or
// overwrites others. So one change shows exactly which findings it brings.
TEST(Lint, ThePackagesOwnFilesAreChecked) {
    struct Case {
        const char* name;
        std::vector<std::string> remove;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<Expected> expected;
    };
    const Case kCases[] = {
        {"no product",
         {"Pictrv6.exe"},
         {},
         {{"Pictrv6.exe", 0, E, "no-product"},
          {"", 0, W, "shortcut-target"},
          {"", 1, E, "missing-source"}}},
        {"a product without a version",
         {},
         {{"Pictrv6.exe", sim::ProgramImageWithoutVersion()}},
         {{"Pictrv6.exe", 0, E, "no-version"}}},
        {"a product of version 0.9",
         {},
         {{"Pictrv6.exe", sim::ProgramImage(0, 9, 0, 0)}},
         {{"Pictrv6.exe", 0, E, "no-version"}}},
        {"no manifest", {"PictrvUnInst.log"}, {}, {{"", 0, E, "no-manifest"}}},
        {"no setup program", {"setup.exe"}, {}, {{"setup.exe", 0, E, "no-setup"}}},
        {"no agreement", {"agreement.txt"}, {}, {{"agreement.txt", 0, W, "no-agreement"}}},
        {"a home page without its address line",
         {},
         {{"HomePage.url", "[InternetShortcut]\r\nURL=https://quillmark.example/?p6\r\n"}},
         {{"HomePage.url", 0, W, "no-url-line"}, {"HomePage.url", 0, W, "unused-file"}}},
        {"two names that differ in letter case",
         {},
         {{"README.TXT", "r"}},
         {{"readme.txt", 0, E, "bad-name"}}},
        {"a file the shortcuts open, not installed",
         {},
         {{"PictrvUnInst.log", "File Copy: Pictrv6.exe\r\nFile Copy: PictrvUnInst.exe\r\n"
                               "File Copy: readme.txt\r\n"}},
         {{"", 0, W, "shortcut-target"}, {"Pictrv6Man.chm", 0, W, "unused-file"}}},
    };
    for (const Case& c : kCases) {
        pvpack_test::PackageDir dir;
        WriteBase(dir);
        dir.WriteManifest(kBaseLines);
        // Removal runs before writing, so a case could remove a file and write it again with other
        // contents.
        for (const std::string& name : c.remove)
            dir.Remove(name);
        // The last case overwrites the manifest itself with the first three base lines only.
        for (const auto& [name, contents] : c.files)
            dir.Write(name, contents);
        EXPECT_EQ(Findings(dir), c.expected) << c.name;
    }
}

// On its own, a missing agreement is only a warning (see the no-agreement case); strict mode keeps
// the same finding and raises its severity.
TEST(Lint, StrictMakesEveryWarningAnError) {
    pvpack_test::PackageDir dir;
    WriteBase(dir);
    dir.WriteManifest(kBaseLines);
    // The agreement is the only thing removed, so the strict list holds exactly one finding.
    dir.Remove("agreement.txt");
    EXPECT_EQ(Findings(dir, true),
              (std::vector<Expected>{{"agreement.txt", 0, E, "no-agreement"}}));
}

// Checks that reading the manifest lines does not disturb a FileCallRecord the caller already has
// on the machine.
TEST(ManifestLines, ReadingLeavesTheCallersRecordOfFileCallsWhereItWas) {
    // A harness that reads the lines holds pointers into its record of the program's calls.
    sim::Machine machine;
    machine.AddFile("C:\\Package\\PictrvUnInst.log", BaseManifest());
    // From here on, file operations on the simulated machine are recorded; the three copies add
    // three calls.
    pvpack::FileCallRecord record(machine);
    for (const char* copy : {"C:\\a", "C:\\b", "C:\\c"})
        platform::CopyFileTo("C:\\Package\\PictrvUnInst.log", copy);
    // Remembers where the record's call storage begins, so that any reallocation or replacement
    // during reading shows up as a changed pointer.
    const sim::FileCall* first = record.Calls().data();

    // Reading takes place while the caller's record is live; it must read all four lines without
    // adding calls to that record.
    const auto lines = pvpack::ReadManifestLines("C:\\Package\\PictrvUnInst.log");

    EXPECT_EQ(lines.size(), kBaseLines.size());
    // Same storage and still three calls, so pointers into the record taken before the read stay
    // valid.
    EXPECT_EQ(record.Calls().data(), first);
    EXPECT_EQ(record.Calls().size(), 3u);
    // A call made after the read is still recorded, so the record was not cut off from the
    // machine.
    platform::RemoveFile("C:\\a");
    EXPECT_EQ(record.Calls().size(), 4u) << "the caller's record goes on";
}

// A path that does not exist is not a lint finding: LintFolder returns false and gives its reason
// in error.
TEST(Lint, AFolderThatCannotBeReadIsSaidSo) {
    pvpack::LintReport report;
    std::string error;
    // The default code page is used; the report is not checked because the call failed.
    EXPECT_FALSE(pvpack::LintFolder("/nonexistent/pvpack-package", &report, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
