// What a run did, for the tool that started it: the files it put in place, staged for the
// next start of Windows or could not install, the boxes it showed with their answers; at its
// end the result file is written from it (common/run_end.h, which adds the settings).
#pragma once

#include <string>
#include <vector>

#include "run_report/result_file.h"

namespace run_report {

// The process-wide record of the run so far, fresh when a process of the program starts.
struct RunRecord {
    std::string resultFile; // full path; empty: no result asked for
    std::string run;        // empty until the program knows which run this is
    // An uninstall's: what the registry said of the installation before it went. An
    // installation's are its settings, which the run's end adds.
    std::string version;
    std::string folder;
    bool allUsers = false;
    std::vector<std::string> installed;
    std::vector<std::string> staged;
    std::vector<std::string> failed;
    // An installation's shortcuts to an available file that could not be made, those of a
    // program group that could not be made included.
    std::vector<std::string> shortcutsNotMade;
    std::vector<ShownMessage> messages;
    bool ended = false;
};
extern RunRecord theRunRecord;

// A box shown to the user, and the answer.
void RecordMessage(const std::string& text, int answer);

// In an uninstall, a file it could not remove: the result lists it as failed.
void RecordNotRemoved(const std::string& path);

// True when the list names path, letter case aside.
bool ListsPath(const std::vector<std::string>& paths, const std::string& path);

// The result the record tells, with the status the run ends with: the record's files and
// boxes, a restart needed when a file was staged, and the installation as the record has it.
RunResult ResultOf(const RunRecord& record, int status);

} // namespace run_report
