// One setup, uninstaller or temporary copy of Pictorva 6 at work at a time. Each holds a named
// mutex for the whole of its work; one that starts while another is at work waits for it to
// end. A holder that dies lets go with its end (its abandoned mutex counts as free). The
// uninstaller, which ends the moment its temporary copy exists, hands the work over by names
// the copy inherits: while one of them lives, the work belongs to that copy alone, and they go
// with the copy's end.
#pragma once

#include <cstdint>
#include <string>

namespace common {

inline constexpr char kWorkMutexName[] = "Quillmark.Pictorva6.SetupAtWork";
// Exists while the work is handed over to a temporary copy; followed by ".", and the copy's
// file name in small letters, it names the copy it is handed to.
inline constexpr char kHandOverName[] = "Quillmark.Pictorva6.SetupHandedOver";

// The longest wait for the work: ten minutes.
inline constexpr std::uint32_t kLongestWorkWait = 600000;

enum class WorkLock {
    Held,       // this run is the one at work until its process ends
    Unguarded,  // the mutex could not be made or waited for: the run goes on as it always has
    StillTaken, // another run was at work for the whole of kLongestWorkWait
};

// Waits until no other run is at work and the work is handed to no other copy, then holds the
// work. ownProgram is a temporary copy's own path: the work handed to it is its own.
WorkLock TakeWork(const std::string& ownProgram = std::string());

// Marks the work as handed over to the program about to be started from copyFile, in names
// that it inherits. Made before the start, so that no waiting run slips in between this
// process's end and the copy's taking the work.
void HandOverWorkTo(const std::string& copyFile);

// Lets go of the hand-over marks and the work while this process goes on (it waits for the
// copy it started): the copy's inherited marks keep the work for it.
void LetGoOfWork();

// Lets go of the work at the program's normal end, as the last of the program's objects to go
// (an end without the clean-up leaves the mutex abandoned, which counts as free).
struct WorkHeldUntilTheEnd {
    WorkHeldUntilTheEnd() = default;
    WorkHeldUntilTheEnd(const WorkHeldUntilTheEnd&) = delete;
    WorkHeldUntilTheEnd& operator=(const WorkHeldUntilTheEnd&) = delete;
    ~WorkHeldUntilTheEnd() { LetGoOfWork(); }
};

} // namespace common
