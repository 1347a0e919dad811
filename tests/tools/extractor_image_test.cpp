// The extractor as a bundle begins with it: pvpack gives it the product's icon (or keeps its
// own), the execution level the packager chose, no signature of its own, and moves its
// relocations after its rewritten resources, where Windows still finds them.
#include <gtest/gtest.h>

#include <algorithm>

#include "bundle/bundle_format.h"
#include "pvpack/extractor_image.h"
#include "tests/tools/test_program.h"

namespace {

using pvpack::Resource;
using pvpack::ResourceId;

// Parses the image's resource table, returning an empty list and failing the test if it cannot be
// read.
std::vector<Resource> ResourcesOf(const std::string& image) {
    std::vector<Resource> resources;
    std::string error;
    EXPECT_TRUE(pvpack::ReadResources(image, &resources, &error)) << error;
    return resources;
}

// Returns the first resource whose type and name are both the given numbers. Resources named by
// string never match.
const Resource* Find(const std::vector<Resource>& resources, std::uint16_t type,
                     std::uint16_t name) {
    for (const Resource& resource : resources) {
        if (resource.type == ResourceId::Number(type) && resource.name == ResourceId::Number(name))
            return &resource;
    }
    return nullptr;
}

// Prepares the extractor with the given look and execution level, failing the test and returning
// an empty string on error.
std::string Prepare(const std::string& extractor, const pvpack::ProductLook& look,
                    const std::string& level) {
    std::string prepared, error;
    EXPECT_TRUE(pvpack::PrepareExtractor(extractor, look, level, &prepared, &error)) << error;
    return prepared;
}

// Assembles four bytes at offset as a little-endian 32-bit value. Callers must keep offset plus 4
// within bytes.
std::uint32_t Word(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Built once and shared by every test below.
const std::string kExtractor = pvpack_test::TestExtractor(bundle::kFormatVersion);

TEST(PreparedExtractor, AsksForTheExecutionLevelThePackagerChose) {
    for (const char* level : {"asInvoker", "highestAvailable", "requireAdministrator"}) {
        // An empty look leaves icons alone, so only the manifest's level differs between rounds.
        const auto resources = ResourcesOf(Prepare(kExtractor, {}, level));
        const Resource* manifest = Find(resources, pvpack::kManifestType, 1);
        ASSERT_NE(manifest, nullptr) << level;
        EXPECT_NE(manifest->data.find(std::string("level=\"") + level + "\" uiAccess"),
                  std::string::npos)
            << manifest->data;
    }
    // A level name outside the three known ones is rejected.
    EXPECT_FALSE(pvpack::IsExecutionLevel("administrator"));
}

TEST(PreparedExtractor, ShowsTheProductsFirstIconGroupRenumberedOrElseItsOwn) {
    // The product's icons are 5 and 6, its group 7; a second group is not taken.
    const std::string product = pvpack_test::TestProgram(
        {pvpack_test::NumberedResource(pvpack::kIconType, 5, std::string(40, 'a')),
         pvpack_test::NumberedResource(pvpack::kIconType, 6, std::string(40, 'b')),
         pvpack_test::NumberedResource(pvpack::kIconType, 9, std::string(40, 'c')),
         pvpack_test::NumberedResource(pvpack::kIconGroupType, 7, pvpack_test::IconGroup(5, 2)),
         pvpack_test::NumberedResource(pvpack::kIconGroupType, 8, pvpack_test::IconGroup(9, 1))});
    // Only icon resources are given to the test program, so the look carries icons and no version
    // text.
    pvpack::ProductLook look;
    std::string error;
    ASSERT_TRUE(pvpack::ReadProductLook(product, &look, &error)) << error;
    EXPECT_TRUE(look.version.empty());
    const auto resources = ResourcesOf(Prepare(kExtractor, look, "asInvoker"));
    ASSERT_NE(Find(resources, pvpack::kIconGroupType, 1), nullptr);
    // Group 7 becomes group 1, and its icons 5 and 6 become 1 and 2 with their bytes kept.
    EXPECT_EQ(Find(resources, pvpack::kIconGroupType, 1)->data, pvpack_test::IconGroup(1, 2));
    EXPECT_EQ(Find(resources, pvpack::kIconType, 1)->data, std::string(40, 'a'));
    EXPECT_EQ(Find(resources, pvpack::kIconType, 2)->data, std::string(40, 'b'));
    // Group 8 and its icon 9 are dropped, leaving exactly one icon group.
    EXPECT_EQ(std::count_if(resources.begin(), resources.end(),
                            [](const Resource& r) {
                                return r.type == ResourceId::Number(pvpack::kIconGroupType);
                            }),
              1);
    // The format it reads stays.
    EXPECT_NE(std::find_if(resources.begin(), resources.end(),
                           [](const Resource& r) {
                               // The named format resource that tells the extractor's format
                               // version must survive the rewrite.
                               return r.name == ResourceId::Name(bundle::kFormatResourceName);
                           }),
              resources.end());

    // A product without icons: the extractor keeps the setup's.
    const auto own = ResourcesOf(Prepare(kExtractor, {}, "asInvoker"));
    // Without product icons, the test extractor's own icon of 's' bytes stays as icon 1.
    EXPECT_EQ(Find(own, pvpack::kIconType, 1)->data, std::string(40, 's'));
}

TEST(PreparedExtractor, ASignedExtractorLosesItsSignatureAndItsRelocationsMoveWithTheResources) {
    const std::string prepared = Prepare(kExtractor, {}, "asInvoker");
    // Preparing a signed copy must give the same bytes as the unsigned one, so the signature is
    // removed entirely.
    EXPECT_EQ(Prepare(pvpack_test::SimulateSigning(kExtractor, 512), {}, "asInvoker"), prepared);
    bundle::SigningFields fields;
    ASSERT_TRUE(bundle::ReadSigningFields(reinterpret_cast<const unsigned char*>(prepared.data()),
                                          bundle::kHeaderBytes, &fields));
    // Zero certificate offset and size mean the prepared image carries no signature.
    EXPECT_EQ(fields.certificateOffset, 0u);
    EXPECT_EQ(fields.certificateSize, 0u);
    // The relocation directory (entry 5) names the moved section, whose bytes are unchanged,
    // and the image's size covers it.
    const std::size_t optional = 0x40 + 24;
    // Reads the relocation directory's address from entry 5 of the 8-byte directory table, 96
    // bytes into the optional header.
    const std::uint32_t relocations = Word(prepared, optional + 96 + 8 * 5);
    // The third 40-byte section header, following a 224-byte optional header; the test treats it
    // as the moved relocation section.
    const std::size_t relocationHeader = optional + 224 + 40 * 2;
    EXPECT_GT(relocations, 0x2000u);
    // The section's virtual address, 12 bytes into its header, must equal the directory's address.
    EXPECT_EQ(Word(prepared, relocationHeader + 12), relocations);
    // The section's file offset, read from 20 bytes into its header.
    const std::uint32_t offset = Word(prepared, relocationHeader + 20);
    // The first relocation block must still name page 0x1000 with a block size of 8, showing its
    // bytes were moved unchanged.
    EXPECT_EQ(Word(prepared, offset), 0x1000u);
    EXPECT_EQ(Word(prepared, offset + 4), 8u);
    // The image size, at 56 in the optional header, must reach at least one page past the
    // relocation address.
    EXPECT_GE(Word(prepared, optional + 56), relocations + 0x1000);
    // The moved section must be the last 0x200 bytes of the file.
    EXPECT_EQ(prepared.size(), offset + 0x200u);
}

} // namespace
