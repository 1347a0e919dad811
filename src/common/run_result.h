// What a run did, for the tool that started it: the files it put in place, staged for the
// next start of Windows or could not install, the boxes it showed with their answers, and at
// its end one JSON object in the file named after "-result", written whole (the object and
// the whole-file write are run_report's, which the bundle's extractor writes through too).
#pragma once

#include <string>
#include <vector>

#include "run_report/result_file.h"

namespace common {

// The one JSON object of a result, ending with a line feed. Texts are taken in the ANSI code
// page and written as UTF-8.
std::string RunResultJson(const RunResult& result);

// Writes the object to a temporary file in path's folder, then renames it over path, so that
// a reader finds either no file or a whole one. False when either step fails; the temporary
// file does not stay.
bool WriteRunResult(const std::string& path, const RunResult& result);

// Takes every "-result" and the argument after it out of arguments, as "-log" is taken, so
// the file is never read as a switch. Returns the last file's full path, or empty text.
std::string TakeResultFile(std::vector<std::string>& arguments);

// The process-wide record of the run so far, fresh when a process of the program starts.
struct RunRecord {
    std::string resultFile; // full path; empty: no result asked for
    std::string run;        // empty until the program knows which run this is
    // An uninstall's: what the registry said of the installation before it went. An
    // installation's are its settings (common/setup_state.h).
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

// Ends the record: the result file when one was asked for, from the record and the settings,
// and the trace's last line. Called once where the run ends, however it ends.
void EndRun(int status);

} // namespace common
