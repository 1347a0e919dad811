// pvpack plan FOLDER: the package installed and uninstalled on a simulated Windows made for the
// run, told line by line, as text or as a JSON document.
#include <cstdio>

#include "contract/package_files.h"
#include "pvpack/commands.h"
#include "pvpack/json.h"
#include "pvpack/plan.h"

namespace pvpack {
namespace {

// Prints one run: the command line, its exit status, then one indented line for each process it
// ended and each message box it showed. The label passed in carries its own leading newline, so
// each run opens a new paragraph.
void PrintRun(const char* what, const ProgramOutcome& run) {
    std::printf("%s: %s\n    exit status %d\n", what, run.commandLine.c_str(), run.status);
    for (std::uint32_t id : run.ended)
        std::printf("    ended a running copy of the product (process %u)\n", id);
    for (const std::string& message : run.messages)
        std::printf("    message box: %s\n", message.c_str());
}

// Writes the report in the order the plan ran it: notes, earlier-package runs, install runs, each
// manifest line with its files, then the other files, shortcuts, registry, pending operations, the
// restart, the uninstall runs and the left-overs, closing with the verdict of PlanReport::Failed.
void PrintPlanText(const std::string& folder, const PlanReport& report) {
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
    for (const LineOutcome& line : report.lines) {
        // Each manifest line is headed "name:number:" with the install log's name, so the text
        // points back at that line of the package's manifest.
        std::printf("%s:%d: %s\n", contract::kInstallLogName, line.line, line.text.c_str());
        if (!line.note.empty())
            std::printf("    %s\n", line.note.c_str());
        for (const FileFate& file : line.files)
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
    // An empty list puts " none" on the heading line itself instead of leaving nothing under it;
    // the left-overs heading does the same with " nothing".
    std::printf("\npending for the next start of Windows:%s\n",
                report.pending.empty() ? " none" : "");
    for (const std::string& operation : report.pending)
        std::printf("    %s\n", operation.c_str());
    // Unlike the other sections, whose headings always print, this section appears only when the
    // restart produced lines.
    if (!report.afterRestart.empty()) {
        std::printf("\nafter a restart of Windows:\n");
        for (const std::string& line : report.afterRestart)
            std::printf("    %s\n", line.c_str());
    }
    for (const auto& run : report.uninstallRuns)
        PrintRun("\nuninstall", run);
    std::printf("\nleft of the product after the uninstall:%s\n",
                report.leftOvers.empty() ? " nothing" : "");
    // A note, when present, follows the item in parentheses. The expected flag is not printed
    // here; only the JSON form carries it.
    for (const auto& left : report.leftOvers)
        std::printf("    %s%s%s%s\n", left.what.c_str(), left.note.empty() ? "" : " (",
                    left.note.c_str(), left.note.empty() ? "" : ")");
    std::printf("\n%s\n", report.Failed() ? "result: NOT as expected (a file failed, a program "
                                            "failed or something is left)"
                                          : "result: as expected");
}

// Builds a JSON array by hand. Each run becomes an object with command, status, endedProcesses and
// messages. The index chooses the separator (", " before every item but the first), so an empty
// vector gives "[]". Texts go through JsonString with the report's code page, since they hold
// names read in that code page.
std::string JsonRuns(const std::vector<ProgramOutcome>& runs, unsigned codePage) {
    std::string out = "[";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        out += (i ? ", " : "") + std::string("{\"command\": ") +
               JsonString(runs[i].commandLine, codePage) +
               ", \"status\": " + std::to_string(runs[i].status) + ", \"endedProcesses\": [";
        for (std::size_t e = 0; e < runs[i].ended.size(); ++e)
            out += (e ? ", " : "") + std::to_string(runs[i].ended[e]);
        out += "], \"messages\": [";
        for (std::size_t m = 0; m < runs[i].messages.size(); ++m)
            out += (m ? ", " : "") + JsonString(runs[i].messages[m], codePage);
        out += "]}";
    }
    return out + "]";
}

// Uses the same separator scheme as JsonRuns, for a plain array of strings.
std::string JsonStrings(const std::vector<std::string>& texts, unsigned codePage) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", " : "") + JsonString(texts[i], codePage);
    return out + "]";
}

// Builds the whole document in one string and writes it with a single fputs, with keys in the same
// order as the text sections. The package folder goes through JsonHostPath rather than JsonString
// because it is the path given on this machine's command line, not a path on the simulated one.
void PrintPlanJson(const std::string& folder, const PlanReport& report) {
    const unsigned codePage = report.codePage;
    const auto quote = [codePage](const std::string& text) { return JsonString(text, codePage); };
    std::string out = "{\n  \"package\": " + JsonHostPath(folder, codePage) +
                      ",\n  \"windows\": " + quote(report.windows) +
                      ",\n  \"codePage\": " + std::to_string(codePage) +
                      ",\n  \"notes\": " + JsonStrings(report.notes, codePage) +
                      ",\n  \"earlier\": " + JsonRuns(report.earlierRuns, codePage) +
                      ",\n  \"install\": " + JsonRuns(report.installRuns, codePage) +
                      ",\n  \"installFolder\": " + quote(report.installFolder) +
                      ",\n  \"lines\": [";
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        const LineOutcome& line = report.lines[i];
        // The note and detail keys are always written, as "" when empty, so every line object and
        // file object has the same shape.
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
    // asExpected is the negation of Failed, matching the closing sentence of the text form.
    out += "],\n  \"asExpected\": " + std::string(report.Failed() ? "false" : "true") + "\n}\n";
    std::fputs(out.c_str(), stdout);
}

} // namespace

// Parses the arguments, reads the package folder and the optional earlier one, and builds a
// simulated machine and a Plan. It then runs the four stages in a fixed order, prints the report
// and maps Failed to the exit status.
int PlanCommand(const std::vector<std::string>& args) {
    std::string folder;
    std::string earlierFolder;
    bool json = false;
    PlanOptions options;
    OptionParser parser("plan", &folder, "one folder only (the setup's switches go after --)");
    parser.Flag("--json", &json).Flag("--user-only", &options.userOnly);
    DeclareCodePage(&parser, &options.codePage);
    // --windows accepts exactly "32", "64" or "9x". For anything else the lambda returns false,
    // and the text passed alongside is the message for the rejected value.
    parser
        .Value(
            "--windows",
            [&options](const std::string& kind) {
                if (kind == "32")
                    options.windows = WindowsKind::Bits32;
                else if (kind == "64")
                    options.windows = WindowsKind::Bits64;
                else if (kind == "9x")
                    options.windows = WindowsKind::Win9x;
                else
                    return false;
                return true;
            },
            "--windows takes 32, 64 or 9x")
        .Value("--over", &earlierFolder)
        .Repeated("--in-use", &options.inUse)
        .Repeated("--running", &options.running)
        .Rest(&options.setupArguments);
    // A non-zero status from the parser ends the command with that status, before any folder is
    // read.
    if (const int status = parser.Parse(args))
        return status;
    if (folder.empty())
        return Usage("plan: which folder?");
    // Both folders are read in the chosen code page before a machine exists, so an unreadable
    // folder ends with kStatusUnusable and nothing is run.
    PackageFolder package, earlier;
    std::string error;
    if (!ReadPackageFolder(folder, &package, &error, options.codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", folder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    // The earlier package is read only when --over gave a folder. Otherwise Plan gets nullptr, and
    // InstallEarlier has nothing to install.
    if (!earlierFolder.empty() &&
        !ReadPackageFolder(earlierFolder, &earlier, &error, options.codePage)) {
        std::fprintf(stderr, "pvpack: %s: %s\n", earlierFolder.c_str(), error.c_str());
        return kStatusUnusable;
    }
    sim::Machine machine;
    Plan plan(machine, options, package, earlierFolder.empty() ? nullptr : &earlier);
    // Problem is set by the constructor, for example for a -instdir path the simulated Windows
    // cannot hold. It is reported as a usage error, and no stage runs.
    if (!plan.Problem().empty())
        return Usage("plan: " + plan.Problem());
    // The order carries meaning. The earlier package must be in place before the package goes over
    // it, and the restart carries out the install's pending operations before the uninstaller runs
    // against the result.
    plan.InstallEarlier();
    plan.Install();
    plan.Restart();
    plan.Uninstall();
    if (json)
        PrintPlanJson(folder, plan.Report());
    else
        PrintPlanText(folder, plan.Report());
    // The report decides the exit status, whichever output form was printed.
    return plan.Report().Failed() ? kStatusFailed : kStatusOk;
}

} // namespace pvpack
