// What a bundle's extractor and pvpack read of files they did not make. A damaged or hostile
// bundle is refused, never read past: its check over any file ends with a verdict; its
// payload, in any compression, yields only plain relative names, and exactly the bytes each
// file announced, or stops; and a program's resources, read for the bundle's look, are read
// within the file or refused.
//
// Input: a byte choosing what the rest is: 0 a whole file to check as a bundle, 1 to 3 a
// payload stored, zlib- or LZMA-compressed, 4 a program whose resources pvpack reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bundle_format.h"
#include "pe_image.h"

namespace {

// Unpacks no more than this, so that a small input that unpacks to gigabytes stays quick.
constexpr std::uint64_t kMostUnpacked = 16u << 20;

class CheckingSink : public bundle::EntrySink {
  public:
    bool Folder(const std::string& name) override {
        Require(bundle::IsPlainRelativeName(name) && !inFile_);
        return true;
    }
    bool BeginFile(const std::string& name, std::uint32_t size, std::uint64_t) override {
        Require(bundle::IsPlainRelativeName(name) && !inFile_);
        inFile_ = true;
        left_ = size;
        return true;
    }
    bool FileData(const char*, std::size_t size) override {
        Require(inFile_ && size > 0 && size <= left_);
        left_ -= size;
        unpacked_ += size;
        return unpacked_ < kMostUnpacked;
    }
    bool EndFile() override {
        Require(inFile_ && left_ == 0);
        inFile_ = false;
        return true;
    }

  private:
    static void Require(bool holds) {
        if (!holds)
            std::abort();
    }
    bool inFile_ = false;
    std::uint64_t left_ = 0;
    std::uint64_t unpacked_ = 0;
};

void Unpack(bundle::Compression compression, const std::uint8_t* data, std::size_t size) {
    const auto decoder = bundle::MakeDecoder(compression);
    CheckingSink sink;
    bundle::EntryReader reader(sink);
    // In pieces of uneven size, as the extractor reads its file.
    for (std::size_t at = 0, piece = 1; at < size; at += piece, piece = piece * 3 % 4096 + 1) {
        piece = std::min(piece, size - at);
        if (!decoder->Feed(data + at, piece, [&reader](const char* bytes, std::size_t count) {
                return reader.Feed(bytes, count);
            }))
            return;
    }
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
        if (result == bundle::CheckResult::Valid)
            Unpack(trailer.compression, data + trailer.payloadStart,
                   static_cast<std::size_t>(trailer.payloadSize));
        break;
    }
    case 1:
    case 2:
    case 3:
        Unpack(static_cast<bundle::Compression>(kind - 1), data, size);
        break;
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
