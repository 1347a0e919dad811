// The compressions a file's bytes may be held in, and their decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace bundle {

enum class Compression : std::uint32_t { None = 0, Zlib = 1, Lzma = 2 };

// The largest LZMA dictionary an extractor allocates (pvpack's is 8 MiB).
inline constexpr std::uint32_t kMaxLzmaDictionary = 64u << 20;

// Turns compressed bytes back into a file's, fed in pieces of any size.
class Decoder {
  public:
    virtual ~Decoder() = default;
    // Takes the next compressed bytes and hands what they unpack to out. False on damaged
    // data, or when out returns false.
    virtual bool Feed(const unsigned char* data, std::size_t size,
                      const std::function<bool(const char*, std::size_t)>& out) = 0;
    // True once the stream's end was seen.
    virtual bool Finished() const = 0;
};

// The decoder of a compression; null when it cannot be made (no memory, unknown kind).
std::unique_ptr<Decoder> MakeDecoder(Compression compression);

} // namespace bundle
