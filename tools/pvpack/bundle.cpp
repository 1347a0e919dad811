#include "bundle.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

#include <zlib.h>

#include "bundle_format.h"

namespace pvpack {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

// Compresses what it is given into the output file, keeping the CRC-32 and size of the
// compressed bytes.
class Compressor {
  public:
    explicit Compressor(std::ofstream& out) : out_(out) {
        ok_ = deflateInit(&stream_, Z_BEST_COMPRESSION) == Z_OK;
    }
    ~Compressor() { deflateEnd(&stream_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Add(const char* data, std::size_t size) { return Pump(data, size, Z_NO_FLUSH); }
    bool Add(const std::string& bytes) { return Add(bytes.data(), bytes.size()); }
    bool Finish() { return Pump(nullptr, 0, Z_FINISH); }

    std::uint64_t written = 0;
    std::uint32_t crc = 0;

  private:
    bool Pump(const char* data, std::size_t size, int flush) {
        if (!ok_)
            return false;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = static_cast<uInt>(size);
        std::vector<char> output(kChunk);
        int status = Z_OK;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(output.data());
            stream_.avail_out = static_cast<uInt>(output.size());
            status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR)
                return ok_ = false;
            const std::size_t produced = output.size() - stream_.avail_out;
            out_.write(output.data(), static_cast<std::streamsize>(produced));
            crc = bundle::Crc32(crc, output.data(), produced);
            written += produced;
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return ok_ = static_cast<bool>(out_);
    }

    std::ofstream& out_;
    z_stream stream_ = {};
    bool ok_ = false;
};

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

} // namespace

bool WriteBundle(const PackageFolder& folder, const std::string& extractorPath,
                 const std::string& output, BundleSummary* summary, std::string* error) {
    std::ifstream extractor(extractorPath, std::ios::binary);
    if (!extractor)
        return Fail(error, extractorPath + ": cannot be read (the extractor program, built by "
                                           "the win32 preset; --extractor names another)");
    const std::string partial = output + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return Fail(error, output + ": cannot be written");
        out << extractor.rdbuf();
        summary->extractorSize = static_cast<std::uint64_t>(out.tellp());

        Compressor compressor(out);
        bundle::Trailer trailer;
        bool ok = true;
        for (const std::string& name : folder.folders) {
            ok = ok && compressor.Add(bundle::FolderEntry(name));
            ++trailer.entryCount;
        }
        std::vector<char> buffer(kChunk);
        for (const PackageFile& file : folder.files) {
            std::ifstream in(file.hostPath, std::ios::binary | std::ios::ate);
            const auto size = static_cast<std::uint64_t>(in.tellg());
            if (!in || size > std::numeric_limits<std::uint32_t>::max()) {
                std::remove(partial.c_str());
                return Fail(error, file.hostPath + (in ? ": larger than a bundle can carry"
                                                       : ": cannot be read"));
            }
            in.seekg(0);
            ok = ok && compressor.Add(
                           bundle::FileEntryHeader(file.name, static_cast<std::uint32_t>(size)));
            for (std::uint64_t left = size; ok && left > 0;) {
                const std::size_t piece = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
                ok = static_cast<bool>(
                         in.read(buffer.data(), static_cast<std::streamsize>(piece))) &&
                     compressor.Add(buffer.data(), piece);
                left -= piece;
            }
            trailer.unpackedSize += size;
            ++trailer.entryCount;
        }
        ok = ok && compressor.Add(bundle::EndEntry()) && compressor.Finish();
        if (ok && compressor.written > std::numeric_limits<std::uint32_t>::max()) {
            out.close();
            std::remove(partial.c_str());
            return Fail(error, "the package compresses to more than 4 GiB, more than a bundle "
                               "can carry");
        }
        trailer.payloadSize = static_cast<std::uint32_t>(compressor.written);
        const std::string trailerBytes = bundle::EncodeTrailer(trailer, compressor.crc);
        out.write(trailerBytes.data(), static_cast<std::streamsize>(trailerBytes.size()));
        out.close();
        if (!ok || !out) {
            std::remove(partial.c_str());
            return Fail(error, output + ": cannot be written");
        }
        summary->entries = trailer.entryCount;
        summary->unpackedSize = trailer.unpackedSize;
        summary->bundleSize = summary->extractorSize + trailer.payloadSize + trailerBytes.size();
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::remove(partial.c_str());
        return Fail(error, output + ": cannot be written");
    }
    return true;
}

} // namespace pvpack
