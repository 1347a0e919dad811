// The bundle: what pvpack writes is the extractor followed by an appendix that the extractor's
// own checks accept and unpack to the package's files; a file cut short or changed by one
// byte anywhere in the appendix is refused; names that would leave the unpacking folder are
// refused; the extractor passes its arguments on as they came.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "bundle.h"
#include "bundle_format.h"
#include "package_fixture.h"

namespace {

class Recorder : public bundle::EntrySink {
  public:
    bool Folder(const std::string& name) override {
        folders.push_back(name);
        return true;
    }
    bool BeginFile(const std::string& name, std::uint32_t) override {
        current = name;
        files[name];
        return true;
    }
    bool FileData(const char* data, std::size_t size) override {
        files[current].append(data, size);
        return true;
    }
    bool EndFile() override { return true; }

    std::vector<std::string> folders;
    std::map<std::string, std::string> files;
    std::string current;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Check(const std::string& bytes, bundle::Trailer* trailer, std::uint64_t* start) {
    return bundle::CheckAppendix(
        bytes.size(),
        [&](std::uint64_t offset, void* buffer, std::size_t size) {
            if (offset + size > bytes.size())
                return false;
            bytes.copy(static_cast<char*>(buffer), size, offset);
            return true;
        },
        trailer, start);
}

// Unpacks the payload in pieces of the given size, as the extractor feeds its reader.
bool Unpack(const std::string& bytes, std::size_t piece, Recorder* recorder) {
    bundle::Trailer trailer;
    std::uint64_t start = 0;
    if (!Check(bytes, &trailer, &start))
        return false;
    const std::string payload = bytes.substr(start, trailer.payloadSize);
    uLongf size = static_cast<uLongf>(trailer.unpackedSize + 64 * 1024);
    std::string unpacked(size, '\0');
    if (uncompress(reinterpret_cast<Bytef*>(&unpacked[0]), &size,
                   reinterpret_cast<const Bytef*>(payload.data()), payload.size()) != Z_OK)
        return false;
    unpacked.resize(size);
    bundle::EntryReader reader(*recorder);
    for (std::size_t at = 0; at < unpacked.size(); at += piece) {
        if (!reader.Feed(unpacked.data() + at, std::min(piece, unpacked.size() - at)))
            return false;
    }
    return reader.Finished() && reader.EntriesRead() == trailer.entryCount;
}

class Bundle : public ::testing::Test {
  protected:
    pvpack_test::PackageDir package;
    pvpack_test::PackageDir out;
    std::string bytes;
    const std::string extractor = std::string("MZ extractor program ") + std::string(300, 'x');

    Bundle() {
        package.WriteSamplePackage();
        out.Write("extractor.exe", extractor);
        pvpack::PackageFolder folder;
        std::string error;
        EXPECT_TRUE(pvpack::ReadPackageFolder(package.Path(), &folder, &error)) << error;
        pvpack::BundleSummary summary;
        EXPECT_TRUE(pvpack::WriteBundle(folder, out.Path() + "/extractor.exe",
                                        out.Path() + "/Pictorva6Setup.exe", &summary, &error))
            << error;
        bytes = ReadFile(out.Path() + "/Pictorva6Setup.exe");
        EXPECT_EQ(summary.bundleSize, bytes.size());
    }
};

TEST_F(Bundle, TheExtractorComesFirstAndThePackageUnpacksWhole) {
    EXPECT_EQ(bytes.substr(0, extractor.size()), extractor);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1 << 20}}) {
        Recorder recorder;
        ASSERT_TRUE(Unpack(bytes, piece, &recorder)) << piece;
        EXPECT_EQ(recorder.folders, (std::vector<std::string>{"Filters", "Palettes"}));
        for (const char* name : {"setup.exe", "Pictrv6.exe", "PictrvUnInst.log", "PvCodec.dll",
                                 "Filters\\Blur.pvf", "Palettes\\classic.pal"}) {
            std::string host = name;
            std::replace(host.begin(), host.end(), '\\', '/');
            EXPECT_EQ(recorder.files[name], package.Read(host)) << name;
        }
        EXPECT_EQ(recorder.files.size(), 15u); // the 11 of package/files and 4 programs
    }
}

TEST_F(Bundle, AFileCutShortOrChangedAnywhereAfterTheProgramIsRefused) {
    bundle::Trailer trailer;
    std::uint64_t start = 0;
    ASSERT_TRUE(Check(bytes, &trailer, &start));
    EXPECT_EQ(start, extractor.size());
    // One byte changed at the appendix's start, in its middle, in the trailer's sizes and in
    // its CRC; and the file cut short by one byte, by half, and down to the program.
    for (std::size_t at :
         {start, start + trailer.payloadSize / 2, bytes.size() - 20, bytes.size() - 1}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_FALSE(Check(changed, &trailer, &start)) << "byte " << at;
    }
    for (std::size_t size : {bytes.size() - 1, bytes.size() / 2, extractor.size()})
        EXPECT_FALSE(Check(bytes.substr(0, size), &trailer, &start)) << size << " bytes";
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
        bundle::FileEntryHeader("..\\evil.dll", 1) + "x" + bundle::EndEntry();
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
