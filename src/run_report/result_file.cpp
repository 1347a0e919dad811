#include "run_report/result_file.h"

#include <cstdint>
#include <cstdio>

namespace run_report {
namespace {

// UTF-8 of one code point.
void AppendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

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
    json += json.size() == 1 ? "\n  \"" : ",\n  \"";
    json += name;
    json += "\": ";
    json += value;
}

void AppendPathList(std::string& json, const char* name, const std::vector<std::string>& paths,
                    AnsiToUtf16 toUtf16) {
    AppendField(json, name, "[");
    for (std::size_t i = 0; i < paths.size(); ++i) {
        json += i == 0 ? "\n    " : ",\n    ";
        json += JsonString(paths[i], toUtf16);
    }
    json += paths.empty() ? "]" : "\n  ]";
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string JsonString(const std::string& text, AnsiToUtf16 toUtf16) {
    std::wstring wide;
    if (!toUtf16(text, &wide)) {
        // Each byte as the character of its value, never as a negative char's.
        wide.clear();
        for (unsigned char byte : text)
            wide.push_back(static_cast<wchar_t>(byte));
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t unit = static_cast<std::uint16_t>(wide[i]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (unit == '"' || unit == '\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit == '\n') {
            out += "\\n";
        } else if (unit == '\r') {
            out += "\\r";
        } else if (unit == '\t') {
            out += "\\t";
        } else if (unit < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out + "\"";
}

std::string RunResultJson(const RunResult& result, AnsiToUtf16 toUtf16) {
    std::string json = "{";
    AppendField(json, "run", JsonString(result.run, toUtf16));
    AppendField(json, "status", std::to_string(result.status));
    AppendField(json, "version", JsonString(result.version, toUtf16));
    AppendField(json, "folder", JsonString(result.folder, toUtf16));
    AppendField(json, "allUsers", Bool(result.allUsers));
    AppendField(json, "restartNeeded", Bool(result.restartNeeded));
    AppendPathList(json, "installed", result.installed, toUtf16);
    AppendPathList(json, "staged", result.staged, toUtf16);
    AppendPathList(json, "failed", result.failed, toUtf16);
    AppendPathList(json, "shortcutsNotMade", result.shortcutsNotMade, toUtf16);
    AppendField(json, "messages", "[");
    for (std::size_t i = 0; i < result.messages.size(); ++i) {
        const ShownMessage& message = result.messages[i];
        json += i == 0 ? "\n    {\"text\": " : ",\n    {\"text\": ";
        json += JsonString(message.text, toUtf16);
        json += ", \"answer\": ";
        json += JsonString(AnswerName(message.answer), toUtf16);
        json += "}";
    }
    json += result.messages.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

bool WriteResultFile(std::string folder, const std::string& path, const RunResult& result,
                     AnsiToUtf16 toUtf16, const WholeFileCalls& calls) {
    // A file at a drive's root: the folder is the root, not the drive's current folder.
    if (folder.empty() || folder.back() == ':')
        folder += '\\';
    const std::string temporary = calls.makeTemporary(folder);
    if (temporary.empty())
        return false;
    if (calls.write(temporary, RunResultJson(result, toUtf16)) && calls.replace(temporary, path))
        return true;
    calls.remove(temporary);
    return false;
}

} // namespace run_report
