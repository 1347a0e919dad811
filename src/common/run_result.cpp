/*
 * Keeps the process-wide record of a run and writes it out as the result file when the run ends.
 * Other code fills the record as the run goes, and TakeResultFile names the file from the
 * arguments. EndRun builds one RunResult from the record and, for an installation, from
 * theSetupState, then hands it to WriteRunResult.
 */
#include "common/run_result.h"

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/json_text.h"
#include "common/process_start.h"
#include "common/setup_state.h"
#include "contract/switches.h"
#include "platform/codepage.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_identity.h"
#include "platform/process_control.h"
#include "platform/trace.h"

namespace common {

RunRecord theRunRecord;

namespace {

// Resets the record to its defaults when a process starts, so ended is false and every list is
// empty.
const ProcessStart freshRecord([] { theRunRecord = RunRecord(); });

// The whole-file write's calls, through the platform layer (and so in the trace).
std::string MakeTemporaryResult(const std::string& folder) {
    return platform::CreateTempFile(folder, "res");
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    platform::StreamFile file = platform::StreamFile::Open(path, "wb");
    // True only when the file opened and every byte went out; a short write counts as a failure.
    return file && file.Write(bytes.data(), bytes.size()) == bytes.size();
}

void RemoveTemporary(const std::string& path) {
    platform::RemoveFile(path);
}

} // namespace

std::string RunResultJson(const RunResult& result) {
    return run_report::RunResultJson(result, AnsiToUtf16);
}

bool WriteRunResult(const std::string& path, const RunResult& result) {
    // run_report does the writing, and these callbacks supply the temporary file, the byte write,
    // the replacing rename and the removal of the temporary file.
    return run_report::WriteResultFile(
        ParentFolder(path), path, result, AnsiToUtf16,
        {MakeTemporaryResult, WriteBytes, platform::MoveFileReplacing, RemoveTemporary});
}

std::string TakeResultFile(std::vector<std::string>& arguments) {
    const std::string file = platform::TakeSwitchWithValue(arguments, contract::kResultSwitch);
    if (file.empty())
        return file;
    // Made full now: the uninstall changes the current folder before the run ends.
    const std::optional<std::string> full = platform::FullLongName(file);
    // When no full name can be had, the path is kept as it was typed.
    return full ? *full : file;
}

void RecordMessage(const std::string& text, int answer) {
    theRunRecord.messages.push_back({text, answer});
}

void RecordNotRemoved(const std::string& path) {
    if (theRunRecord.run == "uninstall")
        theRunRecord.failed.push_back(path);
}

bool ListsPath(const std::vector<std::string>& paths, const std::string& path) {
    // Both sides are lowercased through the platform layer, so C:\A.txt and c:\a.TXT match.
    const std::string lower = platform::LowerCase(path);
    for (const std::string& listed : paths) {
        if (platform::LowerCase(listed) == lower)
            return true;
    }
    return false;
}

void EndRun(int status) {
    RunRecord& record = theRunRecord;
    if (record.ended)
        return;
    // Set before the write, so that a call made while the file is being written returns at once.
    record.ended = true;
    if (!record.resultFile.empty() && !record.run.empty()) {
        const SetupState& state = theSetupState;
        RunResult result;
        result.run = record.run;
        result.status = status;
        result.version = record.version;
        result.folder = record.folder;
        result.allUsers = record.allUsers;
        if (record.run != "uninstall") {
            result.version = DisplayVersionText(state.productVersion);
            result.folder = state.installDir;
            result.allUsers = state.allUsers != 0;
        }
        while (result.folder.size() > 3 && EndsWithChar(result.folder, '\\'))
            result.folder.pop_back();
        // Any file staged for the next start of Windows means a restart is needed.
        result.restartNeeded = !record.staged.empty();
        result.installed = record.installed;
        result.staged = record.staged;
        result.failed = record.failed;
        result.shortcutsNotMade = record.shortcutsNotMade;
        result.messages = record.messages;
        WriteRunResult(record.resultFile, result);
    }
    // The trace gets the status whether or not a result file was written.
    platform::EndTrace(status);
}

} // namespace common
