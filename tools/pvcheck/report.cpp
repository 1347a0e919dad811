/*
 * Formats a HealthReport or a ResidueReport as text for people or as JSON. The text gives a
 * headline, then one line for each finding with the path or value first. The JSON carries the same
 * findings in fields built by hand, and every string goes through run_report::JsonString. Status
 * words take the same precedence as the exit status: not installed, then healthy after restart,
 * then healthy, then problems.
 */
#include "pvcheck/report.h"

#include "run_report/json_text.h"
#include <cstdio>

namespace pvcheck {

namespace {

constexpr char kAtRestart[] = "the next start of Windows";

const char* Bool(bool value) {
    return value ? "true" : "false";
}

// Count(1, "file", "files") gives "1 file"; 0 and 2 take the plural, as in "0 files" and "2
// files".
std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string OperationText(const records::PendingOperation& operation) {
    return operation.IsDeletion() ? "delete " + operation.path
                                  : "rename " + operation.path + " -> " + operation.newPath;
}

} // namespace

std::string HealthText(const HealthReport& report) {
    // An empty folder means the registry named none; a named folder without a log gets its own
    // message.
    if (!report.installed) {
        if (report.folder.empty())
            return "Pictorva 6 is not installed: the registry names no install folder.\n";
        return "Pictorva 6 is not installed in " + report.folder + ": it holds no install log.\n";
    }
    // The headline shows a problem count only when neither healthy state holds, as in "Pictorva 6
    // in C:\P: 2 problems".
    std::string text = "Pictorva 6 in " + report.folder + ": " +
                       (report.HealthyAfterRestart() ? std::string("healthy once Windows restarts")
                        : report.Healthy()           ? std::string("healthy")
                                           : Count(static_cast<int>(report.problems.size()),
                                                   "problem", "problems")) +
                       "\n";
    for (const Problem& problem : report.problems) {
        // Each problem reads "subject: kind", with ": detail" added only when there is a detail.
        text += problem.subject + ": " + problem.kind;
        if (!problem.detail.empty())
            text += ": " + problem.detail;
        text += "\n";
    }
    for (const std::string& path : report.pendingReplacements)
        text += path + ": put in place at " + kAtRestart + "\n";
    for (const std::string& path : report.staged)
        text += path + ": replaced at " + kAtRestart + "\n";
    text += "checked " + Count(report.filesChecked, "file", "files") + ", " +
            Count(report.shortcutsChecked, "shortcut", "shortcuts") + ", " +
            Count(report.valuesChecked, "registry value", "registry values") + "\n";
    // The pending operations, those that name a file of the folder, are listed under their own
    // heading only when there are any.
    if (!report.pending.empty()) {
        text += std::string("pending at ") + kAtRestart + ":\n";
        for (const records::PendingOperation& operation : report.pending)
            text += "  " + OperationText(operation) + "\n";
    }
    return text;
}

std::string HealthJson(const HealthReport& report) {
    const char* status = !report.installed              ? "not installed"
                         : report.HealthyAfterRestart() ? "healthy after restart"
                         : report.Healthy()             ? "healthy"
                                                        : "problems";
    std::string json = "{\n  \"status\": " + run_report::JsonString(status) +
                       ",\n  \"folder\": " + run_report::JsonString(report.folder) +
                       ",\n  \"checked\": {\"files\": " + std::to_string(report.filesChecked) +
                       ", \"shortcuts\": " + std::to_string(report.shortcutsChecked) +
                       ", \"registryValues\": " + std::to_string(report.valuesChecked) +
                       "},\n  \"problems\": [";
    // Objects in an array open on a new line, and the closing bracket gets "\n  " only when there
    // are members. Two problems give "[\n    {...},\n    {...}\n  ]", and none give "[]".
    for (std::size_t i = 0; i < report.problems.size(); ++i) {
        const Problem& problem = report.problems[i];
        json += std::string(i == 0 ? "\n" : ",\n") +
                "    {\"kind\": " + run_report::JsonString(problem.kind) +
                ", \"subject\": " + run_report::JsonString(problem.subject) +
                ", \"detail\": " + run_report::JsonString(problem.detail) + "}";
    }
    json += std::string(report.problems.empty() ? "" : "\n  ") + "],\n  \"pendingReplacements\": [";
    // Path lists stay on one line, with items joined by ", ".
    for (std::size_t i = 0; i < report.pendingReplacements.size(); ++i)
        json +=
            std::string(i == 0 ? "" : ", ") + run_report::JsonString(report.pendingReplacements[i]);
    json += "],\n  \"staged\": [";
    for (std::size_t i = 0; i < report.staged.size(); ++i)
        json += std::string(i == 0 ? "" : ", ") + run_report::JsonString(report.staged[i]);
    json += "],\n  \"pendingOperations\": [";
    for (std::size_t i = 0; i < report.pending.size(); ++i) {
        const records::PendingOperation& operation = report.pending[i];
        json += std::string(i == 0 ? "\n" : ",\n") + "    {\"operation\": " +
                run_report::JsonString(operation.IsDeletion() ? "delete" : "rename") +
                ", \"path\": " + run_report::JsonString(operation.path);
        // A deletion has no "newPath" field at all, rather than an empty one.
        if (!operation.IsDeletion())
            json += ", \"newPath\": " + run_report::JsonString(operation.newPath);
        json += "}";
    }
    json += std::string(report.pending.empty() ? "" : "\n  ") + "]\n}\n";
    return json;
}

std::string ResidueText(const ResidueReport& report) {
    if (report.items.empty())
        return "Nothing of Pictorva 6 is left.\n";
    std::string text = "Left of Pictorva 6:\n";
    // left counts the items that stay after the restart; items deleted at the restart are marked
    // but not counted.
    int left = 0;
    for (const ResidueItem& item : report.items) {
        text += "  " + item.kind + ": " + item.subject;
        if (item.goesAtRestart)
            text += std::string(" (deleted at ") + kAtRestart + ")";
        else
            ++left;
        text += "\n";
    }
    // The closing line follows report.Clean(), and its count is left, as in "1 item stays after
    // the next start of Windows.".
    if (report.Clean())
        text += std::string("Nothing is left but what ") + kAtRestart + " removes.\n";
    else
        text += Count(left, "item stays", "items stay") + " after " + kAtRestart + ".\n";
    return text;
}

std::string ResidueJson(const ResidueReport& report) {
    // "clean" is the same Clean() that chooses between status 0 and 1 in RunPvcheck.
    std::string json = std::string("{\n  \"clean\": ") + Bool(report.Clean()) +
                       ",\n  \"folder\": " + run_report::JsonString(report.folder) +
                       ",\n  \"items\": [";
    for (std::size_t i = 0; i < report.items.size(); ++i) {
        const ResidueItem& item = report.items[i];
        json += std::string(i == 0 ? "\n" : ",\n") +
                "    {\"kind\": " + run_report::JsonString(item.kind) +
                ", \"subject\": " + run_report::JsonString(item.subject) +
                ", \"goesAtRestart\": " + Bool(item.goesAtRestart) + "}";
    }
    json += std::string(report.items.empty() ? "" : "\n  ") + "]\n}\n";
    return json;
}

} // namespace pvcheck
