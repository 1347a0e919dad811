// What a bundle's extractor, setup.exe and pvpack read of files they did not make. A damaged
// or hostile bundle is refused, never read past: its check over any file ends with a
// verdict; its index yields only plain relative names whose bytes lie within the file, and
// each file, in any compression, exactly the bytes its entry announced, or stops; and a
// program's resources, read for the bundle's look, are read within the file or refused.
//
// Input: a byte choosing what the rest is: 0 a whole file to check as a bundle, 1 to 3 a
// file's bytes stored, zlib- or LZMA-compressed, 4 a program whose resources pvpack reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bundle/bundle_format.h"
#include "pvpack/pe_image.h"

namespace {

// Unpacks no more than this, so that a small input that unpacks to gigabytes stays quick.
constexpr std::uint64_t kMostUnpacked = 16u << 20;

void Require(bool holds) {
    if (!holds)
        std::abort();
}

// Reads one file's bytes as the bundle's readers do; they never exceed what it announced.
void ReadOneFile(const bundle::ReadAt& read, const bundle::IndexEntry& entry) {
    std::uint64_t produced = 0;
    const bundle::FileResult result =
        bundle::ReadFileBytes(read, entry, [&](const char*, std::size_t size) {
            Require(size > 0 && size <= entry.size - produced);
            produced += size;
            return produced < kMostUnpacked;
        });
    Require(result != bundle::FileResult::Done || produced == entry.size);
}

bundle::ReadAt ReaderOf(const std::uint8_t* data, std::size_t size) {
    return [data, size](std::uint64_t offset, void* buffer, std::size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::copy(data + offset, data + offset + count, static_cast<std::uint8_t*>(buffer));
        return true;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t kind = data[0];
    ++data;
    --size;
    switch (kind) {
    case 0: {
        bundle::Trailer trailer;
        const bundle::CheckResult result = bundle::CheckBundle(
            size,
            [&](std::uint64_t offset, void* buffer, std::size_t count) {
                if (offset > size || count > size - offset)
                    std::abort(); // the check reads only within the file it was told of
                std::copy(data + offset, data + offset + count, static_cast<std::uint8_t*>(buffer));
                return true;
            },
            &trailer);
        std::vector<bundle::IndexEntry> index;
        if (result != bundle::CheckResult::Valid ||
            !bundle::ReadIndex(ReaderOf(data, size), trailer, &index))
            break;
        for (const bundle::IndexEntry& entry : index) {
            Require(bundle::IsPlainRelativeName(entry.name));
            Require(entry.folder || entry.dataStart + entry.dataSize <= trailer.payloadStart);
            if (!entry.folder)
                ReadOneFile(ReaderOf(data, size), entry);
        }
        break;
    }
    case 1:
    case 2:
    case 3: {
        // The bytes as one file's, announced as large as the most unpacked.
        bundle::IndexEntry entry;
        entry.compression = static_cast<bundle::Compression>(kind - 1);
        entry.dataSize = size;
        entry.size = entry.compression == bundle::Compression::None
                         ? static_cast<std::uint32_t>(size)
                         : static_cast<std::uint32_t>(kMostUnpacked);
        ReadOneFile(ReaderOf(data, size), entry);
        break;
    }
    case 4: {
        const std::string image(reinterpret_cast<const char*>(data), size);
        std::vector<pvpack::Resource> resources;
        std::string error;
        pvpack::ReadResources(image, &resources, &error);
        pvpack::ProductLook look;
        if (pvpack::ReadProductLook(image, &look, &error)) {
            std::string prepared;
            pvpack::PrepareExtractor(image, look, "asInvoker", &prepared, &error);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}
