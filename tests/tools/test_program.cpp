/*
 * Builds small PE32 programs byte by byte for the tests, writing each header field little-endian
 * through Put at fixed offsets. TestProgram lays out the headers, a one-instruction code section,
 * an empty resource section and a relocation block, then hands the image to
 * pvpack::ReplaceResources to fill in the given resources. TestExtractor and
 * NumberedResource/IconGroup build the resource list that TestProgram receives. SimulateSigning
 * works on a finished image, finding the signing fields through bundle::ReadSigningFields.
 */
#include "tests/tools/test_program.h"

#include <gtest/gtest.h>

#include "bundle/bundle_format.h"

namespace pvpack_test {
namespace {

// Writes the low size bytes of value, lowest first; 0x14C with size 2 becomes 0x4C then 0x01. The
// caller must keep offset + size within bytes.
void Put(std::string& bytes, std::size_t offset, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The PE signature sits at 0x40, after the DOS header that points to it at 0x3C.
constexpr std::size_t kPe = 0x40;
// The 4-byte signature plus the 20-byte file header put the optional header at 0x58.
constexpr std::size_t kOptional = kPe + 24;
// 224 is the PE32 optional header's size (written at kPe + 20), so the section table starts at
// 0x40 + 24 + 224 = 0x128.
constexpr std::size_t kSections = kOptional + 224;

} // namespace

pvpack::Resource NumberedResource(std::uint16_t type, std::uint16_t name, const std::string& data) {
    pvpack::Resource resource;
    resource.type = pvpack::ResourceId::Number(type);
    resource.name = pvpack::ResourceId::Number(name);
    resource.language = 0x409;
    resource.data = data;
    return resource;
}

std::string IconGroup(std::uint16_t first, std::uint16_t count) {
    // A 6-byte header (reserved, type 1, count) followed by one 14-byte entry per icon.
    std::string group(6 + 14 * count, '\0');
    Put(group, 2, 1, 2);
    Put(group, 4, count, 2);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        // Sizes double per entry: 16, then 32.
        group[entry] = group[entry + 1] = static_cast<char>(16 << i); // width, height
        Put(group, entry + 4, 1, 2);                                  // planes
        Put(group, entry + 6, 32, 2);                                 // bits
        // 40 matches the 40-byte icon that TestExtractor stores under the same number.
        Put(group, entry + 8, 40, 4);                                 // bytes
        Put(group, entry + 12, static_cast<std::uint16_t>(first + i), 2);
    }
    return group;
}

std::string TestProgram(const std::vector<pvpack::Resource>& resources) {
    // Headers in 0x200 bytes; code at 0x1000, resources at 0x2000, relocations at 0x3000.
    std::string image(0x800, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put(image, 0x3C, kPe, 4);
    image.replace(kPe, 4, std::string("PE\0\0", 4));
    Put(image, kPe + 4, 0x14C, 2); // i386
    Put(image, kPe + 6, 3, 2);     // sections
    Put(image, kPe + 20, 224, 2);  // optional header size
    Put(image, kPe + 22, 0x102, 2);
    Put(image, kOptional, 0x10B, 2);
    Put(image, kOptional + 8, 0x400, 4); // initialized data
    Put(image, kOptional + 16, 0x1000, 4);
    Put(image, kOptional + 28, 0x400000, 4);
    Put(image, kOptional + 32, 0x1000, 4); // section alignment
    Put(image, kOptional + 36, 0x200, 4);  // file alignment
    Put(image, kOptional + 40, 4, 2);
    Put(image, kOptional + 48, 4, 2);
    Put(image, kOptional + 56, 0x4000, 4); // image size
    Put(image, kOptional + 60, 0x200, 4);  // headers size
    Put(image, kOptional + 64, 0x1234, 4); // a checksum
    Put(image, kOptional + 68, 2, 2);      // GUI
    Put(image, kOptional + 92, 16, 4);     // data directories
    // Data directory 2 (resources) points at .rsrc's address; directory 5 (base relocations) at
    // .reloc with the 8 bytes of its block.
    Put(image, kOptional + 96 + 8 * 2, 0x2000, 4);
    Put(image, kOptional + 96 + 8 * 2 + 4, 16, 4);
    Put(image, kOptional + 96 + 8 * 5, 0x3000, 4);
    Put(image, kOptional + 96 + 8 * 5 + 4, 8, 4);
    const struct {
        const char* name;
        std::uint32_t address, size, offset, characteristics;
    } kSectionTable[] = {{".text", 0x1000, 0x10, 0x200, 0x60000020},
                         {".rsrc", 0x2000, 0x10, 0x400, 0x40000040},
                         {".reloc", 0x3000, 0x8, 0x600, 0x42000040}};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t header = kSections + 40 * i;
        image.replace(header, std::string(kSectionTable[i].name).size(), kSectionTable[i].name);
        Put(image, header + 8, kSectionTable[i].size, 4);
        Put(image, header + 12, kSectionTable[i].address, 4);
        Put(image, header + 16, 0x200, 4);
        Put(image, header + 20, kSectionTable[i].offset, 4);
        Put(image, header + 36, kSectionTable[i].characteristics, 4);
    }
    image[0x200] = static_cast<char>(0xC3); // ret
    // The block's page is 0x1000 and its size of 8 covers only its own header, so it holds no
    // entries.
    Put(image, 0x600, 0x1000, 4);           // one empty block of relocations
    Put(image, 0x604, 8, 4);
    std::string error;
    // A failure only records the expectation, so the unchanged image is still returned.
    EXPECT_TRUE(pvpack::ReplaceResources(&image, resources, &error)) << error;
    return image;
}

std::string TestExtractor(unsigned formatVersion) {
    pvpack::Resource format;
    format.type = pvpack::ResourceId::Number(pvpack::kDataType);
    format.name = pvpack::ResourceId::Name(bundle::kFormatResourceName);
    format.language = 0x409;
    // The format version as one byte, then a zero byte.
    format.data = std::string(1, static_cast<char>(formatVersion)) + '\0';
    return TestProgram({NumberedResource(pvpack::kIconType, 1, std::string(40, 's')),
                        NumberedResource(pvpack::kIconGroupType, 1, IconGroup(1, 1)),
                        NumberedResource(pvpack::kManifestType, 1,
                                         "<assembly><trustInfo><security><requestedPrivileges>"
                                         "<requestedExecutionLevel level=\"asInvoker\" "
                                         "uiAccess=\"false\"/></requestedPrivileges></security>"
                                         "</trustInfo></assembly>"),
                        format});
}

std::string SimulateSigning(std::string image, std::size_t tableSize) {
    bundle::SigningFields fields;
    // Only the header bytes are read, or fewer when the image is shorter.
    EXPECT_TRUE(bundle::ReadSigningFields(reinterpret_cast<const unsigned char*>(image.data()),
                                          std::min(image.size(), bundle::kHeaderBytes), &fields));
    Put(image, fields.checksumOffset, 0xC0FFEE, 4);
    // The table's offset is the image's size before appending, so the directory entry points
    // exactly at the bytes added below; a 0x800-byte image with tableSize 16 gets entry (0x800,
    // 16) and grows to 0x810 bytes.
    Put(image, fields.certificateEntryOffset, static_cast<std::uint32_t>(image.size()), 4);
    Put(image, fields.certificateEntryOffset + 4, static_cast<std::uint32_t>(tableSize), 4);
    for (std::size_t i = 0; i < tableSize; ++i)
        image += static_cast<char>(i * 7 + 3);
    return image;
}

} // namespace pvpack_test
