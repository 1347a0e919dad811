// The file operations deferred to the next start of Windows: a delayed move on Windows NT
// and later, else an entry at the end of WININIT.INI's "rename" section, which Windows 95, 98
// and Me carry out. Entries keep their call order; nothing here takes one back.
#pragma once

#include <string>

namespace records {

// Where Windows 95, 98 and Me find them: the "rename" section of WININIT.INI in the Windows
// folder, one "newPath=existing" entry each, with "NUL" as the new name of a deletion.
inline constexpr char kWinInitFile[] = "WININIT.INI";
inline constexpr char kRenameSection[] = "rename";
inline constexpr char kDeletionTarget[] = "NUL";

// The "rename" section of WININIT.INI is handled as one block of this many bytes.
inline constexpr unsigned kRenameSectionSize = 16384;

// Schedules the deletion of path at the next start of Windows: a delayed move on NT, else a
// "NUL=" entry at the end of WININIT.INI's "rename" section. True when scheduled.
bool DeleteFileAtRestart(const std::string& path);

// Schedules the rename of existing to newPath at the next start of Windows, by the same two
// routes ("newPath=existing" in WININIT.INI). True when scheduled.
bool RenameFileAtRestart(const std::string& existing, const std::string& newPath);

// Schedules staged to take path's place at the next start of Windows, as one operation that
// is made whole or not at all, so that path is never deleted without its replacement: a
// rename that replaces on NT, the deletion and the rename written together in WININIT.INI.
// True when scheduled.
bool ReplaceFileAtRestart(const std::string& staged, const std::string& path);

// WININIT.INI is rewritten through a copy beside it (WININIT.PVN) that takes its place once
// whole, the file waiting as WININIT.PVO between the two renames. Puts back the file a rewrite
// stopped between them kept whole, and deletes what a stopped rewrite left beside it; each
// write does this first, and so does each run of the program as it starts its work.
void TidyWinInit();

} // namespace records
