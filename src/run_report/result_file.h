// The result file of "-result": one JSON object telling how a run ended, written whole.
// setup.exe and the uninstaller's temporary copy write the record of their run
// (run_report/run_record.h) through it, and the bundle's extractor its own ending.
#pragma once

#include <string>
#include <vector>

namespace run_report {

struct ShownMessage {
    std::string text;
    int answer = 0; // the button chosen, as MessageBoxA returns it; 0 or less: none shown
};

// The run's result as the file holds it.
struct RunResult {
    std::string run; // "install", "uninstall"
    int status = 0;
    std::string version; // as the uninstall entry shows it ("6.20.00"); empty when unknown
    std::string folder;
    bool allUsers = false;
    bool restartNeeded = false;
    std::vector<std::string> installed;
    std::vector<std::string> staged;
    std::vector<std::string> failed;
    std::vector<std::string>
        shortcutsNotMade; // installing: shortcuts to an installed file not made
    std::vector<ShownMessage> messages;
};

// The one JSON object of a result, ending with a line feed. Texts are taken in the ANSI code
// page and written as UTF-8 (run_report/json_text.h).
std::string RunResultJson(const RunResult& result);

// Writes the result's object to a temporary file in folder (path's, as the program finds it:
// CreateTempFile), then renames it over path (MoveFileReplacing), so that a reader finds
// either no file or a whole one. False when either step fails; the temporary file does not
// stay.
bool WriteResultFile(std::string folder, const std::string& path, const RunResult& result);

} // namespace run_report
