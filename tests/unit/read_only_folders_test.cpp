// Read-only folders of the product. Windows refuses to remove a read-only folder, so the
// wildcard delete that empties a folder clears that folder's own marks (its "." entry) and
// leaves the folder above it (its "..") alone.
#include "tests/unit/engine_fixture.h"

#include "contract/package_files.h"
#include "platform/files.h"
#include "records/log_format.h"
#include "records/remove_logged.h"
#include "uninstall/uninstall_driver.h"

namespace {

constexpr std::uint32_t kReadOnlyFolder =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrDirectory;

class ReadOnlyFolders : public EngineTest {};

} // namespace

TEST_F(ReadOnlyFolders, AReadOnlyProductGroupAndAReadOnlyHelpFolderGo) {
    // The group under a read-only Programs folder, and the Help folder, both read-only and
    // hidden: the uninstall takes them, the install folder and nothing more.
    const std::string group = std::string(kUserPrograms) + "\\Pictorva 6";
    machine.AddFile(group + "\\Pictorva 6.lnk", "link");
    machine.AddFolder(group).attributes = kReadOnlyFolder;
    machine.AddFolder(kUserPrograms).attributes =
        platform::kAttrReadOnly | platform::kAttrDirectory;
    machine.AddFile(Dst("Pictrv6.exe"), "product");
    machine.AddFile(Dst("Help\\intro.chm"), "help");
    machine.AddFolder(Dst("Help")).attributes = kReadOnlyFolder;
    machine.AddFile(Dst(contract::kInstallLogName),
                    "File Copy: Pictrv6.exe\r\nMake Dir: Help\r\nFile Copy: Help\\*.*\r\n\r\n"
                    "Made Dir: " +
                        group + "\r\nShell Link: " + group + "\\Pictorva 6.lnk\r\n");

    uninstall::PerformUninstall(std::string(kInstall) + "\\");

    EXPECT_FALSE(machine.IsFolder(kInstall));
    EXPECT_FALSE(machine.IsFolder(group));
    EXPECT_EQ(platform::GetFileAttrs(kUserPrograms),
              platform::kAttrReadOnly | platform::kAttrDirectory);
}

TEST_F(ReadOnlyFolders, TheWildcardDeleteClearsOnlyTheFolderItEmpties) {
    // "." of Help is Help itself; ".." of Help is the install folder, which keeps its marks.
    machine.AddFile(Dst("Help\\intro.chm"), "help", platform::kAttrReadOnly);
    machine.AddFolder(Dst("Help")).attributes = kReadOnlyFolder;
    machine.AddFolder(kInstall).attributes = kReadOnlyFolder;
    EXPECT_EQ(records::DeleteMatchingFiles("Help\\*.*", kInstall), 1);
    EXPECT_EQ(platform::GetFileAttrs(Dst("Help")), platform::kAttrDirectory);
    EXPECT_EQ(platform::GetFileAttrs(kInstall), kReadOnlyFolder);
    EXPECT_TRUE(platform::RemoveFolder(Dst("Help")));
}
