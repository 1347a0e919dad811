// pvpack, the packager's tool: lint, plan and bundle a package's source folder, and sign
// what ships.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "contract/package_files.h"
#include "pvpack/bundle.h"
#include "pvpack/json.h"
#include "pvpack/lint.h"
#include "pvpack/plan.h"

namespace {

// Exit statuses of the process: 0 success, 1 the package or plan failed its checks, 2 bad
// arguments or unusable inputs; 3 and 4 come only from bundle and sign, which sign through an
// outside tool.
constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusUnusable = 2;
constexpr int kStatusNoSigningTool = 3;
constexpr int kStatusSigningFailed = 4;

// main prints this to stdout for --help, -h or help and exits 0; the status lists given for each
// command match what Lint, Plan, Bundle and Sign return.
constexpr char kHelp[] =
    "usage: pvpack COMMAND FOLDER [options]     FOLDER: a package's source folder\n"
    "\n"
    "pvpack lint FOLDER [--strict] [--json] [--codepage 1252|932]\n"
    "    Reads the folder as setup.exe reads it and reports, compiler-style, what the setup\n"
    "    will refuse, fail at or pass over (errors) and what looks meant otherwise (warnings).\n"
    "    Names are read in the ANSI code page of the Windows the package is for: --codepage\n"
    "    1252 (the default) or 932.\n"
    "    --strict makes warnings errors. Status 0 no error, 1 errors, 2 folder unreadable.\n"
    "\n"
    "pvpack plan FOLDER [--windows 32|64|9x] [--over EARLIER_FOLDER] [--in-use NAME]...\n"
    "                   [--running NAME]... [--user-only] [--codepage 1252|932] [--json]\n"
    "                   [-- SETUP_SWITCHES]\n"
    "    Runs setup.exe -install -s (and SETUP_SWITCHES: -instdir DIR, -allusers,\n"
    "    -nodeskico, -autostart) on a simulated Windows made for the run, the package at\n"
    "    C:\\Package; --over installs EARLIER_FOLDER first; --in-use and --running hold an\n"
    "    installed file open or run it during the run. Then uninstalls. Prints each manifest\n"
    "    line's fate, the shortcuts, registry values, pending operations and what is left.\n"
    "    Status 0 as expected, 1 a file failed or something is left, 2 bad arguments\n"
    "    (a -instdir the simulated Windows, drive C: only, cannot hold) or folder.\n"
    "\n"
    "pvpack bundle FOLDER -o FILE [--compression lzma|zlib|none] [--no-lint] [--codepage "
    "1252|932]\n"
    "              [--elevation asInvoker|highestAvailable|requireAdministrator]\n"
    "              [--cert CERT.pem --key KEY.pem [--timestamp URL]] [--extractor EXE]\n"
    "    Writes one file to ship: the extractor (build/win32/extractor.exe) with the product's\n"
    "    version and icon, then the package compressed (lzma by default) under a CRC-32 of the\n"
    "    whole file; signed last with --cert and --key. The package is linted first and\n"
    "    refused when it has errors (--no-lint skips that).\n"
    "    Status 0 written, 1 refused, 2 unusable, 3 no osslsigncode, 4 signing failed.\n"
    "\n"
    "pvpack sign FILE --cert CERT.pem --key KEY.pem [--timestamp URL]\n"
    "    Signs a Windows program or a bundle in place (Authenticode, SHA-256, through\n"
    "    osslsigncode; --timestamp names an RFC 3161 time-stamp server).\n"
    "    Status 0 signed, 2 unusable, 3 no osslsigncode, 4 signing failed.\n"
    "\n"
    "--json prints the same findings as a JSON document. docs/packaging.md tells more.\n";

// Reports an argument problem on stderr and yields kStatusUnusable, so a command can stop with
// status 2 by writing return Usage(...).
int Usage(const std::string& problem) {
    std::fprintf(stderr, "pvpack: %s\n(pvpack --help tells how to use it)\n", problem.c_str());
    return kStatusUnusable;
}

// The value of --codepage: false when it names no code page lint knows.
bool ParseCodePage(const std::string& text, unsigned* codePage) {
    *codePage = text == "1252" ? 1252u : text == "932" ? 932u : 0u;
    // Any text other than the two spellings leaves 0 in *codePage, and the answer then rests on
    // IsKnownCodePage; *codePage is written even when false comes back, and every caller then
    // stops with Usage.
    return pvpack::IsKnownCodePage(*codePage);
}

// Joins a host folder and a package name: trailing slashes are trimmed from the folder, keeping at
// least one character, and backslashes in the name become slashes, so folder "pkg//" with name
// "bin\a.dll" gives "pkg/bin/a.dll".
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

// Only Error is printed as error; every other severity is printed as warning.
const char* SeverityName(pvpack::Severity severity) {
    return severity == pvpack::Severity::Error ? "error" : "warning";
}

// Adds an s unless the count is exactly 1: Plural(1, "error") gives "1 error" and Plural(0,
// "error") gives "0 errors".
std::string Plural(int count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// ---- lint ----

void PrintLintText(const std::string& folder, const pvpack::LintReport& report) {
    // Compiler-style lines, path:line: severity: message [code], with the manifest text indented
    // below; a finding whose line is 0 or less concerns a whole file, so it gets neither the :line
    // suffix nor the quoted text.
    for (const pvpack::Finding& finding : report.findings) {
        std::string where = HostPath(folder, finding.file);
        if (finding.line > 0)
            where += ":" + std::to_string(finding.line);
        std::printf("%s: %s: %s [%s]\n", where.c_str(), SeverityName(finding.severity),
                    finding.message.c_str(), finding.code.c_str());
        if (finding.line > 0)
            std::printf("    %s\n", finding.text.c_str());
    }
    // The counts come from the report after any --strict conversion, because Lint calls
    // MakeWarningsErrors before printing.
    const int errors = report.Count(pvpack::Severity::Error);
    const int warnings = report.Count(pvpack::Severity::Warning);
    // A clean run still prints one summary line, so the code page used to read the names is always
    // shown.
    if (errors + warnings == 0)
        std::printf("%s: no errors, no warnings (names read in code page %u)\n", folder.c_str(),
                    report.codePage);
    else
        std::printf("%s: %s, %s (names read in code page %u)\n", folder.c_str(),
                    Plural(errors, "error").c_str(), Plural(warnings, "warning").c_str(),
                    report.codePage);
}

// Builds the JSON by hand with printf; every text field goes through JsonString or JsonHostPath
// with the report's code page, so names are escaped the same way everywhere in the document.
void PrintLintJson(const std::string& folder, const pvpack::LintReport& report) {
    std::printf(
        "{\n  \"folder\": %s,\n  \"codePage\": %u,\n  \"errors\": %d,\n  \"warnings\": %d,\n"
        "  \"findings\": [",
        pvpack::JsonHostPath(folder, report.codePage).c_str(), report.codePage,
        report.Count(pvpack::Severity::Error), report.Count(pvpack::Severity::Warning));
    // The separator puts the first finding on a new line and each later one after a comma, so no
    // trailing comma appears; the closing bracket gets its own indented line only when findings
    // were printed, and an empty list comes out as [].
    const char* separator = "\n";
    for (const pvpack::Finding& finding : report.findings) {
        std::printf("%s    {\"file\": %s, \"line\": %s, \"severity\": \"%s\", \"code\": \"%s\", "
                    "\"message\": %s, \"text\": %s}",
                    separator,
                    pvpack::JsonHostPath(HostPath(folder, finding.file), report.codePage).c_str(),
                    finding.line > 0 ? std::to_string(finding.line).c_str() : "null",
                    SeverityName(finding.severity), finding.code.c_str(),
                    pvpack::JsonString(finding.message, report.codePage).c_str(),
                    finding.line > 0 ? pvpack::JsonString(finding.text, report.codePage).c_str()
                                     : "null");
        separator = ",\n";
    }
    std::printf("%s]\n}\n", report.findings.empty() ? "" : "\n  ");
}

// Options may come before or after the folder; the first argument not starting with '-' is the
// folder, and a second one is refused. Status 2 for bad arguments or an unreadable folder, 1 when
// errors remain, 0 otherwise.
int Lint(const std::vector<std::string>& args) {
    std::string folder;
    bool strict = false;
    bool json = false;
    // Without --codepage, names are read in the default code page, which the help text gives as
    // 1252.
    unsigned codePage = pvpack::kDefaultCodePage;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--strict") {
            strict = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--codepage") {
            // The ++i inside the condition takes the value only when one follows, so a trailing
            // --codepage is refused without reading past the end of args.
            if (i + 1 == args.size() || !ParseCodePage(args[++i], &codePage))
                return Usage("lint: --codepage takes 1252 or 932");
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("lint: unknown option " + arg);
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return Usage("lint: one folder only");
        }
    }
    if (folder.empty())
        return Usage("lint: which folder?");
    pvpack::LintReport report;
    std::string error;
    // A false return means the folder could not be read at all, which is status 2 and is kept
    // apart from a folder that was read and has errors.
    if (!pvpack::LintFolder(folder, &report, &error, codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    // --strict is applied after linting, so both printers and the exit status see the warnings as
    // errors.
    if (strict)
        pvpack::MakeWarningsErrors(&report);
    if (json)
        PrintLintJson(folder, report);
    else
        PrintLintText(folder, report);
    // Warnings alone leave status 0 unless --strict turned them into errors.
    return report.Count(pvpack::Severity::Error) > 0 ? kStatusFailed : kStatusOk;
}

// ---- plan ----

void PrintRun(const char* what, const pvpack::ProgramOutcome& run) {
    // One simulated program run: its command line and exit status, then, indented, each running
    // copy of the product it ended and each message box it showed.
    std::printf("%s: %s\n    exit status %d\n", what, run.commandLine.c_str(), run.status);
    for (std::uint32_t id : run.ended)
        std::printf("    ended a running copy of the product (process %u)\n", id);
    for (const std::string& message : run.messages)
        std::printf("    message box: %s\n", message.c_str());
}

// The sections follow the simulated run: earlier package, install, each manifest line with its
// files' fates, whatever else the install made, shortcuts, registry values, pending operations,
// the state after a restart, the uninstall and what it left.
void PrintPlanText(const std::string& folder, const pvpack::PlanReport& report) {
    std::printf("package %s on %s (names read in code page %u)\n", folder.c_str(),
                report.windows.c_str(), report.codePage);
    for (const std::string& note : report.notes)
        std::printf("  %s\n", note.c_str());
    for (const auto& run : report.earlierRuns)
        PrintRun("\nearlier package", run);
    for (const auto& run : report.installRuns)
        PrintRun("\ninstall", run);
    std::printf("    install folder %s\n", report.installFolder.c_str());
    std::printf("\nthe manifest, line by line:\n");
    for (const pvpack::LineOutcome& line : report.lines) {
        // Each manifest line is labelled like a compiler location, install log name then line
        // number, followed by its note and by each file it touched with that file's fate; a fate
        // with no path is printed as (no file).
        std::printf("%s:%d: %s\n", contract::kInstallLogName, line.line, line.text.c_str());
        if (!line.note.empty())
            std::printf("    %s\n", line.note.c_str());
        for (const pvpack::FileFate& file : line.files)
            std::printf("    %s: %s%s%s\n", file.path.empty() ? "(no file)" : file.path.c_str(),
                        file.fate.c_str(), file.detail.empty() ? "" : ": ", file.detail.c_str());
    }
    std::printf("\nalso made by the install:\n");
    for (const std::string& path : report.otherFiles)
        std::printf("    %s\n", path.c_str());
    std::printf("\nshortcuts:\n");
    for (const auto& shortcut : report.shortcuts)
        std::printf("    %s -> %s%s%s\n", shortcut.path.c_str(), shortcut.target.c_str(),
                    shortcut.workingFolder.empty() ? "" : ", working folder ",
                    shortcut.workingFolder.c_str());
    std::printf("\nregistry values written:\n");
    for (const auto& entry : report.registry)
        std::printf("    %s\\%s = %s\n", entry.key.c_str(),
                    entry.name.empty() ? "(default)" : entry.name.c_str(), entry.data.c_str());
    // An empty list is shown inline as none instead of as an empty section; the after-restart
    // section below is printed only when it has lines.
    std::printf("\npending for the next start of Windows:%s\n",
                report.pending.empty() ? " none" : "");
    for (const std::string& operation : report.pending)
        std::printf("    %s\n", operation.c_str());
    if (!report.afterRestart.empty()) {
        std::printf("\nafter a restart of Windows:\n");
        for (const std::string& line : report.afterRestart)
            std::printf("    %s\n", line.c_str());
    }
    for (const auto& run : report.uninstallRuns)
        PrintRun("\nuninstall", run);
    std::printf("\nleft of the product after the uninstall:%s\n",
                report.leftOvers.empty() ? " nothing" : "");
    for (const auto& left : report.leftOvers)
        std::printf("    %s%s%s%s\n", left.what.c_str(), left.note.empty() ? "" : " (",
                    left.note.c_str(), left.note.empty() ? "" : ")");
    // The verdict comes from PlanReport::Failed, the same test that sets Plan's exit status.
    std::printf("\n%s\n", report.Failed() ? "result: NOT as expected (a file failed, a program "
                                            "failed or something is left)"
                                          : "result: as expected");
}

// Writes program runs as a JSON array of objects; the index tests (i, e, m) put a comma before
// every element but the first, so two runs give [{...}, {...}].
std::string JsonRuns(const std::vector<pvpack::ProgramOutcome>& runs, unsigned codePage) {
    std::string out = "[";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        out += (i ? ", " : "") + std::string("{\"command\": ") +
               pvpack::JsonString(runs[i].commandLine, codePage) +
               ", \"status\": " + std::to_string(runs[i].status) + ", \"endedProcesses\": [";
        for (std::size_t e = 0; e < runs[i].ended.size(); ++e)
            out += (e ? ", " : "") + std::to_string(runs[i].ended[e]);
        out += "], \"messages\": [";
        for (std::size_t m = 0; m < runs[i].messages.size(); ++m)
            out += (m ? ", " : "") + pvpack::JsonString(runs[i].messages[m], codePage);
        out += "]}";
    }
    return out + "]";
}

// Turns a list of strings into a JSON array, each one escaped by JsonString in the given code
// page; an empty list gives [].
std::string JsonStrings(const std::vector<std::string>& texts, unsigned codePage) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + pvpack::JsonString(texts[i], codePage);
    return out + "]";
}

// Unlike PrintLintJson, this builds the whole document in one string and writes it at the end with
// a single fputs; the quote lambda binds the code page, so every text field is escaped the same
// way.
void PrintPlanJson(const std::string& folder, const pvpack::PlanReport& report) {
    const unsigned codePage = report.codePage;
    const auto quote = [codePage](const std::string& text) {
        return pvpack::JsonString(text, codePage);
    };
    std::string out = "{\n  \"package\": " + pvpack::JsonHostPath(folder, codePage) +
                      ",\n  \"windows\": " + quote(report.windows) +
                      ",\n  \"codePage\": " + std::to_string(codePage) +
                      ",\n  \"notes\": " + JsonStrings(report.notes, codePage) +
                      ",\n  \"earlier\": " + JsonRuns(report.earlierRuns, codePage) +
                      ",\n  \"install\": " + JsonRuns(report.installRuns, codePage) +
                      ",\n  \"installFolder\": " + quote(report.installFolder) +
                      ",\n  \"lines\": [";
    // Each manifest line becomes an object that also carries passedOver, which the text output
    // does not show.
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        const pvpack::LineOutcome& line = report.lines[i];
        out += std::string(i ? "," : "") + "\n    {\"line\": " + std::to_string(line.line) +
               ", \"text\": " + quote(line.text) + ", \"note\": " + quote(line.note) +
               ", \"passedOver\": " + (line.passedOver ? "true" : "false") + ", \"files\": [";
        for (std::size_t f = 0; f < line.files.size(); ++f)
            out += (f ? ", " : "") + std::string("{\"path\": ") + quote(line.files[f].path) +
                   ", \"fate\": " + quote(line.files[f].fate) +
                   ", \"detail\": " + quote(line.files[f].detail) + "}";
        out += "]}";
    }
    out += "\n  ],\n  \"otherFiles\": " + JsonStrings(report.otherFiles, codePage) +
           ",\n  \"shortcuts\": [";
    for (std::size_t i = 0; i < report.shortcuts.size(); ++i)
        out += (i ? ", " : "") + std::string("{\"path\": ") + quote(report.shortcuts[i].path) +
               ", \"target\": " + quote(report.shortcuts[i].target) +
               ", \"workingFolder\": " + quote(report.shortcuts[i].workingFolder) + "}";
    out += "],\n  \"registry\": [";
    for (std::size_t i = 0; i < report.registry.size(); ++i)
        out += (i ? ", " : "") + std::string("{\"key\": ") + quote(report.registry[i].key) +
               ", \"name\": " + quote(report.registry[i].name) +
               ", \"data\": " + quote(report.registry[i].data) + "}";
    out += "],\n  \"pending\": " + JsonStrings(report.pending, codePage) +
           ",\n  \"afterRestart\": " + JsonStrings(report.afterRestart, codePage) +
           ",\n  \"uninstall\": " + JsonRuns(report.uninstallRuns, codePage) +
           ",\n  \"leftOvers\": [";
    for (std::size_t i = 0; i < report.leftOvers.size(); ++i)
        out += (i ? ", " : "") + std::string("{\"what\": ") + quote(report.leftOvers[i].what) +
               ", \"note\": " + quote(report.leftOvers[i].note) +
               ", \"expected\": " + (report.leftOvers[i].expected ? "true" : "false") + "}";
    // asExpected is the negation of Failed, matching the status Plan returns.
    out += "],\n  \"asExpected\": " + std::string(report.Failed() ? "false" : "true") + "\n}\n";
    std::fputs(out.c_str(), stdout);
}

// Everything after -- goes unchanged to the simulated setup.exe as its own switches. Options that
// take a value are recognised only when one follows (hasValue); without one they fall through to
// the unknown-option branch, whose message therefore also mentions a missing value.
int Plan(const std::vector<std::string>& args) {
    std::string folder;
    std::string earlierFolder;
    bool json = false;
    pvpack::PlanOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Worked out for each argument before the branches, so "--over" as the last argument is
        // reported as missing its value instead of reading past the end.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--") {
            // The cast turns the index into the iterator's signed offset; everything after -- is
            // copied, even arguments that look like pvpack options.
            options.setupArguments.assign(args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--user-only") {
            options.userOnly = true;
        } else if (arg == "--codepage") {
            if (!hasValue || !ParseCodePage(args[++i], &options.codePage))
                return Usage("plan: --codepage takes 1252 or 932");
        } else if (arg == "--windows" && hasValue) {
            const std::string kind = args[++i];
            if (kind == "32")
                options.windows = pvpack::WindowsKind::Bits32;
            else if (kind == "64")
                options.windows = pvpack::WindowsKind::Bits64;
            else if (kind == "9x")
                options.windows = pvpack::WindowsKind::Win9x;
            else
                return Usage("plan: --windows takes 32, 64 or 9x");
        } else if (arg == "--over" && hasValue) {
            earlierFolder = args[++i];
        } else if (arg == "--in-use" && hasValue) {
            options.inUse.push_back(args[++i]);
        } else if (arg == "--running" && hasValue) {
            options.running.push_back(args[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("plan: unknown option or missing value: " + arg);
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return Usage("plan: one folder only (the setup's switches go after --)");
        }
    }
    if (folder.empty())
        return Usage("plan: which folder?");
    // Both folders are read in the same code page; earlier is filled only when --over was given
    // and is otherwise passed to Plan as nullptr.
    pvpack::PackageFolder package, earlier;
    std::string error;
    if (!pvpack::ReadPackageFolder(folder, &package, &error, options.codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    if (!earlierFolder.empty() &&
        !pvpack::ReadPackageFolder(earlierFolder, &earlier, &error, options.codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", earlierFolder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    // A fresh simulated Windows for this run; the Plan is built on it together with the options
    // and both packages.
    sim::Machine machine;
    pvpack::Plan plan(machine, options, package, earlierFolder.empty() ? nullptr : &earlier);
    // Problem is checked before any step runs; a non-empty one, such as a -instdir the simulated
    // drive C: cannot hold, is an argument error with status 2.
    if (!plan.Problem().empty())
        return Usage("plan: " + plan.Problem());
    // The steps run in this order so each works on the state the one before left: the earlier
    // package, the install over it, a restart, then the uninstall whose leftovers feed the result.
    plan.InstallEarlier();
    plan.Install();
    plan.Restart();
    plan.Uninstall();
    if (json)
        PrintPlanJson(folder, plan.Report());
    else
        PrintPlanText(folder, plan.Report());
    return plan.Report().Failed() ? kStatusFailed : kStatusOk;
}

// ---- bundle ----

std::string DefaultExtractor() {
    // Looks for extractor.exe in a win32 folder beside the folder holding the running pvpack,
    // found through /proc/self/exe: /x/build/linux/pvpack gives /x/build/win32/extractor.exe. When
    // that link cannot be read, the bare name extractor.exe is tried from the current directory.
    std::error_code code;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code)
        return "extractor.exe";
    return (self.parent_path() / ".." / "win32" / "extractor.exe").lexically_normal().string();
}

// Says why a command failed, and ends it with the status.
int Failure(int status, const std::string& message) {
    std::fprintf(stderr, "pvpack: %s\n", message.c_str());
    return status;
}

// *ok reports only whether the file opened; the content is then read to the end in binary mode, so
// a file that will not open yields an empty string with *ok false.
std::string ReadWholeFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The signing options, shared by bundle and sign: --cert, --key and --timestamp. True when
// args[*i] was one of them (and its value taken).
bool SigningOption(const std::vector<std::string>& args, std::size_t* i,
                   pvpack::SigningRequest* request, bool* bad) {
    // value points at the request field this option fills, or is null for any other argument,
    // which the caller then parses itself.
    const std::string& arg = args[*i];
    std::string* value = arg == "--cert"        ? &request->certificate
                         : arg == "--key"       ? &request->key
                         : arg == "--timestamp" ? &request->timestampUrl
                                                : nullptr;
    if (value == nullptr)
        return false;
    // A missing or empty value sets *bad but still returns true, so the caller names the option
    // instead of calling it unknown; *i moves on only when a value is taken.
    if (*i + 1 >= args.size() || args[*i + 1].empty()) {
        *bad = true;
        return true;
    }
    *value = args[++*i];
    return true;
}

// Checks the signing options before any work: 0 when they can be used, else the status.
int CheckSigning(const char* command, const pvpack::SigningRequest& request) {
    // Certificate and key must be given together, and a time-stamp server needs both. Both files
    // are then tested for reading before the tool is looked for, so the first problem sets the
    // status: 2 for arguments or files, 3 when osslsigncode is missing. Callers call this only
    // once some signing option is set.
    if (request.certificate.empty() != request.key.empty())
        return Usage(std::string(command) + ": --cert and --key go together");
    if (request.certificate.empty() && !request.timestampUrl.empty())
        return Usage(std::string(command) + ": --timestamp needs --cert and --key");
    for (const std::string* file : {&request.certificate, &request.key}) {
        if (!std::ifstream(*file)) {
            std::fprintf(stderr, "pvpack: %s: cannot be read\n", file->c_str());
            return kStatusUnusable;
        }
    }
    if (!pvpack::SigningToolFound()) {
        std::fprintf(stderr, "pvpack: osslsigncode is not installed (or not on PATH): cannot "
                             "sign; install it (Debian: apt-get install osslsigncode)\n");
        return kStatusNoSigningTool;
    }
    return kStatusOk;
}

// The cheap checks run before the long work: arguments, signing options, lint unless --no-lint,
// reading the package, then the extractor and the product's version and icon, and only then
// compressing and writing, so a bad setup fails before minutes of compression.
int Bundle(const std::vector<std::string>& args) {
    // The default extractor path is worked out up front; --extractor replaces it.
    std::string folder, output, extractorPath = DefaultExtractor();
    bool lint = true;
    bool bad = false;
    unsigned codePage = pvpack::kDefaultCodePage;
    pvpack::BundleOptions options;
    pvpack::SigningRequest signing;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Signing options are tried first for every argument; SigningOption moves i on itself when
        // it takes a value.
        if (SigningOption(args, &i, &signing, &bad)) {
            if (bad)
                return Usage("bundle: " + arg + " needs a value");
        } else if (arg == "-o" && hasValue) {
            output = args[++i];
        } else if (arg == "--extractor" && hasValue) {
            extractorPath = args[++i];
        } else if (arg == "--compression" && hasValue) {
            if (!pvpack::ParseCompression(args[++i], &options.compression))
                return Usage("bundle: --compression takes lzma, zlib or none");
        } else if (arg == "--elevation" && hasValue) {
            options.executionLevel = args[++i];
            if (!pvpack::IsExecutionLevel(options.executionLevel))
                return Usage("bundle: --elevation takes asInvoker, highestAvailable or "
                             "requireAdministrator");
        } else if (arg == "--no-lint") {
            lint = false;
        } else if (arg == "--codepage") {
            if (i + 1 == args.size() || !ParseCodePage(args[++i], &codePage))
                return Usage("bundle: --codepage takes 1252 or 932");
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("bundle: unknown option or missing value: " + arg);
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return Usage("bundle: one folder only");
        }
    }
    if (folder.empty() || output.empty())
        return Usage("bundle: a folder and -o FILE, please");
    // CheckSigning runs only when some signing option was given, so an unsigned bundle needs
    // neither the files nor osslsigncode.
    if (const int status =
            signing.certificate.empty() && signing.key.empty() && signing.timestampUrl.empty()
                ? kStatusOk
                : CheckSigning("bundle", signing))
        return status;
    // options.signing points at the local request and stays null without a certificate;
    // CheckSigning has already made sure a certificate comes with a key.
    if (!signing.certificate.empty())
        options.signing = &signing;
    std::string error;
    if (lint) {
        pvpack::LintReport report;
        if (!pvpack::LintFolder(folder, &report, &error, codePage)) {
            std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
            return kStatusUnusable;
        }
        // Findings are printed even when they are only warnings, but only errors stop the bundle.
        if (!report.findings.empty())
            PrintLintText(folder, report);
        if (report.Count(pvpack::Severity::Error) > 0) {
            std::fprintf(stderr, "pvpack: %s has errors: no bundle written\n", folder.c_str());
            return kStatusFailed;
        }
    }
    pvpack::PackageFolder package;
    if (!pvpack::ReadPackageFolder(folder, &package, &error, codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    // This check runs even with --no-lint: names Windows cannot hold stop the bundle with status
    // 1.
    if (!package.refusedNames.empty()) {
        std::fprintf(stderr, "pvpack: %s holds names Windows cannot hold: no bundle written\n",
                     folder.c_str());
        return kStatusFailed;
    }

    // The extractor, with the product's version and icon.
    bool readable = false;
    const std::string extractor = ReadWholeFile(extractorPath, &readable);
    if (!readable) {
        std::fprintf(stderr,
                     "pvpack: %s: cannot be read (the extractor program, built by the win32 "
                     "preset; --extractor names another)\n",
                     extractorPath.c_str());
        return kStatusUnusable;
    }
    // A product without a readable version or icon is only a warning: the bundle is still written,
    // showing the setup's icon or carrying no version, as the messages say.
    const std::string productPath = HostPath(folder, contract::kProductExecutableName);
    pvpack::ProductLook look;
    const std::string product = ReadWholeFile(productPath, &readable);
    if (!readable || !pvpack::ReadProductLook(product, &look, &error))
        std::fprintf(stderr,
                     "pvpack: %s: %s: the bundle shows the setup's icon and carries no version\n",
                     productPath.c_str(), readable ? error.c_str() : "cannot be read");
    else if (look.version.empty() || look.icons.empty())
        std::fprintf(stderr, "pvpack: %s: it has no %s: the bundle %s\n", productPath.c_str(),
                     look.version.empty() ? "version resource" : "icon",
                     look.version.empty() ? "carries no version" : "shows the setup's icon");
    std::string prepared;
    // PrepareExtractor puts the product's look and the chosen execution level into prepared; a
    // failure here is status 2, before WriteBundle creates any output.
    if (!pvpack::PrepareExtractor(extractor, look, options.executionLevel, &prepared, &error)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", extractorPath.c_str(), error.c_str());
        return kStatusUnusable;
    }

    // Progress on a terminal: compressing a large package takes minutes.
    const bool terminal = isatty(fileno(stderr)) != 0;
    // shown holds the last percentage printed, so the line is redrawn only when the number
    // changes; -1 means nothing has been drawn yet.
    int shown = -1;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        // done 3 of total 8 shows 37, since integer division drops the fraction; a total of 0
        // shows 100 instead of dividing by zero.
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (terminal && percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\rpvpack: compressing (%s): %d%%",
                         pvpack::CompressionName(options.compression), percent);
        }
    };
    pvpack::BundleSummary summary;
    const pvpack::BundleResult result =
        pvpack::WriteBundle(package, prepared, output, options, &summary, &error);
    // A drawn progress line is blanked with 60 spaces and the cursor sent back to the line start,
    // so later messages begin on a clean line.
    if (terminal && shown >= 0)
        std::fprintf(stderr, "\r%60s\r", "");
    // Each result other than Written ends the command with its own status and the error
    // WriteBundle gave.
    switch (result) {
    case pvpack::BundleResult::Written:
        break;
    case pvpack::BundleResult::Unusable:
        return Failure(kStatusUnusable, error);
    case pvpack::BundleResult::SigningToolMissing:
        return Failure(kStatusNoSigningTool, error);
    case pvpack::BundleResult::SigningFailed:
        return Failure(kStatusSigningFailed, error + ": no bundle written");
    }
    // Describes how the payload was stored: with no compression, stored uncompressed; otherwise
    // the method and how many files were kept as they are, as in "each lzma-compressed, 3 stored
    // as they are".
    const std::string packed =
        options.compression == bundle::Compression::None
            ? std::string("stored uncompressed")
            : std::string("each ") + pvpack::CompressionName(options.compression) +
                  "-compressed, " + std::to_string(summary.storedFiles) + " stored as they are";
    // Sizes are cast to unsigned long long to match %llu whatever the width of the summary's
    // fields.
    std::printf("%s: %llu bytes: the extractor (%llu) and %u files and folders (%llu bytes, "
                "%s: %llu with the index)%s\n",
                output.c_str(), static_cast<unsigned long long>(summary.bundleSize),
                static_cast<unsigned long long>(summary.extractorSize), summary.entries,
                static_cast<unsigned long long>(summary.unpackedSize), packed.c_str(),
                static_cast<unsigned long long>(summary.payloadSize),
                summary.signedBundle ? ", signed" : "");
    return kStatusOk;
}

// ---- sign ----

int Sign(const std::vector<std::string>& args) {
    std::string file;
    pvpack::SigningRequest signing;
    bool bad = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (SigningOption(args, &i, &signing, &bad)) {
            if (bad)
                return Usage("sign: " + arg + " needs a value");
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("sign: unknown option " + arg);
        } else if (file.empty()) {
            file = arg;
        } else {
            return Usage("sign: one file only");
        }
    }
    // A key given without a certificate is refused here; a certificate without a key is refused
    // later by CheckSigning.
    if (file.empty() || signing.certificate.empty())
        return Usage("sign: a file, --cert and --key, please");
    // The file is tested for reading before the signing options, so a missing file gives status 2
    // even when osslsigncode is missing too.
    if (!std::ifstream(file)) {
        std::fprintf(stderr, "pvpack: %s: cannot be read\n", file.c_str());
        return kStatusUnusable;
    }
    if (const int status = CheckSigning("sign", signing))
        return status;
    // A bundle must still check once signed (its trailer must end where the signature begins).
    bundle::Trailer trailer;
    std::string error;
    // The file is tested as a bundle before signing; only a file that checked as a bundle is
    // checked again afterwards, because a plain Windows program has no trailer to keep valid.
    const bool isBundle = pvpack::CheckBundleFile(file, &trailer, &error);
    std::string message;
    switch (pvpack::SignFile(file, signing, &message)) {
    case pvpack::SigningResult::Signed:
        break;
    case pvpack::SigningResult::ToolMissing:
        return Failure(kStatusNoSigningTool, message);
    case pvpack::SigningResult::Failed:
        return Failure(kStatusSigningFailed, message);
    }
    // A signed bundle that no longer checks is a signing failure, status 4, even though the file
    // has already been signed in place.
    if (isBundle && !pvpack::CheckBundleFile(file, &trailer, &error))
        return Failure(kStatusSigningFailed, "the signed bundle no longer checks: " + error);
    std::printf("%s: signed%s%s\n", file.c_str(),
                signing.timestampUrl.empty() ? "" : ", time-stamped by ",
                signing.timestampUrl.c_str());
    return kStatusOk;
}

} // namespace

int main(int argc, char** argv) {
    // The program name is dropped; the first remaining argument names the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage("a command, please: lint, plan, bundle or sign");
    // Help is recognised only as the first argument; inside a command, --help is an unknown
    // option.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kHelp, stdout);
        return kStatusOk;
    }
    const std::string command = args[0];
    // The command name is removed, so each command's parser sees only its own folder and options.
    args.erase(args.begin());
    if (command == "lint")
        return Lint(args);
    if (command == "plan")
        return Plan(args);
    if (command == "bundle")
        return Bundle(args);
    if (command == "sign")
        return Sign(args);
    return Usage("unknown command " + command);
}
