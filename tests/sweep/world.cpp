// Running the program on the simulated machine as Windows runs a process: its own
// process-wide state afresh, its end with or without the program's clean-up.
#include "sweep.h"

#include <stdexcept>

#include "app/setup_app.h"
#include "common/app_message_box.h"
#include "common/setup_state.h"
#include "install/shortcuts.h"
#include "instances/instance_manager.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_end.h"
#include "platform/sim/ui_model.h"
#include "wizard/folder_dlg.h"

namespace sweep {
namespace {

// The C runtime's splitting of a command line into arguments (quotes group and go).
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.push_back(current);
    return arguments;
}

} // namespace

bool RunEnd::EndedWell() const {
    return (kind == Kind::Returned || kind == Kind::Exited) && status == 0;
}

std::string RunEnd::Describe() const {
    static const char* const kKinds[] = {"returned",  "exited", "not started",
                                         "user left", "hung",   "threw"};
    std::string text = kKinds[static_cast<int>(kind)];
    if (kind == Kind::Returned || kind == Kind::Exited)
        text += " with status " + std::to_string(status);
    if (replaced)
        text += ", replaced by its temporary copy";
    if (!what.empty())
        text += " (" + what + ")";
    return text;
}

World::World() {
    ResetSetupState();
}

World::~World() {
    // The copies' objects go without their processes making calls.
    sim::Machine::InnerCalls quiet(machine);
    auto& processes = machine.Processes();
    for (std::size_t i = 0; i < copies_.size(); ++i) {
        sim::ProcessTable::As as(processes, copyIds_[i]);
        copies_[i].reset();
    }
}

std::uint32_t World::StartProductCopy() {
    auto& processes = machine.Processes();
    const std::uint32_t id = processes.Start();
    processes.AddWindow(id, "Pictorva 6");
    sim::ProcessTable::As as(processes, id);
    copies_.push_back(std::make_unique<COXInstanceManager>());
    copyIds_.push_back(id);
    return id;
}

RunEnd World::RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    return Run(program, arguments, program.substr(0, program.rfind('\\')));
}

RunEnd World::RunOverlaidProgram() {
    if (machine.runs.started.empty() || !machine.runs.started.back().replacedCaller)
        return RunEnd{RunEnd::Kind::NotStarted, 0, false, "no program was started"};
    const sim::StartedProcess started = machine.runs.started.back();
    std::vector<std::string> arguments = SplitCommandLine(started.commandLine);
    if (!arguments.empty())
        arguments.erase(arguments.begin());
    return Run(started.program, arguments, started.currentFolder);
}

RunEnd World::Run(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& currentFolder) {
    if (!machine.IsFile(program))
        return RunEnd{RunEnd::Kind::NotStarted, 0, false, program};
    auto& processes = machine.Processes();
    const std::uint32_t id = processes.Start();
    sim::ProcessTable::As as(processes, id);
    machine.programPath = program;
    machine.system.programFolder = program.substr(0, program.rfind('\\'));
    machine.currentDirectory = currentFolder;
    // A new process: the program's own process-wide state starts afresh.
    ResetSetupState();
    ForgetComStarted();
    ForgetBrowserComStarted();
    SetAppMessageBoxOwner(0);

    std::vector<std::string> argumentTexts = arguments;
    argumentTexts.insert(argumentTexts.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : argumentTexts)
        argv.push_back(&argument[0]);

    RunEnd end;
    auto instances = std::make_unique<COXInstanceManager>();
    {
        CSetupApp app(*instances);
        try {
            app.Run(static_cast<int>(argv.size()), argv.data());
            end = RunEnd{RunEnd::Kind::Returned, app.ExitStatus(), false, ""};
        } catch (const sim::ProgramEnded& ended) {
            end = RunEnd{RunEnd::Kind::Exited, ended.status, ended.immediate, ""};
        } catch (const sim::UserScriptError& error) {
            end = RunEnd{RunEnd::Kind::UserLeft, 0, false, error.what()};
        } catch (const sim::RunawayProgram& error) {
            end = RunEnd{RunEnd::Kind::Hung, 0, false, error.what()};
        } catch (const std::logic_error& error) {
            // The simulation cannot go on: a wait that would never end.
            end = RunEnd{RunEnd::Kind::Hung, 0, false, error.what()};
        } catch (const std::exception& error) {
            end = RunEnd{RunEnd::Kind::Threw, 0, false, error.what()};
        }
    }
    if (!theSetupState.sourceDir.empty())
        installFolders_.insert(machine.Lower(theSetupState.installDir));
    const bool normalEnd =
        end.kind == RunEnd::Kind::Returned || (end.kind == RunEnd::Kind::Exited && !end.replaced);
    if (normalEnd) {
        // The end of the program takes it out of the instance list.
        instances.reset();
    } else {
        // An end without the program's clean-up: the process goes first, its objects after.
        processes.End(id);
        sim::Machine::InnerCalls quiet(machine);
        instances.reset();
    }
    processes.End(id);
    return end;
}

} // namespace sweep
