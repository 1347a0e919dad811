#include "app/command_line.h"

#include "common/ansi_text.h"
#include "common/process_start.h"
#include "platform/path_identity.h"
#include "run_report/run_record.h"
#include "run_report/switches.h"
#include "run_report/trace.h"

namespace app {

namespace {

std::vector<std::string> arguments;
const common::ProcessStart noArguments([] { arguments.clear(); });

// The result file's full path, made now: the uninstall changes the current folder before the
// run ends. Empty text when none is asked for.
std::string FullResultPath(const std::string& file) {
    if (file.empty())
        return file;
    const std::optional<std::string> full = platform::FullLongName(file);
    return full ? *full : file;
}

} // namespace

void SetProgramArguments(int argc, char** argv) {
    arguments.clear();
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    run_report::StartTrace(run_report::TakeTraceFile(arguments));
    run_report::theRunRecord.resultFile = FullResultPath(run_report::TakeResultFile(arguments));
}

const std::vector<std::string>& ProgramArguments() {
    return arguments;
}

bool SwitchEquals(const std::string& argument, const char* name) {
    return common::EqualsIgnoringCase(argument, name);
}

} // namespace app
