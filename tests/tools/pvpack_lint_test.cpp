// pvpack lint: each mistake a packager can make is found on its line, with the severity the
// setup's behaviour calls for; the sample package is clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lint.h"
#include "package_fixture.h"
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

    bool operator==(const Expected& other) const {
        return file == other.file && line == other.line && severity == other.severity &&
               code == other.code;
    }
};

std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << (e.file.empty() ? "PictrvUnInst.log" : e.file) << ":" << e.line << ": "
               << (e.severity == Severity::Error ? "error" : "warning") << " [" << e.code << "]";
}

// Writes the base package into dir: the programs, the files the shortcuts open, an agreement.
void WriteBase(const pvpack_test::PackageDir& dir) {
    dir.Write("setup.exe", sim::ProgramImageWithoutVersion());
    dir.Write("PictrvUnInst.exe", sim::ProgramImageWithoutVersion());
    dir.Write("Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
    dir.Write("readme.txt", "read me\r\n");
    dir.Write("Pictrv6Man.chm", "help");
    dir.Write("agreement.txt", "terms\r\n");
}

std::vector<Expected> Findings(const pvpack_test::PackageDir& dir, bool strict = false) {
    pvpack::LintReport report;
    std::string error;
    EXPECT_TRUE(pvpack::LintFolder(dir.Path(), &report, &error)) << error;
    if (strict)
        pvpack::MakeWarningsErrors(&report);
    std::vector<Expected> found;
    for (const pvpack::Finding& f : report.findings)
        found.push_back({f.file == "PictrvUnInst.log" ? "" : f.file, f.line, f.severity, f.code});
    return found;
}

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

TEST(Lint, TheBasePackageAndTheSamplePackageAreClean) {
    pvpack_test::PackageDir base;
    WriteBase(base);
    base.WriteManifest(kBaseLines);
    EXPECT_EQ(Findings(base), std::vector<Expected>{});

    pvpack_test::PackageDir sample;
    sample.WriteSamplePackage();
    EXPECT_EQ(Findings(sample), std::vector<Expected>{});
}

TEST(Lint, EachManifestMistakeIsFoundOnItsLine) {
    // Lines put before the base lines and after them (the base lines then end at line 4 plus
    // the lines before), and extra files of the package.
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> after;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<Expected> expected;
    };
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
    for (const Case& c : kCases) {
        pvpack_test::PackageDir dir;
        WriteBase(dir);
        for (const auto& [name, contents] : c.files)
            dir.Write(name, contents);
        std::vector<std::string> lines = c.before;
        lines.insert(lines.end(), kBaseLines.begin(), kBaseLines.end());
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        dir.WriteManifest(lines);
        EXPECT_EQ(Findings(dir), c.expected) << c.name;
    }
}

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
        for (const std::string& name : c.remove)
            dir.Remove(name);
        for (const auto& [name, contents] : c.files)
            dir.Write(name, contents);
        EXPECT_EQ(Findings(dir), c.expected) << c.name;
    }
}

TEST(Lint, StrictMakesEveryWarningAnError) {
    pvpack_test::PackageDir dir;
    WriteBase(dir);
    dir.WriteManifest(kBaseLines);
    dir.Remove("agreement.txt");
    EXPECT_EQ(Findings(dir, true),
              (std::vector<Expected>{{"agreement.txt", 0, E, "no-agreement"}}));
}

TEST(Lint, AFolderThatCannotBeReadIsSaidSo) {
    pvpack::LintReport report;
    std::string error;
    EXPECT_FALSE(pvpack::LintFolder("/nonexistent/pvpack-package", &report, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
