// The uninstaller takes its own file and folder away by handing over to a copy of itself in
// the temporary folder, which uninstalls and has its own file deleted at the next start of
// Windows.
#pragma once

#include <optional>
#include <string>

namespace uninstall {

// Copies the running program to a new "uni" temporary file and replaces this process by it,
// started with "-delself", this program's path and, when silent, "-s", the work handed over
// to it. Does not return once the copy runs; returns -1 (and starts nothing) when the
// temporary file cannot be made or filled, a path does not fit its buffer, or the copy cannot
// be started.
int RelaunchFromTemp();

// The same copy, started with "-wait" too, while this process waits for it to end: the copy's
// exit status, or none when it could not be made or started.
std::optional<int> RunTemporaryCopyToItsEnd();

// The copy's run: takes the work handed to it (status 5 when another run keeps it for the
// whole wait), refuses a folder that is no installation (status 6), waits for the starting
// uninstaller to end unless it waits for this copy, schedules its own deletion, deletes the
// uninstaller at uninstallerPath (moves it aside when the uninstaller still runs), uninstalls
// the folder that held it, tells the user unless silent, and ends with status 0.
[[noreturn]] void RunSelfRemoval(const std::string& uninstallerPath, bool waitedFor = false);

} // namespace uninstall
