// pvcheck.exe: the health of an installation of Pictorva 6, or what an uninstall left.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "pvcheck/pvcheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const pvcheck::CommandResult result = pvcheck::RunPvcheck(arguments);
    std::fputs(result.output.c_str(), stdout);
    std::fputs(result.errors.c_str(), stderr);
    platform::EndTrace(result.status);
    platform::FinishTrace();
    return result.status;
}
