#include "common/run_result.h"

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/json_text.h"
#include "common/process_start.h"
#include "common/setup_state.h"
#include "platform/codepage.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/path_identity.h"
#include "platform/process_control.h"
#include "platform/trace.h"

RunRecord theRunRecord;

namespace {

const ProcessStart freshRecord([] { theRunRecord = RunRecord(); });

std::string AnswerName(int answer) {
    switch (answer) {
    case 1:
        return "OK";
    case 2:
        return "Cancel";
    case 6:
        return "Yes";
    case 7:
        return "No";
    default:
        return answer <= 0 ? "none" : std::to_string(answer);
    }
}

std::string PathList(const std::vector<std::string>& paths) {
    std::string json = "[";
    for (std::size_t i = 0; i < paths.size(); ++i)
        json += std::string(i == 0 ? "\n    " : ",\n    ") + JsonString(paths[i]);
    return json + (paths.empty() ? "]" : "\n  ]");
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string RunResultJson(const RunResult& result) {
    std::string json = "{\n  \"run\": " + JsonString(result.run) +
                       ",\n  \"status\": " + std::to_string(result.status) +
                       ",\n  \"version\": " + JsonString(result.version) +
                       ",\n  \"folder\": " + JsonString(result.folder) +
                       ",\n  \"allUsers\": " + Bool(result.allUsers) +
                       ",\n  \"restartNeeded\": " + Bool(result.restartNeeded) +
                       ",\n  \"installed\": " + PathList(result.installed) +
                       ",\n  \"staged\": " + PathList(result.staged) +
                       ",\n  \"failed\": " + PathList(result.failed) +
                       ",\n  \"shortcutsNotMade\": " + PathList(result.shortcutsNotMade) +
                       ",\n  \"messages\": [";
    for (std::size_t i = 0; i < result.messages.size(); ++i) {
        const ShownMessage& message = result.messages[i];
        json += std::string(i == 0 ? "\n    " : ",\n    ") +
                "{\"text\": " + JsonString(message.text) +
                ", \"answer\": " + JsonString(AnswerName(message.answer)) + "}";
    }
    return json + (result.messages.empty() ? "]" : "\n  ]") + "\n}\n";
}

bool WriteRunResult(const std::string& path, const RunResult& result) {
    std::string folder = ParentFolder(path);
    if (folder.empty() || EndsWithChar(folder, ':'))
        folder += '\\';
    const std::string temporary = platform::CreateTempFile(folder, "res");
    if (temporary.empty())
        return false;
    const std::string json = RunResultJson(result);
    bool written = false;
    {
        platform::StreamFile file = platform::StreamFile::Open(temporary, "wb");
        written = file && file.Write(json.data(), json.size()) == json.size();
    }
    if (written && platform::MoveFileReplacing(temporary, path))
        return true;
    platform::RemoveFile(temporary);
    return false;
}

std::string TakeResultFile(std::vector<std::string>& arguments) {
    const std::string file = platform::TakeSwitchWithValue(arguments, kResultSwitch);
    if (file.empty())
        return file;
    // Made full now: the uninstall changes the current folder before the run ends.
    const std::optional<std::string> full = platform::FullLongName(file);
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
        result.restartNeeded = !record.staged.empty();
        result.installed = record.installed;
        result.staged = record.staged;
        result.failed = record.failed;
        result.shortcutsNotMade = record.shortcutsNotMade;
        result.messages = record.messages;
        WriteRunResult(record.resultFile, result);
    }
    platform::EndTrace(status);
}
