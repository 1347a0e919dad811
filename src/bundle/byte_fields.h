// Little-endian fields, as the bundle and Windows programs lay them out: appended to bytes
// being written, set in place, read from a buffer; and the padding both align to. A read
// through ByteView never leaves its bytes: a byte beyond them reads as 0, so a caller checks
// Has before it trusts a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bundle {

inline void PutHalf(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

inline void PutWord(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void PutLong(std::string& bytes, std::uint64_t value) {
    PutWord(bytes, static_cast<std::uint32_t>(value));
    PutWord(bytes, static_cast<std::uint32_t>(value >> 32));
}

// The field at offset must lie within bytes.
inline void SetHalf(std::string* bytes, std::size_t offset, std::uint16_t value) {
    (*bytes)[offset] = static_cast<char>(value & 0xFF);
    (*bytes)[offset + 1] = static_cast<char>(value >> 8);
}

inline void SetWord(std::string* bytes, std::size_t offset, std::uint32_t value) {
    SetHalf(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    SetHalf(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t GetHalf(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t GetWord(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

inline std::uint64_t GetLong(const unsigned char* bytes) {
    return GetWord(bytes) | std::uint64_t{GetWord(bytes + 4)} << 32;
}

// Zeros appended until bytes fill a multiple of alignment.
inline void PadTo(std::string& bytes, std::size_t alignment) {
    while (bytes.size() % alignment != 0)
        bytes += '\0';
}

// value rounded up to a multiple of alignment; 0 leaves it.
inline std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Bytes read in place, within their bounds.
class ByteView {
  public:
    ByteView(const void* data, std::size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    explicit ByteView(const std::string& bytes) : ByteView(bytes.data(), bytes.size()) {}

    // True when size bytes from offset lie within the bytes.
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }
    std::uint16_t Half(std::uint64_t offset) const {
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }
    std::uint32_t Word(std::uint64_t offset) const {
        return Half(offset) | std::uint32_t{Half(offset + 2)} << 16;
    }

  private:
    unsigned Byte(std::uint64_t offset) const { return offset < size_ ? data_[offset] : 0; }

    const unsigned char* data_;
    std::size_t size_;
};

} // namespace bundle
