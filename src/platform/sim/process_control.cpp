// Processes in the sim build: starts are recorded on the machine, waits add up on its
// clock, and the calls that end the program throw sim::ProgramEnded.
#include "platform/process_control.h"

#include <cstdio>
#include <stdexcept>

#include "platform/files.h"
#include "platform/internal_error.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_end.h"
#include "platform/sim/recorded_calls.h"

namespace platform {

void Wait(std::uint32_t milliseconds) {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("Wait", std::to_string(milliseconds));
    machine.runs.millisecondsWaited += milliseconds;
}

std::uint32_t TickCount() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("TickCount");
    return static_cast<std::uint32_t>(machine.runs.millisecondsWaited);
}

bool TerminateProcessById(std::uint32_t processId) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("TerminateProcessById", std::to_string(processId));
    auto& processes = machine.Processes();
    if (!processes.IsRunning(processId) || machine.runs.unterminable.count(processId) || fails)
        return false;
    processes.End(processId);
    machine.EndHolds(processId);
    machine.runs.terminated.push_back(processId);
    return true;
}

namespace {

// The program a command line names, found the way Windows looks for it: the quoted part, or
// else each blank-ended prefix in turn (with ".exe" added where the name has none).
std::string ProgramOf(sim::Machine& machine, const std::string& commandLine) {
    auto isProgram = [&](const std::string& path) {
        const sim::FsNode* node = machine.Find(path);
        return node != nullptr && !node->folder;
    };
    if (!commandLine.empty() && commandLine[0] == '"') {
        const std::size_t end = commandLine.find('"', 1);
        const std::string path = commandLine.substr(1, end == std::string::npos ? end : end - 1);
        return isProgram(path) ? path : std::string();
    }
    for (std::size_t end = 0; end != std::string::npos;) {
        end = commandLine.find_first_of(" \t", end + 1);
        const std::string path = commandLine.substr(0, end);
        if (isProgram(path))
            return path;
        if (isProgram(path + ".exe"))
            return path + ".exe";
    }
    return std::string();
}

} // namespace

bool StartProcess(const std::string& commandLine, const std::string& currentFolder) {
    auto& machine = sim::Machine::Active();
    const std::string program = ProgramOf(machine, commandLine);
    const bool fails = machine.CallFails("StartProcess", commandLine, program);
    if (program.empty() || !machine.IsFolder(currentFolder) || fails)
        return false;
    machine.runs.started.push_back({commandLine, currentFolder, "", false});
    return true;
}

int ExecOverlay(const std::string& program, const std::vector<std::string>& arguments) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("ExecOverlay", program);
    const sim::FsNode* node = machine.Find(program);
    if (node == nullptr || node->folder || fails)
        return -1;
    std::string commandLine;
    for (const auto& argument : arguments)
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    auto& processes = machine.Processes();
    const std::uint32_t child = processes.StartChild(processes.current);
    processes.images[child] = program;
    machine.runs.started.push_back({commandLine, machine.currentDirectory, program, true, child});
    // Replaced, the process ends with 0 and none of its clean-up: its trace ends here.
    sim::TellRecorderReplaced(machine);
    throw sim::ProgramEnded{0, true};
}

std::optional<std::uint32_t> RunProcessToItsEnd(const std::string& program,
                                                const std::string& commandLine,
                                                void (*afterStart)()) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("RunProcessToItsEnd", program, commandLine);
    const sim::FsNode* node = machine.Find(program);
    if (node == nullptr || node->folder || fails)
        return std::nullopt;
    auto& processes = machine.Processes();
    const std::uint32_t child = processes.StartChild(processes.current);
    processes.images[child] = program;
    const sim::StartedProcess started{commandLine, machine.currentDirectory, program, false, child};
    machine.runs.started.push_back(started);
    if (afterStart != nullptr)
        afterStart();
    if (!machine.runs.runToItsEnd)
        throw std::logic_error("simulated process waits for a program that never runs");
    return machine.runs.runToItsEnd(started);
}

std::optional<std::uint32_t> RunProgramInFolder(const std::string& program,
                                                const std::string& commandLine,
                                                const std::string& currentFolder, bool* started) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("RunProgramInFolder", program, commandLine);
    const sim::FsNode* node = machine.Find(program);
    *started = node != nullptr && !node->folder && machine.IsFolder(currentFolder) && !fails;
    if (!*started)
        return std::nullopt;
    // Nothing inherited: a process of its own, not a child holding the caller's handles.
    auto& processes = machine.Processes();
    const std::uint32_t process = processes.Start();
    processes.images[process] = program;
    const sim::StartedProcess begun{commandLine, currentFolder, program, false, process};
    machine.runs.started.push_back(begun);
    if (!machine.runs.runToItsEnd)
        throw std::logic_error("simulated process waits for a program that never runs");
    return machine.runs.runToItsEnd(begun);
}

void ExitProgram(int status) {
    sim::Machine::Active().CallPasses("ExitProgram", std::to_string(status));
    throw sim::ProgramEnded{status, false};
}

// A simulated run has no end of its own on an internal error: the library's checks throw
// to the test that runs it, which reads that as such.
void SetInternalErrorEnd(void (*)(int)) {}

} // namespace platform
