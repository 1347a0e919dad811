/*
 * Plays out a start of Windows on the simulated machine. RestartWindows ends holds, reads the
 * pending record through PendingAtRestart, carries out each operation with the platform's file
 * calls, then clears the record. WindowsAtWork makes the user an administrator for the work and
 * puts the old flag back when it goes out of scope.
 */
#include "simrun/restart.h"

#include "platform/delayed_move.h"
#include "platform/file_ops.h"
#include "records/deferred_operations.h"

namespace simrun {
namespace {

// Windows has every right at its start.
class WindowsAtWork {
  public:
    explicit WindowsAtWork(sim::Machine& machine)
        : machine_(machine), administrator_(machine.userIsAdministrator) {
        machine_.userIsAdministrator = true;
    }
    ~WindowsAtWork() { machine_.userIsAdministrator = administrator_; }
    WindowsAtWork(const WindowsAtWork&) = delete;
    WindowsAtWork& operator=(const WindowsAtWork&) = delete;

  private:
    sim::Machine& machine_;
    bool administrator_;
};

} // namespace

records::PendingList PendingAtRestart(sim::Machine& machine) {
    sim::Machine::InnerCalls inner(machine);
    return machine.system.family == sim::WindowsFamily::NT ? records::ReadDelayedMoves()
                                                           : records::ReadRenameSection();
}

void RestartWindows(sim::Machine& machine) {
    // Windows does this work itself, not the program: no countdown reaches it, and the
    // observer hears none of its calls.
    sim::Machine::InnerCalls inner(machine);
    WindowsAtWork windows(machine);
    machine.EndHolds(0);

    const records::PendingList pending = PendingAtRestart(machine);
    if (pending.readFailed)
        return;
    for (const records::PendingOperation& operation : pending.operations) {
        // Each operation is a deletion, a replacing move or a plain move; their results are not
        // checked, so one that fails does not stop the rest.
        if (operation.IsDeletion())
            platform::RemoveFile(operation.path);
        else if (operation.replaces)
            platform::MoveFileReplacing(operation.path, operation.newPath);
        else
            platform::MoveFileTo(operation.path, operation.newPath);
    }

    if (machine.system.family == sim::WindowsFamily::NT) {
        // On NT the record is the pending-renames value of the session manager key. Erasing it by
        // its lowered name clears the whole list, and a missing key leaves nothing to clear.
        if (auto key = machine.FindKey(platform::kLocalMachine, platform::kSessionManagerKey))
            key->values.erase(machine.Lower(platform::kPendingRenamesValue));
        return;
    }
    const std::string ini = machine.system.windowsFolder + "\\" + records::kWinInitFile;
    const std::string backup = machine.system.windowsFolder + "\\WININIT.BAK";
    if (!machine.IsFile(ini))
        return; // nothing waited: the last backup stays
    // The old backup is removed first so that the move onto its name does not meet an existing
    // file.
    platform::RemoveFile(backup);
    platform::MoveFileTo(ini, backup);
}

} // namespace simrun
