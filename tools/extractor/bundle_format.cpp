/*
 * Reads and writes a bundle appended to a Windows program. A trailer at the end of the appendix
 * locates a compressed payload, and a CRC guards the whole file, less the PE checksum field, the
 * certificate directory entry and the CRC itself. CheckBundle parses the PE headers with
 * ReadSigningFields, finds where the appendix ends (before any certificate table), decodes the
 * trailer and streams the file through WholeFileCrc. A Decoder from MakeDecoder unpacks the
 * payload and hands its output to EntryReader. EntryReader is a resumable state machine that
 * parses folder, file and end entries from any split of the bytes and passes them to its sink.
 * FolderEntry, FileEntryHeader and EndEntry write the entry layout that the reader parses.
 */
#include "bundle_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <LzmaDec.h>
#include <zlib.h>

namespace bundle {
namespace {

// Little-endian, low byte first: 0x01020304 appends the bytes 04 03 02 01.
void PutWord(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The low 32 bits go first, then the high 32 bits, matching GetLong.
void PutLong(std::string& bytes, std::uint64_t value) {
    PutWord(bytes, static_cast<std::uint32_t>(value));
    PutWord(bytes, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t GetWord(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint64_t GetLong(const unsigned char* bytes) {
    return GetWord(bytes) | std::uint64_t{GetWord(bytes + 4)} << 32;
}

std::uint16_t GetHalf(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The CRC field is the trailer's last four bytes, so the stored CRC never covers itself.
constexpr std::size_t kCrcOffset = kTrailerSize - 4;

// Reads each field at a fixed offset after the magic, and EncodeTrailer must write the same
// layout. It returns false only for a wrong magic; the values themselves are checked by
// CheckBundle.
bool DecodeTrailer(const unsigned char* bytes, Trailer* trailer) {
    if (std::memcmp(bytes, kMagic, kMagicSize) != 0)
        return false;
    trailer->version = GetWord(bytes + 8);
    // The compression value is cast without checking here; CheckBundle rejects unknown kinds.
    trailer->compression = static_cast<Compression>(GetWord(bytes + 12));
    trailer->payloadStart = GetLong(bytes + 16);
    trailer->payloadSize = GetLong(bytes + 24);
    trailer->unpackedSize = GetLong(bytes + 32);
    trailer->entryCount = GetWord(bytes + 40);
    trailer->crc = GetWord(bytes + kCrcOffset);
    return true;
}

} // namespace

// zlib's crc32 takes a uInt length, so large inputs are fed in pieces of at most 2^30 bytes,
// carrying the running value along. A size of 0 returns crc unchanged.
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

std::string EncodeTrailer(const Trailer& trailer) {
    std::string bytes(kMagic, kMagicSize);
    PutWord(bytes, trailer.version);
    PutWord(bytes, static_cast<std::uint32_t>(trailer.compression));
    PutLong(bytes, trailer.payloadStart);
    PutLong(bytes, trailer.payloadSize);
    PutLong(bytes, trailer.unpackedSize);
    PutWord(bytes, trailer.entryCount);
    PutWord(bytes, trailer.crc);
    return bytes;
}

// Finds the PE checksum field and the certificate table's directory entry so that both can be left
// out of the CRC, and reads the table's offset and size. It returns false when the headers are too
// short, are not a PE image, or have fewer than five data directories.
bool ReadSigningFields(const unsigned char* headers, std::size_t size, SigningFields* fields) {
    // The DOS header's "MZ" and the PE header's offset; "PE\0\0"; the file header (20
    // bytes); the optional header, whose magic tells where its data directories begin.
    constexpr std::size_t kPeOffsetField = 0x3C;
    constexpr std::size_t kFileHeaderSize = 20;
    constexpr std::size_t kChecksumField = 64;
    constexpr std::size_t kCertificateEntry = 4; // IMAGE_DIRECTORY_ENTRY_SECURITY
    if (size < kPeOffsetField + 4 || headers[0] != 'M' || headers[1] != 'Z')
        return false;
    // The DOS header keeps the file offset of the "PE\0\0" signature at 0x3C.
    const std::uint32_t pe = GetWord(headers + kPeOffsetField);
    const std::size_t optional = std::size_t{pe} + 4 + kFileHeaderSize;
    // pe > size is tested first, so size - pe cannot wrap. The remaining bytes must hold the
    // signature, the file header and the two-byte optional-header magic.
    if (pe > size || size - pe < 4 + kFileHeaderSize + 2 ||
        std::memcmp(headers + pe, "PE\0\0", 4) != 0)
        return false;
    const std::uint16_t magic = GetHalf(headers + optional);
    // 0x10B and 0x20B are the PE32 and PE32+ optional-header magics, whose data directories start
    // 96 and 112 bytes in. Any other magic leaves directories equal to optional, which the next
    // check refuses.
    const std::size_t directories = optional + (magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0);
    // The directory count is the four bytes just before the first directory.
    const std::size_t countField = directories - 4;
    // There must be room for entries 0 to 4, eight bytes each, the certificate entry being the
    // fifth.
    if (directories == optional || size < directories + 8 * (kCertificateEntry + 1))
        return false;
    // The count must reach index 4, or the certificate entry is not part of the image.
    if (GetWord(headers + countField) <= kCertificateEntry)
        return false;
    fields->checksumOffset = optional + kChecksumField;
    fields->certificateEntryOffset = directories + 8 * kCertificateEntry;
    fields->certificateOffset = GetWord(headers + fields->certificateEntryOffset);
    fields->certificateSize = GetWord(headers + fields->certificateEntryOffset + 4);
    return true;
}

// Hashes the parts of the chunk outside the two fields. Sorting the fields keeps the walk moving
// forward, and a field that straddles two chunks is skipped partly in each. Example with the
// checksum at 216 and the entry at 296: the chunk [0, 300) hashes 0–216 and 220–296, and the next
// chunk from 300 skips 300–304 and hashes from 304.
void WholeFileCrc::AddOutside(std::uint64_t start, std::uint64_t end, const unsigned char* bytes) {
    // [start, end) of the file, less the two fields; bytes holds [start, end).
    struct Range {
        std::uint64_t from, to;
    };
    Range left[2] = {{fields_.checksumOffset, fields_.checksumOffset + 4},
                     {fields_.certificateEntryOffset, fields_.certificateEntryOffset + 8}};
    if (left[0].from > left[1].from)
        std::swap(left[0], left[1]);
    // at is the first file offset that is neither hashed nor skipped yet.
    std::uint64_t at = start;
    for (const Range& range : left) {
        // A field lying wholly before at, or at or after end, does not touch this chunk.
        if (range.to <= at || range.from >= end)
            continue;
        if (range.from > at)
            crc_ = Crc32(crc_, bytes + (at - start), static_cast<std::size_t>(range.from - at));
        at = std::min(range.to, end);
    }
    if (at < end)
        crc_ = Crc32(crc_, bytes + (at - start), static_cast<std::size_t>(end - at));
}

// Chunks must come in file order from offset 0, since offset_ alone records where the bytes lie in
// the file.
void WholeFileCrc::Add(const void* data, std::size_t size) {
    AddOutside(offset_, offset_ + size, static_cast<const unsigned char*>(data));
    offset_ += size;
}

// The order of checks matters. The signing fields come first because they decide where the
// appendix ends, then the trailer is checked, and last the CRC pass reads the whole file.
// trailerOut is filled as soon as the trailer decodes, even if a later check fails.
CheckResult CheckBundle(std::uint64_t fileSize, const ReadAt& read, Trailer* trailerOut) {
    unsigned char headers[kHeaderBytes];
    // A file shorter than kHeaderBytes is read whole, and ReadSigningFields refuses it if it is
    // too short.
    const std::size_t headerSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeaderBytes));
    SigningFields fields;
    if (!read(0, headers, headerSize) || !ReadSigningFields(headers, headerSize, &fields))
        return CheckResult::Damaged;
    // Nothing of the appendix may lie in the headers that say where it ends.
    const std::uint64_t headersEnd = fields.certificateEntryOffset + 8;
    // Signed, the certificate table must end the file, and the appendix ends where it begins.
    std::uint64_t end = fileSize;
    // Any nonzero offset or size marks the file as signed. Example: a 10000-byte file with a
    // 1000-byte table at 9000 ends its appendix at 9000. A table that does not end exactly at the
    // file's end is damage.
    if (fields.certificateOffset != 0 || fields.certificateSize != 0) {
        if (fields.certificateOffset < headersEnd ||
            std::uint64_t{fields.certificateOffset} + fields.certificateSize != fileSize)
            return CheckResult::Damaged;
        end = fields.certificateOffset;
    }
    unsigned char trailerBytes[kTrailerSize];
    Trailer& trailer = *trailerOut;
    if (end < headersEnd + kTrailerSize || !read(end - kTrailerSize, trailerBytes, kTrailerSize) ||
        !DecodeTrailer(trailerBytes, &trailer))
        return CheckResult::Damaged;
    // A higher version is told apart from damage as NewerFormat, while a lower one is damage.
    if (trailer.version != kFormatVersion)
        return trailer.version > kFormatVersion ? CheckResult::NewerFormat : CheckResult::Damaged;
    if (trailer.compression != Compression::None && trailer.compression != Compression::Zlib &&
        trailer.compression != Compression::Lzma)
        return CheckResult::Damaged;
    // The payload lies after the program's headers and ends less than kAlignment bytes
    // before the trailer.
    const std::uint64_t trailerStart = end - kTrailerSize;
    // Example: with trailerStart 1000, payloadStart 600 and size 390, 10 bytes of padding remain,
    // which are accepted only if 10 < kAlignment. The tests are ordered so that no subtraction can
    // wrap.
    if (trailer.payloadSize == 0 || trailer.payloadStart < headersEnd ||
        trailer.payloadStart > trailerStart ||
        trailer.payloadSize > trailerStart - trailer.payloadStart ||
        trailerStart - trailer.payloadStart - trailer.payloadSize >= kAlignment)
        return CheckResult::Damaged;

    WholeFileCrc crc(fields);
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<unsigned char> buffer(kPiece);
    // The CRC runs from offset 0 up to its own four bytes, so under a signature it also leaves out
    // the certificate table.
    const std::uint64_t covered = end - 4;
    // The file is read in 64 KiB pieces at crc.Offset(), so chunks reach WholeFileCrc in order. A
    // failed read counts as damage.
    while (crc.Offset() < covered) {
        const std::uint64_t left = covered - crc.Offset();
        const std::size_t piece = left < kPiece ? static_cast<std::size_t>(left) : kPiece;
        if (!read(crc.Offset(), buffer.data(), piece))
            return CheckResult::Damaged;
        crc.Add(buffer.data(), piece);
    }
    return crc.Value() == trailer.crc ? CheckResult::Valid : CheckResult::Damaged;
}

namespace {

// The layout is a kind byte, a two-byte little-endian length, then the name bytes, as the NameSize
// and Name states read them.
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

// The named entry is followed by a 4-byte size and an 8-byte time, the 12 bytes the FileSize state
// reads. The file's data follows this header.
std::string FileEntryHeader(const std::string& name, std::uint32_t size,
                            std::uint64_t lastWriteTime) {
    std::string bytes = NamedEntry(kFileEntry, name);
    PutWord(bytes, size);
    PutLong(bytes, lastWriteTime);
    return bytes;
}

std::string EndEntry() {
    return std::string(1, kEndEntry);
}

// Accepts backslash-separated names whose parts are non-empty, are not "." or "..", do not end in
// a dot or blank, and hold no control character or any of <>:"/|?*. For example "Tools\\a.txt"
// passes, while "\\a", "a\\\\b", "a.\\b" and "..\\a" fail.
bool IsPlainRelativeName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameSize)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('\\', start);
        // A length of npos takes the rest of the name as the last part.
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
    // Example: NameSize needs 2 bytes. If one byte is fed, pending_ holds 1, this returns false
    // and Feed returns true to wait; the next call takes one more byte and completes the field.
    // Each caller clears pending_ after using the field.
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

// Parses input split at any point, keeping its place between calls. After the first failure this
// and every later call return false. Any byte after the end entry fails.
bool EntryReader::Feed(const char* data, std::size_t size) {
    if (failed_)
        return false;
    // The second condition lets a zero-size file finish with no input left. BeginFile sets
    // remaining_ to 0, and the Data state then calls EndFile at once.
    while (size > 0 || (state_ == State::Data && remaining_ == 0)) {
        switch (state_) {
        case State::Kind:
            kind_ = *data++;
            --size;
            // This break leaves only the switch; the loop goes on, and any further byte reaches
            // Done and fails.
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
            nameSize_ = GetHalf(reinterpret_cast<const unsigned char*>(pending_.data()));
            pending_.clear();
            // A zero or over-limit size is refused before any name bytes are buffered.
            if (nameSize_ == 0 || nameSize_ > kMaxNameSize)
                return Fail();
            state_ = State::Name;
            break;
        case State::Name:
            if (!Need(nameSize_, data, size))
                return true;
            name_ = pending_;
            pending_.clear();
            // The name is checked before the sink ever sees it.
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
        case State::FileSize: {
            // The size, then the last-write time.
            if (!Need(12, data, size))
                return true;
            const auto* field = reinterpret_cast<const unsigned char*>(pending_.data());
            remaining_ = GetWord(field);
            const std::uint64_t lastWriteTime = GetLong(field + 4);
            pending_.clear();
            if (!sink_.BeginFile(name_, remaining_, lastWriteTime))
                return Fail();
            state_ = State::Data;
            break;
        }
        case State::Data: {
            // Only the current file's bytes are taken; the rest of the input stays for the next
            // entry's kind byte.
            const std::size_t take = remaining_ < size ? remaining_ : size;
            if (take > 0 && !sink_.FileData(data, take))
                return Fail();
            data += take;
            size -= take;
            // take never exceeds remaining_, so it fits in 32 bits.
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

// ---- Decoders ----

namespace {

constexpr std::size_t kOutputPiece = 64 * 1024;

// Passes the payload through unchanged. Stored data has no end mark, so it always counts as
// finished.
class StoredDecoder : public Decoder {
  public:
    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        return size == 0 || out(reinterpret_cast<const char*>(data), size);
    }
    bool Finished() const override { return true; }
};

class ZlibDecoder : public Decoder {
  public:
    // If inflateInit fails, ready_ stays false, so MakeDecoder returns nullptr and the destructor
    // skips inflateEnd.
    ZlibDecoder() : output_(kOutputPiece) { ready_ = inflateInit(&stream_) == Z_OK; }
    ~ZlibDecoder() override {
        if (ready_)
            inflateEnd(&stream_);
    }
    ZlibDecoder(const ZlibDecoder&) = delete;
    ZlibDecoder& operator=(const ZlibDecoder&) = delete;
    bool Ready() const { return ready_; }

    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        while (size > 0) {
            if (finished_)
                return false; // bytes after the stream's end
            // avail_in is a uInt, so larger inputs go in pieces of at most 2^30 bytes.
            const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
            stream_.next_in = const_cast<Bytef*>(data);
            stream_.avail_in = piece;
            // inflate is called again while it fills the whole output buffer, since more output
            // may still be pending. Each filled buffer goes to out.
            do {
                stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
                stream_.avail_out = static_cast<uInt>(output_.size());
                const int status = inflate(&stream_, Z_NO_FLUSH);
                // Z_BUF_ERROR only means no progress was possible on this call, so it is not
                // treated as an error.
                if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                    return false;
                const std::size_t produced = output_.size() - stream_.avail_out;
                if (produced > 0 && !out(output_.data(), produced))
                    return false;
                if (status == Z_STREAM_END) {
                    finished_ = true;
                    break;
                }
            } while (stream_.avail_out == 0);
            // used is the input actually consumed. If the stream ended before all given bytes were
            // used, the trailing bytes are refused.
            const std::size_t used = piece - stream_.avail_in;
            if (finished_ && used < size)
                return false;
            data += used;
            size -= used;
        }
        return true;
    }
    bool Finished() const override { return finished_; }

  private:
    z_stream stream_ = {};
    std::vector<char> output_;
    bool ready_ = false;
    bool finished_ = false;
};

// Allocator callbacks for LzmaDec, which passes itself as the ignored first argument.
void* LzmaAllocate(void*, std::size_t size) {
    return std::malloc(size);
}
void LzmaRelease(void*, void* address) {
    std::free(address);
}
ISzAlloc lzmaAllocator = {LzmaAllocate, LzmaRelease};

// The stream as an .lzma file holds it: 5 bytes of properties (the dictionary's size among
// them), 8 of unpacked size (not relied on), then the data, ended by the end mark.
class LzmaDecoder : public Decoder {
  public:
    LzmaDecoder() : output_(kOutputPiece) { LzmaDec_Construct(&state_); }
    ~LzmaDecoder() override { LzmaDec_Free(&state_, &lzmaAllocator); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        constexpr std::size_t kHeaderSize = LZMA_PROPS_SIZE + 8;
        // The 13 header bytes may arrive over several calls, and nothing is decoded until all of
        // them are in.
        while (header_.size() < kHeaderSize && size > 0) {
            header_ += static_cast<char>(*data++);
            --size;
        }
        if (header_.size() < kHeaderSize)
            return true;
        if (!allocated_) {
            const auto* properties = reinterpret_cast<const unsigned char*>(header_.data());
            // Bytes 1–4 of the properties hold the dictionary size, which is capped at
            // kMaxLzmaDictionary before anything is allocated. allocated_ makes this setup run
            // once.
            if (GetWord(properties + 1) > kMaxLzmaDictionary ||
                LzmaDec_Allocate(&state_, properties, LZMA_PROPS_SIZE, &lzmaAllocator) != SZ_OK)
                return false;
            LzmaDec_Init(&state_);
            allocated_ = true;
        }
        // The loop runs while input remains, and with no input until the end mark, so that
        // buffered output is drained. It stops when a call neither consumes nor produces anything.
        while (size > 0 || !finished_) {
            if (finished_)
                return false; // bytes after the end mark
            SizeT produced = output_.size();
            SizeT used = size;
            ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
            // LZMA_FINISH_ANY lets decoding stop at any buffer boundary without requiring the
            // stream's end.
            if (LzmaDec_DecodeToBuf(&state_, reinterpret_cast<Byte*>(output_.data()), &produced,
                                    data, &used, LZMA_FINISH_ANY, &status) != SZ_OK)
                return false;
            data += used;
            size -= used;
            if (produced > 0 && !out(output_.data(), produced))
                return false;
            if (status == LZMA_STATUS_FINISHED_WITH_MARK)
                finished_ = true;
            else if (used == 0 && produced == 0)
                break; // needs more input
        }
        return true;
    }
    bool Finished() const override { return finished_; }

  private:
    CLzmaDec state_;
    std::string header_;
    std::vector<char> output_;
    bool allocated_ = false;
    bool finished_ = false;
};

} // namespace

// Returns nullptr when zlib cannot initialise or the value is none of the three kinds.
std::unique_ptr<Decoder> MakeDecoder(Compression compression) {
    switch (compression) {
    case Compression::None:
        return std::unique_ptr<Decoder>(new StoredDecoder);
    case Compression::Zlib: {
        std::unique_ptr<ZlibDecoder> decoder(new ZlibDecoder);
        if (!decoder->Ready())
            return nullptr;
        return decoder;
    }
    case Compression::Lzma:
        return std::unique_ptr<Decoder>(new LzmaDecoder);
    }
    return nullptr;
}

// Example: for a quoted program path followed by two blanks and "/S /D", the result is "/S /D". A
// bare "x.exe" gives an empty string, and an unclosed quote makes the whole line the program name,
// so the result is empty.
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
