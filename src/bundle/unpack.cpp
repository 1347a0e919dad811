/*
 * Streams one file out of a bundle. Its stored bytes are read in pieces of at most 256 KiB and fed
 * to the decoder for its compression. Each decoded piece passes through a check that counts it,
 * adds it to the CRC-32 and forwards it to out. The result is Done only when the decoder has
 * finished and both the size and the CRC-32 match the index entry.
 */
#include "bundle/unpack.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bundle/crc.h"
#include "bundle/decoders.h"

namespace bundle {

FileResult ReadFileBytes(const ReadAt& read, const IndexEntry& entry,
                         const std::function<bool(const char*, std::size_t)>& out) {
    const std::unique_ptr<Decoder> decoder = MakeDecoder(entry.compression);
    // A folder has no bytes, and a missing decoder means a compression with no decoder; both count
    // as damaged.
    if (entry.folder || !decoder)
        return FileResult::Damaged;
    constexpr std::uint64_t kPiece = 256 * 1024;
    // The buffer is no larger than the stored data, so a small file takes a small buffer.
    const std::unique_ptr<unsigned char[]> input(
        new unsigned char[static_cast<std::size_t>(std::min(entry.dataSize, kPiece))]);
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    bool outFailed = false;
    // Refuses a piece that would carry the output past entry.size before out sees it. produced
    // never exceeds entry.size, so the subtraction cannot wrap.
    const auto check = [&](const char* data, std::size_t size) {
        if (size > entry.size - produced)
            return false; // more than the index gives
        produced += size;
        crc = Crc32(crc, data, size);
        // outFailed separates the two ways Feed can fail: after out refused, the result is
        // OutFailed; otherwise it is Damaged.
        outFailed = !out(data, size);
        return !outFailed;
    };
    for (std::uint64_t at = 0; at < entry.dataSize;) {
        const auto piece = static_cast<std::size_t>(std::min(entry.dataSize - at, kPiece));
        if (!read(entry.dataStart + at, input.get(), piece))
            return FileResult::Damaged;
        at += piece;
        if (!decoder->Feed(input.get(), piece, check))
            return outFailed ? FileResult::OutFailed : FileResult::Damaged;
    }
    return decoder->Finished() && produced == entry.size && crc == entry.crc ? FileResult::Done
                                                                             : FileResult::Damaged;
}

} // namespace bundle
