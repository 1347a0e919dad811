// The bundle: what pvpack writes is the extractor followed by a package whose index the
// bundle's readers accept and whose every file reads back alone, with its date, in every
// compression; a file cut short or changed by one byte anywhere, the program included, is
// refused, signed or not, while what signing changes keeps it valid; a file's bytes changed
// after the check are told as damaged when that file is read; names that would leave the
// unpacking folder are refused; a reader picks the entries it names, letter case aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "bundle/bundle_format.h"
#include "contract/package_files.h"
#include "pvpack/bundle.h"
#include "tests/tools/package_fixture.h"
#include "tests/tools/test_program.h"

namespace {

// Reads the whole file as raw bytes; a path that cannot be opened gives an empty string rather
// than an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the bundle check over an in-memory copy, giving CheckBundle the total size and a read
// callback that refuses any read reaching past the end. The trailer it fills is what ReadIndex
// later needs.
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

// Treats a bundle as valid only on CheckResult::Valid, so NewerFormat and Damaged both count as
// refusal here.
bool Valid(const std::string& bytes) {
    bundle::Trailer trailer;
    return Check(bytes, &trailer) == bundle::CheckResult::Valid;
}

// The returned reader holds a reference to bytes, so the string must outlive it, and later edits
// to the string are seen by every read. The damage test relies on that when it flips bytes after
// the index was read.
bundle::ReadAt ReaderOf(const std::string& bytes) {
    return [&bytes](std::uint64_t offset, void* buffer, std::size_t size) {
        // Compares size against the bytes left after offset, so offset plus size is never computed
        // and cannot wrap.
        if (offset > bytes.size() || size > bytes.size() - offset)
            return false;
        bytes.copy(static_cast<char*>(buffer), size, offset);
        return true;
    };
}

// What the bundle's readers see: its index and each file's bytes read alone.
struct Unpacked {
    // Folder entries in index order, kept apart because they carry no bytes to read.
    std::vector<std::string> folders;
    // Each file's name as stored in the index, with backslash separators, mapped to its bytes as
    // ReadFileBytes handed them out.
    std::map<std::string, std::string> files;
    std::map<std::string, bundle::IndexEntry> entries;
};

// Succeeds only if the check passes, the index reads, and every file entry reads through to Done.
// A file that fails leaves its partial bytes in files and ends the unpacking at once.
bool Unpack(const std::string& bytes, Unpacked* unpacked) {
    bundle::Trailer trailer;
    std::vector<bundle::IndexEntry> index;
    if (Check(bytes, &trailer) != bundle::CheckResult::Valid ||
        !bundle::ReadIndex(ReaderOf(bytes), trailer, &index))
        return false;
    for (const bundle::IndexEntry& entry : index) {
        if (entry.folder) {
            unpacked->folders.push_back(entry.name);
            continue;
        }
        // The map slot is made before reading, so the append callback can grow it piece by piece
        // in the order the pieces arrive.
        std::string& data = unpacked->files[entry.name];
        unpacked->entries[entry.name] = entry;
        if (bundle::ReadFileBytes(ReaderOf(bytes), entry, [&](const char* piece, std::size_t size) {
                data.append(piece, size);
                return true;
            }) != bundle::FileResult::Done)
            return false;
    }
    return true;
}

// gtest builds a fresh fixture for each test, so every test gets new package and output folders
// and a freshly dated readme.
class Bundle : public ::testing::Test {
  protected:
    pvpack_test::PackageDir package;
    pvpack_test::PackageDir out;
    // An extractor of the current format version, so bundles written by the fixture pass the
    // format check.
    const std::string extractor = pvpack_test::TestExtractor(bundle::kFormatVersion);
    // 2001-09-09 01:46:40 UTC, as Windows counts it.
    static constexpr std::int64_t kUnixTime = 1000000000;
    // Adds the seconds between the Unix and Windows epochs, then scales to 100-nanosecond ticks:
    // (1000000000 + 11644473600) × 10000000 = 126444736000000000.
    static constexpr std::uint64_t kWindowsTime = (kUnixTime + 11644473600ull) * 10000000ull;

    Bundle() {
        package.WriteSamplePackage();
        const std::string readme = package.Path() + "/readme.txt";
        // Sets both access and modification times of readme.txt to kUnixTime, so its index entry
        // can be compared with kWindowsTime.
        const utimbuf times = {kUnixTime, kUnixTime};
        EXPECT_EQ(utime(readme.c_str(), &times), 0);
    }

    // Reads the package folder, writes the bundle with the given compression into the output
    // folder, and returns its bytes. The returned size must match what the summary reported.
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

TEST_F(Bundle, TheExtractorComesFirstAndEveryFileReadsBackAloneWithItsDateInEveryCompression) {
    for (auto compression :
         {bundle::Compression::None, bundle::Compression::Zlib, bundle::Compression::Lzma}) {
        SCOPED_TRACE(pvpack::CompressionName(compression));
        const std::string bytes = Write(compression);
        // The bundle must start with the extractor's bytes unchanged.
        EXPECT_EQ(bytes.substr(0, extractor.size()), extractor);
        EXPECT_EQ(bytes.size() % bundle::kAlignment, 0u);
        Unpacked unpacked;
        ASSERT_TRUE(Unpack(bytes, &unpacked));
        EXPECT_EQ(unpacked.folders, (std::vector<std::string>{"Filters", "Palettes"}));
        // Names come back with backslashes; they are turned into host separators to read the
        // matching source file.
        EXPECT_EQ(unpacked.files.size(), 15u); // the 11 of package/files and 4 programs
        for (const auto& [name, data] : unpacked.files) {
            std::string host = name;
            std::replace(host.begin(), host.end(), '\\', '/');
            EXPECT_EQ(data, package.Read(host)) << name;
            // Every file must carry some date, not only the one whose time the fixture set.
            EXPECT_NE(unpacked.entries[name].lastWriteTime, 0u) << name;
        }
        EXPECT_EQ(unpacked.entries["readme.txt"].lastWriteTime, kWindowsTime);
    }
}

TEST_F(Bundle, FilesThatDoNotCompressAreStoredIdenticalFilesShareBytesAndReadOnlyStays) {
    // Random bytes do not compress; the text repeats itself and does.
    std::string noise(300000, '\0');
    // A linear congruential generator with a fixed seed, so the noise is the same on every run.
    // Only each state's top byte is kept.
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    package.Write("noise.bin", noise);
    package.Write("words.txt", std::string(20000, 'w'));
    package.Write("Sub/noise copy.bin", noise);
    const std::string readOnly = package.Path() + "/words.txt";
    // Mode 0444 makes words.txt read-only, which must come back as attribute 0x01 while noise.bin
    // stays at 0.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    for (auto compression : {bundle::Compression::Zlib, bundle::Compression::Lzma}) {
        SCOPED_TRACE(pvpack::CompressionName(compression));
        Unpacked unpacked;
        ASSERT_TRUE(Unpack(Write(compression), &unpacked));
        // Noise that would not shrink is stored as None even when zlib or LZMA was asked for.
        EXPECT_EQ(unpacked.entries["noise.bin"].compression, bundle::Compression::None);
        EXPECT_EQ(unpacked.files["noise.bin"], noise);
        EXPECT_EQ(unpacked.entries["words.txt"].compression, compression);
        // Twenty thousand repeated characters must shrink below a thousand bytes under either
        // compression.
        EXPECT_LT(unpacked.entries["words.txt"].dataSize, 1000u);
        EXPECT_EQ(unpacked.entries["words.txt"].attributes, 0x01u);
        EXPECT_EQ(unpacked.entries["noise.bin"].attributes, 0u);
        EXPECT_EQ(unpacked.files["Sub\\noise copy.bin"], noise);
        // The copy in Sub holds the same bytes as noise.bin, so both entries must point at one
        // stored run.
        EXPECT_EQ(unpacked.entries["Sub\\noise copy.bin"].dataStart,
                  unpacked.entries["noise.bin"].dataStart);
    }
}

TEST_F(Bundle, AFileWhoseBytesChangeAfterTheCheckIsToldDamagedWhenItIsRead) {
    for (auto compression :
         {bundle::Compression::None, bundle::Compression::Zlib, bundle::Compression::Lzma}) {
        SCOPED_TRACE(pvpack::CompressionName(compression));
        std::string bytes = Write(compression);
        bundle::Trailer trailer;
        std::vector<bundle::IndexEntry> index;
        ASSERT_EQ(Check(bytes, &trailer), bundle::CheckResult::Valid);
        ASSERT_TRUE(bundle::ReadIndex(ReaderOf(bytes), trailer, &index));
        const auto entry = std::find_if(index.begin(), index.end(),
                                        [](const auto& e) { return e.name == "PictrvUnInst.log"; });
        ASSERT_NE(entry, index.end());
        const auto read = [&](const bundle::IndexEntry& e) {
            return bundle::ReadFileBytes(ReaderOf(bytes), e,
                                         [](const char*, std::size_t) { return true; });
        };
        // Flips one bit at the first, middle and last stored byte in turn. Each is restored before
        // the next, so only one byte differs at a time.
        for (const std::uint64_t at : {entry->dataStart, entry->dataStart + entry->dataSize / 2,
                                       entry->dataStart + entry->dataSize - 1}) {
            bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
            EXPECT_EQ(read(*entry), bundle::FileResult::Damaged) << at;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
        }
        // After every flip is undone, the same entry must read cleanly again. This shows the
        // damage came from the bytes, not from the entry.
        EXPECT_EQ(read(*entry), bundle::FileResult::Done);
        // Bytes cut short, or an index that claims other bytes than the file's.
        bundle::IndexEntry shorter = *entry;
        --shorter.dataSize;
        // For stored files the unpacked size equals the stored size, so both drop by one. That
        // keeps the entry self-consistent, leaving the missing byte as the only fault.
        if (compression == bundle::Compression::None)
            --shorter.size;
        EXPECT_EQ(read(shorter), bundle::FileResult::Damaged);
        bundle::IndexEntry otherCrc = *entry;
        ++otherCrc.crc;
        EXPECT_EQ(read(otherCrc), bundle::FileResult::Damaged);
        // What the receiver refuses is told apart from damage.
        EXPECT_EQ(bundle::ReadFileBytes(ReaderOf(bytes), *entry,
                                        [](const char*, std::size_t) { return false; }),
                  bundle::FileResult::OutFailed);
    }
}

TEST_F(Bundle, AnIndexThatNamesFilesBadlyOrPlacesThemOutsideItsBytesIsRefused) {
    const std::string bytes = Write(bundle::Compression::Zlib);
    bundle::Trailer trailer;
    std::vector<bundle::IndexEntry> index;
    ASSERT_EQ(Check(bytes, &trailer), bundle::CheckResult::Valid);
    ASSERT_TRUE(bundle::ReadIndex(ReaderOf(bytes), trailer, &index));
    // The last index entry is taken as the file to tamper with, and it must not be a folder.
    const std::size_t file = index.size() - 1;
    ASSERT_FALSE(index[file].folder);
    // The index changed as told, placed where it lies, with the trailer counting it.
    const auto accepted =
        [&](const std::function<void(std::vector<bundle::IndexEntry>&, bundle::Trailer&)>& change) {
            // Copies the index and trailer, applies the change, and re-encodes the entries with an
            // end marker. It keeps the bundle's bytes before payloadStart, appends the new index
            // there, and resets payloadSize to its length.
            std::vector<bundle::IndexEntry> entries = index;
            bundle::Trailer changed = trailer;
            change(entries, changed);
            std::string encoded;
            for (const auto& entry : entries)
                encoded += bundle::EncodeEntry(entry);
            encoded += bundle::EndEntry();
            const std::string withIndex = bytes.substr(0, trailer.payloadStart) + encoded;
            // Only payloadSize is adjusted, so any count or size a case leaves out of step stays
            // wrong.
            changed.payloadSize = encoded.size();
            std::vector<bundle::IndexEntry> read;
            return bundle::ReadIndex(ReaderOf(withIndex), changed, &read);
        };
    using Entries = std::vector<bundle::IndexEntry>;
    // The unchanged index must be accepted, proving the rebuilding itself keeps the index valid.
    EXPECT_TRUE(accepted([](Entries&, bundle::Trailer&) {}));
    const struct {
        const char* what;
        std::function<void(Entries&, bundle::Trailer&)> change;
    } kCases[] = {
        {"a name that climbs out", [&](Entries& e, bundle::Trailer&) { e[file].name = "..\\x"; }},
        {"a rooted name", [&](Entries& e, bundle::Trailer&) { e[file].name = "\\Windows\\x"; }},
        {"a name given twice",
         [&](Entries& e, bundle::Trailer& t) {
             // Adds a copy of the chosen file under SETUP.EXE. It raises the entry count and
             // unpacked size to match, so the repeated name is the only fault.
             e.push_back(e[file]);
             e.back().name = "SETUP.EXE";
             ++t.entryCount;
             t.unpackedSize += e.back().size;
         }},
        {"bytes past the index",
         [&](Entries& e, bundle::Trailer& t) {
             // Moves the data so it ends one byte past payloadStart, inside the index.
             e[file].dataStart = t.payloadStart - e[file].dataSize + 1;
         }},
        {"bytes at an offset that wraps",
         [&](Entries& e, bundle::Trailer&) { e[file].dataStart = ~std::uint64_t{0} - 2; }},
        {"another compression",
         [&](Entries& e, bundle::Trailer&) { e[file].compression = bundle::Compression::Lzma; }},
        {"stored bytes of another size",
         [&](Entries& e, bundle::Trailer&) {
             // Marks the file stored while its stored size exceeds its unpacked size by one, which
             // a stored file cannot have.
             e[file].compression = bundle::Compression::None;
             e[file].dataSize = e[file].size + 1;
         }},
        {"one entry fewer than counted", [&](Entries&, bundle::Trailer& t) { ++t.entryCount; }},
        {"fewer bytes than counted", [&](Entries&, bundle::Trailer& t) { ++t.unpackedSize; }},
    };
    // Every case must be refused on its own, each starting from the unchanged index.
    for (const auto& c : kCases)
        EXPECT_FALSE(accepted(c.change)) << c.what;
}

// Writing the same folder twice must give identical bytes in each compression, so nothing varying
// between runs may enter the bundle.
TEST_F(Bundle, OneFolderAndOneExtractorGiveTheSameBundleByteForByte) {
    for (auto compression :
         {bundle::Compression::None, bundle::Compression::Zlib, bundle::Compression::Lzma})
        EXPECT_EQ(Write(compression), Write(compression)) << pvpack::CompressionName(compression);
}

TEST_F(Bundle, AByteChangedAnywhereOrAFileCutShortIsRefusedSignedOrNot) {
    const std::string unsigned_ = Write(bundle::Compression::Lzma);
    for (const bool isSigned : {false, true}) {
        SCOPED_TRACE(isSigned ? "signed" : "not signed");
        // Each place and cut is tried on the plain bundle and again on a simulated-signed copy.
        const std::string bytes =
            isSigned ? pvpack_test::SimulateSigning(unsigned_, 1024) : unsigned_;
        ASSERT_TRUE(Valid(bytes));
        bundle::Trailer trailer;
        // The result is ignored here because validity was just asserted; the call only fills
        // trailer for the payload offsets.
        Check(bytes, &trailer);
        // Taken from the unsigned bundle and used for both copies, so the test relies on signing
        // leaving the trailer at the same offset.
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
            // Each byte is flipped on a fresh copy, so every place is judged alone.
            changed[place.at] = static_cast<char>(changed[place.at] ^ 0x01);
            EXPECT_FALSE(Valid(changed)) << place.where;
        }
        // The cuts cover one byte, eight bytes, half the file, and everything after the extractor.
        for (std::size_t size :
             {bytes.size() - 1, bytes.size() - 8, bytes.size() / 2, extractor.size()})
            EXPECT_FALSE(Valid(bytes.substr(0, size))) << size << " bytes";
    }
}

TEST_F(Bundle, WhatSigningChangesKeepsItValidAndTheSignatureMustEndTheFile) {
    const std::string bytes = Write(bundle::Compression::Zlib);
    // Signatures of small and large sizes must both leave the bundle valid.
    EXPECT_TRUE(Valid(pvpack_test::SimulateSigning(bytes, 8)));
    EXPECT_TRUE(Valid(pvpack_test::SimulateSigning(bytes, 4096)));
    // A signature followed by more data, or padded away from the trailer, is not this
    // bundle's.
    EXPECT_FALSE(Valid(pvpack_test::SimulateSigning(bytes, 1024) + "x"));
    // The zero bytes pushed in before signing separate the trailer from the signature, and that
    // must be refused.
    EXPECT_FALSE(Valid(pvpack_test::SimulateSigning(bytes + std::string(8, '\0'), 1024)));
}

TEST_F(Bundle, ANewerFormatIsToldApartAndTheFirstFormatIsNoBundle) {
    std::string bytes = Write(bundle::Compression::Zlib);
    bundle::Trailer trailer;
    ASSERT_EQ(Check(bytes, &trailer), bundle::CheckResult::Valid);
    // Only the version is raised, then the trailer is re-encoded in place of the last kTrailerSize
    // bytes. A newer version must be reported as NewerFormat, not as damage.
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
    // An extractor built for the previous format version must be refused, and the error must
    // mention the format.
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
    // A sink that accepts everything, so any failure must come from the decoder itself.
    const auto ignore = [](const char*, std::size_t) { return true; };
    EXPECT_FALSE(
        bundle::MakeDecoder(bundle::Compression::Lzma)
            ->Feed(reinterpret_cast<const unsigned char*>(lzma.data()), lzma.size(), ignore));
    const unsigned char emptyZlib[] = {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 'x'};
    // Both streams are fed whole in one call, and each call must return false.
    const auto zlib = bundle::MakeDecoder(bundle::Compression::Zlib);
    EXPECT_FALSE(zlib->Feed(emptyZlib, sizeof emptyZlib, ignore));
    // A compression value outside the enumeration gives no decoder at all.
    EXPECT_EQ(bundle::MakeDecoder(static_cast<bundle::Compression>(7)), nullptr);
}

TEST(BundleFormat, NamesThatWouldLeaveTheUnpackingFolderAreRefused) {
    // Plain names may have spaces and backslash-separated folders.
    for (const char* name : {"setup.exe", "Filters\\Blur.pvf", "a b\\c d.txt"})
        EXPECT_TRUE(bundle::IsPlainRelativeName(name)) << name;
    // Refused: the empty name, parent steps, rooted or drive-prefixed names, doubled separators,
    // dot components, forward slashes, colons, and a trailing dot or separator.
    for (const char* name : {"", "..\\evil.dll", "Filters\\..\\..\\x", "\\Windows\\x.dll",
                             "C:x.dll", "a\\\\b", "a\\.\\b", "a/b", "name.", "a:b", "x\\"})
        EXPECT_FALSE(bundle::IsPlainRelativeName(name)) << name;
}

TEST(BundleFormat, AReaderPicksTheEntriesItNamesLetterCaseAside) {
    // The files setup.exe starts with, as the extractor and the setup pick them from the index.
    const struct {
        std::string name;
        bool picked;
    } kCases[] = {
        {"setup.exe", true},
        {"SETUP.EXE", true},
        {"Pictrv6.exe", true},
        {"pictrvuninst.LOG", true},
        {"", false},
        {"setup.ex", false},
        {"setup.exe.bak", false},
        {"xsetup.exe", false},
        {"Filters\\setup.exe", false},
        {"agreement.txt ", false},
        {std::string("setup.exe\0", 10), false},
    };
    // Each case is judged against the contract's list of setup start files, matching whole names
    // with letter case ignored.
    for (const auto& c : kCases)
        EXPECT_EQ(bundle::NameIsAmong(c.name, contract::kSetupStartFiles), c.picked) << c.name;
}

} // namespace
