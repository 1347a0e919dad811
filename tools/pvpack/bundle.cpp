/*
 * Writes a bundle file: the extractor program's bytes, then each package file's bytes (compressed
 * with zlib or LZMA, or stored as they are), then an index of folders and files, padding and a
 * trailer. WriteBundle first measures every file (size, Windows-style time, read-only bit,
 * CRC-32), then writes to OUTPUT.part through a FileOutput whose byte count gives each entry's
 * offset. Compressors push their output into an Output, and a counting SampleOutput lets
 * WorthCompressing weigh the start of a file before the real pass. A file whose bytes match an
 * earlier file's points at that file's data. Afterwards the file is truncated to its real end and
 * its whole-file CRC is written into the trailer. It is then optionally signed and checked again,
 * and finally renamed to the output name.
 */
#include "pvpack/bundle.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <lzma.h>
#include <zlib.h>

namespace pvpack {
namespace {

// Every read, compressor output buffer and copy moves at most this many bytes at a time.
constexpr std::size_t kChunk = 256 * 1024;
// Windows' file times count 100-nanosecond steps from 1601; Linux's seconds from 1970.
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;

// Where compressed bytes go: the bundle's file, or a file's bytes held to be weighed.
class Output {
  public:
    virtual ~Output() = default;
    // Returns false when the bytes could not be written; the compressors pass that on as their own
    // failure.
    virtual bool Write(const char* data, std::size_t size) = 0;
};

// Counts what it has written, so written is the offset in the bundle file of the next byte;
// WriteBundle sets it back by hand when it seeks back over bytes it is replacing.
class FileOutput : public Output {
  public:
    explicit FileOutput(std::ofstream& out) : out_(out) {}
    bool Write(const char* data, std::size_t size) override {
        out_.write(data, static_cast<std::streamsize>(size));
        written += size;
        // False also when any earlier write failed, since the ofstream keeps its bad state.
        return static_cast<bool>(out_);
    }
    bool Write(const std::string& bytes) { return Write(bytes.data(), bytes.size()); }
    std::uint64_t written = 0;

  private:
    std::ofstream& out_;
};

// Only counts the bytes it is given.
class SampleOutput : public Output {
  public:
    bool Write(const char*, std::size_t size) override {
        written += size;
        return true;
    }
    std::uint64_t written = 0;
};

// Add may be called any number of times, then Finish once to flush what the codec still holds. The
// output goes to the Output given to the constructor as it is produced.
class Compressor {
  public:
    virtual ~Compressor() = default;
    virtual bool Add(const char* data, std::size_t size) = 0;
    virtual bool Finish() = 0;
    bool Add(const std::string& bytes) { return Add(bytes.data(), bytes.size()); }
};

// No compression: Add hands the bytes straight on, and Finish has nothing to flush.
class StoredCompressor : public Compressor {
  public:
    explicit StoredCompressor(Output& out) : out_(out) {}
    bool Add(const char* data, std::size_t size) override { return out_.Write(data, size); }
    bool Finish() override { return true; }

  private:
    Output& out_;
};

class ZlibCompressor : public Compressor {
  public:
    explicit ZlibCompressor(Output& out) : out_(out), buffer_(kChunk) {
        // A failed init leaves ok_ false, so every later Add and Finish returns false without
        // touching the stream.
        ok_ = deflateInit(&stream_, Z_BEST_COMPRESSION) == Z_OK;
    }
    ~ZlibCompressor() override { deflateEnd(&stream_); }
    ZlibCompressor(const ZlibCompressor&) = delete;
    ZlibCompressor& operator=(const ZlibCompressor&) = delete;

    bool Add(const char* data, std::size_t size) override { return Pump(data, size, Z_NO_FLUSH); }
    bool Finish() override { return Pump(nullptr, 0, Z_FINISH); }

  private:
    // Feeds the input through deflate in buffer-sized rounds. A round that fills the whole buffer
    // may leave more output pending, so it goes again. With Z_FINISH it keeps going until deflate
    // reports the stream's end, since the last bytes can need several rounds.
    bool Pump(const char* data, std::size_t size, int flush) {
        if (!ok_)
            return false;
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
            stream_.avail_out = static_cast<uInt>(buffer_.size());
            status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR)
                return ok_ = false;
            // Only the part deflate filled is written: the buffer size minus what it left free.
            if (!out_.Write(buffer_.data(), buffer_.size() - stream_.avail_out))
                return ok_ = false;
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    }

    Output& out_;
    z_stream stream_ = {};
    std::vector<char> buffer_;
    // Latches failure: after any error the stream's state is unknown, so every later call refuses.
    bool ok_ = false;
};

// The .lzma stream the bundle's LZMA SDK decoder reads: properties, unknown size, data and
// end mark. xz's level 6, its dictionary no larger than the file needs, so that a small file
// asks little memory of the machine it is unpacked on.
class LzmaCompressor : public Compressor {
  public:
    // streamSize is the number of input bytes that will be compressed. Example: xz's level 6
    // dictionary is 8 MiB. A 10 000-byte file gets a 10 000-byte dictionary, a 100-byte file gets
    // the 4096-byte floor, and a 20 MiB file keeps 8 MiB.
    LzmaCompressor(Output& out, std::uint64_t streamSize) : out_(out), buffer_(kChunk) {
        lzma_options_lzma options;
        // A failed preset returns with ok_ still false, so the compressor refuses all input.
        if (lzma_lzma_preset(&options, 6) != 0)
            return;
        constexpr std::uint32_t kSmallestDictionary = 4096;
        if (streamSize < options.dict_size)
            options.dict_size = static_cast<std::uint32_t>(
                std::max<std::uint64_t>(streamSize, kSmallestDictionary));
        ok_ = lzma_alone_encoder(&stream_, &options) == LZMA_OK;
    }
    ~LzmaCompressor() override { lzma_end(&stream_); }
    LzmaCompressor(const LzmaCompressor&) = delete;
    LzmaCompressor& operator=(const LzmaCompressor&) = delete;

    bool Add(const char* data, std::size_t size) override { return Pump(data, size, LZMA_RUN); }
    bool Finish() override { return Pump(nullptr, 0, LZMA_FINISH); }

  private:
    // Runs lzma_code in buffer-sized rounds. With LZMA_RUN it stops once all input is taken and
    // the last round left room in the buffer, which means no output is waiting. With LZMA_FINISH
    // it stops only at LZMA_STREAM_END, after the end mark has been written.
    bool Pump(const char* data, std::size_t size, lzma_action action) {
        if (!ok_)
            return false;
        stream_.next_in = reinterpret_cast<const std::uint8_t*>(data);
        stream_.avail_in = size;
        for (;;) {
            stream_.next_out = reinterpret_cast<std::uint8_t*>(buffer_.data());
            stream_.avail_out = buffer_.size();
            const lzma_ret status = lzma_code(&stream_, action);
            // Every other return code, LZMA_BUF_ERROR included, counts as failure.
            if (status != LZMA_OK && status != LZMA_STREAM_END)
                return ok_ = false;
            if (!out_.Write(buffer_.data(), buffer_.size() - stream_.avail_out))
                return ok_ = false;
            if (status == LZMA_STREAM_END ||
                (action == LZMA_RUN && stream_.avail_in == 0 && stream_.avail_out != 0))
                return true;
        }
    }

    Output& out_;
    // LZMA_STREAM_INIT lets the destructor's lzma_end run even when the encoder was never set up.
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::vector<char> buffer_;
    bool ok_ = false;
};

// Returns null for a value outside the three kinds; CompressFile then fails that file.
std::unique_ptr<Compressor> MakeCompressor(bundle::Compression compression, Output& out,
                                           std::uint64_t streamSize) {
    switch (compression) {
    case bundle::Compression::None:
        return std::make_unique<StoredCompressor>(out);
    case bundle::Compression::Zlib:
        return std::make_unique<ZlibCompressor>(out);
    case bundle::Compression::Lzma:
        return std::make_unique<LzmaCompressor>(out, streamSize);
    }
    return nullptr;
}

// The file's last-write time as Windows counts it; 0 when it cannot be read.
std::uint64_t LastWriteTime(const std::string& path) {
    struct stat status;
    // Times before 1601 cannot be counted in Windows' unsigned steps, so they give 0, the same as
    // an unreadable file.
    if (stat(path.c_str(), &status) != 0 ||
        status.st_mtim.tv_sec < -static_cast<std::int64_t>(kSecondsFrom1601To1970))
        return 0;
    const auto seconds = static_cast<std::uint64_t>(
        status.st_mtim.tv_sec + static_cast<std::int64_t>(kSecondsFrom1601To1970));
    // Example: tv_sec 0 and tv_nsec 1500 give 11644473600 × 10 000 000 + 15 steps.
    return seconds * 10000000ull + static_cast<std::uint64_t>(status.st_mtim.tv_nsec) / 100;
}

// What WriteBundle learns of each file in its first pass, kept in the same order as the folder's
// files.
struct FileFacts {
    std::uint64_t size = 0;
    std::uint64_t lastWriteTime = 0;
    std::uint32_t attributes = 0;
    std::uint32_t crc = 0; // of its bytes
};

// Linux has no read-only attribute: a file its owner may not write is taken as read-only.
constexpr std::uint32_t kReadOnly = 0x01;

// A file whose first kSampleSize bytes compression does not make smaller by kSampleGain at
// least is stored as it is: compressing a large file of packed or random bytes takes long for
// nothing, and unpacking it would take long too.
constexpr std::size_t kSampleSize = 64 * 1024;
constexpr std::uint64_t kSampleGain = 100; // a hundredth

// True only when all size bytes arrived. The buffer must hold at least size bytes, which the
// kChunk-sized buffers do for every piece the callers ask for.
bool ReadPiece(std::ifstream& in, std::vector<char>& buffer, std::size_t size) {
    return static_cast<bool>(in.read(buffer.data(), static_cast<std::streamsize>(size)));
}

// Compresses the file's bytes from in to out; the CRC-32 of what was read in *crc.
bool CompressFile(std::ifstream& in, std::uint64_t size, bundle::Compression compression,
                  Output& out, std::vector<char>& buffer, std::uint32_t* crc,
                  const std::function<void(std::uint64_t)>& read) {
    // The size passed here lets LZMA fit its dictionary to the input; in WorthCompressing it is
    // the size of the sample.
    std::unique_ptr<Compressor> compressor = MakeCompressor(compression, out, size);
    *crc = 0;
    bool ok = compressor != nullptr;
    // Pieces of at most kChunk: a 600 KiB file goes in as 256, 256 and 88 KiB, and the read
    // callback hears of each piece.
    for (std::uint64_t left = size; ok && left > 0;) {
        const std::size_t piece = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
        ok = ReadPiece(in, buffer, piece) && compressor->Add(buffer.data(), piece);
        *crc = bundle::Crc32(*crc, buffer.data(), piece);
        left -= piece;
        if (read)
            read(piece);
    }
    // Finish runs only when every piece went in; it flushes the codec's last bytes to out.
    return ok && compressor->Finish();
}

// Whether compression makes the file's start smaller enough to be worth it.
bool WorthCompressing(const std::string& path, std::uint64_t size, bundle::Compression compression,
                      std::vector<char>& buffer) {
    // With None chosen, or for an empty file, this returns false, so the file goes through the
    // stored path.
    if (compression == bundle::Compression::None || size == 0)
        return false;
    std::ifstream in(path, std::ios::binary);
    // Example: a 1000-byte file is sampled whole and must compress to fewer than 1000 - 10 = 990
    // bytes. A large file is sampled at 65536 bytes and must come under 65536 - 655 = 64881.
    const std::uint64_t sample = std::min<std::uint64_t>(size, kSampleSize);
    SampleOutput out;
    std::uint32_t crc = 0;
    return CompressFile(in, sample, compression, out, buffer, &crc, nullptr) &&
           out.written < sample - sample / kSampleGain;
}

// Stores the reason and returns the result, Unusable unless another is given, so a caller can fail
// in one line.
BundleResult Fail(std::string* error, const std::string& why,
                  BundleResult result = BundleResult::Unusable) {
    *error = why;
    return result;
}

// The first of files[0..i] with the bytes of files[i] (i itself when none has them).
std::size_t SameBytesAs(const std::vector<PackageFile>& files, const std::vector<FileFacts>& facts,
                        std::size_t i, std::vector<char>& buffer) {
    // Size and CRC-32 rule out most earlier files cheaply. Only a file matching both is compared
    // byte by byte, so a CRC collision cannot make two different files share data.
    for (std::size_t earlier = 0; earlier < i; ++earlier) {
        if (facts[earlier].size != facts[i].size || facts[earlier].crc != facts[i].crc)
            continue;
        std::ifstream a(files[earlier].hostPath, std::ios::binary);
        std::ifstream b(files[i].hostPath, std::ios::binary);
        // A second buffer of the same size holds the other file's pieces.
        std::vector<char> other(buffer.size());
        // A file that cannot be opened is never taken as the same.
        bool same = a && b;
        for (std::uint64_t left = facts[i].size; same && left > 0;) {
            const std::size_t piece = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            same = ReadPiece(a, buffer, piece) && ReadPiece(b, other, piece) &&
                   std::equal(buffer.begin(), buffer.begin() + piece, other.begin());
            left -= piece;
        }
        if (same)
            return earlier;
    }
    return i;
}

} // namespace

// Compares against each kind's name as CompressionName gives it, so the two functions cannot
// disagree. *compression is left unchanged when nothing matches.
bool ParseCompression(const std::string& name, bundle::Compression* compression) {
    for (auto kind :
         {bundle::Compression::Lzma, bundle::Compression::Zlib, bundle::Compression::None}) {
        if (name == CompressionName(kind)) {
            *compression = kind;
            return true;
        }
    }
    return false;
}

const char* CompressionName(bundle::Compression compression) {
    switch (compression) {
    case bundle::Compression::None:
        return "none";
    case bundle::Compression::Zlib:
        return "zlib";
    case bundle::Compression::Lzma:
        return "lzma";
    }
    // Reached only for a value outside the enum.
    return "?";
}

bool CheckBundleFile(const std::string& path, bundle::Trailer* trailer, std::string* error) {
    // Opened positioned at the end, so tellg gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(in.tellg());
    const bundle::CheckResult result = bundle::CheckBundle(
        size,
        [&in](std::uint64_t offset, void* buffer, std::size_t bytes) {
            // Clears a failbit or eofbit left by an earlier short read, which would otherwise make
            // this seek and every later read fail.
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            return static_cast<bool>(
                in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(bytes)));
        },
        trailer);
    if (result == bundle::CheckResult::Valid)
        return true;
    *error = path + (result == bundle::CheckResult::NewerFormat
                         ? ": a bundle of a newer format than this pvpack reads"
                         : ": not a whole bundle (cut short, changed, or no bundle at all)");
    return false;
}

BundleResult WriteBundle(const PackageFolder& folder, const std::string& extractorImage,
                         const std::string& output, const BundleOptions& options,
                         BundleSummary* summary, std::string* error) {
    // The fields from the extractor's header are kept for WholeFileCrc further down. An image
    // whose first kHeaderBytes bytes do not yield them is refused before anything is written.
    bundle::SigningFields fields;
    if (!bundle::ReadSigningFields(reinterpret_cast<const unsigned char*>(extractorImage.data()),
                                   std::min(extractorImage.size(), bundle::kHeaderBytes), &fields))
        return Fail(error, "the extractor is no Windows program");
    // The files, measured first: the progress's total, and which have the same bytes.
    std::vector<char> buffer(kChunk);
    std::vector<FileFacts> facts;
    std::uint64_t total = 0;
    // First pass. Nothing is written yet, so a failure here leaves no partial file to remove.
    for (const PackageFile& file : folder.files) {
        struct stat status;
        if (stat(file.hostPath.c_str(), &status) != 0)
            return Fail(error, file.hostPath + ": cannot be read");
        // An index entry holds a file's size in 32 bits, so a larger file is refused here rather
        // than cut short later.
        if (static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::uint32_t>::max())
            return Fail(error, file.hostPath + ": larger than a bundle can carry (4 GiB)");
        FileFacts fact;
        fact.size = static_cast<std::uint64_t>(status.st_size);
        fact.lastWriteTime = LastWriteTime(file.hostPath);
        fact.attributes = (status.st_mode & S_IWUSR) ? 0 : kReadOnly;
        std::ifstream in(file.hostPath, std::ios::binary);
        // The CRC is built piece by piece; Crc32 continues from the value it is given, starting
        // from 0.
        for (std::uint64_t left = fact.size; left > 0;) {
            const std::size_t piece = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            if (!ReadPiece(in, buffer, piece))
                return Fail(error, file.hostPath + ": cannot be read");
            fact.crc = bundle::Crc32(fact.crc, buffer.data(), piece);
            left -= piece;
        }
        facts.push_back(fact);
        total += fact.size;
    }

    // The bundle is built under this name and renamed to output only once it is complete, checked
    // and signed.
    const std::string partial = output + ".part";
    // Used for every failure once the partial file exists, so none is left behind.
    const auto failed = [&](const std::string& why) {
        std::remove(partial.c_str());
        return Fail(error, why);
    };
    bundle::Trailer trailer;
    trailer.compression = options.compression;
    std::uint64_t fileSize = 0;
    {
        // The stream lives only in this block, so it is closed before the truncate and the reopen
        // below.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            return Fail(error, output + ": cannot be written");
        FileOutput sink(out);
        // The extractor comes first, so each entry's dataStart is an offset in the whole file,
        // past the extractor.
        sink.Write(extractorImage);
        summary->extractorSize = extractorImage.size();

        // Each file's bytes on their own, compressed where that makes them smaller.
        std::string index;
        // Folder entries come before every file entry in the index.
        for (const std::string& name : folder.folders) {
            bundle::IndexEntry entry;
            entry.folder = true;
            entry.name = name;
            index += bundle::EncodeEntry(entry);
            ++trailer.entryCount;
        }
        // One entry is pushed for every file, duplicates included, so written[j] always belongs to
        // files[j]. The lookup by SameBytesAs's index relies on that.
        std::vector<bundle::IndexEntry> written; // the files' entries, in order
        std::uint64_t done = 0;
        // Counts the bytes read across all files for the progress callback.
        const auto progress = [&](std::uint64_t piece) {
            done += piece;
            if (options.progress)
                options.progress(done, total);
        };
        for (std::size_t i = 0; i < folder.files.size(); ++i) {
            const PackageFile& file = folder.files[i];
            bundle::IndexEntry entry;
            entry.name = file.name;
            entry.size = static_cast<std::uint32_t>(facts[i].size);
            entry.lastWriteTime = facts[i].lastWriteTime;
            entry.attributes = facts[i].attributes;
            entry.dataStart = sink.written;
            std::ifstream in(file.hostPath, std::ios::binary);
            if (!in)
                return failed(file.hostPath + ": cannot be read");
            // A file whose bytes an earlier one has (the uninstaller, a copy of setup.exe)
            // takes that one's bytes in the bundle.
            const std::size_t same = SameBytesAs(folder.files, facts, i, buffer);
            if (same != i) {
                // The duplicate writes no bytes of its own: it takes the earlier entry's data
                // range, compression and CRC, and its size is counted as done at once.
                const bundle::IndexEntry& earlier = written[same];
                entry.compression = earlier.compression;
                entry.crc = earlier.crc;
                entry.dataStart = earlier.dataStart;
                entry.dataSize = earlier.dataSize;
                progress(facts[i].size);
                written.push_back(entry);
                index += bundle::EncodeEntry(entry);
                trailer.unpackedSize += facts[i].size;
                ++trailer.entryCount;
                continue;
            }
            bool stored = true;
            // Only a file whose sample shrinks enough is compressed; CompressFile fills entry.crc
            // as it reads.
            if (WorthCompressing(file.hostPath, facts[i].size, options.compression, buffer)) {
                entry.compression = options.compression;
                // On failure, the output stream's state tells which side failed.
                if (!CompressFile(in, facts[i].size, options.compression, sink, buffer, &entry.crc,
                                  progress))
                    return failed(out ? file.hostPath + ": cannot be read"
                                      : output + ": cannot be written");
                // Compressed no smaller after all: stored instead, over the compressed bytes.
                stored = sink.written - entry.dataStart >= facts[i].size;
                // Example: a 1000-byte file whose compressed form took 1003 bytes is rewritten raw
                // from dataStart. Its progress is taken back because the stored loop counts it
                // again.
                if (stored) {
                    out.seekp(static_cast<std::streamoff>(entry.dataStart));
                    sink.written = entry.dataStart;
                    // Clears the input's end-of-file state before rewinding it.
                    in.clear();
                    in.seekg(0);
                    done -= facts[i].size;
                }
            }
            if (stored) {
                entry.compression = bundle::Compression::None;
                // The stored path computes its own CRC, since the compressed pass may not have
                // run.
                entry.crc = 0;
                for (std::uint64_t left = facts[i].size; left > 0;) {
                    const std::size_t piece =
                        left < kChunk ? static_cast<std::size_t>(left) : kChunk;
                    if (!ReadPiece(in, buffer, piece))
                        return failed(file.hostPath + ": cannot be read");
                    entry.crc = bundle::Crc32(entry.crc, buffer.data(), piece);
                    // A failed write here leaves the stream bad, and the check after out.close()
                    // reports it.
                    sink.Write(buffer.data(), piece);
                    left -= piece;
                    progress(piece);
                }
                // Counts every file written raw, whether the sample or the full compressed pass
                // decided it.
                ++summary->storedFiles;
            }
            // dataSize is what the bundle holds: the compressed size, or the raw size when stored.
            entry.dataSize = sink.written - entry.dataStart;
            written.push_back(entry);
            index += bundle::EncodeEntry(entry);
            trailer.unpackedSize += facts[i].size;
            ++trailer.entryCount;
        }
        // An end entry closes the index after the folders and files.
        index += bundle::EndEntry();
        trailer.payloadStart = sink.written;
        trailer.payloadSize = index.size();
        sink.Write(index);
        // Padded so that a signature follows the trailer directly.
        const std::size_t padding =
            (bundle::kAlignment - (sink.written + bundle::kTrailerSize) % bundle::kAlignment) %
            bundle::kAlignment;
        // The outer modulo gives 0 rather than kAlignment when the trailer would already end on an
        // alignment boundary.
        sink.Write(std::string(padding, '\0'));
        // This first trailer carries no whole-file CRC yet; it is written again further down with
        // one.
        sink.Write(bundle::EncodeTrailer(trailer));
        // Closed before the check, so buffered data is flushed and any failure shows in the stream
        // state.
        out.close();
        if (!out)
            return failed(output + ": cannot be written");
        // The end of the trailer. The file on disk can be longer than this when a file was stored
        // over longer compressed bytes.
        fileSize = sink.written;
    }
    // What a file stored over its compressed bytes left beyond the end goes; the whole file's
    // CRC-32 is taken from the file as it now is.
    if (truncate(partial.c_str(), static_cast<off_t>(fileSize)) != 0)
        return failed(output + ": cannot be written");
    {
        std::fstream file(partial, std::ios::binary | std::ios::in | std::ios::out);
        bundle::WholeFileCrc crc(fields);
        std::vector<char> buffer(kChunk);
        // The last four bytes are left out of the sum; the trailer rewritten below ends the file.
        const std::uint64_t covered = fileSize - 4;
        // A failed read ends the loop with Offset short of covered, which the check after the
        // write turns into a failure.
        while (file && crc.Offset() < covered) {
            const std::uint64_t left = covered - crc.Offset();
            const std::size_t piece = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            if (!file.read(buffer.data(), static_cast<std::streamsize>(piece)))
                break;
            crc.Add(buffer.data(), piece);
        }
        trailer.crc = crc.Value();
        const std::string trailerBytes = bundle::EncodeTrailer(trailer);
        file.clear();
        // The new trailer goes exactly where the first one was, kTrailerSize bytes from the end.
        file.seekp(static_cast<std::streamoff>(fileSize - bundle::kTrailerSize));
        file.write(trailerBytes.data(), static_cast<std::streamsize>(trailerBytes.size()));
        file.close();
        if (crc.Offset() != covered || !file)
            return failed(output + ": cannot be written");
    }
    summary->entries = trailer.entryCount;
    summary->unpackedSize = trailer.unpackedSize;
    // Everything after the extractor: the file data, the index, the padding and the trailer.
    summary->payloadSize = fileSize - summary->extractorSize;
    summary->bundleSize = fileSize;
    if (options.signing != nullptr) {
        std::string message;
        // Signing rewrites the partial file in place.
        const SigningResult signing = SignFile(partial, *options.signing, &message);
        bundle::Trailer check;
        std::string why;
        // A signed bundle must still pass the same check its extractor makes; otherwise it is
        // removed.
        if (signing == SigningResult::Signed && !CheckBundleFile(partial, &check, &why)) {
            std::remove(partial.c_str());
            return Fail(error, "the signed bundle no longer checks: " + why,
                        BundleResult::SigningFailed);
        }
        if (signing != SigningResult::Signed) {
            std::remove(partial.c_str());
            return Fail(error, message,
                        signing == SigningResult::ToolMissing ? BundleResult::SigningToolMissing
                                                              : BundleResult::SigningFailed);
        }
        struct stat status;
        // Signing adds to the file, so its size is read again; if stat fails, the unsigned size
        // stays.
        if (stat(partial.c_str(), &status) == 0)
            summary->bundleSize = static_cast<std::uint64_t>(status.st_size);
        summary->signedBundle = true;
    }
    // The rename is the last step, so output never names a half-written or unsigned bundle.
    if (std::rename(partial.c_str(), output.c_str()) != 0) {
        std::remove(partial.c_str());
        return Fail(error, output + ": cannot be written");
    }
    return BundleResult::Written;
}

} // namespace pvpack
