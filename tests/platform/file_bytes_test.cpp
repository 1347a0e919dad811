// A file's bytes read at any offset, and a file written anew, as the setup relies on them when
// it installs from a bundle.
#include "platform/file_bytes.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "tests/platform/contract_env.h"

using namespace platform;

using FileBytesContract = ContractTest;

// Only reads that lie wholly within the file succeed. Offset 6 with 4 bytes ends exactly at byte
// 10 and succeeds. Offset 8 with 4 bytes would reach byte 12 of a 10-byte file, so the whole read
// fails instead of returning the 2 bytes that are there.
TEST_F(FileBytesContract, AFileIsReadAtAnyOffsetOnlyWithinItsBytes) {
    WriteBytes(InFolder("a"), "0123456789");
    ByteFile file = ByteFile::OpenToRead(InFolder("a"));
    ASSERT_TRUE(file);
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Size(&size));
    EXPECT_EQ(size, 10u);
    char buffer[4] = {};
    ASSERT_TRUE(file.ReadAt(6, buffer, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    ASSERT_TRUE(file.ReadAt(0, buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "01");
    EXPECT_FALSE(file.ReadAt(8, buffer, 4));
    EXPECT_FALSE(ByteFile::OpenToRead(InFolder("missing")));
}

// Holding the file open for reading still lets a second reader in. It blocks removal and blocks
// Create, which would otherwise empty the file. The bytes stay as written.
TEST_F(FileBytesContract, AnOpenFileIsReadByOthersButNeitherDeletedNorWritten) {
    WriteBytes(InFolder("a"), "bundle");
    ByteFile file = ByteFile::OpenToRead(InFolder("a"));
    ASSERT_TRUE(file);
    ByteFile again = ByteFile::OpenToRead(InFolder("a"));
    EXPECT_TRUE(again);
    EXPECT_FALSE(RemoveFile(InFolder("a")));
    EXPECT_FALSE(ByteFile::Create(InFolder("a")));
    EXPECT_EQ(ReadBytes(InFolder("a")), "bundle");
}

// Create makes a missing file ("a") and empties an existing one ("b"). The 20 old bytes of "b"
// leave no trace after the 9 new ones. Successive Write calls append in order.
TEST_F(FileBytesContract, AWrittenFileIsMadeOrEmptiedAndHoldsWhatWasWritten) {
    WriteBytes(InFolder("b"), "a longer old content");
    for (const char* name : {"a", "b"}) {
        ByteFile file = ByteFile::Create(InFolder(name));
        ASSERT_TRUE(file) << name;
        EXPECT_TRUE(file.Write("new ", 4));
        EXPECT_TRUE(file.Write("bytes", 5));
        EXPECT_TRUE(file.SetLastWriteTime(126444672000000000ull)); // 2001-09-09
        // Close reports success, and the content is checked only after it, so the check sees the
        // finished file.
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(ReadBytes(InFolder(name)), "new bytes") << name;
    }
    // Nowhere to put it, or a folder in the way.
    EXPECT_FALSE(ByteFile::Create(InFolder("no\\c")));
    // A folder under the name cannot be opened as a file, whether or not Create is asked to make
    // or empty it.
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    EXPECT_FALSE(ByteFile::Create(InFolder("Sub")));
}

// Unlike Create, CreateNew refuses any existing entry, even an ordinary file, and leaves it
// untouched.
TEST_F(FileBytesContract, ANewFileIsMadeOnlyWhereNothingOfItsNameIs) {
    // What is there stays as it was: a file, a folder.
    WriteBytes(InFolder("taken"), "old");
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    for (const char* name : {"taken", "Sub"})
        EXPECT_FALSE(ByteFile::CreateNew(InFolder(name))) << name;
    EXPECT_EQ(ReadBytes(InFolder("taken")), "old");
    ByteFile file = ByteFile::CreateNew(InFolder("fresh"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(InFolder("fresh")), "new");
    EXPECT_FALSE(ByteFile::CreateNew(InFolder("no\\c")));
}

TEST_F(FileBytesContract, AHiddenOrReadOnlyFileIsNotWrittenOver) {
    if (!OnSimulatedMachine())
        GTEST_SKIP() << "Wine writes over a hidden file (Windows refuses CREATE_ALWAYS with "
                        "FILE_ATTRIBUTE_NORMAL there), and Wine run by root over a read-only one";
    for (const std::uint32_t mark : {kAttrHidden, kAttrReadOnly}) {
        WriteBytes(InFolder("marked"), "old");
        ASSERT_TRUE(SetFileAttrs(InFolder("marked"), mark));
        // Each mark alone is enough to make Create fail without emptying the file.
        EXPECT_FALSE(ByteFile::Create(InFolder("marked"))) << mark;
        EXPECT_EQ(ReadBytes(InFolder("marked")), "old") << mark;
        // The mark is cleared first because a read-only file cannot be removed, and the next pass
        // writes the same name again.
        ASSERT_TRUE(SetFileAttrs(InFolder("marked"), kAttrNormal));
        ASSERT_TRUE(RemoveFile(InFolder("marked")));
    }
}
