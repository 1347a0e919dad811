/*
 * Computes zlib's CRC-32 over sizes of any length, and the whole-bundle CRC. WholeFileCrc::Add
 * must be fed the bundle in file order from offset 0, because it tracks each piece's file offset
 * to skip the checksum field and the certificate entry wherever they fall, even across pieces.
 */
#include "bundle/crc.h"

#include <algorithm>

#include <zlib.h>

namespace bundle {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const Bytef*>(data);
    while (size > 0) {
        // zlib takes the length as a uInt, so larger sizes go in pieces of at most 1 GiB.
        const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, piece));
        bytes += piece;
        size -= piece;
    }
    return crc;
}

void WholeFileCrc::AddOutside(std::uint64_t start, std::uint64_t end, const unsigned char* bytes) {
    // [start, end) of the file, less the two fields; bytes holds [start, end).
    struct Range {
        std::uint64_t from, to;
    };
    Range left[2] = {{fields_.checksumOffset, fields_.checksumOffset + 4},
                     {fields_.certificateEntryOffset, fields_.certificateEntryOffset + 8}};
    if (left[0].from > left[1].from)
        std::swap(left[0], left[1]);
    std::uint64_t at = start;
    for (const Range& range : left) {
        // A range wholly behind the cursor or past this piece is passed over. For example, with
        // piece [200, 300) and fields [216, 220) and [296, 304), it feeds 200 to 216, then 220 to
        // 296, and at ends at 300.
        if (range.to <= at || range.from >= end)
            continue;
        if (range.from > at)
            crc_ = Crc32(crc_, bytes + (at - start), static_cast<std::size_t>(range.from - at));
        at = std::min(range.to, end);
    }
    if (at < end)
        crc_ = Crc32(crc_, bytes + (at - start), static_cast<std::size_t>(end - at));
}

void WholeFileCrc::Add(const void* data, std::size_t size) {
    AddOutside(offset_, offset_ + size, static_cast<const unsigned char*>(data));
    offset_ += size;
}

} // namespace bundle
