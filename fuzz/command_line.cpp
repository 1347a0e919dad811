// The command line: arbitrary argument lists through the program's start on a simulated
// machine with a package, maybe an earlier installation, running copies of the product, and
// maybe a process of another program that has listed itself with a window titled as the
// product's. The program ends in one of the ways it has (its return with a status, its own
// end with 0, 1, 5 or 6, the hand-over that replaces it, or a wizard that waits for the
// user), never with anything else; at its normal end it has unmapped its view of the shared
// list and let go of the work; the other program's process still runs; and afterwards the
// list holds the running copies' entries (a killed copy's included, as nothing of it ran at
// its end) and the other program's, the setup's own only when its process ended without the
// program's clean-up (the hand-over, or a wizard left waiting for a user), and nobody holds
// its mutex.
//
// Input: a byte of machine flags, a byte of what the user does, then the arguments, one a
// line.
#include <algorithm>

#include "common/work_lock.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "fuzz/fuzz_support.h"
#include "instances/instance_manager.h"
#include "platform/message_box.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"
#include "platform/sim/program_image.h"
#include "platform/sim/ui_model.h"
#include "records/log_format.h"
#include "simrun/package.h"
#include "simrun/program_run.h"
#include "simrun/windows_presets.h"

namespace {

constexpr char kSource[] = "C:\\Source";
constexpr char kInstall[] = "C:\\Program Files\\Pictorva 6";

const char* const kPrograms[] = {
    "C:\\Source\\setup.exe",
    "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe",
    "C:\\Windows\\Temp\\uni1A2B.tmp",
    "C:\\Source\\Pictorva.exe",
};

// The machine, and the program that runs on it.
std::string BuildMachine(sim::Machine& machine, std::uint8_t flags) {
    simrun::WindowsPreset windows;
    windows.is64Bit = flags & 0x20;
    windows.profiles = simrun::Profiles::Compact;
    windows.userName = "Ann";
    const simrun::WindowsPlaces places = simrun::ShapeWindows(machine, windows);

    simrun::Package package;
    package.files[contract::kProductExecutableName] = sim::ProgramImage(6, 20, 0, 0);
    package.files["readme.txt"] = "read me";
    package.files["agreement.txt"] = "agreement";
    package.files[contract::kInstallLogName] =
        "File Copy: Pictrv6.exe\r\nFile Copy: readme.txt\r\nMake Dir: Help\r\n";
    simrun::PlacePackage(machine, kSource, package);
    if (flags & 0x10) {
        const std::string group = places.user.programs + "\\Pictorva 6";
        simrun::Package earlier;
        earlier.files[contract::kProductExecutableName] = sim::ProgramImage(6, 10, 0, 5);
        earlier.files[contract::kInstallLogName] =
            "File Copy: Pictrv6.exe\r\n\r\nMade Dir: " + group + "\r\nShell Link: " + group +
            contract::kProductShortcut + "\r\n";
        simrun::PlacePackage(machine, kInstall, earlier);
        machine.AddFile(group + contract::kProductShortcut, "link");
        machine.SetRegString(platform::kLocalMachine, contract::kProductKey, contract::kPathValue,
                             kInstall);
    }
    const std::string program = kPrograms[flags & 3];
    machine.AddFile(program, simrun::SetupProgramImage());
    return program;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const std::uint8_t user = data[1];

    sim::Machine machine;
    const std::string program = BuildMachine(machine, flags);

    auto& processes = machine.Processes();
    processes.allocationGranularity = 4096; // a small list mapping keeps the runs quick
    std::vector<std::uint32_t> copies;
    for (int i = 0; i < ((flags >> 2) & 3); ++i)
        copies.push_back(simrun::StartProductCopy(machine));
    if ((flags & 0x40) && !copies.empty())
        machine.runs.unterminable.insert(copies.front());
    std::uint32_t stranger = 0;
    if (flags & 0x80) {
        stranger = simrun::StartProductCopy(machine, true, "C:\\Windows\\notepad.exe");
        copies.push_back(stranger);
    }

    // The user: answers to the first four message boxes, then defaults; Next pressed a few
    // times in the wizard, then maybe Cancel.
    for (int box = 0; box < 4; ++box)
        machine.system.messageBoxAnswers.push_back((user >> (4 + box)) & 1 ? platform::kIdNo
                                                                           : platform::kIdYes);
    for (int next = 0; next < (user & 7); ++next)
        sim::Ui().Press(1);
    if (user & 8)
        sim::Ui().Press(2);

    std::vector<std::string> arguments;
    if (size > 2) {
        for (const std::string& argument : fuzz::Split(fuzz::Text(data + 2, size - 2), '\n'))
            arguments.push_back(argument.substr(0, argument.find('\0')));
    }

    const simrun::RunEnd end = simrun::RunProgram(machine, {program, arguments, "", nullptr});
    using Kind = simrun::RunEnd::Kind;
    switch (end.kind) {
    case Kind::Returned:
        // With "-wait", the temporary copy's status.
        fuzz::Require(end.status == 0 || end.status == 2 || end.status == 3 || end.status == 5 ||
                          end.status == 6 || end.status == 7,
                      "an exit status of its own");
        break;
    case Kind::Exited:
        fuzz::Require(end.status == 0 || (!end.replaced &&
                                          (end.status == 1 || end.status == 5 || end.status == 6)),
                      "the program's own end");
        break;
    case Kind::UserLeft:
        // A dialog waits for a user who has done all the input held for.
        break;
    default:
        fuzz::Require(false, "the program ends only in its own ways: " + end.Describe());
    }
    const bool normalEnd =
        end.kind == Kind::Returned || (end.kind == Kind::Exited && !end.replaced);
    fuzz::Require(!normalEnd || end.viewsLeft == 0, "a view left mapped at the program's end");
    fuzz::Require(stranger == 0 || (processes.IsRunning(stranger) &&
                                    std::count(machine.runs.terminated.begin(),
                                               machine.runs.terminated.end(), stranger) == 0),
                  "a process of another program is never ended");

    // The list: every copy's entry while a copy still runs to keep it, the setup's own only
    // when its process ended without the program's clean-up (the hand-over, or a wizard left
    // waiting); with nobody left to hold it, it is gone. Its mutex is free.
    auto* mapping = processes.Mapping(std::string(instances::COXInstanceManager::kMappingPrefix) +
                                      instances::COXInstanceManager::kInstanceName);
    const bool copyRuns = std::any_of(copies.begin(), copies.end(), [&](std::uint32_t copy) {
        return processes.IsRunning(copy);
    });
    fuzz::Require((mapping != nullptr) == copyRuns, "the list lives while a copy holds it");
    if (mapping != nullptr) {
        std::vector<std::uint32_t> expected = copies;
        if (!normalEnd)
            expected.push_back(end.processId);
        const auto& list =
            *reinterpret_cast<const instances::SharedInstanceList*>(mapping->bytes.data());
        fuzz::Require(std::vector<std::uint32_t>(list.processIds, list.processIds + list.count) ==
                          expected,
                      "the list holds the copies' entries");
    }
    // The work is let go of at the normal end, or left abandoned by an end without clean-up.
    for (const auto& [name, mutex] : processes.mutexes)
        fuzz::Require(mutex->owner == 0 &&
                          (!mutex->abandoned || (name == common::kWorkMutexName && !normalEnd)),
                      "a mutex left owned: " + name);
    return 0;
}
