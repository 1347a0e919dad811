// The one-file bundle: the extractor program with the package appended. The appendix is a
// zlib stream of the package's entries followed by a fixed-size trailer at the very end of
// the file; the trailer's CRC-32 covers the whole appendix up to the CRC itself, so a file
// cut short or changed anywhere after the program is refused before anything is written.
// Shared by pvpack, which writes bundles, and the extractor, which reads its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace bundle {

inline constexpr char kMagic[] = "PVBUNDL1"; // 8 bytes, no terminating zero in the file
inline constexpr std::size_t kMagicSize = 8;
// magic, payload size, entry count, unpacked size (low, high), CRC-32
inline constexpr std::size_t kTrailerSize = kMagicSize + 5 * 4;
// Entry kinds in the unpacked stream.
inline constexpr char kFolderEntry = 'D';
inline constexpr char kFileEntry = 'F';
inline constexpr char kEndEntry = 'E';
// Names are relative paths with backslashes, each part a plain name.
inline constexpr std::size_t kMaxNameSize = 259;

struct Trailer {
    std::uint32_t payloadSize = 0;  // the zlib stream's bytes, just before the trailer
    std::uint32_t entryCount = 0;   // folders and files
    std::uint64_t unpackedSize = 0; // the files' bytes once extracted
    std::uint32_t crc = 0;          // over the payload and the trailer before this field
};

// The trailer's bytes, its CRC computed from crcOfPayload (the CRC-32 of the payload).
std::string EncodeTrailer(Trailer trailer, std::uint32_t crcOfPayload);

// Reads the last kTrailerSize bytes of a file. False when they are no trailer (a file cut
// short, or no bundle at all) or its sizes do not fit a file of fileSize bytes.
bool DecodeTrailer(const unsigned char* bytes, std::uint64_t fileSize, Trailer* trailer);

// The CRC-32 of the trailer's own bytes before its CRC, continued from the payload's.
std::uint32_t TrailerCrc(const unsigned char* trailerBytes, std::uint32_t crcOfPayload);

// Reads size bytes of the file from offset into buffer; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t size)>;

// Checks the appendix at the end of a file of fileSize bytes before anything is unpacked:
// its trailer, and the CRC-32 over the whole appendix. True with the trailer and where the
// payload starts; false for a file cut short, changed, or no bundle at all.
bool CheckAppendix(std::uint64_t fileSize, const ReadAt& read, Trailer* trailer,
                   std::uint64_t* payloadStart);

// CRC-32 (zlib's), continued from crc.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// Entry headers of the unpacked stream.
std::string FolderEntry(const std::string& name);
std::string FileEntryHeader(const std::string& name, std::uint32_t size);
std::string EndEntry();

// True when name is a relative path of plain names: no root, no drive, no "." or "..", no
// empty part, no character Windows refuses, at most kMaxNameSize bytes.
bool IsPlainRelativeName(const std::string& name);

// Receives the entries of an unpacked stream as they arrive.
class EntrySink {
  public:
    virtual ~EntrySink() = default;
    virtual bool Folder(const std::string& name) = 0;
    virtual bool BeginFile(const std::string& name, std::uint32_t size) = 0;
    virtual bool FileData(const char* data, std::size_t size) = 0;
    virtual bool EndFile() = 0;
};

// Parses an unpacked stream fed in pieces of any size. A sink's false, a malformed entry or
// a name that is not plain stops it for good.
class EntryReader {
  public:
    explicit EntryReader(EntrySink& sink) : sink_(sink) {}
    bool Feed(const char* data, std::size_t size);
    bool Failed() const { return failed_; }
    bool Finished() const { return state_ == State::Done; }
    std::uint32_t EntriesRead() const { return entries_; }

  private:
    enum class State { Kind, NameSize, Name, FileSize, Data, Done };
    bool Fail() {
        failed_ = true;
        return false;
    }
    bool Need(std::size_t bytes, const char*& data, std::size_t& size);
    bool EntryDone();

    EntrySink& sink_;
    State state_ = State::Kind;
    std::string pending_; // bytes of the field being read
    char kind_ = 0;
    std::size_t nameSize_ = 0;
    std::string name_;
    std::uint32_t remaining_ = 0;
    std::uint32_t entries_ = 0;
    bool failed_ = false;
};

// The part of a Windows command line after the program's name and the blanks that follow
// it, split off by the C runtime's rule for the program name (quoted up to the next quote,
// else up to the first blank or tab), so that the rest can be passed on unchanged.
std::string ArgumentsAfterProgram(const std::string& commandLine);

} // namespace bundle
