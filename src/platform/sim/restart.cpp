// The next start of Windows on the simulated machine: what was scheduled for it is carried
// out in order, through the same file calls the running system makes.
#include <cstring>
#include <vector>

#include "platform/delayed_move.h"
#include "platform/file_ops.h"
#include "platform/profile.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {

std::string WithoutNtPrefix(const std::string& path) {
    return path.compare(0, 4, "\\??\\") == 0 ? path.substr(4) : path;
}

} // namespace

void Machine::Restart() {
    // Windows does this work itself, not the program: no countdown reaches it, its calls are
    // not the program's to record, and it has every right.
    InnerCalls inner(*this);
    struct Suspend {
        Machine& m;
        bool admin, record;
        explicit Suspend(Machine& machine)
            : m(machine), admin(machine.userIsAdministrator), record(machine.recordFileCalls) {
            m.userIsAdministrator = true;
            m.recordFileCalls = false;
        }
        ~Suspend() {
            m.userIsAdministrator = admin;
            m.recordFileCalls = record;
        }
    } suspend(*this);
    EndHolds(0);

    if (system.family == WindowsFamily::NT) {
        auto key = FindKey(platform::kLocalMachine, platform::kSessionManagerKey);
        auto value = GetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                                 platform::kPendingRenamesValue);
        if (!key || !value)
            return;
        const std::vector<std::string> strings = platform::SplitMultiString(value->data);
        for (std::size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
            const std::string from = WithoutNtPrefix(strings[i]);
            if (strings[i + 1].empty())
                platform::RemoveFile(from);
            else
                platform::MoveFileTo(from, WithoutNtPrefix(strings[i + 1]));
        }
        key->values.erase(Lower(platform::kPendingRenamesValue));
        return;
    }

    const std::string ini = system.windowsFolder + "\\WININIT.INI";
    std::vector<char> block(1 << 20);
    platform::ReadIniSection("rename", block.data(), static_cast<std::uint32_t>(block.size()),
                             ini.c_str());
    for (const char* entry = block.data(); *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string line = entry;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string to = line.substr(0, equals);
        const std::string from = line.substr(equals + 1);
        if (Lower(to) == "nul")
            platform::RemoveFile(from);
        else
            platform::MoveFileTo(from, to);
    }
    // Windows keeps the carried-out file as WININIT.BAK.
    const std::string backup = system.windowsFolder + "\\WININIT.BAK";
    platform::RemoveFile(backup);
    platform::MoveFileTo(ini, backup);
}

} // namespace sim
