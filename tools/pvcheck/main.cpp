// pvcheck.exe: the health of an installation of Pictorva 6, or what an uninstall left.
#include <cstdio>
#include <string>
#include <vector>

#include "pvcheck/pvcheck.h"
#include "run_report/trace.h"

int main(int argc, char** argv) {
    // The trace of "-log" first: every call the program makes is in it.
    run_report::BeginProgramTrace(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const pvcheck::CommandResult result = pvcheck::RunPvcheck(arguments);
    std::fputs(result.output.c_str(), stdout);
    std::fputs(result.errors.c_str(), stderr);
    run_report::EndTrace(result.status);
    run_report::FinishTrace();
    return result.status;
}
