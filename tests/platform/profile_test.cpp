// Whole sections of profile files, as the "rename" section of WININIT.INI is handled.
#include <cstring>

#include "tests/platform/contract_env.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/profile.h"

using namespace platform;

using ProfileContract = ContractTest;

namespace {

// Checks the calls that write and read a whole profile section as one block of NUL-ended entries
// closed by an extra NUL. Entries keep their order and may repeat a key, a rewrite replaces only
// its own section, and a missing file or section reads as empty. An oversized section is cut to
// the buffer, a bare file name lands in the Windows folder, and an unreadable file is told apart
// from an empty section. Block builds its strings from a byte count because every block holds
// embedded NULs that would end a C string early.
std::string Block(const char* bytes, std::size_t size) {
    return std::string(bytes, size);
}

} // namespace

TEST_F(ProfileContract, ASectionReadsBackAsWritten) {
    // Entries keep their order, and a key may stand more than once.
    const std::string block = Block("NUL=C:\\a\0NUL=C:\\b\0C:\\x=C:\\x.new\0\0", 33);
    const std::string file = InFolder("w.ini");
    ASSERT_TRUE(WriteIniSection("rename", block.data(), file.c_str()));
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    const std::uint32_t used = ReadIniSection("rename", buffer, sizeof buffer, file.c_str());
    // The 33-byte block is 9 + 9 + 14 bytes of entries plus the closing NUL; the count leaves that
    // last NUL out, so used + 1 bytes are compared to cover it.
    EXPECT_EQ(used, 32u);
    EXPECT_EQ(Block(buffer, used + 1), block);
}

TEST_F(ProfileContract, RewritingASectionReplacesItAndKeepsOthers) {
    const std::string file = InFolder("w.ini");
    ASSERT_TRUE(WriteIniSection("other", Block("k=v\0\0", 5).data(), file.c_str()));
    ASSERT_TRUE(WriteIniSection("rename", Block("NUL=C:\\a\0\0", 10).data(), file.c_str()));
    ASSERT_TRUE(WriteIniSection("rename", Block("NUL=C:\\b\0\0", 10).data(), file.c_str()));
    char buffer[64];
    // The section is asked for in capitals yet found: 9 is "NUL=C:\b" plus its NUL, and only the
    // second write's entry remains.
    EXPECT_EQ(ReadIniSection("RENAME", buffer, sizeof buffer, file.c_str()), 9u);
    EXPECT_STREQ(buffer, "NUL=C:\\b");
    // 4 is "k=v" plus its NUL: the other section outlives both rewrites of "rename".
    EXPECT_EQ(ReadIniSection("other", buffer, sizeof buffer, file.c_str()), 4u);
    EXPECT_STREQ(buffer, "k=v");
}

TEST_F(ProfileContract, AFileRenamedIntoPlaceReadsAsTheNewFile) {
    // WININIT.INI is rewritten through a copy beside it that takes its name by two renames:
    // the profile calls then read the new file, not what they read of the old one.
    const std::string file = InFolder("w.ini");
    const std::string copy = InFolder("w.pvn");
    const std::string kept = InFolder("w.pvo");
    ASSERT_TRUE(WriteIniSection("rename", Block("NUL=C:\\a\0\0", 10).data(), file.c_str()));
    char buffer[64];
    ASSERT_EQ(ReadIniSection("rename", buffer, sizeof buffer, file.c_str()), 9u);
    ASSERT_TRUE(CopyFileTo(file, copy));
    const std::string both = Block("NUL=C:\\a\0NUL=C:\\b\0\0", 19);
    ASSERT_TRUE(WriteIniSection("rename", both.data(), copy.c_str()));
    // The old file is moved aside first so that its name is free for the copy to take.
    ASSERT_TRUE(MoveFileTo(file, kept));
    ASSERT_TRUE(MoveFileTo(copy, file));
    ASSERT_TRUE(RemoveFile(kept));
    const std::uint32_t used = ReadIniSection("rename", buffer, sizeof buffer, file.c_str());
    EXPECT_EQ(Block(buffer, used + 1), both);
}

TEST_F(ProfileContract, AMissingSectionOrFileReadsEmpty) {
    char buffer[16] = "xxxx";
    EXPECT_EQ(ReadIniSection("rename", buffer, sizeof buffer, InFolder("none.ini").c_str()), 0u);
    // The buffer is emptied even when nothing is read, so no stale "xxxx" remains.
    EXPECT_EQ(buffer[0], '\0');
    const std::string file = InFolder("w.ini");
    ASSERT_TRUE(WriteIniSection("other", Block("k=v\0\0", 5).data(), file.c_str()));
    buffer[0] = 'x';
    EXPECT_EQ(ReadIniSection("rename", buffer, sizeof buffer, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ProfileContract, ASectionLargerThanTheBufferIsCut) {
    const std::string file = InFolder("w.ini");
    ASSERT_TRUE(WriteIniSection("rename", Block("NUL=C:\\aaaa\0NUL=C:\\bbbb\0\0", 25).data(),
                                file.c_str()));
    char buffer[16];
    // A 25-byte section meets a 16-byte buffer: the count comes back as 14, the buffer size less
    // two.
    EXPECT_EQ(ReadIniSection("rename", buffer, sizeof buffer, file.c_str()), 14u);
}

TEST_F(ProfileContract, ABareFileNameLiesInTheWindowsFolder) {
    ASSERT_TRUE(WriteIniSection("rename", Block("k=v\0\0", 5).data(), "PVCONTRACT.INI"));
    // The test expects the Windows folder at C:\Windows.
    EXPECT_TRUE(PathExists("C:\\Windows\\PVCONTRACT.INI"));
    char buffer[16];
    EXPECT_EQ(ReadIniSection("rename", buffer, sizeof buffer, "PVCONTRACT.INI"), 4u);
}

TEST_F(ProfileContract, AFileThatCannotBeReadIsToldFromAnEmptySection) {
    char buffer[16] = "xxxx";
    bool failed = true;
    EXPECT_EQ(
        ReadIniSection("rename", buffer, sizeof buffer, InFolder("none.ini").c_str(), &failed), 0u);
    // Neither a missing file nor a missing section sets the failure flag; each just reads empty.
    EXPECT_FALSE(failed) << "a missing file";
    const std::string file = InFolder("w.ini");
    ASSERT_TRUE(WriteIniSection("other", Block("k=v\0\0", 5).data(), file.c_str()));
    failed = true;
    EXPECT_EQ(ReadIniSection("rename", buffer, sizeof buffer, file.c_str(), &failed), 0u);
    EXPECT_FALSE(failed) << "a missing section";

    // A folder under the file's name: the read gives nothing, and says that it failed.
    const std::string folder = InFolder("d.ini");
    // A folder cannot be read as a profile file, so this read must report that it failed.
    ASSERT_TRUE(CreateFolder(folder));
    failed = false;
    EXPECT_EQ(ReadIniSection("rename", buffer, sizeof buffer, folder.c_str(), &failed), 0u);
    EXPECT_TRUE(failed);
}
