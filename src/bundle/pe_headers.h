// The headers of a 32- or 64-bit Windows program (a PE file): where the optional header, the
// data directories and the section table lie, and the fields that signing writes, read from
// the program's first bytes. The one reader of a program's layout: the bundle finds through it
// where signing writes in the program that begins a bundle, and pvpack reads the whole layout
// on it (pe_layout.h). Every offset read from a file is checked against the bytes at hand
// before it is used.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bundle {

// The data directories read here: the resources, and the certificate table that signing
// appends.
inline constexpr std::uint32_t kResourceDirectory = 2;
inline constexpr std::uint32_t kCertificateDirectory = 4;

// Where a program's headers lie, as the DOS header, the file header and the first field of
// the optional header say.
struct PeHeaders {
    std::size_t optional = 0;       // the optional header's offset
    std::uint16_t optionalSize = 0; // its size, as the file header gives it
    std::uint16_t sectionCount = 0;
    // The data directories' offset, which the optional header's kind (32 or 64-bit) gives;
    // 0 when its kind is unknown or lies beyond the bytes read.
    std::size_t directories = 0;
    std::uint32_t directoryCount = 0; // as the optional header gives it; 0 beyond the bytes

    std::size_t DirectoryOffset(std::uint32_t index) const { return directories + 8 * index; }
    std::size_t ChecksumOffset() const { return optional + 64; }
};

enum class PeHeadersResult {
    Read,
    NoMzHeader, // the bytes do not begin with a DOS header
    NoPeHeader, // the DOS header names no "PE" header within the bytes
};

// Reads where the headers lie from a program's first size bytes. It holds them only to the
// DOS and PE headers: whether the optional header, the directories and the section table lie
// within the bytes, or within what the file header gives, is each caller's own check.
PeHeadersResult ReadPeHeaders(const unsigned char* bytes, std::size_t size, PeHeaders* headers);

// Where signing writes in a program: its checksum field (4 bytes), its certificate table's
// directory entry (8 bytes: the table's file offset and size) and the table.
struct SigningFields {
    std::uint64_t checksumOffset = 0;
    std::uint64_t certificateEntryOffset = 0;
    std::uint32_t certificateOffset = 0; // 0: not signed
    std::uint32_t certificateSize = 0;
};

// Reads the fields from the first bytes of a program (its DOS and PE headers): all it needs
// of them is the certificate table's entry within those bytes. False when they are no 32- or
// 64-bit PE program's headers.
bool ReadSigningFields(const unsigned char* headers, std::size_t size, SigningFields* fields);

// How many bytes of a file's start ReadSigningFields needs at most.
inline constexpr std::size_t kHeaderBytes = 4096;

} // namespace bundle
