#include "app/command_line.h"

#include "common/ansi_text.h"
#include "common/process_start.h"
#include "common/run_result.h"
#include "platform/trace.h"

namespace app {

namespace {

std::vector<std::string> arguments;
const common::ProcessStart noArguments([] { arguments.clear(); });

} // namespace

void SetProgramArguments(int argc, char** argv) {
    arguments.clear();
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    platform::StartTrace(platform::TakeTraceFile(arguments));
    common::theRunRecord.resultFile = common::TakeResultFile(arguments);
}

const std::vector<std::string>& ProgramArguments() {
    return arguments;
}

bool SwitchEquals(const std::string& argument, const char* name) {
    return common::EqualsIgnoringCase(argument, name);
}

} // namespace app
