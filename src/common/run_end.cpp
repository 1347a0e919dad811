#include "common/run_end.h"

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/process_start.h"
#include "common/setup_state.h"
#include "run_report/result_file.h"
#include "run_report/run_record.h"
#include "run_report/trace.h"

namespace common {
namespace {

// The record of the run is one of the program's process-wide values: fresh with every process.
const ProcessStart freshRecord([] { run_report::theRunRecord = run_report::RunRecord(); });

} // namespace

void EndRun(int status) {
    run_report::RunRecord& record = run_report::theRunRecord;
    if (record.ended)
        return;
    record.ended = true;
    if (!record.resultFile.empty() && !record.run.empty()) {
        run_report::RunResult result = run_report::ResultOf(record, status);
        if (record.run != "uninstall") {
            // An installation's version, folder and choice of users are its settings.
            const SetupState& state = theSetupState;
            result.version = DisplayVersionText(state.productVersion);
            result.folder = state.installDir;
            result.allUsers = state.allUsers != 0;
        }
        while (result.folder.size() > 3 && EndsWithChar(result.folder, '\\'))
            result.folder.pop_back();
        run_report::WriteResultFile(ParentFolder(record.resultFile), record.resultFile, result);
    }
    run_report::EndTrace(status);
}

} // namespace common
