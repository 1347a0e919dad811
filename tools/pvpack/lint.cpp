// pvpack lint: the order of the checks and the entry points. The checks are the Linter's
// (linter.h): of the package as a whole, of encodings, and of the manifest line by line.
#include "pvpack/lint.h"

#include <algorithm>

#include "common/ansi_text.h"
#include "platform/files.h"
#include "platform/sim/machine.h"
#include "pvpack/linter.h"

namespace pvpack {

std::string Linter::Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::size_t Linter::CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = common::NextCharPos(text, pos))
        ++count;
    return count;
}

LintReport Linter::Run() {
    report_.codePage = codePage_;
    CheckPackageFiles();
    // Without a manifest the setup refuses to run, and in UTF-16 it reads no line of it:
    // nothing else about the manifest is worth telling.
    if (platform::PathExists(root_ + "\\" + kManifest) && CheckManifestBytes()) {
        CheckManifest();
        if (!linesSwallowed_) {
            CheckDeletions();
            CheckShortcutTargets();
            CheckUnusedFiles();
        }
    }
    CheckUnpackPaths();
    // The files as a whole first, then the manifest line by line.
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report_;
}

bool IsKnownCodePage(unsigned codePage) {
    return codePage == 1252 || codePage == 932;
}

int LintReport::Count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

LintReport LintPackage(const PackageFolder& folder, const std::string& root) {
    return Linter(folder, root).Run();
}

bool LintFolder(const std::string& hostFolder, LintReport* report, std::string* error,
                unsigned codePage) {
    PackageFolder folder;
    if (!ReadPackageFolder(hostFolder, &folder, error, codePage))
        return false;
    sim::Machine machine;
    machine.codePage = codePage;
    const std::string root = "C:\\Package";
    PlacePackage(folder, root);
    *report = LintPackage(folder, root);
    return true;
}

void MakeWarningsErrors(LintReport* report) {
    for (Finding& finding : report->findings)
        finding.severity = Severity::Error;
}

} // namespace pvpack
