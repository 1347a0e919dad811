// The bundle's trailer, the last kTrailerSize bytes before the certificate table (or of the
// file), and the check of a whole bundle against it before anything is unpacked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bundle/decoders.h"
#include "bundle/format_version.h"

namespace bundle {

// The trailer:
//   magic "PVBUNDLE", format version, compression, payload start, payload size, unpacked size
//   (these three 64 bits), entry count, CRC-32. The payload is the index; between it and the
//   trailer lie the fewer than kAlignment bytes that pad the file.
// An extractor refuses a format version it does not know (the second format held the entries
// as one compressed stream); the first format (magic "PVBUNDL1" at the trailer's start, the
// CRC over the appendix alone) is refused as no bundle at all.
inline constexpr char kMagic[] = "PVBUNDLE"; // 8 bytes, no terminating zero in the file
inline constexpr std::size_t kMagicSize = 8;
inline constexpr std::uint32_t kFormatVersion = BUNDLE_FORMAT_VERSION;
inline constexpr std::size_t kTrailerSize = 48;
// pvpack pads the bundle to this multiple, so that a signer appends its certificate table
// right after the trailer, without padding of its own in between.
inline constexpr std::size_t kAlignment = 8;
// The extractor's RCDATA resource of this name holds the format version it reads (16 bits).
inline constexpr char kFormatResourceName[] = "BUNDLEFORMAT";

struct Trailer {
    std::uint32_t version = kFormatVersion;
    Compression compression = Compression::Zlib; // of the files that compression made smaller
    std::uint64_t payloadStart = 0;              // where the index begins in the file
    std::uint64_t payloadSize = 0;               // its bytes
    std::uint64_t unpackedSize = 0;              // the files' bytes once extracted
    std::uint32_t entryCount = 0;                // folders and files
    std::uint32_t crc = 0; // over the file up to this field, less what signing changes
};

// The trailer's bytes with the given CRC.
std::string EncodeTrailer(const Trailer& trailer);

// Reads size bytes of the file from offset into buffer; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

enum class CheckResult {
    Valid,
    Damaged,     // cut short, changed, or no bundle at all
    NewerFormat, // a bundle of a format version this extractor does not know
};

// Checks a file of fileSize bytes before anything is unpacked: its headers, where its
// appendix ends (at the certificate table when it is signed, which must then end the file),
// its trailer, and the CRC-32 over the whole file. Reads the file once from start to end.
CheckResult CheckBundle(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer);

// The same check less the CRC-32, for a reader that trusts a check made just before, by a
// program that holds the file unchanged since: reads only the headers and the trailer.
CheckResult ReadTrailer(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer);

} // namespace bundle
