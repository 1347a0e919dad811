#include "common/work_lock.h"

#include "common/folder_names.h"
#include "common/process_start.h"
#include "platform/codepage.h"
#include "platform/kernel_objects.h"
#include "platform/process_control.h"

namespace common {

namespace {

// A run that finds the work handed to a copy not yet at work looks again this often.
constexpr std::uint32_t kHandOverPoll = 200;

struct HeldWork {
    platform::KernelHandle work = 0;
    platform::KernelHandle handOver = 0;
    platform::KernelHandle handOverToCopy = 0;
    bool taken = false; // this process owns work
};

// Handles close with the process: a new process starts with none.
HeldWork held;
const ProcessStart noWorkHeld([] { held = HeldWork(); });

std::string CopysMarkName(const std::string& fileName) {
    return std::string(kHandOverName) + "." + platform::LowerCase(fileName);
}

void Close(platform::KernelHandle& handle) {
    if (handle != 0)
        platform::CloseKernelHandle(handle);
    handle = 0;
}

} // namespace

WorkLock TakeWork(const std::string& ownProgram) {
    if (held.work == 0)
        held.work = platform::CreateNamedMutex(kWorkMutexName);
    if (held.work == 0)
        return WorkLock::Unguarded;
    const std::string ownMark =
        ownProgram.empty() ? std::string() : CopysMarkName(FileNameOf(ownProgram));
    const std::uint32_t start = platform::TickCount();
    for (;;) {
        const std::uint32_t spent = platform::TickCount() - start;
        const std::uint32_t left = spent < kLongestWorkWait ? kLongestWorkWait - spent : 0;
        const std::uint32_t result = platform::WaitForObject(held.work, left);
        if (result == platform::kWaitTimeout)
            return WorkLock::StillTaken;
        if (result != platform::kWaitObject0 && result != platform::kWaitAbandoned)
            return WorkLock::Unguarded;
        const bool handedToAnother = platform::NamedMutexExists(kHandOverName) &&
                                     (ownMark.empty() || !platform::NamedMutexExists(ownMark));
        if (!handedToAnother) {
            held.taken = true;
            return WorkLock::Held;
        }
        platform::ReleaseOwnedMutex(held.work);
        if (left == 0)
            return WorkLock::StillTaken;
        platform::Wait(kHandOverPoll);
    }
}

void HandOverWorkTo(const std::string& copyFile) {
    Close(held.handOver);
    Close(held.handOverToCopy);
    held.handOverToCopy = platform::CreateInheritedNamedMutex(CopysMarkName(FileNameOf(copyFile)));
    // Without the copy's own mark the copy could not know the work is its own: no hand-over.
    if (held.handOverToCopy != 0)
        held.handOver = platform::CreateInheritedNamedMutex(kHandOverName);
}

void LetGoOfWork() {
    Close(held.handOver);
    Close(held.handOverToCopy);
    if (held.work != 0 && held.taken)
        platform::ReleaseOwnedMutex(held.work);
    held.taken = false;
}

} // namespace common
