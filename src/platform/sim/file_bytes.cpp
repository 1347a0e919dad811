// A file's bytes read at any offset, and a file written anew, on the simulated machine: an
// open file cannot be deleted or moved (it counts as one of the program's streams), and a
// file is created with the refusals a copy meets at its destination.
#include "platform/file_bytes.h"

#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {

struct ReadableFile::Impl {
    std::string path;            // as opened, for the gate
    sim::FsNode* node = nullptr; // valid while open: the file cannot go
};

struct WrittenFile::Impl {
    std::string path;
    sim::FsNode* node = nullptr;
};

namespace {

// An injected failure gives the error Windows gives most: which one does not matter here.
constexpr std::uint32_t kInjectedError = sim::kErrorAccessDenied;

// Why CreateFileA with CREATE_ALWAYS and FILE_ATTRIBUTE_NORMAL refuses the path; 0 when it
// may write it. A link is written through.
std::uint32_t CreateError(sim::Machine& machine, const sim::Reached& written) {
    if (written.folder == nullptr)
        return written.node != nullptr ? sim::kErrorAccessDenied
               : written.error != 0    ? written.error
                                       : sim::kErrorPathNotFound;
    if (!machine.MayChange(written.real))
        return sim::kErrorAccessDenied;
    if (written.node == nullptr)
        return 0;
    const sim::FsNode& node = *written.node;
    if (node.hold != sim::Hold::None || node.openStreams > 0)
        return sim::kErrorSharingViolation;
    if (node.folder || (node.attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem)))
        return sim::kErrorAccessDenied;
    return 0;
}

} // namespace

ReadableFile ReadableFile::Open(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("ReadableFile::Open", path))
        return ReadableFile();
    const sim::Reached reached = machine.Reach(path, true);
    sim::FsNode* node = reached.node;
    if (node == nullptr || node->folder || node->hold == sim::Hold::Exclusive)
        return ReadableFile();
    ++node->openStreams;
    return ReadableFile(new Impl{path, node});
}

bool ReadableFile::Size(std::uint64_t* size) {
    if (sim::Machine::Active().CallFails("ReadableFile::Size", impl_.get()->path))
        return false;
    *size = impl_.get()->node->data->size();
    return true;
}

bool ReadableFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    const Impl& file = *impl_.get();
    if (sim::Machine::Active().CallFails("ReadableFile::ReadAt", file.path))
        return false;
    const std::string& data = *file.node->data;
    if (offset > data.size() || size > data.size() - offset)
        return false;
    std::memcpy(buffer, data.data() + offset, size);
    return true;
}

void ReadableFile::ImplTraits::Close(Impl* impl) {
    sim::Machine::Active().CallPasses("ReadableFile::Close", impl->path);
    --impl->node->openStreams;
    delete impl;
}

WrittenFile WrittenFile::Create(const std::string& path) {
    auto& machine = sim::Machine::Active();
    bool overwrote = false;
    sim::FsNode* node = nullptr;
    std::uint32_t error = kInjectedError;
    if (!machine.CallFails("WrittenFile::Create", path)) {
        const sim::Reached written = machine.Reach(path, true);
        error = CreateError(machine, written);
        if (error == 0 && written.node != nullptr) {
            node = written.node;
            overwrote = true;
        } else if (error == 0) {
            node =
                &machine.PutEntry(*written.folder, written.name, std::make_unique<sim::FsNode>());
        }
    }
    machine.FileCallReturned({"WrittenFile::Create", path, "", error == 0, error, 0, overwrote});
    if (error != 0)
        return WrittenFile();
    node->data = std::make_shared<std::string>();
    node->attributes = kAttrArchive;
    node->lastWriteTime = 0;
    ++node->openStreams;
    return WrittenFile(new Impl{path, node});
}

bool WrittenFile::Write(const void* data, std::size_t size) {
    const Impl& file = *impl_.get();
    if (sim::Machine::Active().CallFails("WrittenFile::Write", file.path))
        return false;
    file.node->data->append(static_cast<const char*>(data), size);
    return true;
}

bool WrittenFile::SetLastWriteTime(std::uint64_t fileTime) {
    const Impl& file = *impl_.get();
    if (sim::Machine::Active().CallFails("WrittenFile::SetLastWriteTime", file.path))
        return false;
    file.node->lastWriteTime = fileTime;
    return true;
}

bool WrittenFile::Close() {
    Impl* impl = impl_.Release();
    if (impl == nullptr)
        return false;
    const bool failed = sim::Machine::Active().CallFails("WrittenFile::Close", impl->path);
    --impl->node->openStreams;
    delete impl;
    return !failed;
}

void WrittenFile::ImplTraits::Close(Impl* impl) {
    sim::Machine::Active().CallPasses("WrittenFile::Close", impl->path);
    --impl->node->openStreams;
    delete impl;
}

} // namespace platform
