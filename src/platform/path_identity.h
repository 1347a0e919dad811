// What a path is, whatever its spelling. Windows reaches one file by many spellings ("\\?\"
// and "\\.\" prefixes, 8.3 short names, "/" and "\", letter case, trailing dots) and follows
// junctions and symbolic links on the way; a routine that must know whether two paths are
// one, or whether a path stays inside a folder, compares what these give, never the texts.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The full long name of a path, in the "C:\..." form: GetFullPathNameA (the current folder
// applied, ".", ".." and doubled separators resolved, "/" read as "\", trailing dots and
// blanks dropped), then GetLongPathNameA (looked up at run time; Windows 95 lacks it and the
// names stay as written), so that 8.3 aliases ("MICROS~1") become the names they stand for.
// Where the last components do not exist, the longest part that does is expanded and the
// rest kept as written. Links are not followed (FinalPath does that). Letter case is the
// given one for names already long (Wine gives them as stored): compare without it.
// "\\.\C:\..." is parsed as "C:\..." is. "\\?\C:\..." is taken apart to "C:\...", but
// Windows passes it on unparsed, so such a path with "/", or with ".", ".." or an empty
// component, or a name ending in a dot or a blank, names nothing an ordinary path can reach:
// none. None also for a path that is not valid (wildcards, characters no name may hold, more
// than 259 characters), a server's share or a device.
std::optional<std::string> FullLongName(const std::string& path);

// The final path of what a name reaches, every link followed: CreateFileA with no access,
// sharing everything, OPEN_EXISTING and FILE_FLAG_BACKUP_SEMANTICS (so that folders open),
// then GetFinalPathNameByHandleA (looked up at run time: Windows before Vista, and 95, 98 and
// Me, lack it), given back in the "C:\..." form with its "\\?\" taken off (a server's
// "\\?\UNC\server\share\..." as "\\server\share\..."), long names as stored. None when
// the name cannot be opened (missing, a dangling link, a loop of links) or the call is
// missing.
std::optional<std::string> FinalPath(const std::string& path);

// Whether the name is itself a link (a junction or a symbolic link), which is not followed to
// tell: GetFileAttributesA shows FILE_ATTRIBUTE_REPARSE_POINT; or, opened as FinalPath opens
// it with FILE_FLAG_OPEN_REPARSE_POINT added, GetFileInformationByHandle does; or, where
// neither tells (Wine shows a file link as a plain file and opens the target whatever the
// flag), the final path of the name is not its folder's final path with its own name added.
// A link on the way to the name does not make the name one.
bool IsLink(const std::string& path);

} // namespace platform
