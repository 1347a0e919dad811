// The current folder, and relative paths taken against it.
#include "tests/platform/contract_env.h"
#include "platform/current_folder.h"
#include "platform/files.h"

using namespace platform;

using CurrentFolderContract = ContractTest;

TEST_F(CurrentFolderContract, RelativePathsFollowTheCurrentFolder) {
    const std::string before = CurrentFolder();
    ASSERT_TRUE(CreateFolder(InFolder("Here")));
    WriteBytes(InFolder("Here\\agreement.txt"), "text");
    ASSERT_TRUE(SetCurrentFolder(InFolder("Here")));
    EXPECT_TRUE(PathExists("agreement.txt"));
    EXPECT_EQ(ReadBytes("agreement.txt"), "text");

    // "\" is the root of the current drive.
    ASSERT_TRUE(SetCurrentFolder("\\"));
    EXPECT_EQ(CurrentFolder().substr(1), ":\\");
    EXPECT_FALSE(PathExists("agreement.txt"));

    EXPECT_FALSE(SetCurrentFolder(InFolder("Missing")));
    EXPECT_TRUE(SetCurrentFolder(before));
}

TEST_F(CurrentFolderContract, TheCurrentFolderCannotBeRemoved) {
    // The process holds its current folder open: even empty, it goes only once left.
    const std::string before = CurrentFolder();
    ASSERT_TRUE(CreateFolder(InFolder("Current")));
    ASSERT_TRUE(SetCurrentFolder(InFolder("Current")));
    EXPECT_FALSE(RemoveFolder(InFolder("Current")));
    ASSERT_TRUE(SetCurrentFolder(before));
    EXPECT_TRUE(RemoveFolder(InFolder("Current")));
}
