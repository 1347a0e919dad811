// The bundle's index, its payload: one entry per folder and file of the package, in the
// package's order, then an end entry. A file's entry says where its bytes lie in the bundle,
// in which compression, and their size and CRC-32 once unpacked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bundle/decoders.h"
#include "bundle/trailer.h"

namespace bundle {

// Entry kinds in the index.
inline constexpr char kFolderEntry = 'D';
inline constexpr char kFileEntry = 'F';
inline constexpr char kEndEntry = 'E';
// Names are relative paths with backslashes, each part a plain name.
inline constexpr std::size_t kMaxNameSize = 259;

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

// True when name is one of the count names, letter case (A to Z) aside, as the index tells
// its names apart: how a reader picks the entries it knows by name.
bool NameIsAmong(const std::string& name, const char* const* names, std::size_t count);
template <std::size_t N>
bool NameIsAmong(const std::string& name, const char* const (&names)[N]) {
    return NameIsAmong(name, names, N);
}

} // namespace bundle
