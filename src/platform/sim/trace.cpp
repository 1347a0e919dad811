// The trace on the simulated machine. Every call of the program enters the machine's gate
// once, as it begins; the trace takes its line there: the process, the call's name and
// arguments, and "fails" when the machine makes it fail. The lines go to the trace file on the
// simulated machine, written by the machine itself, so the gate neither counts nor shows them.
#include "platform/trace.h"

#include "platform/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace platform {
namespace {

// The code page's character tests, made for every character of every name, are left out,
// as on Windows.
bool LeftOut(const char* call) {
    const std::string name = call;
    return name == "AnsiCodePage" || name == "IsLeadByte" || name == "LowerCase";
}

bool Append(sim::Machine& machine, const std::string& path, const std::string& line) {
    sim::Machine::InnerCalls inner(machine);
    StreamFile file = StreamFile::Open(path, "ab");
    const std::string text = line + "\r\n";
    return file && file.Write(text.data(), text.size()) == text.size();
}

std::string Prefix(sim::Machine& machine) {
    return "[" + std::to_string(machine.Processes().current) + "] ";
}

} // namespace

void StartTrace(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (path.empty() || !machine.system.traceFile.empty())
        return;
    const auto resolved = machine.Resolve(path);
    if (!resolved)
        return;
    const std::string file = resolved->Text();
    if (!Append(machine, file, Prefix(machine) + "trace of " + machine.programPath))
        return;
    machine.system.traceFile = file;
    // A test's own observer, if any, still hears every call.
    auto before = machine.callObserver;
    machine.callObserver = [&machine, file, before](const sim::Machine::PlatformCall& call) {
        if (before)
            before(call);
        if (LeftOut(call.name))
            return;
        std::string line = Prefix(machine) + call.name + "(\"" + *call.argument + "\"";
        if (!call.second->empty())
            line += ", \"" + *call.second + "\"";
        line += call.failed ? ") fails" : ")";
        Append(machine, file, line);
    };
}

std::string TraceFile() {
    return sim::Machine::HasActive() ? sim::Machine::Active().system.traceFile : std::string();
}

} // namespace platform
