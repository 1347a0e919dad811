// Copying, moving and deleting one file, as the setup relies on them.
#include "tests/platform/contract_env.h"
#include "platform/file_ops.h"
#include "platform/files.h"

using namespace platform;

using FileOpsContract = ContractTest;

// The destination is made when missing ("c") and overwritten when present ("b").
TEST_F(FileOpsContract, CopyMakesOrOverwritesTheDestination) {
    WriteBytes(InFolder("a"), "new");
    WriteBytes(InFolder("b"), "old");
    EXPECT_TRUE(CopyFileTo(InFolder("a"), InFolder("c")));
    EXPECT_EQ(ReadBytes(InFolder("c")), "new");
    // The source is spelled "A" while the file is "a": names match regardless of case.
    EXPECT_TRUE(CopyFileTo(InFolder("A"), InFolder("b")));
    EXPECT_EQ(ReadBytes(InFolder("b")), "new");
    // Nothing to copy, or nowhere to put it.
    EXPECT_FALSE(CopyFileTo(InFolder("missing"), InFolder("d")));
    EXPECT_FALSE(CopyFileTo(InFolder("a"), InFolder("no\\d")));
    // Neither failed copy leaves a file named "d" behind.
    EXPECT_FALSE(PathExists(InFolder("d")));
}

// The hidden mark set on the source is found on the copy too.
TEST_F(FileOpsContract, CopyCarriesTheSourceAttributes) {
    WriteBytes(InFolder("a"), "x");
    ASSERT_TRUE(SetFileAttrs(InFolder("a"), kAttrHidden));
    ASSERT_TRUE(CopyFileTo(InFolder("a"), InFolder("b")));
    EXPECT_NE(GetFileAttrs(InFolder("b")) & kAttrHidden, 0u);
}

// A read-only destination makes the copy fail, and its old bytes remain.
TEST_F(FileOpsContract, CopyOntoAReadOnlyFileFails) {
    if (!OnSimulatedMachine())
        GTEST_SKIP() << "Wine run by root writes over read-only files (Windows refuses)";
    WriteBytes(InFolder("a"), "new");
    WriteBytes(InFolder("b"), "old");
    ASSERT_TRUE(SetFileAttrs(InFolder("b"), kAttrReadOnly));
    EXPECT_FALSE(CopyFileTo(InFolder("a"), InFolder("b")));
    EXPECT_EQ(ReadBytes(InFolder("b")), "old");
}

// MoveFileTo fails when the new name is taken, even by a plain file, and the file under that name
// keeps its bytes. Otherwise it renames, and the old name no longer exists.
TEST_F(FileOpsContract, MoveRenamesButNeverReplaces) {
    WriteBytes(InFolder("a"), "A");
    WriteBytes(InFolder("b"), "B");
    EXPECT_FALSE(MoveFileTo(InFolder("a"), InFolder("b")));
    EXPECT_EQ(ReadBytes(InFolder("b")), "B");
    EXPECT_TRUE(MoveFileTo(InFolder("a"), InFolder("a.old")));
    EXPECT_FALSE(PathExists(InFolder("a")));
    EXPECT_EQ(ReadBytes(InFolder("a.old")), "A");
    EXPECT_FALSE(MoveFileTo(InFolder("missing"), InFolder("c")));
    // Folders move too.
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    EXPECT_TRUE(MoveFileTo(InFolder("Sub"), InFolder("Sub2")));
    EXPECT_NE(GetFileAttrs(InFolder("Sub2")) & kAttrDirectory, 0u);
}

// MoveFileReplacing overwrites a file of the new name, and the source name disappears.
TEST_F(FileOpsContract, MoveReplacingTakesTheNameOfAFileOnly) {
    WriteBytes(InFolder("a"), "A");
    WriteBytes(InFolder("b"), "B");
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    EXPECT_TRUE(MoveFileReplacing(InFolder("a"), InFolder("b")));
    EXPECT_FALSE(PathExists(InFolder("a")));
    EXPECT_EQ(ReadBytes(InFolder("b")), "A");
    // Without a file of the new name it is a rename.
    EXPECT_TRUE(MoveFileReplacing(InFolder("b"), InFolder("c")));
    EXPECT_EQ(ReadBytes(InFolder("c")), "A");
    // A folder never gives way, nor does a file in use; nothing moves from nowhere.
    EXPECT_FALSE(MoveFileReplacing(InFolder("c"), InFolder("Sub")));
    EXPECT_NE(GetFileAttrs(InFolder("Sub")) & kAttrDirectory, 0u);
    EXPECT_FALSE(MoveFileReplacing(InFolder("missing"), InFolder("c")));
    WriteBytes(InFolder("d"), "D");
    {
        // While this reading stream keeps "c" open, replacing it fails. The stream closes at the
        // end of the block, and afterwards both files still hold their own bytes.
        auto open = StreamFile::Open(InFolder("c"), "r");
        ASSERT_TRUE(open.IsOpen());
        EXPECT_FALSE(MoveFileReplacing(InFolder("d"), InFolder("c")));
    }
    EXPECT_EQ(ReadBytes(InFolder("c")), "A");
    EXPECT_EQ(ReadBytes(InFolder("d")), "D");
}

// A read-only file at the new name makes the replacing move fail and keeps its bytes.
TEST_F(FileOpsContract, MoveReplacingLeavesAReadOnlyFile) {
    if (!OnSimulatedMachine())
        GTEST_SKIP() << "Wine 8 renames over a read-only file (Windows refuses: access denied)";
    WriteBytes(InFolder("a"), "A");
    WriteBytes(InFolder("b"), "B");
    ASSERT_TRUE(SetFileAttrs(InFolder("b"), kAttrReadOnly));
    EXPECT_FALSE(MoveFileReplacing(InFolder("a"), InFolder("b")));
    EXPECT_EQ(ReadBytes(InFolder("b")), "B");
}

// Removing "A" takes "a", since case is ignored. A second removal fails because nothing is left. A
// folder and a read-only file are refused, and the read-only file goes only once its mark is
// cleared.
TEST_F(FileOpsContract, DeleteTakesFilesOnly) {
    WriteBytes(InFolder("a"), "x");
    WriteBytes(InFolder("ro"), "x");
    ASSERT_TRUE(SetFileAttrs(InFolder("ro"), kAttrReadOnly));
    ASSERT_TRUE(CreateFolder(InFolder("Sub")));
    EXPECT_TRUE(RemoveFile(InFolder("A")));
    EXPECT_FALSE(PathExists(InFolder("a")));
    EXPECT_FALSE(RemoveFile(InFolder("a")));
    EXPECT_FALSE(RemoveFile(InFolder("Sub")));
    EXPECT_FALSE(RemoveFile(InFolder("ro")));
    EXPECT_TRUE(PathExists(InFolder("ro")));
    ASSERT_TRUE(SetFileAttrs(InFolder("ro"), kAttrNormal));
    EXPECT_TRUE(RemoveFile(InFolder("ro")));
}

// An open reading stream blocks removal and moving, but a copy can still read the file.
TEST_F(FileOpsContract, AnOpenFileCanBeCopiedButNeitherDeletedNorMoved) {
    WriteBytes(InFolder("a"), "x");
    {
        auto open = StreamFile::Open(InFolder("a"), "r");
        ASSERT_TRUE(open.IsOpen());
        EXPECT_FALSE(RemoveFile(InFolder("a")));
        EXPECT_FALSE(MoveFileTo(InFolder("a"), InFolder("b")));
        EXPECT_TRUE(CopyFileTo(InFolder("a"), InFolder("c")));
    }
    // The stream closed with the block above, so the same move now succeeds and the file can be
    // removed.
    EXPECT_TRUE(MoveFileTo(InFolder("a"), InFolder("b")));
    EXPECT_TRUE(RemoveFile(InFolder("b")));
}
