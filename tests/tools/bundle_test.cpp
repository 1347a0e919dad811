// The bundle: what pvpack writes is the extractor followed by a package that the extractor's
// own checks accept and unpack to the package's files with their dates, in every
// compression; a file cut short or changed by one byte anywhere, the program included, is
// refused, signed or not, while what signing changes keeps it valid; names that would leave
// the unpacking folder are refused; the extractor passes its arguments on as they came.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "bundle.h"
#include "bundle_format.h"
#include "package_fixture.h"
#include "test_program.h"

namespace {

class Recorder : public bundle::EntrySink {
  public:
    bool Folder(const std::string& name) override {
        folders.push_back(name);
        return true;
    }
    bool BeginFile(const std::string& name, std::uint32_t, std::uint64_t lastWriteTime) override {
        current = name;
        files[name];
        times[name] = lastWriteTime;
        return true;
    }
    bool FileData(const char* data, std::size_t size) override {
        files[current].append(data, size);
        return true;
    }
    bool EndFile() override { return true; }

    std::vector<std::string> folders;
    std::map<std::string, std::string> files;
    std::map<std::string, std::uint64_t> times;
    std::string current;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bundle::CheckResult Check(const std::string& bytes, bundle::Trailer* trailer) {
    return bundle::CheckBundle(
        bytes.size(),
        [&](std::uint64_t offset, void* buffer, std::size_t size) {
            if (offset + size > bytes.size())
                return false;
            bytes.copy(static_cast<char*>(buffer), size, offset);
            return true;
        },
        trailer);
}

bool Valid(const std::string& bytes) {
    bundle::Trailer trailer;
    return Check(bytes, &trailer) == bundle::CheckResult::Valid;
}

// Unpacks the payload as the extractor does, fed in pieces of the given size.
bool Unpack(const std::string& bytes, std::size_t piece, Recorder* recorder) {
    bundle::Trailer trailer;
    if (Check(bytes, &trailer) != bundle::CheckResult::Valid)
        return false;
    const std::string payload = bytes.substr(trailer.payloadStart, trailer.payloadSize);
    bundle::EntryReader reader(*recorder);
    const auto decoder = bundle::MakeDecoder(trailer.compression);
    for (std::size_t at = 0; at < payload.size(); at += piece) {
        if (!decoder->Feed(
                reinterpret_cast<const unsigned char*>(payload.data()) + at,
                std::min(piece, payload.size() - at),
                [&](const char* data, std::size_t size) { return reader.Feed(data, size); }))
            return false;
    }
    return decoder->Finished() && reader.Finished() && reader.EntriesRead() == trailer.entryCount;
}

class Bundle : public ::testing::Test {
  protected:
    pvpack_test::PackageDir package;
    pvpack_test::PackageDir out;
    const std::string extractor = pvpack_test::TestExtractor(bundle::kFormatVersion);
    // 2001-09-09 01:46:40 UTC, as Windows counts it.
    static constexpr std::int64_t kUnixTime = 1000000000;
    static constexpr std::uint64_t kWindowsTime = (kUnixTime + 11644473600ull) * 10000000ull;

    Bundle() {
        package.WriteSamplePackage();
        const std::string readme = package.Path() + "/readme.txt";
        const utimbuf times = {kUnixTime, kUnixTime};
        EXPECT_EQ(utime(readme.c_str(), &times), 0);
    }

    std::string Write(bundle::Compression compression) {
        pvpack::PackageFolder folder;
        std::string error;
        EXPECT_TRUE(pvpack::ReadPackageFolder(package.Path(), &folder, &error)) << error;
        pvpack::BundleOptions options;
        options.compression = compression;
        pvpack::BundleSummary summary;
        const std::string path = out.Path() + "/Pictorva6Setup.exe";
        EXPECT_EQ(pvpack::WriteBundle(folder, extractor, path, options, &summary, &error),
                  pvpack::BundleResult::Written)
            << error;
        const std::string bytes = ReadFile(path);
        EXPECT_EQ(summary.bundleSize, bytes.size());
        return bytes;
    }
};

TEST_F(Bundle, TheExtractorComesFirstAndThePackageUnpacksWholeWithItsDatesInEveryCompression) {
    for (auto compression :
         {bundle::Compression::None, bundle::Compression::Zlib, bundle::Compression::Lzma}) {
        SCOPED_TRACE(pvpack::CompressionName(compression));
        const std::string bytes = Write(compression);
        EXPECT_EQ(bytes.substr(0, extractor.size()), extractor);
        EXPECT_EQ(bytes.size() % bundle::kAlignment, 0u);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1 << 20}}) {
            Recorder recorder;
            ASSERT_TRUE(Unpack(bytes, piece, &recorder)) << piece;
            EXPECT_EQ(recorder.folders, (std::vector<std::string>{"Filters", "Palettes"}));
            for (const char* name : {"setup.exe", "Pictrv6.exe", "PictrvUnInst.log", "PvCodec.dll",
                                     "Filters\\Blur.pvf", "Palettes\\classic.pal"}) {
                std::string host = name;
                std::replace(host.begin(), host.end(), '\\', '/');
                EXPECT_EQ(recorder.files[name], package.Read(host)) << name;
                EXPECT_NE(recorder.times[name], 0u) << name;
            }
            EXPECT_EQ(recorder.times["readme.txt"], kWindowsTime);
            EXPECT_EQ(recorder.files.size(), 15u); // the 11 of package/files and 4 programs
        }
    }
}

TEST_F(Bundle, OneFolderAndOneExtractorGiveTheSameBundleByteForByte) {
    for (auto compression :
         {bundle::Compression::None, bundle::Compression::Zlib, bundle::Compression::Lzma})
        EXPECT_EQ(Write(compression), Write(compression)) << pvpack::CompressionName(compression);
}

TEST_F(Bundle, AByteChangedAnywhereOrAFileCutShortIsRefusedSignedOrNot) {
    const std::string unsigned_ = Write(bundle::Compression::Lzma);
    for (const bool isSigned : {false, true}) {
        SCOPED_TRACE(isSigned ? "signed" : "not signed");
        const std::string bytes =
            isSigned ? pvpack_test::SimulateSigning(unsigned_, 1024) : unsigned_;
        ASSERT_TRUE(Valid(bytes));
        bundle::Trailer trailer;
        Check(bytes, &trailer);
        const std::size_t trailerStart = unsigned_.size() - bundle::kTrailerSize;
        const struct {
            const char* where;
            std::size_t at;
        } kPlaces[] = {
            {"the extractor's DOS header", 2},
            {"the extractor's PE header", 0x40 + 6},
            {"the extractor's code", 0x200},
            {"the extractor's resources", 0x400 + 20},
            {"the extractor's last byte", extractor.size() - 1},
            {"the payload's first byte", trailer.payloadStart},
            {"the payload's middle", trailer.payloadStart + trailer.payloadSize / 2},
            {"the payload's last byte", trailer.payloadStart + trailer.payloadSize - 1},
            {"the trailer's magic", trailerStart},
            {"the trailer's sizes", trailerStart + 20},
            {"the trailer's CRC", trailerStart + bundle::kTrailerSize - 1},
        };
        for (const auto& place : kPlaces) {
            std::string changed = bytes;
            changed[place.at] = static_cast<char>(changed[place.at] ^ 0x01);
            EXPECT_FALSE(Valid(changed)) << place.where;
        }
        for (std::size_t size :
             {bytes.size() - 1, bytes.size() - 8, bytes.size() / 2, extractor.size()})
            EXPECT_FALSE(Valid(bytes.substr(0, size))) << size << " bytes";
    }
}

TEST_F(Bundle, WhatSigningChangesKeepsItValidAndTheSignatureMustEndTheFile) {
    const std::string bytes = Write(bundle::Compression::Zlib);
    EXPECT_TRUE(Valid(pvpack_test::SimulateSigning(bytes, 8)));
    EXPECT_TRUE(Valid(pvpack_test::SimulateSigning(bytes, 4096)));
    // A signature followed by more data, or padded away from the trailer, is not this
    // bundle's.
    EXPECT_FALSE(Valid(pvpack_test::SimulateSigning(bytes, 1024) + "x"));
    EXPECT_FALSE(Valid(pvpack_test::SimulateSigning(bytes + std::string(8, '\0'), 1024)));
}

TEST_F(Bundle, ANewerFormatIsToldApartAndTheFirstFormatIsNoBundle) {
    std::string bytes = Write(bundle::Compression::Zlib);
    bundle::Trailer trailer;
    ASSERT_EQ(Check(bytes, &trailer), bundle::CheckResult::Valid);
    trailer.version = bundle::kFormatVersion + 1;
    bytes.replace(bytes.size() - bundle::kTrailerSize, bundle::kTrailerSize,
                  bundle::EncodeTrailer(trailer));
    EXPECT_EQ(Check(bytes, &trailer), bundle::CheckResult::NewerFormat);

    // The first format: its magic at the start of a 28-byte trailer.
    std::string first = extractor + std::string(64, 'p') + "PVBUNDL1" + std::string(20, '\0');
    EXPECT_EQ(Check(first, &trailer), bundle::CheckResult::Damaged);
}

TEST_F(Bundle, AnExtractorOfAnotherFormatOrAFileThatIsNoProgramIsRefused) {
    pvpack::ProductLook look;
    std::string prepared, error;
    EXPECT_FALSE(pvpack::PrepareExtractor(pvpack_test::TestExtractor(bundle::kFormatVersion - 1),
                                          look, "asInvoker", &prepared, &error));
    EXPECT_NE(error.find("format"), std::string::npos) << error;
    EXPECT_FALSE(
        pvpack::PrepareExtractor("MZ not a program", look, "asInvoker", &prepared, &error));
    // A bundle given as the extractor: data follows its sections.
    const std::string bytes = Write(bundle::Compression::None);
    EXPECT_FALSE(pvpack::PrepareExtractor(bytes, look, "asInvoker", &prepared, &error));
    EXPECT_NE(error.find("bundle already"), std::string::npos) << error;
}

TEST(BundleFormat, DamagedCompressedStreamsAreRefused) {
    // An LZMA stream asking for a dictionary beyond the extractor's limit, and a zlib stream
    // with bytes after its end.
    std::string lzma = std::string("\x5d", 1) + std::string("\x00\x00\x00\x10", 4) +
                       std::string(8, '\xff') + std::string(16, '\0');
    const auto ignore = [](const char*, std::size_t) { return true; };
    EXPECT_FALSE(
        bundle::MakeDecoder(bundle::Compression::Lzma)
            ->Feed(reinterpret_cast<const unsigned char*>(lzma.data()), lzma.size(), ignore));
    const unsigned char emptyZlib[] = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 'x'};
    const auto zlib = bundle::MakeDecoder(bundle::Compression::Zlib);
    EXPECT_FALSE(zlib->Feed(emptyZlib, sizeof emptyZlib, ignore));
    EXPECT_EQ(bundle::MakeDecoder(static_cast<bundle::Compression>(7)), nullptr);
}

TEST(BundleFormat, NamesThatWouldLeaveTheUnpackingFolderAreRefused) {
    for (const char* name : {"setup.exe", "Filters\\Blur.pvf", "a b\\c d.txt"})
        EXPECT_TRUE(bundle::IsPlainRelativeName(name)) << name;
    for (const char* name : {"", "..\\evil.dll", "Filters\\..\\..\\x", "\\Windows\\x.dll",
                             "C:x.dll", "a\\\\b", "a\\.\\b", "a/b", "name.", "a:b", "x\\"})
        EXPECT_FALSE(bundle::IsPlainRelativeName(name)) << name;

    Recorder recorder;
    bundle::EntryReader reader(recorder);
    const std::string stream =
        bundle::FileEntryHeader("..\\evil.dll", 1, 0) + "x" + bundle::EndEntry();
    EXPECT_FALSE(reader.Feed(stream.data(), stream.size()));
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(recorder.files.empty());
}

TEST(BundleFormat, TheArgumentsArePassedOnAsTheyCame) {
    const struct {
        const char* commandLine;
        const char* arguments;
    } kCases[] = {
        {"\"C:\\Users\\Ann\\Downloads\\Pictorva6Setup.exe\" -s -instdir \"C:\\My Apps\\P6\\\"",
         "-s -instdir \"C:\\My Apps\\P6\\\""},
        {"Pictorva6Setup.exe  -S\t-nodeskico", "-S\t-nodeskico"},
        {"\"C:\\a b\\Pictorva6Setup.exe\"-s", "-s"},
        {"Pictorva6Setup.exe", ""},
        {"\"C:\\a b\\Pictorva6Setup.exe\"   ", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(bundle::ArgumentsAfterProgram(c.commandLine), c.arguments) << c.commandLine;
}

} // namespace
