// Removing what a manifest or install log records: shortcuts and made folders, listed files
// and the folders of "Make Dir: " lines. Nothing is deferred: what cannot go now stays.
#pragma once

#include <string>

namespace records {

// Deletes every "Shell Link: " file that is a shortcut by its real name (.lnk, .pif, .url) and
// lies where the product puts shortcuts: in the log's folder (the install folder), in a program
// group below a Programs folder (the user's or all users'), or, named after the product
// ("Pictorva 6.lnk", an earlier version's "Pictorva 5.lnk"), in a Desktop or Startup folder. Then
// removes every "Made Dir: " folder and each parent it leaves empty, climbing while the folder lies
// in the install folder or in a program group and is no link, until a removal fails or the next
// folder is one of the shell's own (Programs, Start Menu, Desktop, Startup, of the user or of all
// users) or lies above one. Places are compared by what the paths are (final paths, full long
// names), never by their spelling. False when a line of the log could not be read: what the
// lines after it name may still be there.
bool RemoveLinksAndMadeFolders(const std::string& logPath);

// Deletes from folder every file named by the lines with prefix (null: the five file
// prefixes); an entry "name > target" names its target, and a line ends at its first " | ".
// Then removes the "Make Dir: " folders under folder that are empty, last line first, so
// that a subfolder goes before the folder that holds it. A line whose name or target leaves
// folder (rooted, a drive, a ".." step) or passes through a link in it is passed over: a log
// cannot reach outside it. False when a line of the log could not be read: what the lines
// after it name may still be there.
bool RemoveListedFiles(const std::string& logPath, const std::string& folder,
                       const char* prefix = nullptr);

// Deletes every file in folder that matches pattern (which may start with a subfolder part),
// read-only and hidden ones included; a wildcard's "." entry has the searched folder's own
// read-only and hidden marks cleared, ".." is left alone. Returns the number deleted. A path longer
// than the 259 characters of its buffer is not acted on. Links are never followed: a subfolder
// part through a link deletes nothing, a folder link stays, a file link goes only as itself.
int DeleteMatchingFiles(const std::string& pattern, const std::string& folder);

// Deletes one file, never through a link: a link that shows itself (as Windows shows it, and
// deletes it) goes as itself; one that does not (Wine shows a file link as the file it names,
// and deletes that) stays. clearMarks clears read-only and hidden first. True when it went.
bool DeleteFileItself(const std::string& path, bool clearMarks);

} // namespace records
