// The one-file bundle: the extractor program with the package appended. The appendix holds
// each file's bytes, compressed on their own (or stored, where compression would not make
// them smaller), then the index of the package's entries, then a fixed-size trailer; a
// signature (the PE certificate table, which Authenticode puts at the very end of the file)
// may follow the trailer. Each file can so be read alone, straight from the bundle. The
// trailer's CRC-32 covers the whole file up to the CRC itself, leaving out only what signing
// changes: the PE checksum field, the certificate table's directory entry and the table. So a
// file cut short or changed anywhere, the program included, is refused before anything is
// written, and signing keeps a bundle valid; each file's own CRC-32 guards its bytes when
// they are read later.
// Shared by pvpack, which writes bundles, and the extractor and setup.exe, which read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bundle/format_version.h"

namespace bundle {

// The trailer, the last kTrailerSize bytes before the certificate table (or of the file):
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

enum class Compression : std::uint32_t { None = 0, Zlib = 1, Lzma = 2 };

// Entry kinds in the index.
inline constexpr char kFolderEntry = 'D';
inline constexpr char kFileEntry = 'F';
inline constexpr char kEndEntry = 'E';
// Names are relative paths with backslashes, each part a plain name.
inline constexpr std::size_t kMaxNameSize = 259;
// The largest LZMA dictionary an extractor allocates (pvpack's is 8 MiB).
inline constexpr std::uint32_t kMaxLzmaDictionary = 64u << 20;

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

// Where signing writes in a PE program: its checksum field (4 bytes), its certificate
// table's directory entry (8 bytes: the table's file offset and size) and the table.
struct SigningFields {
    std::uint64_t checksumOffset = 0;
    std::uint64_t certificateEntryOffset = 0;
    std::uint32_t certificateOffset = 0; // 0: not signed
    std::uint32_t certificateSize = 0;
};

// Reads the fields from the first bytes of a PE file (its DOS and PE headers). False when
// the bytes are no 32- or 64-bit PE program's headers.
bool ReadSigningFields(const unsigned char* headers, std::size_t size, SigningFields* fields);

// How many bytes of a file's start ReadSigningFields needs at most.
inline constexpr std::size_t kHeaderBytes = 4096;

// CRC-32 (zlib's), continued from crc.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The CRC-32 of a whole bundle, fed in order from offset 0, leaving out the checksum field
// and the certificate table's directory entry.
class WholeFileCrc {
  public:
    explicit WholeFileCrc(const SigningFields& fields) : fields_(fields) {}
    void Add(const void* data, std::size_t size);
    std::uint32_t Value() const { return crc_; }
    std::uint64_t Offset() const { return offset_; }

  private:
    void AddOutside(std::uint64_t start, std::uint64_t end, const unsigned char* bytes);

    SigningFields fields_;
    std::uint64_t offset_ = 0;
    std::uint32_t crc_ = 0;
};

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

// An entry of the index: a folder, or a file with where its bytes lie. A file's last-write
// time is a Windows FILETIME (100-nanosecond steps since 1601); 0 leaves the time of the
// writing. Its attributes are Windows' read-only and hidden bits.
struct IndexEntry {
    bool folder = false;
    std::string name;
    std::uint32_t size = 0; // the file's bytes
    std::uint64_t lastWriteTime = 0;
    std::uint32_t attributes = 0;
    std::uint32_t crc = 0; // CRC-32 of the file's bytes
    Compression compression = Compression::None;
    std::uint64_t dataStart = 0; // where its stored or compressed bytes lie in the file
    std::uint64_t dataSize = 0;
};
inline constexpr std::uint32_t kKeptAttributes = 0x01 | 0x02; // read-only, hidden

// An entry's bytes in the index, and the index's end.
std::string EncodeEntry(const IndexEntry& entry);
std::string EndEntry();

// True when name is a relative path of plain names: no root, no drive, no "." or "..", no
// empty part, no character Windows refuses, at most kMaxNameSize bytes.
bool IsPlainRelativeName(const std::string& name);

// Reads the index of a checked bundle. False when it is damaged: an entry malformed, a name
// not plain or given twice (letter case aside), a file's bytes outside the appendix before
// the index or in a compression not the bundle's, or entries and sizes not those the trailer
// counts.
bool ReadIndex(const ReadAt& read, const Trailer& trailer, std::vector<IndexEntry>* entries);

enum class FileResult {
    Done,
    Damaged,   // the bytes do not decode, or not to the size and CRC-32 the index gives
    OutFailed, // out returned false
};

// Unpacks one file of the index, handing its bytes to out in pieces as they come.
FileResult ReadFileBytes(const ReadAt& read, const IndexEntry& entry,
                         const std::function<bool(const char*, std::size_t)>& out);

// Turns compressed bytes back into a file's, fed in pieces of any size.
class Decoder {
  public:
    virtual ~Decoder() = default;
    // Takes the next compressed bytes and hands what they unpack to out. False on damaged
    // data, or when out returns false.
    virtual bool Feed(const unsigned char* data, std::size_t size,
                      const std::function<bool(const char*, std::size_t)>& out) = 0;
    // True once the stream's end was seen.
    virtual bool Finished() const = 0;
};

// The decoder of a compression; null when it cannot be made (no memory, unknown kind).
std::unique_ptr<Decoder> MakeDecoder(Compression compression);

// The files setup.exe reads before it copies any: itself, the product's program (its
// version), the manifest and the licence agreement, all in the package's top folder. The
// extractor unpacks these alone; setup.exe reads every other file straight from the bundle.
bool IsStartFile(const std::string& name);

// The environment variable in which the extractor names its own file to the setup it starts.
inline constexpr char kBundleVariable[] = "PictorvaSetupBundle";

// The part of a Windows command line after the program's name and the blanks that follow
// it, split off by the C runtime's rule for the program name (quoted up to the next quote,
// else up to the first blank or tab), so that the rest can be passed on unchanged.
std::string ArgumentsAfterProgram(const std::string& commandLine);

} // namespace bundle
