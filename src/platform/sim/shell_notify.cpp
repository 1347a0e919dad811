// Shell notifications of the sim build: counted on the machine.
#include "platform/shell_notify.h"

#include "platform/sim/machine.h"

namespace platform {

void NotifyAssociationsChanged() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("NotifyAssociationsChanged");
    ++machine.associationChangeNotices;
}

} // namespace platform
