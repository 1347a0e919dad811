// Program and Windows folders in the sim build: as the machine says.
#include "platform/program_info.h"

#include "platform/sim/machine.h"

namespace platform {

std::string ModuleFileName() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("ModuleFileName");
    return machine.programPath;
}

std::string WindowsFolder() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("WindowsFolder");
    return machine.system.windowsFolder;
}

} // namespace platform
