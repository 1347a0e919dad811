// A file's bytes read at any offset, and a file written anew, on the simulated machine: an
// open file cannot be deleted or moved (it counts as one of the program's streams), and a
// file is created with the refusals a copy meets at its destination.
#include "platform/file_bytes.h"

#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {

struct ByteFileImpl {
    std::string path;            // as opened, for the gate
    sim::FsNode* node = nullptr; // valid while open: the file cannot go
};

namespace {

// An injected failure gives the error Windows gives most: which one does not matter here.
constexpr std::uint32_t kInjectedError = sim::kErrorAccessDenied;
// CREATE_NEW where the name is taken.
constexpr std::uint32_t kErrorFileExists = 80;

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

// CloseHandle; failed on the gate's word.
bool CloseFile(ByteFileImpl* impl, bool mayFail) {
    auto& machine = sim::Machine::Active();
    bool failed = false;
    if (mayFail)
        failed = machine.CallFails("ByteFile::Close", impl->path);
    else
        machine.CallPasses("ByteFile::Close", impl->path);
    --impl->node->openStreams;
    delete impl;
    return !failed;
}

bool Fails(const char* call, const ByteFileImpl* impl) {
    return sim::Machine::Active().CallFails(call, impl->path);
}

// CreateFileA for writing: CREATE_ALWAYS, or CREATE_NEW (newOnly) which refuses any entry of
// that name, a link included.
ByteFileImpl* CreateForWriting(const std::string& path, bool newOnly) {
    const char* call = newOnly ? "ByteFile::CreateNew" : "ByteFile::Create";
    auto& machine = sim::Machine::Active();
    bool overwrote = false;
    sim::FsNode* node = nullptr;
    std::uint32_t error = kInjectedError;
    if (!machine.CallFails(call, path)) {
        const sim::Reached written = machine.Reach(path, true);
        error = newOnly && machine.Reach(path, false).node != nullptr
                    ? kErrorFileExists
                    : CreateError(machine, written);
        overwrote = error == 0 && written.node != nullptr;
        if (error == 0)
            node = overwrote ? written.node
                             : &machine.PutEntry(*written.folder, written.name,
                                                 std::make_unique<sim::FsNode>());
    }
    machine.FileCallReturned({call, path, "", error == 0, error, 0, overwrote});
    if (error != 0)
        return nullptr;
    node->data = std::make_shared<std::string>();
    node->attributes = kAttrArchive;
    node->lastWriteTime = 0;
    ++node->openStreams;
    return new ByteFileImpl{path, node};
}

} // namespace

void EndByteFile(ByteFileImpl* file) {
    CloseFile(file, false);
}

ByteFile ByteFile::OpenToRead(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("ByteFile::OpenToRead", path))
        return ByteFile();
    sim::FsNode* node = machine.Reach(path, true).node;
    if (node == nullptr || node->folder || node->hold == sim::Hold::Exclusive)
        return ByteFile();
    ++node->openStreams;
    return ByteFile(new ByteFileImpl{path, node});
}

ByteFile ByteFile::Create(const std::string& path) {
    return ByteFile(CreateForWriting(path, false));
}

ByteFile ByteFile::CreateNew(const std::string& path) {
    return ByteFile(CreateForWriting(path, true));
}

bool ByteFile::Size(std::uint64_t* size) {
    if (Fails("ByteFile::Size", impl_.get()))
        return false;
    *size = impl_.get()->node->data->size();
    return true;
}

bool ByteFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    if (Fails("ByteFile::ReadAt", impl_.get()))
        return false;
    const std::string& data = *impl_.get()->node->data;
    if (offset > data.size() || size > data.size() - offset)
        return false;
    std::memcpy(buffer, data.data() + offset, size);
    return true;
}

// WriteFile: one that runs out of disk part way has written the first part of the bytes.
bool ByteFile::Write(const void* data, std::size_t size) {
    const bool fails = Fails("ByteFile::Write", impl_.get());
    if (fails && !sim::Machine::Active().FailingHalfWritten())
        return false;
    impl_.get()->node->data->append(static_cast<const char*>(data), fails ? size / 2 : size);
    return !fails;
}

bool ByteFile::SetLastWriteTime(std::uint64_t fileTime) {
    if (Fails("ByteFile::SetLastWriteTime", impl_.get()))
        return false;
    impl_.get()->node->lastWriteTime = fileTime;
    return true;
}

bool ByteFile::Close() {
    ByteFileImpl* impl = impl_.Release();
    return impl != nullptr && CloseFile(impl, true);
}

} // namespace platform
