// The bundle's extractor, a Windows program of its own. Run as Pictorva6Setup.exe, it unpacks
// what setup.exe starts with and runs it (extractor/unpack.h), waits, holding its file open so
// that no one changes it after the check, and ends with the setup's exit status, or with a
// status of its own when it could not get that far. A run that ends on a failure of its own
// leaves what setup.exe would leave: the lines of "-log" and the object of "-result", in the
// setup's formats; once the setup has run, the setup's are the run's. It calls only what
// Windows 95, 98 and Me have, as setup.exe does: every call goes through the platform layer.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "contract/switches.h"
#include "extractor/texts.h"
#include "extractor/unpack.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "run_report/own_trace.h"
#include "run_report/result_file.h"
#include "run_report/switches.h"

namespace extractor {
namespace {

// What the command line asks of the run's end: a box or none, and the files for the
// administrator's tools. "-log" and "-result" take their file as setup.exe takes it, which is
// then never read as a switch.
struct RunOptions {
    bool silent = false;
    std::string traceFile;
    std::string resultFile;
};

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A switch's letters in either case, as lstrcmpiA compares them.
bool SwitchEquals(const std::string& argument, const char* name) {
    if (argument.size() != std::strlen(name))
        return false;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (AsciiLower(argument[i]) != AsciiLower(name[i]))
            return false;
    }
    return true;
}

RunOptions ReadOptions(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    RunOptions options;
    options.traceFile = run_report::TakeTraceFile(arguments);
    options.resultFile = run_report::TakeResultFile(arguments);
    for (const std::string& argument : arguments) {
        if (SwitchEquals(argument, contract::kSilentSwitch) ||
            SwitchEquals(argument, contract::kSilentSlashSwitch))
            options.silent = true;
    }
    return options;
}

// The result of a run that ended before the setup ran, as setup.exe writes one: the box
// shown with its answer, nothing installed; passed over when it cannot be written. Its folder
// is the full path's up to its name, as Windows takes the path apart.
void WriteOwnResult(const std::string& path, const Ending& ending, bool shown, int answer) {
    std::size_t nameAt = 0;
    const std::optional<std::string> full = platform::FullPathName(path, &nameAt);
    if (!full || nameAt >= full->size())
        return;
    run_report::RunResult result;
    result.run = "install";
    result.status = ending.status;
    if (shown)
        result.messages.push_back({ending.message, answer});
    run_report::WriteResultFile(full->substr(0, nameAt), *full, result);
}

// The one place where a run ends. Under -s nothing is shown, whatever the outcome: the
// status tells. A failure of its own (one with its trace line) is traced and told in the
// result file, its lines before the box, so that a run waiting at the box has them on disk, as
// the setup's do; once the setup has run, its trace and result are the run's.
int Finish(const Ending& ending, const RunOptions& options) {
    const bool own = !ending.failure.empty();
    run_report::OwnTrace trace(own ? options.traceFile : std::string());
    trace.Line(ending.failure);
    const bool shown = !options.silent && !ending.message.empty();
    const int answer = shown ? platform::ShowMessageBox(ending.message, kCaption,
                                                        platform::kMbOk | platform::kMbIconStop |
                                                            platform::kMbSetForeground)
                             : 0;
    if (own && !options.resultFile.empty())
        WriteOwnResult(options.resultFile, ending, shown, answer);
    trace.End(ending.status, ending.failedCalls);
    return ending.status;
}

} // namespace
} // namespace extractor

// The process starts at WindowsProgramStart, which has restricted the library search: it runs
// from download folders, and no library is looked for beside it.
int main(int argc, char** argv) {
    // Every call's failure is watched from the start: the bundle names its own in its words.
    run_report::CallWatch watch;
    const extractor::RunOptions options = extractor::ReadOptions(argc, argv);
    return extractor::Finish(extractor::RunBundle(options.silent, watch), options);
}
