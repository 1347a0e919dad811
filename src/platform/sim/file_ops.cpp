// Copying, moving and deleting files on the simulated machine, with Windows' refusals: files
// held open (by another process or by the program's own streams), read-only files, folders,
// and machine-wide folders changed by a user without administrator rights. Links are
// followed on the way; at the end a copy goes through them and the other calls act on the
// link itself (on its target with Wine's links, SystemModel::linksAsWine). Each call tells
// the gate's observer its outcome with the error Windows would give (Machine::FileCall).
#include "platform/file_ops.h"

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

using sim::kErrorAccessDenied;
using sim::kErrorAlreadyExists;
using sim::kErrorCantResolveFilename;
using sim::kErrorFileNotFound;
using sim::kErrorPathNotFound;
using sim::kErrorSharingViolation;

// An injected failure gives the error Windows gives most: which one does not matter here.
constexpr std::uint32_t kInjectedError = sim::kErrorAccessDenied;

bool InUse(const sim::FsNode& node) {
    return node.hold != sim::Hold::None || node.openStreams > 0;
}

// Why the way to a path's last component is broken.
std::uint32_t WayError(const sim::Reached& reached) {
    return reached.error != 0 ? reached.error : kErrorPathNotFound;
}

// The entry a call that acts on a link itself acts on: the link, or with Wine's links its
// target.
sim::Reached EntryActedOn(sim::Machine& machine, const std::string& path) {
    sim::Reached entry = machine.Reach(path, false);
    if (entry.node != nullptr && entry.node->IsLink() && machine.system.linksAsWine)
        entry = machine.Reach(path, true);
    return entry;
}

// The bytes a copy writes: all of them, or with half set the first half, as a copy that
// runs out of disk part way leaves them (and then fails with the disk-full error). NT's own
// CopyFileA deletes the part it wrote; 98's and Wine's leave it, which is the harder case for
// the program, and an existing destination has lost its old bytes either way.
std::shared_ptr<std::string> CopiedBytes(const std::string& data, bool half) {
    return std::make_shared<std::string>(half ? data.substr(0, data.size() / 2) : data);
}

std::uint32_t DiskFullError(const sim::Machine& machine) {
    return machine.system.family == sim::WindowsFamily::NT ? sim::kErrorDiskFull
                                                           : sim::kErrorHandleDiskFull;
}

std::uint32_t CopyFileError(sim::Machine& machine, const std::string& source,
                            const std::string& destination, bool* overwrote, bool half) {
    const sim::Reached read = machine.Reach(source, true);
    const sim::FsNode* from = read.node;
    if (from == nullptr)
        return read.error == kErrorCantResolveFilename ? read.error : kErrorFileNotFound;
    if (from->folder)
        return kErrorAccessDenied;
    if (from->hold == sim::Hold::Exclusive)
        return kErrorSharingViolation;
    // A link at the destination is written through.
    const sim::Reached written = machine.Reach(destination, true);
    if (written.folder == nullptr)
        return written.node != nullptr ? kErrorAccessDenied : WayError(written);
    if (!machine.MayChange(written.real))
        return kErrorAccessDenied;
    if (written.node != nullptr) {
        sim::FsNode& to = *written.node;
        if (&to == from)
            return kErrorSharingViolation;
        if (InUse(to))
            return kErrorSharingViolation;
        if (to.folder || (to.attributes & kAttrReadOnly))
            return kErrorAccessDenied;
        // A hidden file is overwritten only by a copy that is hidden as well.
        if ((to.attributes & kAttrHidden) && !(from->attributes & kAttrHidden))
            return kErrorAccessDenied;
        to.data = CopiedBytes(*from->data, half);
        to.attributes = from->attributes | kAttrArchive;
        to.lastWriteTime = half ? 0 : from->lastWriteTime;
        *overwrote = true;
        return half ? DiskFullError(machine) : 0;
    }
    auto node = std::make_unique<sim::FsNode>();
    node->data = CopiedBytes(*from->data, half);
    node->attributes = from->attributes | kAttrArchive;
    node->lastWriteTime = half ? 0 : from->lastWriteTime;
    machine.PutEntry(*written.folder, written.name, std::move(node));
    return half ? DiskFullError(machine) : 0;
}

// MoveFileA, and with replace MoveFileExA with MOVEFILE_REPLACE_EXISTING.
std::uint32_t MoveFileError(sim::Machine& machine, const std::string& existing,
                            const std::string& newName, bool replace) {
    const sim::Reached from = EntryActedOn(machine, existing);
    const sim::Reached to = machine.Reach(newName, false);
    if (from.folder == nullptr || to.folder == nullptr)
        return from.folder == nullptr ? WayError(from) : WayError(to);
    if (from.node == nullptr)
        return kErrorFileNotFound;
    if (!machine.MayChange(from.real) || !machine.MayChange(to.real))
        return kErrorAccessDenied;
    const sim::FsNode& node = *from.node;
    if (node.hold == sim::Hold::Exclusive || node.openStreams > 0)
        return kErrorSharingViolation;
    const bool sameEntry = from.folder == to.folder && from.key == to.key;
    if (!sameEntry && to.node != nullptr) {
        if (!replace)
            return kErrorAlreadyExists;
        // Only a file gives way, itself (a link of that name, not its target).
        const sim::FsNode& old = *to.node;
        if (node.folder || old.folder || InUse(old) || old.undeletable ||
            (old.attributes & kAttrReadOnly))
            return kErrorAccessDenied;
    }
    // A folder cannot go inside itself.
    if (node.folder && !sameEntry) {
        const std::string a = machine.Lower(from.real.Text()) + "\\";
        const std::string b = machine.Lower(to.real.Text()) + "\\";
        if (b.compare(0, a.size(), a) == 0)
            return kErrorAccessDenied;
    }
    const auto spelled = machine.Resolve(newName);
    std::unique_ptr<sim::FsNode> moved = std::move(from.folder->children[from.key]);
    from.folder->children.erase(from.key);
    if (!sameEntry)
        to.folder->children.erase(to.key);
    machine.PutEntry(*to.folder, spelled->parts.back(), std::move(moved));
    return 0;
}

std::uint32_t RemoveFileError(sim::Machine& machine, const std::string& path) {
    const sim::Reached entry = EntryActedOn(machine, path);
    if (entry.folder == nullptr)
        return entry.node != nullptr ? kErrorAccessDenied : WayError(entry);
    if (entry.node == nullptr)
        return kErrorFileNotFound;
    const sim::FsNode& node = *entry.node;
    if (InUse(node))
        return kErrorSharingViolation;
    if (node.folder || node.undeletable || (node.attributes & kAttrReadOnly) ||
        !machine.MayChange(entry.real))
        return kErrorAccessDenied;
    entry.folder->children.erase(entry.key);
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
    const bool fails = machine.CallFails("CopyFileTo", source, destination);
    // A copy that fails part way has got as far as a clean copy would before it ran out.
    const std::uint32_t error =
        fails && !machine.FailingHalfWritten()
            ? kInjectedError
            : CopyFileError(machine, source, destination, &overwrote, fails);
    machine.FileCallReturned({"CopyFileTo", source, destination, error == 0, error, 0, overwrote});
    return error == 0;
}

bool MoveFileTo(const std::string& existing, const std::string& newName) {
    auto& machine = sim::Machine::Active();
    return Recorded(machine, "MoveFileTo", existing, newName,
                    machine.CallFails("MoveFileTo", existing, newName)
                        ? kInjectedError
                        : MoveFileError(machine, existing, newName, false));
}

bool MoveFileReplacing(const std::string& existing, const std::string& newName) {
    auto& machine = sim::Machine::Active();
    return Recorded(machine, "MoveFileReplacing", existing, newName,
                    machine.CallFails("MoveFileReplacing", existing, newName)
                        ? kInjectedError
                        : MoveFileError(machine, existing, newName, true));
}

bool RemoveFile(const std::string& path) {
    auto& machine = sim::Machine::Active();
    return Recorded(machine, "RemoveFile", path, "",
                    machine.CallFails("RemoveFile", path) ? kInjectedError
                                                          : RemoveFileError(machine, path));
}

} // namespace platform
