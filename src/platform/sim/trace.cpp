// PROVISIONAL: the trace on the simulated machine hangs on the machine's gate for every call.
#include "platform/trace.h"

namespace platform {

void StartTrace(const std::string&) {}

std::string TraceFile() {
    return std::string();
}

} // namespace platform
