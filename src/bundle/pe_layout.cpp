/*
 * Reads a Windows program's section layout on top of what ReadPeHeaders fills in. It first checks
 * that the optional header, its data directories and the section table lie within the file, then
 * reads the two alignments, then decodes each 40-byte section header into a PeSection. FileOffset
 * maps a relative virtual address through the sections read here, so ReadPeLayout must succeed
 * before it is called. Every failure leaves its reason in *error through Fail.
 */
#include "bundle/pe_layout.h"

#include <algorithm>

#include "bundle/byte_fields.h"

namespace bundle {
namespace {

constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kMostDirectories = 16;

// Stores the reason and returns false, so each check can end in a single return statement.
bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

} // namespace

bool PeLayout::FileOffset(std::uint32_t rva, std::uint32_t size, std::uint64_t* offset) const {
    for (const PeSection& section : sections) {
        // The first section whose raw bytes hold rva with size bytes after it wins. The
        // subtractions run only once rva >= virtualAddress, so none wraps. E.g. a section at
        // 0x1000 with 0x200 raw bytes at file offset 0x400 maps rva 0x1010, size 0x10 to 0x410.
        // When no section matches, *offset is left untouched.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize &&
            size <= section.rawSize - (rva - section.virtualAddress)) {
            *offset = std::uint64_t{section.rawOffset} + (rva - section.virtualAddress);
            return true;
        }
    }
    return false;
}

bool ReadPeLayout(const std::string& image, PeLayout* layout, std::string* error) {
    switch (
        ReadPeHeaders(reinterpret_cast<const unsigned char*>(image.data()), image.size(), layout)) {
    case PeHeadersResult::NoMzHeader:
        return Fail(error, "not a Windows program (no MZ header)");
    case PeHeadersResult::NoPeHeader:
        return Fail(error, "not a Windows program (no PE header)");
    case PeHeadersResult::Read:
        break;
    }
    const ByteView bytes(image);
    // The optional header must lie wholly inside the file and hold at least 2 bytes.
    if (!bytes.Has(layout->optional, layout->optionalSize) || layout->optionalSize < 2)
        return Fail(error, "a damaged Windows program (its optional header leaves the file)");
    if (layout->directories == 0)
        return Fail(error, "a damaged Windows program (an unknown optional header)");
    const std::size_t optionalEnd = layout->optional + layout->optionalSize;
    if (layout->directories > optionalEnd)
        return Fail(error, "a damaged Windows program (its optional header is too short)");
    // At most 16 directories, and the offset DirectoryOffset gives for directoryCount, just past
    // the last directory, must not pass the optional header's end.
    if (layout->directoryCount > kMostDirectories ||
        layout->DirectoryOffset(layout->directoryCount) > optionalEnd)
        return Fail(error, "a damaged Windows program (its data directories leave the header)");
    layout->sectionAlignment = bytes.Word(layout->optional + 32);
    layout->fileAlignment = bytes.Word(layout->optional + 36);
    // The section table begins exactly where the optional header ends.
    const std::size_t table = optionalEnd;
    // The whole table is checked once, in 64 bits, so every Word read from a section header below
    // stays inside the image; e.g. 5 sections need 200 bytes from table.
    if (!bytes.Has(table, std::uint64_t{layout->sectionCount} * kSectionHeaderSize))
        return Fail(error, "a damaged Windows program (its section table leaves the file)");
    for (std::uint16_t i = 0; i < layout->sectionCount; ++i) {
        PeSection section;
        section.headerOffset = table + i * kSectionHeaderSize;
        section.name = image.substr(section.headerOffset, 8);
        // The 8-byte name field is cut at its first zero byte; a full eight-character name has
        // none and is kept whole.
        section.name.erase(std::find(section.name.begin(), section.name.end(), '\0'),
                           section.name.end());
        section.virtualSize = bytes.Word(section.headerOffset + 8);
        section.virtualAddress = bytes.Word(section.headerOffset + 12);
        section.rawSize = bytes.Word(section.headerOffset + 16);
        section.rawOffset = bytes.Word(section.headerOffset + 20);
        // A section with no raw bytes has no file range, so its rawOffset is kept unchecked.
        if (section.rawSize > 0 && !bytes.Has(section.rawOffset, section.rawSize))
            return Fail(error,
                        "a damaged Windows program (section " + section.name + " leaves the file)");
        layout->sections.push_back(section);
    }
    return true;
}

} // namespace bundle
