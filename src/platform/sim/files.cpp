// File and folder calls of the sim build, and the C runtime's stream files over the
// active machine's files, with the text-mode translation of the Windows C runtime.
#include "platform/files.h"

#include <algorithm>
#include <cstring>

#include "platform/sim/machine.h"

namespace platform {

bool PathExists(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("PathExists", path))
        return false;
    return machine.ShownAttributes(path) != kInvalidAttributes;
}

std::uint32_t GetFileAttrs(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("GetFileAttrs", path))
        return kInvalidAttributes;
    return machine.ShownAttributes(path);
}

bool SetFileAttrs(const std::string& path, std::uint32_t attributes) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("SetFileAttrs", path))
        return false;
    sim::Reached entry = machine.Reach(path, false);
    if (entry.node != nullptr && entry.node->IsLink() && machine.system.linksAsWine)
        entry = machine.Reach(path, true);
    sim::FsNode* node = entry.node;
    if (node == nullptr || !machine.MayChange(entry.real))
        return false;
    // Only these bits can be set; "normal" alone means none of them.
    constexpr std::uint32_t kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive |
                                        0x100 /* temporary */ | 0x2000 /* not indexed */;
    node->attributes = (attributes & kSettable) | (node->folder ? kAttrDirectory : 0) |
                       (node->IsLink() ? kAttrReparsePoint : 0);
    return true;
}

namespace {

constexpr std::uint32_t kErrorDirNotEmpty = 145;
constexpr std::uint32_t kErrorFilenameTooLong = 206;

// Why the way to a path's last component is broken.
std::uint32_t WayError(const sim::Reached& reached) {
    return reached.error != 0 ? reached.error : sim::kErrorPathNotFound;
}

std::uint32_t CreateFolderError(sim::Machine& machine, const std::string& path) {
    auto resolved = machine.Resolve(path);
    if (!resolved || resolved->parts.empty())
        return sim::kErrorPathNotFound;
    // CreateDirectoryA takes at most 248 characters, leaving room for a file name.
    if (resolved->Text().size() > 247)
        return kErrorFilenameTooLong;
    const sim::Reached entry = machine.Reach(*resolved, false);
    if (entry.folder == nullptr)
        return WayError(entry);
    if (entry.node != nullptr)
        return sim::kErrorAlreadyExists; // as a file, a folder or a link
    if (!machine.MayChange(entry.real))
        return sim::kErrorAccessDenied;
    auto folder = std::make_unique<sim::FsNode>();
    folder->folder = true;
    folder->attributes = kAttrDirectory;
    machine.PutEntry(*entry.folder, entry.name, std::move(folder));
    return 0;
}

std::uint32_t RemoveFolderError(sim::Machine& machine, const std::string& path) {
    auto resolved = machine.Resolve(path);
    if (!resolved || resolved->parts.empty())
        return sim::kErrorPathNotFound;
    sim::Reached entry = machine.Reach(*resolved, false);
    if (entry.node != nullptr && entry.node->IsLink() && machine.system.linksAsWine)
        entry = machine.Reach(*resolved, true);
    if (entry.folder == nullptr)
        return entry.node != nullptr ? sim::kErrorAccessDenied : WayError(entry);
    if (entry.node == nullptr)
        return sim::kErrorFileNotFound;
    const sim::FsNode& folder = *entry.node;
    if (!folder.folder)
        return sim::kErrorDirectory;
    if (!folder.children.empty())
        return kErrorDirNotEmpty;
    if (folder.undeletable || (folder.attributes & kAttrReadOnly) || !machine.MayChange(entry.real))
        return sim::kErrorAccessDenied;
    // The current directory of a process cannot be removed.
    if (machine.Find(machine.currentDirectory) == &folder)
        return sim::kErrorSharingViolation;
    entry.folder->children.erase(entry.key);
    return 0;
}

} // namespace

bool CreateFolder(const std::string& path) {
    auto& machine = sim::Machine::Active();
    const std::uint32_t error = machine.CallFails("CreateFolder", path)
                                    ? sim::kErrorAccessDenied
                                    : CreateFolderError(machine, path);
    machine.FileCallReturned({"CreateFolder", path, "", error == 0, error, 0});
    return error == 0;
}

bool RemoveFolder(const std::string& path) {
    auto& machine = sim::Machine::Active();
    const std::uint32_t error = machine.CallFails("RemoveFolder", path)
                                    ? sim::kErrorAccessDenied
                                    : RemoveFolderError(machine, path);
    machine.FileCallReturned({"RemoveFolder", path, "", error == 0, error, 0});
    return error == 0;
}

std::optional<std::string> FullPathName(const std::string& path, std::size_t* nameAt) {
    auto& machine = sim::Machine::Active();
    const auto resolved = machine.Resolve(path);
    if (machine.CallFails("FullPathName", path) || !resolved)
        return std::nullopt;
    const std::string full = resolved->Text();
    if (full.size() >= 260)
        return std::nullopt;
    // A path that ends with a separator names a folder and keeps its separator: it has no name.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/') && !resolved->parts.empty()) {
        *nameAt = full.size() + 1;
        return full + "\\";
    }
    *nameAt = resolved->parts.empty() ? full.size() : full.size() - resolved->parts.back().size();
    return full;
}

bool FreeSpaceFor(const std::string& folder, std::uint64_t* bytes) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("FreeSpaceFor", folder) || !machine.IsFolder(folder))
        return false;
    *bytes = machine.system.freeSpace;
    return true;
}

// ---- Stream files ----

struct StreamFile::Impl {
    std::string path; // as opened, for the gate
    std::shared_ptr<std::string> data;
    sim::FsNode* node = nullptr; // valid while the stream is open: the file cannot go
    std::size_t position = 0;
    bool text = true;
    bool reading = false;
    bool writing = false;
    bool append = false;
    bool atEnd = false;  // a text-mode read met the end-of-file byte
    bool failed = false; // a read failed, until the stream is rewound
    int stream = 0;      // its number in the record of file calls: one per open and rewind
};

StreamFile StreamFile::Open(const std::string& path, const char* mode) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("StreamFile::Open", path) || mode == nullptr)
        return StreamFile();
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a')
        return StreamFile();
    const bool plus = std::strchr(mode, '+') != nullptr;
    auto impl = std::make_unique<Impl>();
    impl->text = std::strchr(mode, 'b') == nullptr;
    impl->reading = kind == 'r' || plus;
    impl->writing = kind != 'r' || plus;
    impl->append = kind == 'a';

    auto resolved = machine.Resolve(path);
    if (!resolved || resolved->parts.empty())
        return StreamFile();
    const sim::Reached reached = machine.Reach(*resolved, true);
    sim::FsNode* node = reached.node;
    if ((node != nullptr && node->folder) || (impl->writing && !machine.MayChange(reached.real)))
        return StreamFile();
    if (node == nullptr) {
        if (kind == 'r' || reached.folder == nullptr)
            return StreamFile();
        auto file = std::make_unique<sim::FsNode>();
        file->attributes = kAttrArchive;
        node = &machine.PutEntry(*reached.folder, reached.name, std::move(file));
    } else if (impl->writing) {
        if ((node->attributes & kAttrReadOnly) || node->hold != sim::Hold::None)
            return StreamFile();
    } else if (node->hold == sim::Hold::Exclusive) {
        return StreamFile();
    }
    if (kind == 'w')
        node->data->clear();
    ++node->openStreams;
    impl->path = path;
    impl->stream = machine.nextStream++;
    impl->node = node;
    impl->data = node->data;
    return StreamFile(impl.release());
}

namespace {

// The next byte of a stream as the C runtime delivers it, or -1 at the end: in text mode a
// CR LF pair reads as one line feed and a CTRL+Z byte ends the file.
int ReadChar(StreamFile::Impl& stream) {
    const std::string& data = *stream.data;
    if (stream.atEnd || stream.position >= data.size())
        return -1;
    char c = data[stream.position++];
    if (stream.text) {
        if (c == '\x1a') {
            stream.atEnd = true;
            return -1;
        }
        if (c == '\r' && stream.position < data.size() && data[stream.position] == '\n') {
            ++stream.position;
            c = '\n';
        }
    }
    return static_cast<unsigned char>(c);
}

// The stream's own gate: a read or write can fail (a read error, a full disk) as the file
// system under it can.
bool StreamCallFails(const char* call, const StreamFile::Impl& stream) {
    return sim::Machine::Active().CallFails(call, stream.path);
}

std::size_t WriteBytes(StreamFile::Impl& stream, const void* data, std::size_t size) {
    const auto* in = static_cast<const char*>(data);
    std::string bytes;
    bytes.reserve(size + size / 16);
    // Text mode writes "\r\n" for every "\n"; the runs between line breaks go whole.
    for (std::size_t start = 0; start < size;) {
        const void* found = stream.text ? std::memchr(in + start, '\n', size - start) : nullptr;
        const std::size_t end = found != nullptr
                                    ? static_cast<std::size_t>(static_cast<const char*>(found) - in)
                                    : size;
        bytes.append(in + start, end - start);
        if (end == size)
            break;
        bytes += "\r\n";
        start = end + 1;
    }
    std::string& file = *stream.data;
    if (stream.append)
        stream.position = file.size();
    if (stream.position > file.size())
        file.resize(stream.position, '\0');
    file.replace(stream.position, std::min(bytes.size(), file.size() - stream.position), bytes);
    stream.position += bytes.size();
    return size;
}

void SeekTo(StreamFile::Impl& stream, std::size_t position) {
    stream.position = position;
    stream.atEnd = false;
    // Back at the start, a reader begins a new pass over the lines.
    if (position == 0 && sim::Machine::HasActive())
        stream.stream = sim::Machine::Active().nextStream++;
}

} // namespace

bool StreamFile::Failed() const {
    return impl_ && impl()->failed;
}

bool StreamFile::GetLine(char* buffer, int size) {
    if (!impl_)
        return false;
    if (StreamCallFails("StreamFile::GetLine", *impl())) {
        impl()->failed = true;
        return false;
    }
    if (!impl()->reading || size <= 0)
        return false;
    int count = 0;
    while (count < size - 1) {
        int c = ReadChar(*impl());
        if (c < 0)
            break;
        buffer[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (count == 0) {
        // The end of the file is recorded too: whatever follows is no longer the line's.
        sim::Machine::Active().FileCallReturned(
            {"GetLine", impl()->path, "", false, 0, impl()->stream});
        return false;
    }
    buffer[count] = '\0';
    sim::Machine::Active().FileCallReturned(
        {"GetLine", impl()->path, std::string(buffer, count), true, 0, impl()->stream});
    return true;
}

bool StreamFile::PutText(const std::string& text) {
    if (!impl_)
        return false;
    const bool fails = StreamCallFails("StreamFile::PutText", *impl());
    if ((fails && !sim::Machine::Active().FailingHalfWritten()) || !impl()->writing)
        return false;
    // A C string ends at its first zero byte.
    const std::size_t length = text.find('\0');
    const std::size_t size = length == std::string::npos ? text.size() : length;
    return WriteBytes(*impl(), text.data(), fails ? size / 2 : size) == size && !fails;
}

// fwrite: one that runs out of disk part way has written the first part and says how much.
std::size_t StreamFile::Write(const void* data, std::size_t size) {
    if (!impl_)
        return 0;
    const bool fails = StreamCallFails("StreamFile::Write", *impl());
    if ((fails && !sim::Machine::Active().FailingHalfWritten()) || !impl()->writing)
        return 0;
    return WriteBytes(*impl(), data, fails ? size / 2 : size);
}

std::size_t StreamFile::Read(void* buffer, std::size_t size) {
    if (!impl_ || StreamCallFails("StreamFile::Read", *impl()) || !impl()->reading)
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t count = 0;
    for (int c; count < size && (c = ReadChar(*impl())) >= 0;)
        out[count++] = static_cast<char>(c);
    return count;
}

bool StreamFile::Seek(long offset, int origin) {
    if (!impl_ || StreamCallFails("StreamFile::Seek", *impl()))
        return false;
    long base = origin == 2   ? static_cast<long>(impl()->data->size())
                : origin == 1 ? static_cast<long>(impl()->position)
                              : 0;
    if (base + offset < 0)
        return false;
    SeekTo(*impl(), static_cast<std::size_t>(base + offset));
    return true;
}

long StreamFile::Tell() {
    if (!impl_)
        return -1L;
    sim::Machine::Active().CallPasses("StreamFile::Tell", impl()->path);
    return static_cast<long>(impl()->position);
}

// rewind reports nothing; it cannot be seen to fail.
void StreamFile::Rewind() {
    if (!impl_)
        return;
    sim::Machine::Active().CallPasses("StreamFile::Rewind", impl()->path);
    SeekTo(*impl(), 0);
}

void StreamFile::ImplTraits::Close(Impl* impl) {
    if (sim::Machine::HasActive()) {
        sim::Machine::Active().CallPasses("StreamFile::Close", impl->path);
        if (impl->node != nullptr)
            --impl->node->openStreams;
    }
    delete impl;
}

} // namespace platform
