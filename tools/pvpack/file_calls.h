// pvpack's own record of the program's file calls: while one lives it is the simulated
// machine's observer of what each file call did as it returns (sim::FileCall), and holds the
// calls in order, so that afterwards pvpack can tell what the program did to each file and
// why a call failed. Records nest: an earlier one hears nothing while a later one lives.
#pragma once

#include <functional>
#include <vector>

#include "platform/sim/machine.h"

namespace pvpack {

class FileCallRecord {
  public:
    explicit FileCallRecord(sim::Machine& machine);
    ~FileCallRecord();
    FileCallRecord(const FileCallRecord&) = delete;
    FileCallRecord& operator=(const FileCallRecord&) = delete;

    const std::vector<sim::FileCall>& Calls() const { return calls_; }

  private:
    sim::Machine& machine_;
    std::function<void(const sim::FileCall&)> earlier_;
    std::vector<sim::FileCall> calls_;
};

} // namespace pvpack
