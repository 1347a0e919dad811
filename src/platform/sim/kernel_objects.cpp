// Kernel-object calls of the sim build: named mutexes owned by simulated processes, and
// mappings whose bytes every process's views share.
#include "platform/kernel_objects.h"

#include <stdexcept>

#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace platform {
namespace {

// An ended process makes no more calls: what its freed objects still try fails before the
// gate sees it.
bool CallerEnded(sim::ProcessTable& table) {
    // When the current process has ended, each caller returns before the gate, so nothing is
    // counted or recorded for it.
    return !table.IsRunning(table.current);
}

// A handle is known only to the process that holds it. The same value used from another process
// counts as unknown and gives nullptr.
sim::ProcessTable::HandleEntry* FindHandle(sim::ProcessTable& table, KernelHandle handle) {
    auto it = table.handles.find(handle);
    if (it == table.handles.end() || it->second.processId != table.current)
        return nullptr;
    return &it->second;
}

// The name of the object behind a handle, for the gate.
std::string ObjectName(sim::ProcessTable& table, KernelHandle handle) {
    // Unlike FindHandle, this lookup skips the owner check, so the gate still sees the object's
    // name for another process's handle.
    auto it = table.handles.find(handle);
    if (it == table.handles.end())
        return std::string();
    return it->second.mutex     ? it->second.mutex->name
           : it->second.mapping ? it->second.mapping->name
                                : std::string();
}

} // namespace

namespace {

// Mutexes are shared by name. The first call with a name makes the object, and each later call
// gets a new handle to that same object, owner and recursion count included.
KernelHandle MakeNamedMutex(const char* call, const std::string& name, bool inheritable) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table) || machine.CallFails(call, name))
        return 0;
    auto& mutex = table.mutexes[name];
    if (!mutex) {
        mutex = std::make_shared<sim::SimMutex>();
        mutex->name = name;
    }
    sim::ProcessTable::HandleEntry entry;
    entry.processId = table.current;
    entry.mutex = mutex;
    entry.inheritable = inheritable;
    return table.NewHandle(entry);
}

} // namespace

KernelHandle CreateNamedMutex(const std::string& name) {
    return MakeNamedMutex("CreateNamedMutex", name, false);
}

KernelHandle CreateInheritedNamedMutex(const std::string& name) {
    return MakeNamedMutex("CreateInheritedNamedMutex", name, true);
}

bool NamedMutexExists(const std::string& name) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table) || machine.CallFails("NamedMutexExists", name))
        return false;
    return table.MutexNamed(name);
}

// An owner that waits again only raises the recursion count: two waits mean two releases before
// the mutex is free again. A free mutex is taken at once. One held by another process times out or
// throws.
std::uint32_t WaitForObject(KernelHandle handle, std::uint32_t milliseconds) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table) || machine.CallFails("WaitForObject", ObjectName(table, handle)))
        return kWaitFailed;
    auto* entry = FindHandle(table, handle);
    if (entry == nullptr || !entry->mutex)
        return kWaitFailed;
    auto& mutex = *entry->mutex;
    if (mutex.owner == table.current) {
        ++mutex.recursion;
        return kWaitObject0;
    }
    if (mutex.owner != 0) {
        // A finite wait ends in a timeout at once, and the whole bound is added to the waited
        // time: two 500 ms waits add 1000.
        if (milliseconds != kInfinite) {
            // No other process runs while this one waits: the wait lasts its whole bound.
            machine.runs.millisecondsWaited += milliseconds;
            return kWaitTimeout;
        }
        // One thread runs the whole simulation: the owner could never release it.
        throw std::logic_error("simulated process waits forever on a mutex another one holds");
    }
    // The first process to take an abandoned mutex owns it and clears the flag. It gets
    // kWaitAbandoned, and later takers get kWaitObject0.
    mutex.owner = table.current;
    mutex.recursion = 1;
    if (mutex.abandoned) {
        mutex.abandoned = false;
        return kWaitAbandoned;
    }
    return kWaitObject0;
}

bool ReleaseOwnedMutex(KernelHandle mutex) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table))
        return false;
    // A release cannot be made to fail by the gate. It is only recorded.
    machine.CallPasses("ReleaseOwnedMutex", ObjectName(table, mutex));
    auto* entry = FindHandle(table, mutex);
    if (entry == nullptr || !entry->mutex || entry->mutex->owner != table.current)
        return false;
    // An owner of 0 marks the mutex as free.
    if (--entry->mutex->recursion == 0)
        entry->mutex->owner = 0;
    return true;
}

KernelHandle CreatePagingFileMapping(std::uint32_t protection, std::uint32_t size,
                                     const std::string& name, long* lastError) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    long error = 0;
    KernelHandle handle = 0;
    // A size of zero is refused like an injected failure, with the same error and no handle.
    if (CallerEnded(table) || machine.CallFails("CreatePagingFileMapping", name) || size == 0) {
        error = 1450; // ERROR_NO_SYSTEM_RESOURCES
    } else {
        // An existing name gives a new handle to the existing mapping, keeping that mapping's size
        // and protection, and sets kErrorAlreadyExists. The onMappingMade hook below runs only for
        // a mapping made by this call.
        auto& mapping = table.mappings[name];
        if (mapping) {
            error = kErrorAlreadyExists;
        } else {
            mapping = std::make_shared<sim::SimMapping>();
            mapping->name = name;
            mapping->bytes.assign(size, 0); // the paging file hands out zeroed pages
            mapping->protection = protection;
        }
        sim::ProcessTable::HandleEntry entry;
        entry.processId = table.current;
        entry.mapping = mapping;
        handle = table.NewHandle(entry);
    }
    if (lastError)
        *lastError = error;
    if (handle != 0 && error == 0 && table.onMappingMade)
        table.onMappingMade(name);
    return handle;
}

// Every view of one mapping, in any process, gets the same address: the start of the shared byte
// vector. Writes through one view are therefore seen through all. A size larger than the mapping
// fails, and a size of 0 is accepted.
void* MapView(KernelHandle mapping, std::uint32_t access, std::uint32_t size) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table) || machine.CallFails("MapView", ObjectName(table, mapping)))
        return nullptr;
    auto* entry = FindHandle(table, mapping);
    if (entry == nullptr || !entry->mapping)
        return nullptr;
    auto& bytes = entry->mapping->bytes;
    // A view may not ask to write what the mapping was made to keep read-only.
    constexpr std::uint32_t kWritablePages = kPageReadWrite | 0x40; // or execute-read-write
    const bool writable = (entry->mapping->protection & kWritablePages) != 0;
    if (size > bytes.size() || ((access & kFileMapWrite) && !writable))
        return nullptr;
    entry->mapping->viewAccess.push_back(access);
    sim::ProcessTable::ViewEntry view;
    view.address = bytes.data();
    view.processId = table.current;
    view.mapping = entry->mapping;
    table.views.push_back(view);
    return view.address;
}

bool UnmapView(void* view) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table))
        return false;
    machine.CallPasses("UnmapView");
    // Only the first matching view is removed. A process that maps the same mapping twice gets the
    // same address twice, so it needs two unmaps.
    for (auto it = table.views.begin(); it != table.views.end(); ++it) {
        if (it->address == view && it->processId == table.current) {
            table.views.erase(it);
            table.ForgetUnusedMappings();
            return true;
        }
    }
    return false;
}

// A handle held by another process is left in place and gives false, though the call is still
// recorded under its object's name.
bool CloseKernelHandle(KernelHandle handle) {
    auto& machine = sim::Machine::Active();
    auto& table = machine.Processes();
    if (CallerEnded(table))
        return false;
    machine.CallPasses("CloseKernelHandle", ObjectName(table, handle));
    if (FindHandle(table, handle) == nullptr)
        return false;
    table.handles.erase(handle);
    table.ForgetUnusedMappings();
    return true;
}

std::uint32_t AllocationGranularity() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("AllocationGranularity");
    return machine.Processes().allocationGranularity;
}

} // namespace platform
