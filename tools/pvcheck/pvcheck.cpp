/*
 * Turns pvcheck's command line into a CommandResult. It starts the trace, reads the switches and
 * at most one folder, then runs either the installation check or the residue search and formats
 * the findings as text or JSON. Nothing is printed here; main writes the output and the errors and
 * exits with the status.
 */
#include "pvcheck/pvcheck.h"

#include "pvcheck/health.h"
#include "pvcheck/report.h"
#include "pvcheck/residue.h"
#include "run_report/switches.h"
#include "run_report/trace.h"

namespace pvcheck {

namespace {

constexpr char kUsage[] =
    "usage: pvcheck [--json] [FOLDER]\n"
    "       pvcheck --residue [--json] [FOLDER]\n"
    "\n"
    "Checks Pictorva 6 and changes nothing.\n"
    "  pvcheck            the installation in FOLDER, or in the folder the registry names:\n"
    "                     every file of the install log, the shortcuts, the registry values,\n"
    "                     the operations pending for the next start of Windows\n"
    "  --residue          after an uninstall: what is left of the product, anywhere\n"
    "  --json             the same findings as JSON\n"
    "  -log FILE          a trace of every Windows call into FILE (appended)\n"
    "\n"
    "Exit status: 0 healthy (--residue: nothing left but what the next start of Windows\n"
    "removes), 1 problems found (--residue: something left), 2 not installed, 3 usage,\n"
    "4 healthy once Windows starts again (files wait to be put in place, nothing else wrong).\n";

} // namespace

CommandResult RunPvcheck(std::vector<std::string> arguments) {
    // Tracing starts before any switch is parsed, so a run that ends in a usage error is traced
    // too.
    run_report::StartTrace(run_report::TakeTraceFile(arguments));
    bool residue = false;
    bool json = false;
    std::string folder;
    bool folderGiven = false;
    for (const std::string& argument : arguments) {
        if (argument == "--residue") {
            residue = true;
        } else if (argument == "--json") {
            json = true;
        } else if (argument == "--help" || argument == "-h" || argument == "/?") {
            return {kStatusHealthy, kUsage, ""};
        } else if (argument.compare(0, 2, "--") == 0 || folderGiven || argument.empty()) {
            return {kStatusUsage, "",
                    "pvcheck: unexpected argument \"" + argument + "\"\n" + kUsage};
        } else {
            folder = argument;
            folderGiven = true;
        }
    }

    // With --residue the status is only 0 or 1; FindResidue falls back to a default folder, so it
    // never reports "not installed".
    if (residue) {
        const ResidueReport report = FindResidue(folder);
        return {report.Clean() ? kStatusHealthy : kStatusProblems,
                json ? ResidueJson(report) : ResidueText(report), ""};
    }
    const HealthReport report = CheckInstallation(folder);
    // HealthyAfterRestart implies Healthy, so it has to be tested first, or status 4 would never
    // be given.
    const int status = !report.installed              ? kStatusNotInstalled
                       : report.HealthyAfterRestart() ? kStatusAfterRestart
                       : report.Healthy()             ? kStatusHealthy
                                                      : kStatusProblems;
    return {status, json ? HealthJson(report) : HealthText(report), ""};
}

} // namespace pvcheck
