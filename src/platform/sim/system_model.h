// What the simulated machine models of Windows beyond files and the registry: its family and
// width, the modules it can load, the environment, shortcuts saved through the shell, and
// the message boxes shown to the user. Held by Machine as its member `system`.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

enum class WindowsFamily {
    NT,    // delayed moves kept in the registry
    Win9x, // 95, 98 and Me: no delayed moves; WININIT.INI's "rename" section instead
};

struct SavedShortcut {
    std::string path; // the .lnk file, as passed to Save
    std::string target;
    std::optional<std::string> workingDirectory; // none when never set
    std::optional<std::string> description;
};

struct ShownMessageBox {
    unsigned type = 0;
    std::string caption;
    std::string text;
};

// A progress window as the program showed it, and what it showed last.
struct ShownProgress {
    std::string caption;
    std::string text;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool open = true;
};

struct SystemModel {
    WindowsFamily family = WindowsFamily::NT;
    bool is64Bit = false;          // the WOW64 answer for this 32-bit program
    bool hasIsWow64Process = true; // older Windows lack the function

    // Links as Wine 8 treats them, modelled on purpose so that a routine can be shown safe
    // under both: GetFileAttributesA and the file search show a file link as the file it
    // reaches (plain 0x20), a folder link as its target with the reparse point (0x410), and
    // a dangling link or a loop not at all; DeleteFileA, RemoveDirectoryA, MoveFileA and
    // SetFileAttributesA act on the target, never on the link (an empty target folder goes
    // and its link is left dangling). Only MoveFileExA of another file onto the link's name
    // with MOVEFILE_REPLACE_EXISTING replaces the link itself. At most 39 links are followed on
    // one path. Off: links as Windows has them.
    bool linksAsWine = false;

    std::string windowsFolder = "C:\\Windows";
    // Modules Windows can load by name (lower case) whatever the folders hold.
    std::set<std::string> loadableModules = {"kernel32.dll", "user32.dll", "ole32.dll",
                                             "shell32.dll"};
    std::map<std::string, std::string> loadedModules; // handle (as text) -> name
    std::vector<std::string> loadHistory; // every name loaded, in order, released or not

    // The program's environment; names are matched without regard to letter case.
    std::map<std::string, std::string> environment = {{"windir", "C:\\Windows"},
                                                      {"TEMP", "C:\\Windows\\Temp"}};
    // The variables the program set for the programs it starts (SetEnvironmentValue), which
    // its own getenv does not read.
    std::map<std::string, std::string> startedEnvironment;
    // The temporary folder as Windows gives it (GetTempPath), taken from the environment: TMP,
    // else TEMP, else USERPROFILE, else the Windows folder; with a trailing backslash.
    std::string TempFolder() const;

    bool comInitialized = false;
    int comInitializeCalls = 0;
    std::vector<SavedShortcut> shortcuts; // every successful save, in order

    std::vector<ShownMessageBox> messageBoxes; // every box shown, in order
    // Answers the user gives, in order. With none left the box is answered with its first
    // button (OK, Yes, Abort, Retry), the default that Enter chooses.
    std::deque<int> messageBoxAnswers;

    std::vector<ShownProgress> progressWindows; // every progress window shown, in order

    // The bytes a caller may still write on any drive, as GetDiskFreeSpaceExA tells them.
    std::uint64_t freeSpace = std::uint64_t{8} << 30;
};

// Records a message box shown now and gives the user's answer: the default button when the
// box's call fails (the box could not wait for the user), else the next queued answer, else
// the first button.
int AnswerMessageBox(bool failing, const std::string& text, const std::string& caption,
                     unsigned type);

} // namespace sim
