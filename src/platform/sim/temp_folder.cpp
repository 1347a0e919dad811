// The temporary folder and its new files on the simulated machine.
#include "platform/temp_folder.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {

std::string TempFolder() {
    auto& machine = sim::Machine::Active();
    return machine.CallFails("TempFolder") ? std::string() : machine.system.TempFolder();
}

std::string CreateTempFile(const std::string& folder, const char* prefix) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("CreateTempFile", folder);
    const sim::FsNode* where = machine.Find(folder);
    if (where == nullptr || !where->folder || fails)
        return std::string();
    // The lookups and the open below run as the machine's inner calls, so the gate neither counts
    // nor shows them.
    sim::Machine::InnerCalls inner(machine);
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
        // The counter is kept on the machine across calls and wraps at 16 bits. Number 0 is
        // skipped, and 0x10000 attempts try each nonzero number once before giving up.
        const unsigned number = (machine.runs.nextTempNumber++) & 0xFFFF;
        if (number == 0)
            continue;
        char name[32];
        // The name is at most three characters of the prefix, then the number in hex: prefix
        // "uninst" and number 26 give "uni1A.tmp".
        std::snprintf(name, sizeof name, "%.3s%X.tmp", prefix, number);
        const std::string path = base + name;
        if (machine.Find(path) != nullptr)
            continue;
        auto file = StreamFile::Open(path, "wb");
        return file.IsOpen() ? path : std::string();
    }
    return std::string();
}

} // namespace platform
