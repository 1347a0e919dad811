/*
 * Builds the decoders for the three compressions behind the Decoder interface. Stored bytes pass
 * straight to out, while zlib and LZMA streams are unpacked into a 64 KiB buffer that is handed to
 * out each time it fills or the input runs out. Each decoder keeps its stream state across Feed
 * calls, so a file's bytes can be fed in pieces of any size, and the zlib and LZMA decoders refuse
 * bytes after their stream's end. MakeDecoder returns null for an unknown kind or a zlib stream
 * that failed to start.
 */
#include "bundle/decoders.h"

#include <cstdlib>
#include <vector>

#include <LzmaDec.h>
#include <zlib.h>

#include "bundle/byte_fields.h"

namespace bundle {
namespace {

constexpr std::size_t kOutputPiece = 64 * 1024;

class StoredDecoder : public Decoder {
  public:
    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        return size == 0 || out(reinterpret_cast<const char*>(data), size);
    }
    // Stored bytes carry no end mark, so any length counts as complete here.
    bool Finished() const override { return true; }
};

class ZlibDecoder : public Decoder {
  public:
    ZlibDecoder() : output_(kOutputPiece) { ready_ = inflateInit(&stream_) == Z_OK; }
    ~ZlibDecoder() override {
        if (ready_)
            inflateEnd(&stream_);
    }
    ZlibDecoder(const ZlibDecoder&) = delete;
    ZlibDecoder& operator=(const ZlibDecoder&) = delete;
    bool Ready() const { return ready_; }

    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        while (size > 0) {
            if (finished_)
                return false; // bytes after the stream's end
            // inflate's avail_in is a uInt, so a larger buffer goes in pieces of at most 1 GiB.
            const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
            stream_.next_in = const_cast<Bytef*>(data);
            stream_.avail_in = piece;
            do {
                stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
                stream_.avail_out = static_cast<uInt>(output_.size());
                const int status = inflate(&stream_, Z_NO_FLUSH);
                // Z_BUF_ERROR only means no progress was possible with this input and output, not
                // damage, so decoding goes on.
                if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                    return false;
                const std::size_t produced = output_.size() - stream_.avail_out;
                if (produced > 0 && !out(output_.data(), produced))
                    return false;
                if (status == Z_STREAM_END) {
                    finished_ = true;
                    break;
                }
            } while (stream_.avail_out == 0);
            const std::size_t used = piece - stream_.avail_in;
            // For example, if 100 bytes are fed and the stream ends after 90, used is 90, which is
            // less than 100, and the call fails.
            if (finished_ && used < size)
                return false;
            data += used;
            size -= used;
        }
        return true;
    }
    bool Finished() const override { return finished_; }

  private:
    z_stream stream_ = {};
    std::vector<char> output_;
    bool ready_ = false;
    bool finished_ = false;
};

void* LzmaAllocate(void*, std::size_t size) {
    return std::malloc(size);
}
void LzmaRelease(void*, void* address) {
    std::free(address);
}
ISzAlloc lzmaAllocator = {LzmaAllocate, LzmaRelease};

// The stream as an .lzma file holds it: 5 bytes of properties (the dictionary's size among
// them), 8 of unpacked size (not relied on), then the data, ended by the end mark.
class LzmaDecoder : public Decoder {
  public:
    LzmaDecoder() : output_(kOutputPiece) { LzmaDec_Construct(&state_); }
    ~LzmaDecoder() override { LzmaDec_Free(&state_, &lzmaAllocator); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    bool Feed(const unsigned char* data, std::size_t size,
              const std::function<bool(const char*, std::size_t)>& out) override {
        // The 13-byte header may arrive split across calls, so it is gathered byte by byte before
        // any decoding.
        while (headerSize_ < kHeaderSize && size > 0) {
            header_[headerSize_++] = *data++;
            --size;
        }
        if (headerSize_ < kHeaderSize)
            return true;
        if (!allocated_) {
            // Bytes 1 to 4 of the properties are the dictionary size. One above kMaxLzmaDictionary
            // is refused before anything is allocated.
            if (GetWord(header_ + 1) > kMaxLzmaDictionary ||
                LzmaDec_Allocate(&state_, header_, LZMA_PROPS_SIZE, &lzmaAllocator) != SZ_OK)
                return false;
            LzmaDec_Init(&state_);
            allocated_ = true;
        }
        // Once the input is used up, decoding still runs until a call yields nothing, draining
        // output that the 64 KiB buffer could not hold at once.
        while (size > 0 || !finished_) {
            if (finished_)
                return false; // bytes after the end mark
            SizeT produced = output_.size();
            SizeT used = size;
            ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
            if (LzmaDec_DecodeToBuf(&state_, reinterpret_cast<Byte*>(output_.data()), &produced,
                                    data, &used, LZMA_FINISH_ANY, &status) != SZ_OK)
                return false;
            data += used;
            size -= used;
            if (produced > 0 && !out(output_.data(), produced))
                return false;
            if (status == LZMA_STATUS_FINISHED_WITH_MARK)
                finished_ = true;
            else if (used == 0 && produced == 0)
                break; // needs more input
        }
        return true;
    }
    bool Finished() const override { return finished_; }

  private:
    static constexpr std::size_t kHeaderSize = LZMA_PROPS_SIZE + 8;

    CLzmaDec state_;
    unsigned char header_[kHeaderSize];
    std::size_t headerSize_ = 0;
    std::vector<char> output_;
    bool allocated_ = false;
    bool finished_ = false;
};

} // namespace

std::unique_ptr<Decoder> MakeDecoder(Compression compression) {
    switch (compression) {
    case Compression::None:
        return std::unique_ptr<Decoder>(new StoredDecoder);
    case Compression::Zlib: {
        std::unique_ptr<ZlibDecoder> decoder(new ZlibDecoder);
        if (!decoder->Ready())
            return nullptr;
        return decoder;
    }
    case Compression::Lzma:
        return std::unique_ptr<Decoder>(new LzmaDecoder);
    }
    // Reached for a value outside the three kinds, as an index byte cast to Compression can hold.
    return nullptr;
}

} // namespace bundle
