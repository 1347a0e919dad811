/*
 * Writes the bundle trailer and reads and checks a bundle against it. LocateTrailer does the
 * shared work. It reads the program's headers for the signing fields and takes the appendix's end
 * at the certificate table when one is present. It then decodes the trailer just before that end
 * and checks its version, compression and payload bounds. ReadTrailer stops there. CheckBundle
 * goes on to run a WholeFileCrc over the file up to the trailer's CRC field and compares the
 * result with the stored value. Every read goes through the caller's ReadAt.
 */
#include "bundle/trailer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "bundle/byte_fields.h"
#include "bundle/crc.h"
#include "bundle/pe_headers.h"

namespace bundle {

std::string EncodeTrailer(const Trailer& trailer) {
    // Fields follow the 8 magic bytes in the order DecodeTrailer reads them: version at 8,
    // compression at 12, the three 64-bit values at 16, 24 and 32, entry count at 40 and CRC at
    // 44, 48 bytes in all.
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

namespace {

// The CRC is the trailer's last 4 bytes, at offset 44.
constexpr std::size_t kCrcOffset = kTrailerSize - 4;

// bytes must hold kTrailerSize bytes. Only a magic mismatch fails here; the field values are
// judged by the caller.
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

// The trailer, where the file's headers say the appendix ends, and the fields signing
// changes; the end of what the CRC covers in *end.
CheckResult LocateTrailer(std::uint64_t fileSize, const ReadAt& read, Trailer* trailerOut,
                          SigningFields* fieldsOut, std::uint64_t* endOut) {
    unsigned char headers[kHeaderBytes];
    // A file shorter than kHeaderBytes is read whole, and ReadSigningFields then decides whether
    // that is enough.
    const std::size_t headerSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kHeaderBytes));
    SigningFields& fields = *fieldsOut;
    if (!read(0, headers, headerSize) || !ReadSigningFields(headers, headerSize, &fields))
        return CheckResult::Damaged;
    // Nothing of the appendix may lie in the headers that say where it ends.
    const std::uint64_t headersEnd = fields.certificateEntryOffset + 8;
    // Signed, the certificate table must end the file, and the appendix ends where it begins.
    std::uint64_t end = fileSize;
    // Either field being nonzero counts as signed. E.g. a 10,000-byte file with its certificate
    // table at 9,000 and size 1,000 passes, and the appendix ends at 9,000; a size of 900 would
    // make it Damaged.
    if (fields.certificateOffset != 0 || fields.certificateSize != 0) {
        if (fields.certificateOffset < headersEnd ||
            std::uint64_t{fields.certificateOffset} + fields.certificateSize != fileSize)
            return CheckResult::Damaged;
        end = fields.certificateOffset;
    }
    unsigned char trailerBytes[kTrailerSize];
    Trailer& trailer = *trailerOut;
    // end must leave room for the whole trailer after the headers, which also keeps end -
    // kTrailerSize from wrapping.
    if (end < headersEnd + kTrailerSize || !read(end - kTrailerSize, trailerBytes, kTrailerSize) ||
        !DecodeTrailer(trailerBytes, &trailer))
        return CheckResult::Damaged;
    // A higher version is told apart as NewerFormat; a lower one counts as damaged.
    if (trailer.version != kFormatVersion)
        return trailer.version > kFormatVersion ? CheckResult::NewerFormat : CheckResult::Damaged;
    // compression is cast from a raw 32-bit field, so any value outside the three known ones is
    // rejected here.
    if (trailer.compression != Compression::None && trailer.compression != Compression::Zlib &&
        trailer.compression != Compression::Lzma)
        return CheckResult::Damaged;
    // The payload lies after the program's headers and ends less than kAlignment bytes
    // before the trailer.
    const std::uint64_t trailerStart = end - kTrailerSize;
    // The tests run in an order that keeps every subtraction from wrapping. E.g. with trailerStart
    // 1000 and payloadStart 600, a size of 395 leaves 5 padding bytes, under kAlignment 8, and
    // passes; a size of 392 leaves 8 and fails.
    if (trailer.payloadSize == 0 || trailer.payloadStart < headersEnd ||
        trailer.payloadStart > trailerStart ||
        trailer.payloadSize > trailerStart - trailer.payloadStart ||
        trailerStart - trailer.payloadStart - trailer.payloadSize >= kAlignment)
        return CheckResult::Damaged;
    *endOut = end;
    return CheckResult::Valid;
}

} // namespace

// Only the headers and the trailer are read; the signing fields and end are discarded.
CheckResult ReadTrailer(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer) {
    SigningFields fields;
    std::uint64_t end = 0;
    return LocateTrailer(fileSize, read, trailer, &fields, &end);
}

CheckResult CheckBundle(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer) {
    SigningFields fields;
    std::uint64_t end = 0;
    const CheckResult located = LocateTrailer(fileSize, read, trailer, &fields, &end);
    if (located != CheckResult::Valid)
        return located;

    // Each read starts at crc.Offset(), so where the next piece begins is whatever WholeFileCrc
    // reports after the previous Add.
    WholeFileCrc crc(fields);
    constexpr std::size_t kPiece = 64 * 1024;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPiece]);
    // end is where the trailer ends, so leaving out its last 4 bytes leaves out the stored CRC
    // itself.
    const std::uint64_t covered = end - 4;
    while (crc.Offset() < covered) {
        const std::uint64_t left = covered - crc.Offset();
        // The file is read in pieces of at most 64 KiB; e.g. 150,000 bytes left are read as
        // 65,536, 65,536 and 18,928.
        const std::size_t piece = left < kPiece ? static_cast<std::size_t>(left) : kPiece;
        if (!read(crc.Offset(), buffer.get(), piece))
            return CheckResult::Damaged;
        crc.Add(buffer.get(), piece);
    }
    return crc.Value() == trailer->crc ? CheckResult::Valid : CheckResult::Damaged;
}

} // namespace bundle
