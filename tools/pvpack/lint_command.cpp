// pvpack lint FOLDER: the findings, compiler-style or as a JSON document.
#include <cstdio>

#include "pvpack/commands.h"
#include "pvpack/json.h"

namespace pvpack {
namespace {

// Whatever is not Severity::Error prints as "warning", in the text output and in the JSON alike.
const char* SeverityName(Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

// Adds an "s" for every count but one: Plural(1, "error") gives "1 error", Plural(0, "warning")
// gives "0 warnings".
std::string Plural(int count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

void PrintLintJson(const std::string& folder, const LintReport& report) {
    std::printf(
        "{\n  \"folder\": %s,\n  \"codePage\": %u,\n  \"errors\": %d,\n  \"warnings\": %d,\n"
        "  \"findings\": [",
        JsonHostPath(folder, report.codePage).c_str(), report.codePage,
        report.Count(Severity::Error), report.Count(Severity::Warning));
    // The first entry follows a bare newline and each later one follows ",\n", so no trailing
    // comma is written.
    const char* separator = "\n";
    for (const Finding& finding : report.findings) {
        std::printf("%s    {\"file\": %s, \"line\": %s, \"severity\": \"%s\", \"code\": \"%s\", "
                    "\"message\": %s, \"text\": %s}",
                    separator,
                    JsonHostPath(HostPath(folder, finding.file), report.codePage).c_str(),
                    finding.line > 0 ? std::to_string(finding.line).c_str() : "null",
                    SeverityName(finding.severity), finding.code.c_str(),
                    JsonString(finding.message, report.codePage).c_str(),
                    finding.line > 0 ? JsonString(finding.text, report.codePage).c_str() : "null");
        separator = ",\n";
    }
    // With no findings the array closes right away as "[]". Otherwise "]" stands on its own line,
    // indented under "findings".
    std::printf("%s]\n}\n", report.findings.empty() ? "" : "\n  ");
}

} // namespace

// Only the exact texts "1252" and "932" store a code page. Any other text stores 0, and the parser
// gets whatever IsKnownCodePage says of the stored value.
void DeclareCodePage(OptionParser* options, unsigned* codePage) {
    options->Value(
        "--codepage",
        [codePage](const std::string& text) {
            *codePage = text == "1252" ? 1252u : text == "932" ? 932u : 0u;
            return IsKnownCodePage(*codePage);
        },
        "--codepage takes 1252 or 932", OptionParser::Missing::Refused);
}

// Trailing slashes are cut from the folder, keeping a lone "/", and the package's backslashes
// become slashes. For example, HostPath("pkg//", "Data\\a.txt") strips "pkg//" to "pkg" and
// returns "pkg/Data/a.txt".
std::string HostPath(const std::string& folder, const std::string& name) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string relative = name;
    for (char& c : relative) {
        if (c == '\\')
            c = '/';
    }
    return path + "/" + relative;
}

// Compiler-style lines, "file:line: severity: message [code]", each followed by the offending line
// indented when there is one. A whole-file finding has neither ":line" nor a text line.
void PrintLintText(const std::string& folder, const LintReport& report) {
    for (const Finding& finding : report.findings) {
        std::string where = HostPath(folder, finding.file);
        if (finding.line > 0)
            where += ":" + std::to_string(finding.line);
        std::printf("%s: %s: %s [%s]\n", where.c_str(), SeverityName(finding.severity),
                    finding.message.c_str(), finding.code.c_str());
        if (finding.line > 0)
            std::printf("    %s\n", finding.text.c_str());
    }
    // The summary is printed even when there are no findings, and it always names the code page
    // the names were read in.
    const int errors = report.Count(Severity::Error);
    const int warnings = report.Count(Severity::Warning);
    if (errors + warnings == 0)
        std::printf("%s: no errors, no warnings (names read in code page %u)\n", folder.c_str(),
                    report.codePage);
    else
        std::printf("%s: %s, %s (names read in code page %u)\n", folder.c_str(),
                    Plural(errors, "error").c_str(), Plural(warnings, "warning").c_str(),
                    report.codePage);
}

int LintCommand(const std::vector<std::string>& args) {
    std::string folder;
    bool strict = false;
    bool json = false;
    unsigned codePage = kDefaultCodePage;
    OptionParser options("lint", &folder, "one folder only");
    options.Flag("--strict", &strict).Flag("--json", &json);
    DeclareCodePage(&options, &codePage);
    // A nonzero status from the parser, such as a refused --codepage, ends the command with that
    // status as it is.
    if (const int status = options.Parse(args))
        return status;
    if (folder.empty())
        return Usage("lint: which folder?");
    LintReport report;
    std::string error;
    if (!LintFolder(folder, &report, &error, codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
        // An unreadable folder prints only the reason, on stderr, and returns its own status
        // rather than a report.
        return kStatusUnusable;
    }
    // Applied before printing and before the exit status, so under --strict a warning both shows
    // as an error and fails the run.
    if (strict)
        MakeWarningsErrors(&report);
    if (json)
        PrintLintJson(folder, report);
    else
        PrintLintText(folder, report);
    // Warnings alone still return kStatusOk.
    return report.Count(Severity::Error) > 0 ? kStatusFailed : kStatusOk;
}

} // namespace pvpack
