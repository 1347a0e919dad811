/*
 * Encodes index entries for the writer, and reads and checks a whole index for readers. ReadIndex
 * bounds the index's size by the trailer's entry count and reads it in one go. It then decodes
 * each entry: a kind byte, a 2-byte name length and the name, followed for files by 37 bytes of
 * fields. It checks names, compressions and data ranges against the trailer, and refuses duplicate
 * names by sorting their case-folded copies. Only ASCII letters fold, here and in NameIsAmong.
 */
#include "bundle/index.h"

#include <algorithm>
#include <cstring>

#include "bundle/byte_fields.h"

namespace bundle {
namespace {

std::string NamedEntry(char kind, const std::string& name) {
    std::string bytes(1, kind);
    // The entry is the kind byte, then the name's length as 2 little-endian bytes, then the name.
    // For example, the folder "bin" encodes as D 03 00 bin.
    bytes += static_cast<char>(name.size() & 0xFF);
    bytes += static_cast<char>((name.size() >> 8) & 0xFF);
    return bytes + name;
}

// A file entry after its name: size, last-write time, attributes, CRC-32, compression (one
// byte), data start, data size.
constexpr std::size_t kFileFieldsSize = 4 + 8 + 4 + 4 + 1 + 8 + 8;

char FoldCase(char c) {
    // Only A to Z fold, so names differing in the case of other letters stay distinct.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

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

std::string EndEntry() {
    return std::string(1, kEndEntry);
}

bool IsPlainRelativeName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameSize)
        return false;
    // Splits at each backslash. A leading or trailing backslash, or two in a row, leaves an empty
    // part and is refused, and a drive such as "C:" fails on its colon.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('\\', start);
        const std::string part = name.substr(start, end == std::string::npos ? end : end - start);
        // A part that ends with a dot or a blank, which Windows would drop, is refused: "." and
        // ".." with them.
        if (part.empty() || part.back() == '.' || part.back() == ' ')
            return false;
        for (unsigned char c : part) {
            // '/' is among the refused characters, so the backslash is the only separator.
            if (c < 32 || std::strchr("<>:\"/|?*", c) != nullptr)
                return false;
        }
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

bool ReadIndex(const ReadAt& read, const Trailer& trailer, std::vector<IndexEntry>* entries) {
    entries->clear();
    // The index is read whole: its size is bounded by its entries' (names of at most
    // kMaxNameSize bytes), which the trailer counts.
    constexpr std::uint64_t kMostEntryBytes = 3 + kMaxNameSize + kFileFieldsSize;
    // For example, 2 entries allow at most 2 × 299 + 1 = 599 bytes, the 1 being the end entry, so
    // a damaged size cannot force a huge allocation.
    if (trailer.payloadSize > std::uint64_t{trailer.entryCount} * kMostEntryBytes + 1)
        return false;
    std::string index(static_cast<std::size_t>(trailer.payloadSize), '\0');
    if (!read(trailer.payloadStart, &index[0], index.size()))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(index.data());
    std::vector<std::string> folded;
    std::uint64_t unpacked = 0;
    std::size_t at = 0;
    // If the index runs out without an end entry, the check below fails, since at + 1 then differs
    // from the index's size.
    while (at < index.size() && index[at] != kEndEntry) {
        IndexEntry entry;
        const char kind = index[at];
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
            // Bits other than read-only and hidden are dropped, not refused.
            entry.attributes = GetWord(field + 12) & kKeptAttributes;
            entry.crc = GetWord(field + 16);
            entry.compression = static_cast<Compression>(field[20]);
            entry.dataStart = GetLong(field + 21);
            entry.dataSize = GetLong(field + 29);
            at += kFileFieldsSize;
            // Every compressed file must use the bundle's single compression, and stored files may
            // sit among them.
            if (entry.compression != Compression::None && entry.compression != trailer.compression)
                return false;
            if (entry.compression == Compression::None && entry.dataSize != entry.size)
                return false;
            // A file's bytes must lie wholly before the index. Writing the test as a subtraction
            // keeps dataStart plus dataSize from wrapping.
            if (entry.dataStart > trailer.payloadStart ||
                entry.dataSize > trailer.payloadStart - entry.dataStart)
                return false;
            unpacked += entry.size;
        }
        std::string key = entry.name;
        std::transform(key.begin(), key.end(), key.begin(), FoldCase);
        folded.push_back(std::move(key));
        entries->push_back(std::move(entry));
        // Checking on each entry stops a long index with a small count early.
        if (entries->size() > trailer.entryCount)
            return false;
    }
    // The end entry closes the index, and the counts are the trailer's.
    if (at + 1 != index.size() || entries->size() != trailer.entryCount ||
        unpacked != trailer.unpackedSize)
        return false;
    // Sorting brings duplicates together. For example, "Setup.exe" and "SETUP.EXE" both fold to
    // "setup.exe".
    std::sort(folded.begin(), folded.end());
    return std::adjacent_find(folded.begin(), folded.end()) == folded.end();
}

bool NameIsAmong(const std::string& name, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // The lengths are compared first, so std::equal never reads past the end of names[i].
        if (name.size() == std::strlen(names[i]) &&
            std::equal(name.begin(), name.end(), names[i],
                       [](char a, char b) { return FoldCase(a) == FoldCase(b); }))
            return true;
    }
    return false;
}

} // namespace bundle
