/*
 * Holds the process-wide run record, the helpers that add to it, and the conversion of a record
 * into a RunResult.
 */
#include "run_report/run_record.h"

#include "platform/codepage.h"

namespace run_report {

RunRecord theRunRecord;

void RecordMessage(const std::string& text, int answer) {
    theRunRecord.messages.push_back({text, answer});
}

void RecordNotRemoved(const std::string& path) {
    // Only an uninstall lists the files it could not remove; in any other run the path is dropped.
    if (theRunRecord.run == "uninstall")
        theRunRecord.failed.push_back(path);
}

bool ListsPath(const std::vector<std::string>& paths, const std::string& path) {
    // Both sides are lowered through the platform's LowerCase, so "C:\A.TXT" matches "c:\a.txt".
    const std::string lower = platform::LowerCase(path);
    for (const std::string& listed : paths) {
        if (platform::LowerCase(listed) == lower)
            return true;
    }
    return false;
}

RunResult ResultOf(const RunRecord& record, int status) {
    RunResult result;
    result.run = record.run;
    result.status = status;
    result.version = record.version;
    result.folder = record.folder;
    result.allUsers = record.allUsers;
    // A restart is needed exactly when at least one file was staged.
    result.restartNeeded = !record.staged.empty();
    result.installed = record.installed;
    result.staged = record.staged;
    result.failed = record.failed;
    result.shortcutsNotMade = record.shortcutsNotMade;
    result.messages = record.messages;
    return result;
}

} // namespace run_report
