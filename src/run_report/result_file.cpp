/*
 * Builds the result's JSON text field by field with two-space indentation, then writes it through
 * a temporary file that is renamed over the target. AppendField adds a comma only after the first
 * field; the lists open their bracket through it and close it themselves.
 */
#include "run_report/result_file.h"

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/temp_folder.h"
#include "run_report/json_text.h"

namespace run_report {
namespace {

// Names the MessageBoxA answers for OK, Cancel, Yes and No; zero or less reads "none", and any
// other code stays its number, so 3 gives "3".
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

// Appends one field: its name, then the text of its value as JSON has it.
void AppendField(std::string& json, const char* name, const std::string& value) {
    // A json of one character holds only the opening brace, so the first field takes no comma.
    json += json.size() == 1 ? "\n  \"" : ",\n  \"";
    json += name;
    json += "\": ";
    json += value;
}

void AppendPathList(std::string& json, const char* name, const std::vector<std::string>& paths) {
    AppendField(json, name, "[");
    for (std::size_t i = 0; i < paths.size(); ++i) {
        json += i == 0 ? "\n    " : ",\n    ";
        json += JsonString(paths[i]);
    }
    // An empty list closes at once as "[]"; a filled one puts its closing bracket on a line of its
    // own.
    json += paths.empty() ? "]" : "\n  ]";
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// The bytes written over the file at path; false when any of them is not.
bool WriteBytes(const std::string& path, const std::string& bytes) {
    platform::StreamFile file = platform::StreamFile::Open(path, "wb");
    return file && file.Write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace

std::string RunResultJson(const RunResult& result) {
    std::string json = "{";
    AppendField(json, "run", JsonString(result.run));
    AppendField(json, "status", std::to_string(result.status));
    AppendField(json, "version", JsonString(result.version));
    AppendField(json, "folder", JsonString(result.folder));
    AppendField(json, "allUsers", Bool(result.allUsers));
    AppendField(json, "restartNeeded", Bool(result.restartNeeded));
    AppendPathList(json, "installed", result.installed);
    AppendPathList(json, "staged", result.staged);
    AppendPathList(json, "failed", result.failed);
    AppendPathList(json, "shortcutsNotMade", result.shortcutsNotMade);
    AppendField(json, "messages", "[");
    for (std::size_t i = 0; i < result.messages.size(); ++i) {
        const ShownMessage& message = result.messages[i];
        json += i == 0 ? "\n    {\"text\": " : ",\n    {\"text\": ";
        json += JsonString(message.text);
        json += ", \"answer\": ";
        json += JsonString(AnswerName(message.answer));
        json += "}";
    }
    // Closing the messages also closes the object and ends the text with a line feed.
    json += result.messages.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

bool WriteResultFile(std::string folder, const std::string& path, const RunResult& result) {
    // A file at a drive's root: the folder is the root, not the drive's current folder.
    if (folder.empty() || folder.back() == ':')
        folder += '\\';
    const std::string temporary = platform::CreateTempFile(folder, "res");
    if (temporary.empty())
        return false;
    // When writing or renaming fails, the temporary file is removed, so only a whole file ever
    // takes path's name.
    if (WriteBytes(temporary, RunResultJson(result)) &&
        platform::MoveFileReplacing(temporary, path))
        return true;
    platform::RemoveFile(temporary);
    return false;
}

} // namespace run_report
