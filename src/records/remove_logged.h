// Removing what a manifest or install log records: shortcuts and made folders, listed files
// and the folders of "Make Dir: " lines. Nothing is deferred: what cannot go now stays.
#pragma once

#include <string>

// Deletes every "Shell Link: " file that is a shortcut (.lnk, .pif, .url), then removes every
// "Made Dir: " folder and each parent it leaves empty, climbing until a removal fails or the
// next folder is one of the shell's own (Programs, Start Menu, Desktop, Startup, of the user
// or of all users) or lies above one: those stay even when empty.
void RemoveLinksAndMadeFolders(const std::string& logPath);

// Deletes from folder every file named by the lines with prefix (null: the five file
// prefixes); an entry "name > target" names its target, and a line ends at its first " | ".
// Then removes the "Make Dir: " folders under folder that are empty, last line first, so
// that a subfolder goes before the folder that holds it. A line whose name or target leaves
// folder (rooted, a drive, a ".." step) is passed over: a log cannot reach outside it.
void RemoveListedFiles(const std::string& logPath, const std::string& folder,
                       const char* prefix = nullptr);

// Deletes every file in folder that matches pattern (which may start with a subfolder part),
// read-only and hidden ones included; a wildcard's "." entry has the searched folder's own
// read-only and hidden marks cleared, ".." is left alone. Returns the number deleted. A path longer
// than the 259 characters of its buffer is not acted on.
int DeleteMatchingFiles(const std::string& pattern, const std::string& folder);
