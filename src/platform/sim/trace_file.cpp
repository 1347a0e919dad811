// The trace's file on the simulated machine, written by the machine itself: the file is
// opened for each line (through the machine's inner calls, so the gate neither counts nor
// shows them), and a line is stamped with the simulated process that writes it.
#include "platform/trace_file.h"

#include "platform/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace platform {

struct TraceFileImpl {
    std::string path;
};

namespace {

bool Append(const std::string& path, const std::string& line) {
    auto& machine = sim::Machine::Active();
    sim::Machine::InnerCalls inner(machine);
    StreamFile file = StreamFile::Open(path, "ab");
    const std::string text =
        "[" + std::to_string(machine.Processes().current) + "] " + line + "\r\n";
    return file && file.Write(text.data(), text.size()) == text.size();
}

} // namespace

void EndTraceFile(TraceFileImpl* file) {
    delete file;
}

TraceFile TraceFile::Open(const std::string& path, const std::string& firstLine) {
    const auto resolved = sim::Machine::Active().Resolve(path);
    if (!resolved || !Append(resolved->Text(), firstLine))
        return TraceFile();
    return TraceFile(new TraceFileImpl{resolved->Text()}, resolved->Text());
}

void TraceFile::WriteLine(const std::string& text) {
    if (sim::Machine::HasActive())
        Append(impl_.get()->path, text);
}

} // namespace platform
