// pvpack's commands, one file each: each takes the arguments that follow its name, declares
// its options to the one parser (command_line.h), does its work and prints what it found, and
// returns the status pvpack ends with.
#pragma once

#include <string>
#include <vector>

#include "pvpack/command_line.h"
#include "pvpack/lint.h"
#include "pvpack/signing.h"

namespace pvpack {

int LintCommand(const std::vector<std::string>& args);
int PlanCommand(const std::vector<std::string>& args);
int BundleCommand(const std::vector<std::string>& args);
int SignCommand(const std::vector<std::string>& args);

// ---- What more than one command uses.

// --codepage 1252|932, the ANSI code page names are read in (lint, plan and bundle).
void DeclareCodePage(OptionParser* options, unsigned* codePage);

// A name of the package ("Filters\Emboss.pvf") as a path in the folder named on the command
// line.
std::string HostPath(const std::string& folder, const std::string& name);

// lint's findings, compiler-style, and their count; bundle prints them too.
void PrintLintText(const std::string& folder, const LintReport& report);

// --cert, --key and --timestamp (bundle and sign).
void DeclareSigning(OptionParser* options, SigningRequest* request);

// Checks the signing options before any work: kStatusOk when they can be used, else the
// status, after telling why.
int CheckSigning(const char* command, const SigningRequest& request);

} // namespace pvpack
