#include "bundle/pe_headers.h"

#include <cstring>

#include "bundle/byte_fields.h"

namespace bundle {
namespace {

// The DOS header's field holding the PE header's offset; the PE signature and the file header.
constexpr std::size_t kPeOffsetField = 0x3C;
constexpr std::size_t kPeHeaderSize = 4 + 20;

} // namespace

PeHeadersResult ReadPeHeaders(const unsigned char* bytes, std::size_t size, PeHeaders* headers) {
    if (size < kPeOffsetField + 4 || bytes[0] != 'M' || bytes[1] != 'Z')
        return PeHeadersResult::NoMzHeader;
    const std::uint32_t pe = GetWord(bytes + kPeOffsetField);
    if (pe > size || size - pe < kPeHeaderSize || std::memcmp(bytes + pe, "PE\0\0", 4) != 0)
        return PeHeadersResult::NoPeHeader;
    const std::size_t optional = pe + kPeHeaderSize;
    // The optional header's first field, its kind, tells where its data directories begin.
    std::size_t directories = 0;
    if (size - optional >= 2) {
        const std::uint16_t magic = GetHalf(bytes + optional);
        if (magic == 0x10B || magic == 0x20B)
            directories = optional + (magic == 0x10B ? 96 : 112);
    }
    headers->optional = optional;
    headers->optionalSize = GetHalf(bytes + pe + 20);
    headers->sectionCount = GetHalf(bytes + pe + 6);
    headers->directories = directories;
    headers->directoryCount =
        directories != 0 && directories <= size ? GetWord(bytes + directories - 4) : 0;
    return PeHeadersResult::Read;
}

bool ReadSigningFields(const unsigned char* headers, std::size_t size, SigningFields* fields) {
    // The certificate table's entry must lie within the bytes, and the optional header count
    // it among its directories.
    PeHeaders pe;
    if (ReadPeHeaders(headers, size, &pe) != PeHeadersResult::Read || pe.directories == 0 ||
        size < pe.DirectoryOffset(kCertificateDirectory + 1) ||
        pe.directoryCount <= kCertificateDirectory)
        return false;
    fields->checksumOffset = pe.ChecksumOffset();
    fields->certificateEntryOffset = pe.DirectoryOffset(kCertificateDirectory);
    fields->certificateOffset = GetWord(headers + fields->certificateEntryOffset);
    fields->certificateSize = GetWord(headers + fields->certificateEntryOffset + 4);
    return true;
}

} // namespace bundle
