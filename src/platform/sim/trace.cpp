// The trace on the simulated machine. Every call of the program enters the machine's gate
// once, as it begins; a traced process's line is taken there: the process, the call's name
// and arguments, and "fails" when the machine makes it fail. The lines go to the process's
// trace file on the simulated machine, written by the machine itself, so the gate neither
// counts nor shows them. The last line gives the run's status and the count of failed calls.
#include "platform/trace.h"

#include "platform/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"
#include "run_report/trace_lines.h"

namespace platform {
namespace {

// The code page's character tests, made for every character of every name, are left out,
// as on Windows.
bool LeftOut(const std::string& call) {
    return call == "AnsiCodePage" || call == "IsLeadByte" || call == "LowerCase";
}

bool Append(sim::Machine& machine, const std::string& path, const std::string& line) {
    sim::Machine::InnerCalls inner(machine);
    StreamFile file = StreamFile::Open(path, "ab");
    const std::string text =
        "[" + std::to_string(machine.Processes().current) + "] " + line + "\r\n";
    return file && file.Write(text.data(), text.size()) == text.size();
}

void TraceCall(sim::Machine& machine, const sim::Machine::PlatformCall& call) {
    const auto traced = machine.system.traceFiles.find(machine.Processes().current);
    if (traced == machine.system.traceFiles.end() || LeftOut(call.name))
        return;
    if (call.failed)
        ++machine.system.tracedFailures[traced->first];
    std::string line = std::string(call.name) + "(\"" + *call.argument + "\"";
    if (!call.second->empty())
        line += ", \"" + *call.second + "\"";
    Append(machine, traced->second, line + (call.failed ? ") fails" : ")"));
}

} // namespace

void StartTrace(const std::string& path) {
    auto& machine = sim::Machine::Active();
    const std::uint32_t process = machine.Processes().current;
    if (path.empty() || machine.system.traceFiles.count(process) != 0)
        return;
    const auto resolved = machine.Resolve(path);
    if (!resolved ||
        !Append(machine, resolved->Text(), run_report::TraceHeader(machine.programPath)))
        return;
    const bool observing = !machine.system.traceFiles.empty();
    machine.system.traceFiles[process] = resolved->Text();
    if (observing)
        return;
    // A test's own observer, if any, still hears every call.
    auto before = machine.callObserver.entered;
    machine.callObserver.entered = [&machine, before](const sim::Machine::PlatformCall& call) {
        if (before)
            before(call);
        TraceCall(machine, call);
    };
}

void TraceNote(const std::string& text) {
    if (!sim::Machine::HasActive())
        return;
    auto& machine = sim::Machine::Active();
    const auto traced = machine.system.traceFiles.find(machine.Processes().current);
    if (traced != machine.system.traceFiles.end())
        Append(machine, traced->second, text);
}

void EndTrace(int status) {
    if (sim::Machine::HasActive()) {
        auto& machine = sim::Machine::Active();
        machine.system.traceEnds[machine.Processes().current] = status;
    }
}

void FinishTrace() {
    if (!sim::Machine::HasActive())
        return;
    auto& machine = sim::Machine::Active();
    const std::uint32_t process = machine.Processes().current;
    const auto traced = machine.system.traceFiles.find(process);
    const auto ended = machine.system.traceEnds.find(process);
    if (traced == machine.system.traceFiles.end() || ended == machine.system.traceEnds.end())
        return;
    const unsigned long failed = machine.system.tracedFailures[process];
    Append(machine, traced->second, run_report::EndOfRunLine(ended->second, failed));
    machine.system.traceEnds.erase(ended);
}

std::string TraceFile() {
    if (!sim::Machine::HasActive())
        return std::string();
    auto& machine = sim::Machine::Active();
    const auto traced = machine.system.traceFiles.find(machine.Processes().current);
    return traced != machine.system.traceFiles.end() ? traced->second : std::string();
}

} // namespace platform
