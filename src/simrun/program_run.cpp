/*
 * Runs the program on the simulated machine as a process of its own and turns however it ended
 * into a RunEnd. RunProgram sets up the process, its image hold and the machine's program path and
 * folder. Then, inside a block scoped to the process, it makes a fresh trace and the program
 * objects and calls RunApplication, which maps the simulation's end exceptions to kinds. The first
 * run installs a runToItsEnd hook that sends started programs back through RunProgram, so nested
 * runs share the machine and restore their caller's path and folder.
 */
#include "simrun/program_run.h"

#include <memory>
#include <stdexcept>

#include "app/program.h"
#include "contract/registry.h"
#include "instances/instance_manager.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_end.h"
#include "platform/sim/ui_model.h"
#include "run_report/trace.h"

namespace simrun {
namespace {

// A running copy's main window, titled as the product titles it.
constexpr char kProductWindowTitle[] = "Pictorva 6";
// The program a running copy runs when the test names none.
constexpr char kProductImage[] = "C:\\Program Files\\Pictorva 6\\Pictrv6.exe";

// Everything before the last slash or backslash: "C:\a\b.exe" gives "C:\a". With neither,
// find_last_of gives npos and the whole path comes back.
std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/"));
}

// The program's run from its objects to its end, which the sim build's calls that end a
// process throw.
RunEnd RunApplication(app::ProgramObjects& objects, std::vector<std::string> argumentTexts) {
    // argv points into argumentTexts, a copy owned by this call, so the pointers stay valid
    // through Run; the array ends with a null entry as a C argv does.
    std::vector<char*> argv;
    for (std::string& argument : argumentTexts)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    RunEnd end;
    try {
        end.initResult = objects.app.Run(static_cast<int>(argumentTexts.size()), argv.data());
        end.status = objects.app.ExitStatus();
    } catch (const sim::ProgramEnded& ended) {
        end.kind = RunEnd::Kind::Exited;
        end.status = ended.status;
        end.replaced = ended.immediate;
    } catch (const sim::UserScriptError& error) {
        end.kind = RunEnd::Kind::UserLeft;
        end.what = error.what();
    } catch (const sim::RunawayProgram& error) {
        end.kind = RunEnd::Kind::Hung;
        end.what = error.what();
    } catch (const std::logic_error& error) {
        // The simulation cannot go on: a wait that would never end.
        end.kind = RunEnd::Kind::Hung;
        end.what = error.what();
    } catch (const std::exception& error) {
        // Reached only by exceptions not caught above; logic_error is also a std::exception and is
        // caught as Hung first.
        end.kind = RunEnd::Kind::Threw;
        end.what = error.what();
    }
    return end;
}

} // namespace

bool RunEnd::EndedWell() const {
    return (kind == Kind::Returned || kind == Kind::Exited) && status == 0;
}

std::string RunEnd::Describe() const {
    // Indexed by the Kind value, so the entries must follow the enum's order.
    static const char* const kKinds[] = {"returned",  "exited", "not started",
                                         "user left", "hung",   "threw"};
    std::string text = kKinds[static_cast<int>(kind)];
    if (kind == Kind::Returned || kind == Kind::Exited)
        text += " with status " + std::to_string(status);
    // An overlay that exits with 0 reads "exited with status 0, replaced by its temporary copy".
    if (replaced)
        text += ", replaced by its temporary copy";
    if (!what.empty())
        text += " (" + what + ")";
    return text;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::size_t pos = 0;
    std::string program;
    // A leading quote takes the name up to the next quote, with no backslash handling; with no
    // closing quote the rest of the line is the name.
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        program = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        pos = close == std::string::npos ? line.size() : close + 1;
    } else {
        pos = std::min(line.find_first_of(" \t"), line.size());
        program = line.substr(0, pos);
    }
    arguments.push_back(program);
    while (true) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        std::string argument;
        bool quoted = false;
        for (; pos < line.size() && (quoted || (line[pos] != ' ' && line[pos] != '\t')); ++pos) {
            // Three backslashes and a quote give one backslash and a literal quote; two
            // backslashes and a quote give one backslash and open or close quoting.
            std::size_t slashes = 0;
            while (pos < line.size() && line[pos] == '\\') {
                ++slashes;
                ++pos;
            }
            if (pos < line.size() && line[pos] == '"') {
                argument.append(slashes / 2, '\\');
                if (slashes % 2 == 1)
                    argument += '"';
                else
                    quoted = !quoted;
            } else {
                argument.append(slashes, '\\');
                if (pos >= line.size())
                    break;
                if (!quoted && (line[pos] == ' ' || line[pos] == '\t'))
                    break;
                argument += line[pos];
            }
        }
        // A bare "" still pushes an argument, as empty text, because it starts at a non-blank.
        arguments.push_back(argument);
    }
    return arguments;
}

RunEnd RunProgram(sim::Machine& machine, const ProgramStart& start) {
    // Checked before any process is made, so a missing file leaves the process table untouched and
    // processId at 0.
    if (!machine.IsFile(start.program)) {
        RunEnd end;
        end.kind = RunEnd::Kind::NotStarted;
        end.what = start.program;
        return end;
    }
    auto& processes = machine.Processes();
    // A nonzero processId is a process made when a running program started this one; the image and
    // the hold go onto it.
    const std::uint32_t id = start.processId != 0 ? start.processId : processes.Start();
    processes.images[id] = start.program;
    // A running program's file can be read and moved, not written or deleted.
    if (sim::FsNode* file = machine.Find(start.program);
        file != nullptr && file->hold == sim::Hold::None) {
        // Only an unheld file takes the hold, so a holder already set stays.
        file->hold = sim::Hold::RunningImage;
        file->holder = id;
    }
    // Saved so a nested run can put its caller's program path and folder back at its end.
    const std::string callersProgram = machine.programPath;
    const std::string callersFolder = machine.currentDirectory;
    // Installed once per machine, by the outermost run. A started program that neither returns nor
    // exits gives no status (nullopt) to its waiter.
    if (!machine.runs.runToItsEnd) {
        machine.runs.runToItsEnd =
            [&machine](const sim::StartedProcess& started) -> std::optional<std::uint32_t> {
            std::vector<std::string> arguments = SplitCommandLine(started.commandLine);
            // The name from the command line is dropped; the program's path comes from
            // started.program instead.
            arguments.erase(arguments.begin());
            const RunEnd end =
                RunProgram(machine, {started.program, arguments, started.currentFolder, nullptr,
                                     started.processId});
            if (end.kind != RunEnd::Kind::Returned && end.kind != RunEnd::Kind::Exited)
                return std::nullopt;
            return static_cast<std::uint32_t>(end.status);
        };
    }
    machine.programPath = start.program;
    machine.currentDirectory =
        start.currentFolder.empty() ? FolderOf(start.program) : start.currentFolder;

    std::vector<std::string> argumentTexts = start.arguments;
    argumentTexts.insert(argumentTexts.begin(), start.program);
    RunEnd end;
    std::unique_ptr<app::ProgramObjects> objects;
    {
        // The As object and the trace are destroyed at the end of this block, before Keep and End
        // run below.
        sim::ProcessTable::As as(processes, id);
        // The process's trace, registered for its run (started by the program's "-log"); a
        // program run inside this one's wait registers its own and gives this one back.
        run_report::ProcessTrace trace;
        app::StartProcessState();
        objects = std::make_unique<app::ProgramObjects>();
        if (start.onceListed)
            start.onceListed();
        end = RunApplication(*objects, argumentTexts);
        if (end.kind == RunEnd::Kind::Returned ||
            (end.kind == RunEnd::Kind::Exited && !end.replaced)) {
            // The program's normal end: its objects go while it still runs, and then its
            // trace ends.
            objects.reset();
            // Counted after the objects' clean-up, so it shows views the clean-up left mapped; on
            // other ends it stays 0.
            end.viewsLeft = processes.ViewCount(id);
            run_report::FinishTrace();
        }
    }
    // Otherwise the objects go with the process as its memory, with none of their clean-up.
    if (objects)
        processes.Keep(id, std::move(objects));
    processes.End(id);
    machine.EndHolds(id);
    end.processId = id;
    // Only a nested run restores them; an outermost run leaves programPath and currentDirectory at
    // this program's values.
    if (start.processId != 0) {
        // A program run inside its caller's wait: the caller goes on where it was.
        machine.programPath = callersProgram;
        machine.currentDirectory = callersFolder;
    }
    return end;
}

RunEnd RunOverlaidProgram(sim::Machine& machine) {
    // Only the last start counts: an overlay followed by an ordinary start gives NotStarted.
    if (machine.runs.started.empty() || !machine.runs.started.back().replacedCaller) {
        RunEnd end;
        end.kind = RunEnd::Kind::NotStarted;
        end.what = "no program was started";
        return end;
    }
    const sim::StartedProcess started = machine.runs.started.back();
    std::vector<std::string> arguments = SplitCommandLine(started.commandLine);
    arguments.erase(arguments.begin());
    return RunProgram(
        machine, {started.program, arguments, started.currentFolder, nullptr, started.processId});
}

std::uint32_t StartProductCopy(sim::Machine& machine, bool withWindow,
                               const std::string& programFile) {
    auto& processes = machine.Processes();
    // Always a new process, unlike RunProgram, which can take one made by a starter.
    const std::uint32_t id = processes.Start();
    processes.images[id] = programFile.empty() ? kProductImage : programFile;
    if (withWindow)
        processes.AddWindow(id, kProductWindowTitle);
    if (sim::FsNode* file = programFile.empty() ? nullptr : machine.Find(programFile)) {
        file->hold = sim::Hold::RunningImage;
        file->holder = id;
    }
    // The instance manager is built while the As object for the new process lives, and the process
    // keeps it.
    sim::ProcessTable::As as(processes, id);
    processes.Keep(id, std::make_unique<instances::COXInstanceManager>());
    return id;
}

} // namespace simrun
