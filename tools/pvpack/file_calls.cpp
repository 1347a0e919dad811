#include "pvpack/file_calls.h"

namespace pvpack {

FileCallRecord::FileCallRecord(sim::Machine& machine)
    : machine_(machine), earlier_(machine.callObserver.returned) {
    machine_.callObserver.returned = [this](const sim::FileCall& call) { calls_.push_back(call); };
}

FileCallRecord::~FileCallRecord() {
    machine_.callObserver.returned = earlier_;
}

} // namespace pvpack
