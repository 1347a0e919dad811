// The result file of "-result": one JSON object telling how a run ended, written whole. Every
// program that writes one (setup.exe, the uninstaller's temporary copy, the bundle's
// extractor) builds it and writes it here, through file calls of its own, so that this links
// without the program's platform layer.
#pragma once

#include <string>
#include <vector>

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

namespace run_report {

// Text in the ANSI code page as UTF-16; false when the code page cannot convert it.
using AnsiToUtf16 = bool (*)(const std::string& text, std::wstring* wide);

// A JSON string of text in the ANSI code page, converted through UTF-16 to UTF-8 (byte by
// byte when it cannot be converted), quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text, AnsiToUtf16 toUtf16);

// The one JSON object of a result, ending with a line feed.
std::string RunResultJson(const RunResult& result, AnsiToUtf16 toUtf16);

// What writing a file whole takes of the system.
struct WholeFileCalls {
    // A new empty file of a name no other has, in folder; empty text when none can be made.
    std::string (*makeTemporary)(const std::string& folder);
    // The bytes written over the file at path; false when any of them is not.
    bool (*write)(const std::string& path, const std::string& bytes);
    // The file at from renamed over the one at to, in one step.
    bool (*replace)(const std::string& from, const std::string& to);
    void (*remove)(const std::string& path);
};

// Writes the result's object to a temporary file in folder (path's, as the program finds it)
// and renames it over path, so that a reader finds either no file or a whole one. False when
// either step fails; the temporary file does not stay.
bool WriteResultFile(std::string folder, const std::string& path, const RunResult& result,
                     AnsiToUtf16 toUtf16, const WholeFileCalls& calls);

} // namespace run_report
