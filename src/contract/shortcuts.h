// The shortcuts an installation makes, as the install writes them, the uninstall and the
// health check look for them, and the packager's lint and plan report them.
#pragma once

#include <cstddef>

#include "contract/package_files.h"
#include "res/resource.h"

namespace contract {

// A shortcut of the program group: the file of the install folder it points to and the
// string-table entry that names it.
struct GroupShortcut {
    const char* file;
    unsigned nameId;
};

// The program group's shortcuts, in the order they are made; each is made only when its
// file is available. The product's shortcut starts in its working folder; the product's
// shortcuts on the desktop and in the Startup folder carry its name too.
inline constexpr GroupShortcut kGroupShortcuts[] = {
    {kProductExecutableName, IDS_PRODUCT_NAME},
    {kHelpFileName, IDS_HELP_SHORTCUT},
    {kReadmeFileName, IDS_README_SHORTCUT},
    {kUninstallerName, IDS_UNINSTALL_SHORTCUT},
};
inline constexpr char kShortcutExtension[] = ".lnk";
// The extensions of the shell's shortcut files: a "Shell Link: " line of the install log that
// names any other file is passed over by the removal.
inline constexpr const char* kShortcutFileExtensions[] = {kShortcutExtension, ".pif", ".url"};

// The product's shortcut in a shell folder and its default group under a Programs folder,
// whatever group the user chose, by the names the uninstall sweeps every profile for.
inline constexpr char kProductShortcut[] = "\\Pictorva 6.lnk";
inline constexpr char kProductGroup[] = "\\Pictorva 6\\";
inline constexpr char kDefaultGroupName[] = "Pictorva 6";

// Limits of the buffers a shortcut passes through: the target's text, and the shortcut
// file's path in UTF-16 units with its terminating zero. A shortcut beyond them is not made.
inline constexpr std::size_t kMaxShortcutTargetLength = 511;
inline constexpr std::size_t kShortcutPathUnits = 260;

} // namespace contract
