// The small Windows services of the simulated machine: environment variables (and the
// temporary folder they name), the WOW64 answer, loading modules by name, message boxes and
// the texts of error codes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/message_box.h"
#include "platform/modules.h"
#include "platform/sim/machine.h"
#include "platform/wow64.h"

namespace platform {

// Names match whatever their letter case, since both sides are lowered, so a lookup of "temp"
// finds the default "TEMP". Only environment is read, never startedEnvironment.
std::optional<std::string> GetEnvironmentValue(const std::string& name) {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("GetEnvironmentValue", name);
    for (const auto& [key, value] : machine.system.environment) {
        if (machine.Lower(key) == machine.Lower(name))
            return value;
    }
    return std::nullopt;
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("SetEnvironmentValue", name))
        return false;
    // Kept apart from environment, so neither GetEnvironmentValue nor TempFolder sees a value set
    // here.
    machine.system.startedEnvironment[name] = value;
    return true;
}

bool HasIsWow64Process() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("HasIsWow64Process");
    return machine.system.hasIsWow64Process;
}

bool AskIsWow64Process(bool* wow64) {
    auto& machine = sim::Machine::Active();
    // No answer is given when the call fails or the function is modelled as absent, and *wow64 is
    // then left as it was.
    if (machine.CallFails("AskIsWow64Process") || !machine.system.hasIsWow64Process)
        return false;
    *wow64 = machine.system.is64Bit;
    return true;
}

// ---- Modules ----

namespace {

// Each handle comes from this counter, raised by 0x10000 before it is used, so the first load gets
// 0x10010000. Released handles are not given out again.
std::uintptr_t nextModule = 0x10000000;

bool CanLoad(sim::Machine& machine, const std::string& name) {
    // A name with a slash or a backslash is a path. Only that exact file counts: no extension is
    // added and no folder is searched.
    if (name.find_first_of("\\/") != std::string::npos) {
        return machine.IsFile(name);
    }
    std::string file = name;
    // A bare name gets ".dll", so "shell32" becomes "shell32.dll". A name with a dot anywhere in
    // it is kept as given.
    if (file.find('.') == std::string::npos)
        file += ".dll";
    // Known system modules load whatever the folders hold, and the match uses the lowered name, so
    // "SHELL32.DLL" is found.
    if (machine.system.loadableModules.count(machine.Lower(file)) != 0)
        return true;
    // The folders are searched in this order: the program's own folder, System32, the Windows
    // folder, then the current directory.
    for (const std::string& folder :
         {machine.programPath.substr(0, machine.programPath.find_last_of("\\/")),
          machine.system.windowsFolder + "\\System32", machine.system.windowsFolder,
          machine.currentDirectory}) {
        if (machine.IsFile(folder + "\\" + file))
            return true;
    }
    return false;
}

} // namespace

ScopedModule ScopedModule::Load(const std::string& name) {
    auto& machine = sim::Machine::Active();
    // To the caller a failed gate and a module that cannot be found look the same. Both are
    // reported with error 126 and give an empty ScopedModule.
    const bool loadable = !machine.CallFails("ScopedModule::Load", name) && CanLoad(machine, name);
    machine.FileCallReturned({"ScopedModule::Load", name, "", loadable,
                              loadable ? 0u : 126u /* ERROR_MOD_NOT_FOUND */, 0});
    if (!loadable)
        return ScopedModule();
    const std::uintptr_t handle = nextModule += 0x10000;
    // Keyed by the handle as decimal text, which is what ReleaseModule looks up. loadHistory keeps
    // the name even after the module is released.
    machine.system.loadedModules[std::to_string(handle)] = name;
    machine.system.loadHistory.push_back(name);
    return ScopedModule(handle);
}

void ReleaseModule(std::uintptr_t handle) {
    if (!sim::Machine::HasActive())
        return;
    auto& machine = sim::Machine::Active();
    auto& loaded = machine.system.loadedModules;
    const auto module = loaded.find(std::to_string(handle));
    // The release is recorded even for an unknown handle, with an empty name, and nothing is then
    // erased.
    machine.CallPasses("ScopedModule::Release",
                       module == loaded.end() ? std::string() : module->second);
    if (module != loaded.end())
        loaded.erase(module);
}

// ---- Message boxes ----

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
    return sim::AnswerMessageBox(sim::Machine::Active().CallFails("ShowMessageBox", text), text,
                                 caption, type);
}

// The texts Windows gives in English for the errors the simulated machine's calls give.
std::string SystemErrorText(std::uint32_t error) {
    sim::Machine::Active().CallPasses("SystemErrorText", std::to_string(error));
    // Any code without a text here gives an empty string.
    switch (error) {
    case sim::kErrorFileNotFound:
        return "The system cannot find the file specified.";
    case sim::kErrorPathNotFound:
        return "The system cannot find the path specified.";
    case sim::kErrorAccessDenied:
        return "Access is denied.";
    case sim::kErrorSharingViolation:
        return "The process cannot access the file because it is being used by another process.";
    case sim::kErrorHandleDiskFull:
        return "The disk is full.";
    case sim::kErrorDiskFull:
        return "There is not enough space on the disk.";
    case sim::kErrorAlreadyExists:
        return "Cannot create a file when that file already exists.";
    default:
        return std::string();
    }
}

} // namespace platform

namespace sim {
namespace {

// The button that Enter chooses: the one MB_DEFBUTTON2 or 3 names, else the first.
int DefaultButton(unsigned type) {
    using namespace platform;
    // One row for each box kind (type & kMbTypeMask), listing that kind's buttons from left to
    // right. Kinds past the table fall back to kIdOk.
    static const std::vector<int> kButtons[] = {{kIdOk},         {kIdOk, kIdCancel},
                                                {3, 4, 5},       {kIdYes, kIdNo, kIdCancel},
                                                {kIdYes, kIdNo}, {4, kIdCancel}};
    const unsigned kind = type & kMbTypeMask;
    if (kind >= std::size(kButtons))
        return kIdOk;
    // Reads the default-button bits. Type 0x104 gives index 1, the second button of its row. An
    // index past the end of the row, such as 2 on a two-button box, falls back to the first
    // button.
    const std::size_t index = (type >> 8) & 0x0F;
    return index < kButtons[kind].size() ? kButtons[kind][index] : kButtons[kind][0];
}

} // namespace

int AnswerMessageBox(bool failing, const std::string& text, const std::string& caption,
                     unsigned type) {
    using namespace platform;
    auto& system = Machine::Active().system;
    system.messageBoxes.push_back({type, caption, text});
    // A failing box takes the default button and leaves the queued answers for later boxes.
    if (failing)
        return DefaultButton(type);
    if (!system.messageBoxAnswers.empty()) {
        const int answer = system.messageBoxAnswers.front();
        system.messageBoxAnswers.pop_front();
        return answer;
    }
    // With no answers queued, the first button is chosen whatever the default-button bits say, so
    // those bits matter only to a failing box.
    switch (type & kMbTypeMask) {
    case 0x02: // abort, retry, ignore
        return 3;
    case kMbYesNoCancel:
    case kMbYesNo:
        return kIdYes;
    case 0x05: // retry, cancel
        return 4;
    default:
        return kIdOk;
    }
}

std::string SystemModel::TempFolder() const {
    auto value = [&](const char* name) -> std::string {
        for (const auto& [key, text] : environment) {
            if (key.size() == std::strlen(name) &&
                std::equal(key.begin(), key.end(), name, [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return text;
        }
        return std::string();
    };
    // A variable set to an empty text counts as unset, and the next one in line is tried. With the
    // default environment, TEMP gives "C:\Windows\Temp\".
    std::string folder = value("TMP");
    for (const char* name : {"TEMP", "USERPROFILE"}) {
        if (folder.empty())
            folder = value(name);
    }
    if (folder.empty())
        folder = windowsFolder;
    return folder.back() == '\\' ? folder : folder + "\\";
}

} // namespace sim
