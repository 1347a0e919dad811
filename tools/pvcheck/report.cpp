#include "pvcheck/report.h"

#include <cstdio>

#include "platform/shell_link.h"

namespace {

constexpr char kAtRestart[] = "the next start of Windows";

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

// A JSON string of text in the ANSI code page: converted through UTF-16 to UTF-8, quotes,
// backslashes and control characters escaped.
std::string Json(const std::string& text) {
    std::wstring wide;
    if (!platform::AnsiToWide(text, text.size() + 1, &wide))
        wide.assign(text.begin(), text.end());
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

const char* Bool(bool value) {
    return value ? "true" : "false";
}

std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string OperationText(const PendingOperation& operation) {
    return operation.IsDeletion() ? "delete " + operation.path
                                  : "rename " + operation.path + " -> " + operation.newPath;
}

} // namespace

std::string HealthText(const HealthReport& report) {
    if (!report.installed) {
        if (report.folder.empty())
            return "Pictorva 6 is not installed: the registry names no install folder.\n";
        return "Pictorva 6 is not installed in " + report.folder + ": it holds no install log.\n";
    }
    std::string text = "Pictorva 6 in " + report.folder + ": " +
                       (report.Healthy() ? std::string("healthy")
                                         : Count(static_cast<int>(report.problems.size()),
                                                 "problem", "problems")) +
                       "\n";
    for (const Problem& problem : report.problems) {
        text += problem.subject + ": " + problem.kind;
        if (!problem.detail.empty())
            text += ": " + problem.detail;
        text += "\n";
    }
    for (const std::string& path : report.pendingReplacements)
        text += path + ": put in place at " + kAtRestart + "\n";
    text += "checked " + Count(report.filesChecked, "file", "files") + ", " +
            Count(report.shortcutsChecked, "shortcut", "shortcuts") + ", " +
            Count(report.valuesChecked, "registry value", "registry values") + "\n";
    if (!report.pending.empty()) {
        text += std::string("pending at ") + kAtRestart + ":\n";
        for (const PendingOperation& operation : report.pending)
            text += "  " + OperationText(operation) + "\n";
    }
    return text;
}

std::string HealthJson(const HealthReport& report) {
    const char* status = !report.installed  ? "not installed"
                         : report.Healthy() ? "healthy"
                                            : "problems";
    std::string json =
        "{\n  \"status\": " + Json(status) + ",\n  \"folder\": " + Json(report.folder) +
        ",\n  \"checked\": {\"files\": " + std::to_string(report.filesChecked) +
        ", \"shortcuts\": " + std::to_string(report.shortcutsChecked) +
        ", \"registryValues\": " + std::to_string(report.valuesChecked) + "},\n  \"problems\": [";
    for (std::size_t i = 0; i < report.problems.size(); ++i) {
        const Problem& problem = report.problems[i];
        json += std::string(i == 0 ? "\n" : ",\n") + "    {\"kind\": " + Json(problem.kind) +
                ", \"subject\": " + Json(problem.subject) +
                ", \"detail\": " + Json(problem.detail) + "}";
    }
    json += std::string(report.problems.empty() ? "" : "\n  ") + "],\n  \"pendingReplacements\": [";
    for (std::size_t i = 0; i < report.pendingReplacements.size(); ++i)
        json += std::string(i == 0 ? "" : ", ") + Json(report.pendingReplacements[i]);
    json += "],\n  \"pendingOperations\": [";
    for (std::size_t i = 0; i < report.pending.size(); ++i) {
        const PendingOperation& operation = report.pending[i];
        json += std::string(i == 0 ? "\n" : ",\n") +
                "    {\"operation\": " + Json(operation.IsDeletion() ? "delete" : "rename") +
                ", \"path\": " + Json(operation.path);
        if (!operation.IsDeletion())
            json += ", \"newPath\": " + Json(operation.newPath);
        json += "}";
    }
    json += std::string(report.pending.empty() ? "" : "\n  ") + "]\n}\n";
    return json;
}

std::string ResidueText(const ResidueReport& report) {
    if (report.items.empty())
        return "Nothing of Pictorva 6 is left.\n";
    std::string text = "Left of Pictorva 6:\n";
    int left = 0;
    for (const ResidueItem& item : report.items) {
        text += "  " + item.kind + ": " + item.subject;
        if (item.goesAtRestart)
            text += std::string(" (deleted at ") + kAtRestart + ")";
        else
            ++left;
        text += "\n";
    }
    if (report.Clean())
        text += std::string("Nothing is left but what ") + kAtRestart + " removes.\n";
    else
        text += Count(left, "item stays", "items stay") + " after " + kAtRestart + ".\n";
    return text;
}

std::string ResidueJson(const ResidueReport& report) {
    std::string json = std::string("{\n  \"clean\": ") + Bool(report.Clean()) +
                       ",\n  \"folder\": " + Json(report.folder) + ",\n  \"items\": [";
    for (std::size_t i = 0; i < report.items.size(); ++i) {
        const ResidueItem& item = report.items[i];
        json += std::string(i == 0 ? "\n" : ",\n") + "    {\"kind\": " + Json(item.kind) +
                ", \"subject\": " + Json(item.subject) +
                ", \"goesAtRestart\": " + Bool(item.goesAtRestart) + "}";
    }
    json += std::string(report.items.empty() ? "" : "\n  ") + "]\n}\n";
    return json;
}
