// The bundle's CRC-32s: of a file's bytes, which its index entry gives, and of the whole
// bundle, which its trailer gives, less what signing changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bundle/pe_headers.h"

namespace bundle {

// CRC-32 (zlib's), continued from crc.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The CRC-32 of a whole bundle, fed in order from offset 0, leaving out the checksum field
// and the certificate table's directory entry.
class WholeFileCrc {
  public:
    explicit WholeFileCrc(const SigningFields& fields) : fields_(fields) {}
    void Add(const void* data, std::size_t size);
    std::uint32_t Value() const { return crc_; }
    std::uint64_t Offset() const { return offset_; }

  private:
    void AddOutside(std::uint64_t start, std::uint64_t end, const unsigned char* bytes);

    SigningFields fields_;
    std::uint64_t offset_ = 0;
    std::uint32_t crc_ = 0;
};

} // namespace bundle
