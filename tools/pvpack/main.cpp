// pvpack, the packager's tool: lint, plan and bundle a package's source folder, and sign
// what ships. This file is its help and the choice of the command; each command is a file of
// its own (commands.h).
#include <cstdio>
#include <string>
#include <vector>

#include "pvpack/commands.h"

namespace {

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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return pvpack::Usage("a command, please: lint, plan, bundle or sign");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kHelp, stdout);
        return pvpack::kStatusOk;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "lint")
        return pvpack::LintCommand(args);
    if (command == "plan")
        return pvpack::PlanCommand(args);
    if (command == "bundle")
        return pvpack::BundleCommand(args);
    if (command == "sign")
        return pvpack::SignCommand(args);
    return pvpack::Usage("unknown command " + command);
}
