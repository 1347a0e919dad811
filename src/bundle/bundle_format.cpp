/*
 * Reads and writes a bundle appended to a Windows program file: file data, then an index of folder
 * and file entries, then a fixed-size trailer that ends the appendix, which lies at the file's end
 * or, when the program is signed, where its certificate table begins. LocateTrailer finds and
 * checks the trailer with the help of the PE headers, and CheckBundle then takes a CRC-32 of the
 * file up to the trailer's own CRC field, leaving out the checksum and certificate-entry fields
 * that signing rewrites. ReadIndex parses the index the trailer points at and checks it against
 * the trailer. ReadFileBytes streams one entry's data through the decoder MakeDecoder picks,
 * checking its size and CRC. Every number is little-endian, and every read goes through the
 * caller's ReadAt.
 */
#include "bundle/bundle_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <LzmaDec.h>
#include <zlib.h>

namespace bundle {
namespace {

// Appends value as four bytes, lowest first; PutLong writes the low word and then the high word,
// the order GetLong reads back.
void PutWord(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutLong(std::string& bytes, std::uint64_t value) {
    PutWord(bytes, static_cast<std::uint32_t>(value));
    PutWord(bytes, static_cast<std::uint32_t>(value >> 32));
}

// Reads four little-endian bytes; the caller must already have checked that all four lie inside
// its buffer.
std::uint32_t GetWord(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

std::uint64_t GetLong(const unsigned char* bytes) {
    return GetWord(bytes) | std::uint64_t{GetWord(bytes + 4)} << 32;
}

// Two little-endian bytes, used for name lengths and for the optional header's magic.
std::uint16_t GetHalf(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The trailer's CRC is its last four bytes, so CheckBundle's coverage stops just before them.
constexpr std::size_t kCrcOffset = kTrailerSize - 4;

// Fails only on a wrong magic; version, compression and ranges are judged by LocateTrailer. The
// offsets follow the order EncodeTrailer writes the fields in after the magic.
bool DecodeTrailer(const unsigned char* bytes, Trailer* trailer) {
    if (std::memcmp(bytes, kMagic, kMagicSize) != 0)
        return false;
    trailer->version = GetWord(bytes + 8);
    trailer->compression = static_cast<Compression>(GetWord(bytes + 12));
    trailer->payloadStart = GetLong(bytes + 16);
    trailer->payloadSize = GetLong(bytes + 24);
    trailer->unpackedSize = GetLong(bytes + 32);
    trailer->entryCount = GetWord(bytes + 40);
    trailer->crc = GetWord(bytes + kCrcOffset);
    return true;
}

} // namespace

// Calls zlib's crc32 on pieces of at most 1 GiB, because its length is a uInt; chaining gives the
// same value as one call over all the bytes, and a size of 0 returns crc unchanged, so Crc32(0, p,
// 0) is 0.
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

// The magic, then each field little-endian with the CRC last; the result must be kTrailerSize
// bytes long for DecodeTrailer and kCrcOffset to read it back.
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

// Finds, within the first size bytes of a PE file, where the optional header's CheckSum and the
// certificate table's data-directory entry lie, and reads that entry. Example: with the PE offset
// 0x80 the optional header starts at 0x98; for PE32 the directories start at 0x98 + 96 = 0xF8, the
// checksum lies at 0xD8 and the certificate entry at 0xF8 + 32 = 0x118.
bool ReadSigningFields(const unsigned char* headers, std::size_t size, SigningFields* fields) {
    // The DOS header's "MZ" and the PE header's offset; "PE\0\0"; the file header (20
    // bytes); the optional header, whose magic tells where its data directories begin.
    constexpr std::size_t kPeOffsetField = 0x3C;
    constexpr std::size_t kFileHeaderSize = 20;
    constexpr std::size_t kChecksumField = 64;
    constexpr std::size_t kCertificateEntry = 4; // IMAGE_DIRECTORY_ENTRY_SECURITY
    // The PE offset field, bytes 0x3C to 0x3F, must be inside the buffer.
    if (size < kPeOffsetField + 4 || headers[0] != 'M' || headers[1] != 'Z')
        return false;
    const std::uint32_t pe = GetWord(headers + kPeOffsetField);
    const std::size_t optional = std::size_t{pe} + 4 + kFileHeaderSize;
    // pe + 26 bytes must fit: the signature, the file header and the two-byte magic; testing pe >
    // size first keeps size - pe from wrapping.
    if (pe > size || size - pe < 4 + kFileHeaderSize + 2 ||
        std::memcmp(headers + pe, "PE\0\0", 4) != 0)
        return false;
    const std::uint16_t magic = GetHalf(headers + optional);
    // 0x10B is PE32 and 0x20B is PE32+; any other magic leaves directories equal to optional,
    // which the next test refuses.
    const std::size_t directories = optional + (magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0);
    const std::size_t countField = directories - 4;
    // The five directory entries up to and including the certificate entry must lie inside the
    // buffer.
    if (directories == optional || size < directories + 8 * (kCertificateEntry + 1))
        return false;
    // NumberOfRvaAndSizes, the word just before the directories, must cover entry 4, so a header
    // with four or fewer directories is refused.
    if (GetWord(headers + countField) <= kCertificateEntry)
        return false;
    fields->checksumOffset = optional + kChecksumField;
    fields->certificateEntryOffset = directories + 8 * kCertificateEntry;
    // The entry holds a file offset and a size; LocateTrailer treats both being zero as an
    // unsigned program.
    fields->certificateOffset = GetWord(headers + fields->certificateEntryOffset);
    fields->certificateSize = GetWord(headers + fields->certificateEntryOffset + 4);
    return true;
}

// Hashes the part of [start, end) outside the two ranges, walking them in file order; a range cut
// by a block edge is skipped piece by piece over consecutive calls. Example: with the checksum at
// 0xD8 and the entry at 0x118, the block [0, 0x10000) adds [0, 0xD8), [0xDC, 0x118) and [0x120,
// 0x10000).
void WholeFileCrc::AddOutside(std::uint64_t start, std::uint64_t end, const unsigned char* bytes) {
    // [start, end) of the file, less the two fields; bytes holds [start, end).
    struct Range {
        std::uint64_t from, to;
    };
    Range left[2] = {{fields_.checksumOffset, fields_.checksumOffset + 4},
                     {fields_.certificateEntryOffset, fields_.certificateEntryOffset + 8}};
    // Sorted so that at only ever moves forward.
    if (left[0].from > left[1].from)
        std::swap(left[0], left[1]);
    std::uint64_t at = start;
    for (const Range& range : left) {
        // A range wholly before at, or starting at or after end, cuts nothing out of this block.
        if (range.to <= at || range.from >= end)
            continue;
        if (range.from > at)
            crc_ = Crc32(crc_, bytes + (at - start), static_cast<std::size_t>(range.from - at));
        // Capped at end: a range running past the block leaves nothing more to hash here, and the
        // next block resumes the skip.
        at = std::min(range.to, end);
    }
    if (at < end)
        crc_ = Crc32(crc_, bytes + (at - start), static_cast<std::size_t>(end - at));
}

// Blocks must follow each other without gaps, because offset_, advanced here, alone tells where
// each block lies in the file.
void WholeFileCrc::Add(const void* data, std::size_t size) {
    AddOutside(offset_, offset_ + size, static_cast<const unsigned char*>(data));
    offset_ += size;
}

namespace {

// The trailer, where the file's headers say the appendix ends, and the fields signing
// changes; the end of what the CRC covers in *end.
CheckResult LocateTrailer(std::uint64_t fileSize, const ReadAt& read, Trailer* trailerOut,
                          SigningFields* fieldsOut, std::uint64_t* endOut) {
    // Only the first kHeaderBytes, or the whole of a shorter file, are read; header fields lying
    // beyond them make ReadSigningFields fail.
    unsigned char headers[kHeaderBytes];
    const std::size_t headerSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeaderBytes));
    SigningFields& fields = *fieldsOut;
    if (!read(0, headers, headerSize) || !ReadSigningFields(headers, headerSize, &fields))
        return CheckResult::Damaged;
    // Nothing of the appendix may lie in the headers that say where it ends.
    const std::uint64_t headersEnd = fields.certificateEntryOffset + 8;
    // Signed, the certificate table must end the file, and the appendix ends where it begins.
    std::uint64_t end = fileSize;
    // Signed: the certificate table must start after the header fields and end exactly at the
    // file's end. Example: a table at 0x50000 of 0x2000 bytes needs a file size of 0x52000 and
    // sets end to 0x50000.
    if (fields.certificateOffset != 0 || fields.certificateSize != 0) {
        if (fields.certificateOffset < headersEnd ||
            std::uint64_t{fields.certificateOffset} + fields.certificateSize != fileSize)
            return CheckResult::Damaged;
        end = fields.certificateOffset;
    }
    unsigned char trailerBytes[kTrailerSize];
    Trailer& trailer = *trailerOut;
    // A whole trailer must fit after the header fields, and its last byte is the last byte before
    // end.
    if (end < headersEnd + kTrailerSize || !read(end - kTrailerSize, trailerBytes, kTrailerSize) ||
        !DecodeTrailer(trailerBytes, &trailer))
        return CheckResult::Damaged;
    // A higher version is reported apart so a caller can tell a newer bundle from a broken one; a
    // lower one counts as damage.
    if (trailer.version != kFormatVersion)
        return trailer.version > kFormatVersion ? CheckResult::NewerFormat : CheckResult::Damaged;
    // The cast accepts any word, so only the three known compressions pass.
    if (trailer.compression != Compression::None && trailer.compression != Compression::Zlib &&
        trailer.compression != Compression::Lzma)
        return CheckResult::Damaged;
    // The payload lies after the program's headers and ends less than kAlignment bytes
    // before the trailer.
    const std::uint64_t trailerStart = end - kTrailerSize;
    // The tests run in an order that keeps every subtraction from wrapping. Example: trailerStart
    // 1000, payloadStart 900 and payloadSize 95 leave a gap of 5, which must be below kAlignment;
    // an empty payload is refused.
    if (trailer.payloadSize == 0 || trailer.payloadStart < headersEnd ||
        trailer.payloadStart > trailerStart ||
        trailer.payloadSize > trailerStart - trailer.payloadStart ||
        trailerStart - trailer.payloadStart - trailer.payloadSize >= kAlignment)
        return CheckResult::Damaged;
    *endOut = end;
    return CheckResult::Valid;
}

} // namespace

// Locates and checks the trailer without reading the rest of the file; only CheckBundle compares
// the CRC.
CheckResult ReadTrailer(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer) {
    SigningFields fields;
    std::uint64_t end = 0;
    return LocateTrailer(fileSize, read, trailer, &fields, &end);
}

// ReadTrailer's checks plus the CRC: every byte from offset 0 up to the trailer's CRC field, the
// signing fields left out, must hash to trailer->crc.
CheckResult CheckBundle(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer) {
    SigningFields fields;
    std::uint64_t end = 0;
    const CheckResult located = LocateTrailer(fileSize, read, trailer, &fields, &end);
    if (located != CheckResult::Valid)
        return located;

    WholeFileCrc crc(fields);
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<unsigned char> buffer(kPiece);
    // Example: end 0x30000 gives covered 0x2FFFC, read as pieces of 65536, 65536 and 65532 bytes.
    const std::uint64_t covered = end - 4;
    while (crc.Offset() < covered) {
        const std::uint64_t left = covered - crc.Offset();
        const std::size_t piece = left < kPiece ? static_cast<std::size_t>(left) : kPiece;
        if (!read(crc.Offset(), buffer.data(), piece))
            return CheckResult::Damaged;
        crc.Add(buffer.data(), piece);
    }
    return crc.Value() == trailer->crc ? CheckResult::Valid : CheckResult::Damaged;
}

namespace {

// The kind byte, the name length as two little-endian bytes, then the name; ReadIndex parses the
// same three-byte head.
std::string NamedEntry(char kind, const std::string& name) {
    std::string bytes(1, kind);
    bytes += static_cast<char>(name.size() & 0xFF);
    bytes += static_cast<char>((name.size() >> 8) & 0xFF);
    return bytes + name;
}

// A file entry after its name: size, last-write time, attributes, CRC-32, compression (one
// byte), data start, data size.
constexpr std::size_t kFileFieldsSize = 4 + 8 + 4 + 4 + 1 + 8 + 8;

// ASCII-only case folding that does not depend on the locale; every other byte stays as it is.
char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// A folder entry ends after its name; a file entry adds 37 bytes of fields at offsets 0, 4, 12,
// 16, 20, 21 and 29, where ReadIndex reads them.
std::string EncodeEntry(const IndexEntry& entry) {
    std::string bytes = NamedEntry(entry.folder ? kFolderEntry : kFileEntry, entry.name);
    if (entry.folder)
        return bytes;
    PutWord(bytes, entry.size);
    PutLong(bytes, entry.lastWriteTime);
    PutWord(bytes, entry.attributes);
    PutWord(bytes, entry.crc);
    bytes += static_cast<char>(entry.compression);
    PutLong(bytes, entry.dataStart);
    PutLong(bytes, entry.dataSize);
    return bytes;
}

// A single end byte, which ReadIndex requires to be the index's last byte.
std::string EndEntry() {
    return std::string(1, kEndEntry);
}

bool IsPlainRelativeName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameSize)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('\\', start);
        // With no further backslash, the part runs to the end of the name.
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

// Parses the index and checks it against the trailer; when it returns false, entries may still
// hold the entries read so far.
bool ReadIndex(const ReadAt& read, const Trailer& trailer, std::vector<IndexEntry>* entries) {
    entries->clear();
    // The index is read whole: its size is bounded by its entries' (names of at most
    // kMaxNameSize bytes), which the trailer counts.
    constexpr std::uint64_t kMostEntryBytes = 3 + kMaxNameSize + kFileFieldsSize;
    // Caps the allocation before anything is read: a trailer counting 2 entries allows at most 2 ×
    // kMostEntryBytes + 1 index bytes, the 1 being the end entry.
    if (trailer.payloadSize > std::uint64_t{trailer.entryCount} * kMostEntryBytes + 1)
        return false;
    std::string index(static_cast<std::size_t>(trailer.payloadSize), '\0');
    if (!read(trailer.payloadStart, &index[0], index.size()))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
    std::vector<std::string> folded;
    std::uint64_t unpacked = 0;
    std::size_t at = 0;
    // Stops at the end byte or when the bytes run out; the test after the loop tells the two
    // apart.
    while (at < index.size() && index[at] != kEndEntry) {
        IndexEntry entry;
        const char kind = index[at];
        // The kind byte and both length bytes must be present.
        if ((kind != kFolderEntry && kind != kFileEntry) || index.size() - at < 3)
            return false;
        const std::size_t nameSize = GetHalf(bytes + at + 1);
        at += 3;
        if (index.size() - at < nameSize)
            return false;
        entry.folder = kind == kFolderEntry;
        entry.name = index.substr(at, nameSize);
        at += nameSize;
        if (!IsPlainRelativeName(entry.name))
            return false;
        if (!entry.folder) {
            if (index.size() - at < kFileFieldsSize)
                return false;
            const unsigned char* field = bytes + at;
            entry.size = GetWord(field);
            entry.lastWriteTime = GetLong(field + 4);
            // Attribute bits outside kKeptAttributes are dropped, not refused.
            entry.attributes = GetWord(field + 12) & kKeptAttributes;
            entry.crc = GetWord(field + 16);
            entry.compression = static_cast<Compression>(field[20]);
            entry.dataStart = GetLong(field + 21);
            entry.dataSize = GetLong(field + 29);
            at += kFileFieldsSize;
            // A file is either stored or packed with the trailer's one compression.
            if (entry.compression != Compression::None && entry.compression != trailer.compression)
                return false;
            if (entry.compression == Compression::None && entry.dataSize != entry.size)
                return false;
            // The data must end at or before payloadStart, where the index begins; written so that
            // the subtraction cannot wrap.
            if (entry.dataStart > trailer.payloadStart ||
                entry.dataSize > trailer.payloadStart - entry.dataStart)
                return false;
            unpacked += entry.size;
        }
        // The duplicate keys fold ASCII case, so names that differ only in case count as the same
        // name.
        std::string key = entry.name;
        std::transform(key.begin(), key.end(), key.begin(), FoldCase);
        folded.push_back(std::move(key));
        entries->push_back(std::move(entry));
        // Stops early once more entries have been read than the trailer counts.
        if (entries->size() > trailer.entryCount)
            return false;
    }
    // The end entry closes the index, and the counts are the trailer's.
    if (at + 1 != index.size() || entries->size() != trailer.entryCount ||
        unpacked != trailer.unpackedSize)
        return false;
    // Sorting puts equal keys side by side, so any adjacent equal pair is a duplicate name.
    std::sort(folded.begin(), folded.end());
    return std::adjacent_find(folded.begin(), folded.end()) == folded.end();
}

// Done only when the decoder reached its end, exactly entry.size bytes came out and their CRC-32
// equals entry.crc; OutFailed when out refused bytes; Damaged for every other failure. Example: a
// stored empty file reads nothing and is Done when entry.crc is 0.
FileResult ReadFileBytes(const ReadAt& read, const IndexEntry& entry,
                         const std::function<bool(const char*, std::size_t)>& out) {
    // A null decoder, from an unknown compression or a failed set-up, counts as damage.
    const std::unique_ptr<Decoder> decoder = MakeDecoder(entry.compression);
    if (entry.folder || !decoder)
        return FileResult::Damaged;
    constexpr std::uint64_t kPiece = 256 * 1024;
    std::vector<unsigned char> input(
        static_cast<std::size_t>(std::min<std::uint64_t>(entry.dataSize, kPiece)));
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    bool outFailed = false;
    // Wraps out: refuses any output beyond entry.size, so a decoder cannot write more than the
    // index promises, and records whether a refusal came from out itself.
    const auto check = [&](const char* data, std::size_t size) {
        if (size > entry.size - produced)
            return false; // more than the index gives
        produced += size;
        crc = Crc32(crc, data, size);
        outFailed = !out(data, size);
        return !outFailed;
    };
    for (std::uint64_t at = 0; at < entry.dataSize;) {
        const auto piece = static_cast<std::size_t>(std::min(entry.dataSize - at, kPiece));
        if (!read(entry.dataStart + at, input.data(), piece))
            return FileResult::Damaged;
        at += piece;
        // A decoder fails whenever check does, so outFailed tells whether out or the data stopped
        // it.
        if (!decoder->Feed(input.data(), piece, check))
            return outFailed ? FileResult::OutFailed : FileResult::Damaged;
    }
    return decoder->Finished() && produced == entry.size && crc == entry.crc ? FileResult::Done
                                                                             : FileResult::Damaged;
}

// ---- Decoders ----

namespace {

// Each decoder hands its output to out in pieces of at most this size.
constexpr std::size_t kOutputPiece = 64 * 1024;

// Passes the input straight through and is always finished, so ReadFileBytes' size and CRC checks
// alone judge a stored file.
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
    // inflateInit expects a zlib-wrapped stream; a failed set-up leaves Ready false, and
    // MakeDecoder then returns null.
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
            // Input after the end of the stream is refused.
            if (finished_)
                return false; // bytes after the stream's end
            // avail_in is a uInt, so very large inputs are fed in pieces of at most 1 GiB.
            const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
            stream_.next_in = const_cast<Bytef*>(data);
            stream_.avail_in = piece;
            // Inflates into the 64 KiB buffer until it is no longer filled, because a full buffer
            // may mean more output is pending; Z_BUF_ERROR only means no progress was possible and
            // is not treated as an error.
            do {
                stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
                stream_.avail_out = static_cast<uInt>(output_.size());
                const int status = inflate(&stream_, Z_NO_FLUSH);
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
            // The bytes inflate took from this piece; any left over once the stream has ended are
            // refused.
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

// Adapters for the LZMA library's allocator interface; the allocator argument is ignored.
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
    // LzmaDec_Construct only readies state_ for LzmaDec_Free; the decoding tables are allocated
    // once the header is complete.
    LzmaDecoder() : output_(kOutputPiece) { LzmaDec_Construct(&state_); }
    ~LzmaDecoder() override { LzmaDec_Free(&state_, &lzmaAllocator); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        constexpr std::size_t kHeaderSize = LZMA_PROPS_SIZE + 8;
        // The 13 header bytes may arrive split across several Feed calls, so they are gathered in
        // header_ first.
        while (header_.size() < kHeaderSize && size > 0) {
            header_ += static_cast<char>(*data++);
            --size;
        }
        if (header_.size() < kHeaderSize)
            return true;
        if (!allocated_) {
            const auto* properties = reinterpret_cast<const unsigned char*>(header_.data());
            // The word after the first properties byte is the dictionary size; one above
            // kMaxLzmaDictionary is refused before any memory is allocated for it.
            if (GetWord(properties + 1) > kMaxLzmaDictionary ||
                LzmaDec_Allocate(&state_, properties, LZMA_PROPS_SIZE, &lzmaAllocator) != SZ_OK)
                return false;
            LzmaDec_Init(&state_);
            allocated_ = true;
        }
        // Runs while input remains, and with none left keeps draining until the stream ends,
        // because a full output buffer may leave decoded bytes pending.
        while (size > 0 || !finished_) {
            if (finished_)
                return false; // bytes after the end mark
            SizeT produced = output_.size();
            SizeT used = size;
            ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
            // LZMA_FINISH_ANY lets the decoder stop anywhere, so only the end mark signals the end
            // of the stream.
            if (LzmaDec_DecodeToBuf(&state_, reinterpret_cast<Byte*>(output_.data()), &produced,
                                    data, &used, LZMA_FINISH_ANY, &status) != SZ_OK)
                return false;
            data += used;
            size -= used;
            if (produced > 0 && !out(output_.data(), produced))
                return false;
            // No bytes used and none produced means the decoder needs more input than this call
            // holds.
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

// Returns null for a zlib stream that could not be set up and for any compression value outside
// the three.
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

// Compares the whole name, ASCII case folded, with a fixed list of four names, so a name inside a
// folder never matches.
bool IsStartFile(const std::string& name) {
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldCase);
    for (const char* start : {"setup.exe", "pictrv6.exe", "pictrvuninst.log", "agreement.txt"}) {
        if (folded == start)
            return true;
    }
    return false;
}

// Drops the program part of a command line and the blanks after it: a leading quote runs to the
// next quote, or to the end when it is unclosed; otherwise the program ends at the first space or
// tab. Example: "C:\a b\x.exe"  -s gives -s, and a line holding only the program gives an empty
// string.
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
