// The simulated processes, their windows and the kernel objects they share; the process
// calls of the sim build.
#include "platform/sim/processes.h"

#include <algorithm>
#include <optional>

#include "platform/processes.h"
#include "platform/sim/machine.h"

namespace sim {

// Holds the simulated processes of one machine, made on first use, with ids handed out from 4200
// in steps of four, the current id, top-level windows, posted messages, and kernel handles, views
// and named mappings that point at shared mutex and mapping objects. Start and StartChild add
// running processes. End takes away everything a process held and then frees its kept objects
// under its own id with the call gate quieted. Exit first frees those objects while the process
// still runs, then ends it. As swaps the current process for the span of a scope, and the platform
// calls read the table for the current process.
ProcessTable& Machine::Processes() {
    if (!processes_)
        processes_ = std::make_shared<ProcessTable>();
    return *processes_;
}

ProcessTable::ProcessTable() {
    // The first id handed out is the program under test: current becomes 4200 and the next start
    // gets 4204.
    current = Start();
}

std::uint32_t ProcessTable::Start() {
    const std::uint32_t id = nextProcessId_;
    nextProcessId_ += 4; // Windows hands out ids in steps of four
    running_.push_back(id);
    return id;
}

std::uint32_t ProcessTable::StartChild(std::uint32_t parent) {
    const std::uint32_t child = Start();
    // Collected first and added after, so no entry is put into handles while the loop is still
    // walking it.
    std::vector<HandleEntry> inherited;
    for (const auto& [handle, entry] : handles) {
        if (entry.processId == parent && entry.inheritable)
            inherited.push_back(entry);
    }
    for (HandleEntry entry : inherited) {
        // Each copy gets a new handle number from NewHandle but shares the parent's mutex or
        // mapping object.
        entry.processId = child;
        NewHandle(entry);
    }
    return child;
}

bool ProcessTable::MutexNamed(const std::string& name) const {
    return std::any_of(handles.begin(), handles.end(), [&](const auto& entry) {
        return entry.second.mutex && entry.second.mutex->name == name;
    });
}

void ProcessTable::End(std::uint32_t processId) {
    running_.erase(std::remove(running_.begin(), running_.end(), processId), running_.end());
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [&](const SimWindow& w) { return w.processId == processId; }),
                  windows.end());
    for (auto& [name, mutex] : mutexes) {
        if (mutex->owner == processId) {
            // Owner and recursion are cleared so the next process to wait finds the mutex free,
            // with abandoned telling it how it came to be free.
            mutex->owner = 0;
            mutex->recursion = 0;
            mutex->abandoned = true;
        }
    }
    for (auto it = handles.begin(); it != handles.end();) {
        it = it->second.processId == processId ? handles.erase(it) : std::next(it);
    }
    views.erase(std::remove_if(views.begin(), views.end(),
                               [&](const ViewEntry& v) { return v.processId == processId; }),
                views.end());
    // Runs after this process's handles are erased, so a mapping that only it held loses its name
    // here.
    ForgetUnusedMappings();

    // Freed as the ended process, whose calls all fail now; a process that has ended makes no
    // calls, so the gate neither numbers nor shows them.
    As as(*this, processId);
    // Only emplaced when a machine is active; with none active, Machine::Active is never reached.
    std::optional<Machine::InnerCalls> quiet;
    if (Machine::HasActive())
        quiet.emplace(Machine::Active());
    FreeMemory(processId);
}

void ProcessTable::Exit(std::uint32_t processId) {
    {
        // The inner scope restores the previous current process before End, and End's own
        // FreeMemory then finds nothing left to free.
        As as(*this, processId);
        FreeMemory(processId);
    }
    End(processId);
}

void ProcessTable::FreeMemory(std::uint32_t processId) {
    // Objects are moved out before any is destroyed, so a destructor never runs while memory_ is
    // being erased from; popping the back frees the most recently kept first.
    std::vector<std::shared_ptr<void>> objects;
    for (auto it = memory_.begin(); it != memory_.end();) {
        if (it->first == processId) {
            objects.push_back(std::move(it->second));
            it = memory_.erase(it);
        } else {
            ++it;
        }
    }
    while (!objects.empty())
        objects.pop_back(); // newest first
}

void ProcessTable::EndAll() {
    // End removes every entry of that process, so each pass shrinks memory_; a process that keeps
    // nothing is not ended here.
    while (!memory_.empty())
        End(memory_.back().first);
}

bool ProcessTable::IsRunning(std::uint32_t processId) const {
    return std::find(running_.begin(), running_.end(), processId) != running_.end();
}

ProcessTable::As::As(ProcessTable& table, std::uint32_t processId)
    : table_(table), previous_(table.current) {
    table_.current = processId;
}

ProcessTable::As::~As() {
    table_.current = previous_;
}

platform::WindowHandle ProcessTable::AddWindow(std::uint32_t processId, const std::string& title,
                                               platform::WindowHandle owner,
                                               std::uint32_t exStyle) {
    SimWindow window;
    window.handle = nextWindow_;
    // Window handles run 0x10010, 0x10020 and so on.
    nextWindow_ += 0x10;
    window.processId = processId;
    window.owner = owner;
    window.exStyle = exStyle;
    window.title = title;
    windows.push_back(window);
    return window.handle;
}

const SimWindow* ProcessTable::FindWindow(platform::WindowHandle handle) const {
    for (const auto& window : windows) {
        if (window.handle == handle)
            return &window;
    }
    return nullptr;
}

std::vector<PostedMessage> ProcessTable::PostsReceivedBy(std::uint32_t processId) const {
    std::vector<PostedMessage> result;
    for (const auto& message : posted) {
        if (message.queueProcess == processId)
            result.push_back(message);
    }
    return result;
}

platform::KernelHandle ProcessTable::NewHandle(HandleEntry entry) {
    const platform::KernelHandle handle = nextHandle_;
    // Kernel handles run 0x40, 0x44 and so on, never reused.
    nextHandle_ += 4;
    handles[handle] = std::move(entry);
    return handle;
}

void ProcessTable::ForgetUnusedMappings() {
    // As in Windows, a named object loses its name with its last handle; a view still mapped
    // keeps the memory, not the name.
    for (auto it = mappings.begin(); it != mappings.end();) {
        const bool held = std::any_of(handles.begin(), handles.end(), [&](const auto& entry) {
            // Compares the shared pointers by identity, not by name.
            return entry.second.mapping == it->second;
        });
        it = held ? std::next(it) : mappings.erase(it);
    }
}

SimMapping* ProcessTable::Mapping(const std::string& name) {
    auto it = mappings.find(name);
    return it == mappings.end() ? nullptr : it->second.get();
}

int ProcessTable::HandleCount(std::uint32_t processId) const {
    return static_cast<int>(std::count_if(handles.begin(), handles.end(), [&](const auto& entry) {
        return entry.second.processId == processId;
    }));
}

int ProcessTable::ViewCount(std::uint32_t processId) const {
    return static_cast<int>(std::count_if(
        views.begin(), views.end(), [&](const ViewEntry& v) { return v.processId == processId; }));
}

} // namespace sim

namespace platform {

std::uint32_t CurrentProcessId() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("CurrentProcessId");
    return machine.Processes().current;
}

std::optional<std::string> ProcessImagePath(std::uint32_t processId) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    // CallFails is evaluated first, so the call is recorded even for an id that is not running.
    if (machine.CallFails("ProcessImagePath", std::to_string(processId)) ||
        !table.IsRunning(processId))
        return std::nullopt;
    const auto image = table.images.find(processId);
    if (image != table.images.end())
        return image->second;
    // The current process with no images entry falls back to programPath, for example process 4200
    // right after the table is made.
    if (processId == table.current && !machine.programPath.empty())
        return machine.programPath;
    return std::nullopt;
}

} // namespace platform
