// Registry calls of the sim build, over the active machine's hives.
#include "platform/registry.h"

#include <cstring>

#include "platform/sim/machine.h"

namespace platform {
namespace {

// Access right bits tested against a handle's rights and against the rights asked for when a key
// is opened.
constexpr std::uint32_t kKeySetValue = 0x0002;
constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
constexpr std::uint32_t kKeyEnumerateSubKeys = 0x0008;
constexpr std::uint32_t kDelete = 0x00010000;
// Any of these bits in an OpenKey request counts as asking to write, so such a request on a key
// the user may not write fails at once rather than at the first change.
constexpr std::uint32_t kWriteBits =
    kKeySetValue | kKeyCreateSubKey | 0x0020 | kDelete | 0x00040000 | 0x00080000;

// The predefined roots are taken as one unbroken range of handle values, from kClassesRoot to
// kUsers; any value inside it is a root and needs no entry in openKeys.
bool IsRoot(RegKey key) {
    return key >= kClassesRoot && key <= kUsers;
}

// The rights a key handle carries: roots carry everything the user may have.
std::uint32_t AccessOf(const sim::Machine& machine, RegKey key) {
    if (IsRoot(key))
        return kKeyAllAccess;
    // A handle missing from openKeys, such as one already closed, carries no rights at all.
    auto open = machine.openKeys.find(key);
    return open == machine.openKeys.end() ? 0 : open->second.access;
}

// Administrators may write anywhere; anyone else only where the key is not marked adminOnlyWrite.
bool WriteAllowed(const sim::Machine& machine, const sim::RegNode& node) {
    return machine.userIsAdministrator || !node.adminOnlyWrite;
}

// Handles go up in steps of four from nextKeyHandle and the counter never goes back, so a closed
// handle's value is not handed out again.
RegKey NewHandle(sim::Machine& machine, std::shared_ptr<sim::RegNode> node, std::uint32_t access) {
    RegKey handle = machine.nextKeyHandle;
    machine.nextKeyHandle += 4;
    machine.openKeys[handle] = sim::Machine::OpenKey{std::move(node), access};
    return handle;
}

// The status a call gets through a handle whose key was deleted after the handle was opened.
constexpr long kErrorKeyDeleted = 1018;

// The key behind a handle, for a call that needs the right given (and, for changes, the
// user's right to write there): success and *node, or the error the call returns.
long KeyFor(sim::Machine& machine, RegKey key, std::uint32_t right, bool changes,
            std::shared_ptr<sim::RegNode>* node) {
    *node = machine.RootNode(key);
    // The order of checks sets which error wins: a bad handle first, then a deleted key, then
    // missing rights or the user's lack of write permission.
    if (!*node)
        return kErrorInvalidHandle;
    if ((*node)->deleted)
        return kErrorKeyDeleted;
    if ((AccessOf(machine, key) & right) == 0 || (changes && !WriteAllowed(machine, **node)))
        return kErrorAccessDenied;
    return kErrorSuccess;
}

} // namespace

// Opens subKey under key (null or empty means key itself) with the rights asked for, which the new
// handle then carries for later calls.
long OpenKey(RegKey key, const char* subKey, std::uint32_t access, RegKey* result) {
    auto& machine = sim::Machine::Active();
    *result = 0;
    // The injected failure is checked before the handle, so a scripted failure answers even for a
    // bad handle.
    if (machine.CallFails("OpenKey", subKey ? subKey : ""))
        return kErrorAccessDenied;
    auto base = machine.RootNode(key);
    if (!base || base->deleted)
        return kErrorInvalidHandle;
    auto node = machine.FindKey(key, subKey ? subKey : "");
    if (!node)
        return kErrorFileNotFound;
    // A denied key refuses every open, whatever rights are asked for.
    if (node->denied)
        return kErrorAccessDenied;
    if ((access & kWriteBits) != 0 && !WriteAllowed(machine, *node))
        return kErrorAccessDenied;
    *result = NewHandle(machine, node, access);
    return kErrorSuccess;
}

// Walks subKey part by part, creating each part that is missing, and opens the last one; existing
// keys along the path are simply passed through.
long CreateKey(RegKey key, const char* subKey, RegKey* result) {
    auto& machine = sim::Machine::Active();
    *result = 0;
    if (machine.CallFails("CreateKey", subKey ? subKey : ""))
        return kErrorAccessDenied;
    auto node = machine.RootNode(key);
    if (!node || node->deleted)
        return kErrorInvalidHandle;
    // Roots may always create; an opened handle needs the create-subkey right, worked out once for
    // the whole path.
    const bool handleMayCreate = IsRoot(key) || (AccessOf(machine, key) & kKeyCreateSubKey) != 0;
    for (const auto& part : machine.SplitKeyPath(subKey ? subKey : "")) {
        // A denied key on the way stops the walk even when the part below it already exists.
        if (node->denied)
            return kErrorAccessDenied;
        auto child = node->Find(machine.Lower(part));
        if (!child) {
            if (!WriteAllowed(machine, *node) || !handleMayCreate)
                return kErrorAccessDenied;
            child = std::make_shared<sim::RegNode>();
            child->name = part;
            child->folded = machine.Lower(part);
            // A new key inherits its parent's adminOnlyWrite, so a protected subtree stays
            // protected as it grows.
            child->adminOnlyWrite = node->adminOnlyWrite;
            node->subkeys.push_back(child);
        }
        node = child;
    }
    if (node->denied)
        return kErrorAccessDenied;
    // RegCreateKeyA asks for every right; without write rights the key is still opened.
    std::uint32_t access = WriteAllowed(machine, *node) ? kKeyAllAccess : kKeyRead;
    *result = NewHandle(machine, node, access);
    return kErrorSuccess;
}

// Follows the usual probe-then-read pattern: a null data gives the size only; a buffer too small
// gets MoreData and the size needed, so a 10-byte value with *size 4 returns MoreData and sets
// *size to 10.
long QueryValue(RegKey key, const char* name, std::uint32_t* type, void* data,
                std::uint32_t* size) {
    auto& machine = sim::Machine::Active();
    // The failure countdown is taken before the handle is checked, so each call uses one step of
    // it whatever the outcome.
    const bool fails = machine.CallFails("QueryValue", name ? name : "");
    std::shared_ptr<sim::RegNode> node;
    if (long status = KeyFor(machine, key, kKeyQueryValue, false, &node); status != kErrorSuccess)
        return status;
    if (fails)
        return kErrorAccessDenied;
    // Value names are matched without regard to case; a null name reads the default value.
    auto value = node->values.find(machine.Lower(name ? name : ""));
    if (value == node->values.end())
        return kErrorFileNotFound;
    const std::string& bytes = value->second.data;
    if (type)
        *type = value->second.type;
    if (data == nullptr) {
        if (size)
            *size = static_cast<std::uint32_t>(bytes.size());
        return kErrorSuccess;
    }
    if (size == nullptr)
        return 998; // ERROR_NOACCESS: a buffer without a size
    if (*size < bytes.size()) {
        *size = static_cast<std::uint32_t>(bytes.size());
        return kErrorMoreData;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    *size = static_cast<std::uint32_t>(bytes.size());
    return kErrorSuccess;
}

// Stores size bytes from data under the folded name, keeping the name as given; setting an
// existing value replaces its type, data and spelling.
long SetValue(RegKey key, const char* name, std::uint32_t type, const void* data,
              std::uint32_t size) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("SetValue", name ? name : "");
    std::shared_ptr<sim::RegNode> node;
    if (long status = KeyFor(machine, key, kKeySetValue, true, &node); status != kErrorSuccess)
        return status;
    if (fails)
        return kErrorAccessDenied;
    std::string valueName = name ? name : "";
    std::string bytes(static_cast<const char*>(data), size);
    node->values[machine.Lower(valueName)] = sim::RegValue{valueName, type, bytes};
    return kErrorSuccess;
}

// Index counts only keys not deleted, in creation order; the name buffer must hold the terminator,
// so "Foo" needs size 4.
long EnumKey(RegKey key, std::uint32_t index, char* name, std::uint32_t size) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("EnumKey", std::to_string(index)))
        return kErrorAccessDenied;
    std::shared_ptr<sim::RegNode> node;
    if (long status = KeyFor(machine, key, kKeyEnumerateSubKeys, false, &node);
        status != kErrorSuccess)
        return status;
    std::uint32_t position = 0;
    for (const auto& child : node->subkeys) {
        if (child->deleted)
            continue;
        if (position++ == index) {
            if (name == nullptr || child->name.size() + 1 > size)
                return kErrorMoreData;
            std::memcpy(name, child->name.c_str(), child->name.size() + 1);
            return kErrorSuccess;
        }
    }
    return kErrorNoMoreItems;
}

long DeleteKey(RegKey key, const char* subKey) {
    auto& machine = sim::Machine::Active();
    const bool fails = machine.CallFails("DeleteKey", subKey ? subKey : "");
    // This check comes after CallFails, so a call with no subkey still uses a step of the failure
    // countdown.
    if (subKey == nullptr || *subKey == '\0')
        return kErrorAccessDenied; // a handle cannot delete the key it names
    auto parent = machine.RootNode(key);
    if (!parent || parent->deleted)
        return kErrorInvalidHandle;
    auto node = machine.FindKey(key, subKey);
    if (!node)
        return kErrorFileNotFound;
    if (node->denied || !WriteAllowed(machine, *node) || fails)
        return kErrorAccessDenied;
    // A key with any live subkey cannot be deleted; callers must delete from the leaves up.
    for (const auto& child : node->subkeys) {
        if (!child->deleted)
            return kErrorAccessDenied;
    }
    // Handles still open on the key see it as deleted; the key leaves its parent's list.
    node->deleted = true;
    // The parent is found again from the path with its last part dropped; a one-part path gives an
    // empty parentPath, which names key itself.
    auto parts = machine.SplitKeyPath(subKey);
    parts.pop_back();
    std::string parentPath;
    for (const auto& part : parts)
        parentPath += (parentPath.empty() ? "" : "\\") + part;
    auto owner = machine.FindKey(key, parentPath);
    if (owner) {
        auto& list = owner->subkeys;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == node) {
                list.erase(it);
                break;
            }
        }
    }
    return kErrorSuccess;
}

long DeleteValue(RegKey key, const char* name) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("DeleteValue", name ? name : ""))
        return kErrorAccessDenied;
    std::shared_ptr<sim::RegNode> node;
    if (long status = KeyFor(machine, key, kKeySetValue, true, &node); status != kErrorSuccess)
        return status;
    return node->values.erase(machine.Lower(name ? name : "")) == 1 ? kErrorSuccess
                                                                    : kErrorFileNotFound;
}

// Closing a root always succeeds; closing the same handle twice fails the second time, because the
// first erased it.
long CloseKey(RegKey key) {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("CloseKey");
    if (IsRoot(key))
        return kErrorSuccess;
    return machine.openKeys.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

} // namespace platform
