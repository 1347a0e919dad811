// pvpack lint: what setup.exe will make of a package's source folder, found by reading the
// folder with the program's own readers on a simulated Windows machine: the errors, where
// the setup refuses, fails or passes a line over, and the warnings, where the packager
// probably meant something else.
#pragma once

#include <string>
#include <vector>

#include "pvpack/package_folder.h"

namespace pvpack {

enum class Severity { Warning, Error };

struct Finding {
    std::string file; // relative to the package folder: "PictrvUnInst.log", "Pictrv6.exe"
    int line = 0;     // 0 when the finding is about the file as a whole
    Severity severity = Severity::Error;
    std::string code; // a short stable name: "missing-source", "no-make-dir", ...
    std::string message;
    std::string text; // the line as it stands in the file, line end removed
};

struct LintReport {
    std::vector<Finding> findings; // package files first, then the manifest by line
    unsigned codePage = 0;         // the ANSI code page the names were read in
    int Count(Severity severity) const;
};

// The ANSI code pages a package can be built for: names are read, and checked, in one of
// them, as the setup reads them on a Windows of that code page.
inline constexpr unsigned kDefaultCodePage = 1252;
bool IsKnownCodePage(unsigned codePage);

// The folder installs into this folder when nothing else is chosen; installed paths are
// measured against it.
inline constexpr char kDefaultInstallFolder[] = "C:\\Program Files (x86)\\Pictorva 6";

// Lints the package laid out at root on the active machine (PlacePackage), in the machine's
// code page.
LintReport LintPackage(const PackageFolder& folder, const std::string& root);

// Reads the folder from the Linux file system onto a machine of its own, of the code page
// given, and lints it. False with the reason when the folder cannot be read.
bool LintFolder(const std::string& hostFolder, LintReport* report, std::string* error,
                unsigned codePage = kDefaultCodePage);

// Every warning becomes an error (--strict).
void MakeWarningsErrors(LintReport* report);

} // namespace pvpack
