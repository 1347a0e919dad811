// The command line: arbitrary argument lists through the program's start on a simulated
// machine with a package, maybe an earlier installation, and running copies of the product.
// The program ends in one of the ways it has (its return with a status, its own end with 0
// or 1, the hand-over that replaces it, or a wizard that waits for the user), never with
// anything else; and afterwards the shared list holds the running copies' entries (a killed
// copy's included, as nothing of it ran at its end), the setup's own gone, and nobody holds
// its mutex or a view of it.
//
// Input: a byte of machine flags, a byte of what the user does, then the arguments, one a
// line.
#include <algorithm>
#include <memory>

#include "app/setup_app.h"
#include "common/app_message_box.h"
#include "common/setup_state.h"
#include "fuzz_support.h"
#include "install/shortcuts.h"
#include "instances/instance_manager.h"
#include "platform/message_box.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_end.h"
#include "platform/sim/program_image.h"
#include "platform/sim/ui_model.h"

namespace {

constexpr char kSource[] = "C:\\Source";
constexpr char kInstall[] = "C:\\Program Files\\Pictorva 6";
constexpr char kProductKey[] = "SOFTWARE\\Quillmark\\Pictorva 6";
constexpr char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const char* const kPrograms[] = {
    "C:\\Source\\setup.exe",
    "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe",
    "C:\\Windows\\Temp\\uni1A2B.tmp",
    "C:\\Source\\Pictorva.exe",
};

void BuildMachine(sim::Machine& machine, std::uint8_t flags) {
    machine.system.is64Bit = flags & 0x20;
    machine.system.programFolder = kSource;
    machine.SetRegString(platform::kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                         "ProgramFilesDir", "C:\\Program Files");
    for (const auto& [root, value, folder] :
         {std::tuple{platform::kCurrentUser, "Programs", "C:\\Users\\Ann\\Start Menu\\Programs"},
          std::tuple{platform::kCurrentUser, "Desktop", "C:\\Users\\Ann\\Desktop"},
          std::tuple{platform::kCurrentUser, "Startup",
                     "C:\\Users\\Ann\\Start Menu\\Programs\\Startup"},
          std::tuple{platform::kLocalMachine, "Common Programs",
                     "C:\\ProgramData\\Start Menu\\Programs"}}) {
        machine.SetRegString(root, kShellFolders, value, folder);
        machine.AddFolder(folder);
    }

    machine.AddFile("C:\\Source\\Pictrv6.exe", sim::ProgramImage(6, 20, 0, 0));
    machine.AddFile("C:\\Source\\readme.txt", "read me");
    machine.AddFile("C:\\Source\\agreement.txt", "agreement");
    machine.AddFile("C:\\Source\\PictrvUnInst.log",
                    "File Copy: Pictrv6.exe\r\nFile Copy: readme.txt\r\nMake Dir: Help\r\n");
    if (flags & 0x10) {
        machine.AddFile("C:\\Program Files\\Pictorva 6\\Pictrv6.exe",
                        sim::ProgramImage(6, 10, 0, 5));
        machine.AddFile("C:\\Program Files\\Pictorva 6\\PictrvUnInst.log",
                        "File Copy: Pictrv6.exe\r\n\r\nMade Dir: C:\\Users\\Ann\\Start "
                        "Menu\\Programs\\Pictorva 6\r\nShell Link: C:\\Users\\Ann\\Start "
                        "Menu\\Programs\\Pictorva 6\\Pictorva 6.lnk\r\n");
        machine.AddFile("C:\\Users\\Ann\\Start Menu\\Programs\\Pictorva 6\\Pictorva 6.lnk", "link");
        machine.SetRegString(platform::kLocalMachine, kProductKey, "Path", kInstall);
    }
    machine.programPath = kPrograms[flags & 3];
    machine.AddFile(machine.programPath, sim::ProgramImageWithoutVersion());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t user = data[1];

    sim::Machine machine;
    BuildMachine(machine, flags);
    ResetSetupState();
    ForgetComStarted();
    SetAppMessageBoxOwner(0);

    auto& processes = machine.Processes();
    processes.allocationGranularity = 4096; // a small list mapping keeps the runs quick
    const std::uint32_t setup = processes.current;
    std::vector<std::uint32_t> copies;
    for (int i = 0; i < ((flags >> 2) & 3); ++i) {
        const std::uint32_t copy = processes.Start();
        processes.AddWindow(copy, "Pictorva 6");
        sim::ProcessTable::As as(processes, copy);
        processes.Keep(copy, std::make_unique<COXInstanceManager>());
        copies.push_back(copy);
    }
    if ((flags & 0x40) && !copies.empty())
        machine.runs.unterminable.insert(copies.front());

    // The user: answers to the first four message boxes, then defaults; Next pressed a few
    // times in the wizard, then maybe Cancel.
    for (int box = 0; box < 4; ++box)
        machine.system.messageBoxAnswers.push_back((user >> (4 + box)) & 1 ? platform::kIdNo
                                                                           : platform::kIdYes);
    for (int next = 0; next < (user & 7); ++next)
        sim::Ui().Press(1);
    if (user & 8)
        sim::Ui().Press(2);

    std::vector<std::string> arguments = {machine.programPath};
    if (size > 2) {
        for (const std::string& argument : fuzz::Split(fuzz::Text(data + 2, size - 2), '\n'))
            arguments.push_back(argument.substr(0, argument.find('\0')));
    }
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    {
        // The program's static objects, in their order: the instance list's member, then the
        // application, which runs from the argument vector.
        COXInstanceManager instances;
        CSetupApp app(instances);
        try {
            app.Run(static_cast<int>(arguments.size()), argv.data());
            const int status = app.ExitStatus();
            fuzz::Require(status == 0 || status == 2 || status == 3, "an exit status of its own");
        } catch (const sim::ProgramEnded& end) {
            fuzz::Require(end.status == 0 || end.status == 1, "the program's own end");
        } catch (const sim::UserScriptError&) {
            // A dialog waits for a user who has done all the input held for.
        }
    }

    // The list: every copy's entry while a copy still runs to keep it, the setup's own gone;
    // with nobody left to hold it, it is gone. Its mutex is free, no view is left.
    auto* mapping = processes.Mapping(std::string(COXInstanceManager::kMappingPrefix) +
                                      COXInstanceManager::kInstanceName);
    const bool copyRuns = std::any_of(copies.begin(), copies.end(), [&](std::uint32_t copy) {
        return processes.IsRunning(copy);
    });
    fuzz::Require((mapping != nullptr) == copyRuns, "the list lives while a copy holds it");
    if (mapping != nullptr) {
        const auto& list = *reinterpret_cast<const SharedInstanceList*>(mapping->bytes.data());
        fuzz::Require(std::vector<std::uint32_t>(list.processIds, list.processIds + list.count) ==
                          copies,
                      "the list holds the copies' entries");
    }
    for (const auto& [name, mutex] : processes.mutexes)
        fuzz::Require(mutex->owner == 0, "a mutex left owned: " + name);
    fuzz::Require(processes.ViewCount(setup) == 0, "a view left mapped");
    return 0;
}
