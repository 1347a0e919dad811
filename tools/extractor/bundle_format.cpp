#include "bundle_format.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace bundle {
namespace {

void PutWord(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetWord(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

constexpr std::size_t kCrcOffset = kTrailerSize - 4;

} // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

std::uint32_t TrailerCrc(const unsigned char* trailerBytes, std::uint32_t crcOfPayload) {
    return Crc32(crcOfPayload, trailerBytes, kCrcOffset);
}

std::string EncodeTrailer(Trailer trailer, std::uint32_t crcOfPayload) {
    std::string bytes(kMagic, kMagicSize);
    PutWord(bytes, trailer.payloadSize);
    PutWord(bytes, trailer.entryCount);
    PutWord(bytes, static_cast<std::uint32_t>(trailer.unpackedSize));
    PutWord(bytes, static_cast<std::uint32_t>(trailer.unpackedSize >> 32));
    PutWord(bytes, TrailerCrc(reinterpret_cast<const unsigned char*>(bytes.data()), crcOfPayload));
    return bytes;
}

bool DecodeTrailer(const unsigned char* bytes, std::uint64_t fileSize, Trailer* trailer) {
    if (fileSize < kTrailerSize || std::memcmp(bytes, kMagic, kMagicSize) != 0)
        return false;
    trailer->payloadSize = GetWord(bytes + kMagicSize);
    trailer->entryCount = GetWord(bytes + kMagicSize + 4);
    trailer->unpackedSize =
        GetWord(bytes + kMagicSize + 8) | std::uint64_t{GetWord(bytes + kMagicSize + 12)} << 32;
    trailer->crc = GetWord(bytes + kCrcOffset);
    return trailer->payloadSize > 0 && trailer->payloadSize <= fileSize - kTrailerSize;
}

bool CheckAppendix(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer,
                   std::uint64_t* payloadStart) {
    unsigned char trailerBytes[kTrailerSize];
    if (fileSize < kTrailerSize || !read(fileSize - kTrailerSize, trailerBytes, kTrailerSize) ||
        !DecodeTrailer(trailerBytes, fileSize, trailer))
        return false;
    *payloadStart = fileSize - kTrailerSize - trailer->payloadSize;
    constexpr std::size_t kPiece = 64 * 1024;
    std::string buffer(kPiece, '\0');
    std::uint32_t crc = 0;
    std::uint64_t offset = *payloadStart;
    for (std::uint32_t left = trailer->payloadSize; left > 0;) {
        const std::size_t piece = left < kPiece ? left : kPiece;
        if (!read(offset, &buffer[0], piece))
            return false;
        crc = Crc32(crc, buffer.data(), piece);
        offset += piece;
        left -= static_cast<std::uint32_t>(piece);
    }
    return TrailerCrc(trailerBytes, crc) == trailer->crc;
}

namespace {

std::string NamedEntry(char kind, const std::string& name) {
    std::string bytes(1, kind);
    bytes += static_cast<char>(name.size() & 0xFF);
    bytes += static_cast<char>((name.size() >> 8) & 0xFF);
    return bytes + name;
}

} // namespace

std::string FolderEntry(const std::string& name) {
    return NamedEntry(kFolderEntry, name);
}

std::string FileEntryHeader(const std::string& name, std::uint32_t size) {
    std::string bytes = NamedEntry(kFileEntry, name);
    PutWord(bytes, size);
    return bytes;
}

std::string EndEntry() {
    return std::string(1, kEndEntry);
}

bool IsPlainRelativeName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameSize)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('\\', start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ')
            return false;
        for (unsigned char c : part) {
            if (c < 32 || std::strchr("<>:\"/|?*", c) != nullptr)
                return false;
        }
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// Takes `bytes` more bytes of the current field into pending_; true once it is complete.
bool EntryReader::Need(std::size_t bytes, const char*& data, std::size_t& size) {
    const std::size_t take = std::min(bytes - pending_.size(), size);
    pending_.append(data, take);
    data += take;
    size -= take;
    return pending_.size() == bytes;
}

bool EntryReader::EntryDone() {
    ++entries_;
    pending_.clear();
    state_ = State::Kind;
    return true;
}

bool EntryReader::Feed(const char* data, std::size_t size) {
    if (failed_)
        return false;
    while (size > 0 || (state_ == State::Data && remaining_ == 0)) {
        switch (state_) {
        case State::Kind:
            kind_ = *data++;
            --size;
            if (kind_ == kEndEntry) {
                state_ = State::Done;
                break;
            }
            if (kind_ != kFolderEntry && kind_ != kFileEntry)
                return Fail();
            state_ = State::NameSize;
            break;
        case State::NameSize:
            if (!Need(2, data, size))
                return true;
            nameSize_ = static_cast<unsigned char>(pending_[0]) |
                        static_cast<std::size_t>(static_cast<unsigned char>(pending_[1])) << 8;
            pending_.clear();
            if (nameSize_ == 0 || nameSize_ > kMaxNameSize)
                return Fail();
            state_ = State::Name;
            break;
        case State::Name:
            if (!Need(nameSize_, data, size))
                return true;
            name_ = pending_;
            pending_.clear();
            if (!IsPlainRelativeName(name_))
                return Fail();
            if (kind_ == kFolderEntry) {
                if (!sink_.Folder(name_))
                    return Fail();
                EntryDone();
            } else {
                state_ = State::FileSize;
            }
            break;
        case State::FileSize:
            if (!Need(4, data, size))
                return true;
            remaining_ = GetWord(reinterpret_cast<const unsigned char*>(pending_.data()));
            pending_.clear();
            if (!sink_.BeginFile(name_, remaining_))
                return Fail();
            state_ = State::Data;
            break;
        case State::Data: {
            const std::size_t take = remaining_ < size ? remaining_ : size;
            if (take > 0 && !sink_.FileData(data, take))
                return Fail();
            data += take;
            size -= take;
            remaining_ -= static_cast<std::uint32_t>(take);
            if (remaining_ == 0) {
                if (!sink_.EndFile())
                    return Fail();
                EntryDone();
            }
            break;
        }
        case State::Done:
            return Fail(); // bytes after the end
        }
    }
    return true;
}

std::string ArgumentsAfterProgram(const std::string& commandLine) {
    std::size_t pos = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const std::size_t close = commandLine.find('"', 1);
        pos = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        pos = commandLine.find_first_of(" \t");
        if (pos == std::string::npos)
            pos = commandLine.size();
    }
    pos = commandLine.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : commandLine.substr(pos);
}

} // namespace bundle
