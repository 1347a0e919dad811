// Turning the file manifest into files and folders in the install folder.
#pragma once

#include <string>

namespace install {

// True when this 32-bit program runs on 64-bit Windows; false where Windows cannot tell.
bool RunningUnderWow64();

// Walks the manifest from first line to last: "File Copy: " entries are copied,
// "File Copy x64: " ones only on 64-bit Windows, "File Copy ind: " ones only when Windows
// cannot load a module of that name from elsewhere; "Make Dir: " folders are made under the
// install folder. A line whose name or target leaves the source or install folder (rooted, a
// drive, a ".." step) is passed over. Failures are passed over. A manifest that is missing or
// cannot be opened copies nothing, and one whose line cannot be read ends the walk there:
// either way the manifest is recorded as failed in the run's result, for the files it names
// from there on were not installed.
void CopyManifestFiles(const std::string& manifestPath);

// Installs every file of source that matches pattern (which may start with a subfolder part)
// into destination (into the same subfolder, which must exist), making destination first if
// anything matches. A file staged for the next start of Windows lets the walk go on; the
// first that can be neither put in place nor staged ends it. Folder entries are passed over.
// Every file is recorded in the run's result (installed, staged or failed; a plain name that
// the source lacks as failed). Returns the number of files put in place.
int CopyMatchingFiles(const std::string& pattern, const std::string& destination,
                      const std::string& source);

// Appends a line to the install log. A line it cannot take whole (a full disk cuts it short)
// is one the uninstall will not act on: the install log is then recorded as failed.
void AppendInstallLogLine(const std::string& installLog, const std::string& line);

} // namespace install
