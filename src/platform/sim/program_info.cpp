// Program and Windows folders in the sim build: as the machine says.
#include "platform/program_info.h"

#include "platform/sim/machine.h"

namespace platform {

std::string ModuleFileName() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("ModuleFileName");
    return machine.programPath;
}

std::string CommandLine() {
    return sim::Machine::Active().programPath;
}

std::string WindowsFolder() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("WindowsFolder");
    return machine.system.windowsFolder;
}

std::string SystemFolder() {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("SystemFolder"))
        return std::string();
    // The folder the 32-bit program's system modules come from: on 64-bit Windows the file
    // system shows it SysWOW64 under the name System32.
    return machine.system.windowsFolder + (machine.system.is64Bit ? "\\SysWOW64" : "\\System32");
}

} // namespace platform
