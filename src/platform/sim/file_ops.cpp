// Copying, moving and deleting files on the simulated machine, with Windows' refusals: files
// held open (by another process or by the program's own streams), read-only files, folders,
// and machine-wide folders changed by a user without administrator rights. Each call tells
// the gate's observer its outcome with the error Windows would give (Machine::FileCall).
#include "platform/file_ops.h"

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

using sim::kErrorAccessDenied;
using sim::kErrorAlreadyExists;
using sim::kErrorFileNotFound;
using sim::kErrorPathNotFound;
using sim::kErrorSharingViolation;

// An injected failure gives the error Windows gives most: which one does not matter here.
constexpr std::uint32_t kInjectedError = sim::kErrorAccessDenied;

bool InUse(const sim::FsNode& node) {
    return node.hold != sim::Hold::None || node.openStreams > 0;
}

// The folder that holds path and the key of path's entry in it; null when the folder is
// missing.
sim::FsNode* ParentOf(sim::Machine& machine, const std::string& path, std::string* key,
                      std::string* name) {
    auto resolved = machine.Resolve(path);
    if (!resolved || resolved->parts.empty())
        return nullptr;
    *key = machine.Lower(resolved->parts.back());
    *name = resolved->parts.back();
    return machine.FindParentFolder(*resolved);
}

std::uint32_t CopyFileError(sim::Machine& machine, const std::string& source,
                            const std::string& destination, bool* overwrote) {
    const sim::FsNode* from = machine.Find(source);
    if (from == nullptr)
        return kErrorFileNotFound;
    if (from->folder)
        return kErrorAccessDenied;
    if (from->hold == sim::Hold::Exclusive)
        return kErrorSharingViolation;
    std::string key, name;
    sim::FsNode* parent = ParentOf(machine, destination, &key, &name);
    if (parent == nullptr)
        return kErrorPathNotFound;
    if (!machine.MayChange(destination))
        return kErrorAccessDenied;
    auto slot = parent->children.find(key);
    if (slot != parent->children.end()) {
        sim::FsNode& to = *slot->second;
        if (&to == from)
            return kErrorSharingViolation;
        if (InUse(to))
            return kErrorSharingViolation;
        if (to.folder || (to.attributes & kAttrReadOnly))
            return kErrorAccessDenied;
        // A hidden file is overwritten only by a copy that is hidden as well.
        if ((to.attributes & kAttrHidden) && !(from->attributes & kAttrHidden))
            return kErrorAccessDenied;
        to.data = std::make_shared<std::string>(*from->data);
        to.attributes = from->attributes | kAttrArchive;
        *overwrote = true;
        return 0;
    }
    auto node = std::make_unique<sim::FsNode>();
    node->name = name;
    node->data = std::make_shared<std::string>(*from->data);
    node->attributes = from->attributes | kAttrArchive;
    parent->children[key] = std::move(node);
    return 0;
}

std::uint32_t MoveFileError(sim::Machine& machine, const std::string& existing,
                            const std::string& newName) {
    std::string fromKey, fromName, toKey, toName;
    sim::FsNode* fromParent = ParentOf(machine, existing, &fromKey, &fromName);
    sim::FsNode* toParent = ParentOf(machine, newName, &toKey, &toName);
    if (fromParent == nullptr || toParent == nullptr)
        return kErrorPathNotFound;
    auto from = fromParent->children.find(fromKey);
    if (from == fromParent->children.end())
        return kErrorFileNotFound;
    if (!machine.MayChange(existing) || !machine.MayChange(newName))
        return kErrorAccessDenied;
    sim::FsNode& node = *from->second;
    if (node.hold == sim::Hold::Exclusive || node.openStreams > 0)
        return kErrorSharingViolation;
    const bool sameEntry = fromParent == toParent && fromKey == toKey;
    if (!sameEntry && toParent->children.count(toKey) != 0)
        return kErrorAlreadyExists;
    // A folder cannot go inside itself.
    for (auto resolvedFrom = machine.Resolve(existing), resolvedTo = machine.Resolve(newName);
         resolvedFrom && resolvedTo && node.folder;) {
        const std::string a = machine.Lower(resolvedFrom->Text()) + "\\";
        const std::string b = machine.Lower(resolvedTo->Text()) + "\\";
        if (b.compare(0, a.size(), a) == 0 && !sameEntry)
            return kErrorAccessDenied;
        break;
    }
    std::unique_ptr<sim::FsNode> moved = std::move(from->second);
    fromParent->children.erase(from);
    moved->name = toName;
    toParent->children[toKey] = std::move(moved);
    return 0;
}

std::uint32_t RemoveFileError(sim::Machine& machine, const std::string& path) {
    std::string key, name;
    sim::FsNode* parent = ParentOf(machine, path, &key, &name);
    if (parent == nullptr)
        return kErrorPathNotFound;
    auto slot = parent->children.find(key);
    if (slot == parent->children.end())
        return kErrorFileNotFound;
    const sim::FsNode& node = *slot->second;
    if (InUse(node))
        return kErrorSharingViolation;
    if (node.folder || node.undeletable || (node.attributes & kAttrReadOnly) ||
        !machine.MayChange(path))
        return kErrorAccessDenied;
    parent->children.erase(slot);
    return 0;
}

bool Recorded(sim::Machine& machine, const char* call, const std::string& path,
              const std::string& other, std::uint32_t error) {
    machine.FileCallReturned({call, path, other, error == 0, error, 0});
    return error == 0;
}

} // namespace

bool CopyFileTo(const std::string& source, const std::string& destination) {
    auto& machine = sim::Machine::Active();
    bool overwrote = false;
    const std::uint32_t error = machine.CallFails("CopyFileTo", source, destination)
                                    ? kInjectedError
                                    : CopyFileError(machine, source, destination, &overwrote);
    machine.FileCallReturned({"CopyFileTo", source, destination, error == 0, error, 0, overwrote});
    return error == 0;
}

bool MoveFileTo(const std::string& existing, const std::string& newName) {
    auto& machine = sim::Machine::Active();
    return Recorded(machine, "MoveFileTo", existing, newName,
                    machine.CallFails("MoveFileTo", existing, newName)
                        ? kInjectedError
                        : MoveFileError(machine, existing, newName));
}

bool RemoveFile(const std::string& path) {
    auto& machine = sim::Machine::Active();
    return Recorded(machine, "RemoveFile", path, "",
                    machine.CallFails("RemoveFile", path) ? kInjectedError
                                                          : RemoveFileError(machine, path));
}

} // namespace platform
