// The running program's path, the Windows folder and file versions.
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/program_info.h"
#include "platform/version_info.h"
#include "tests/platform/contract_env.h"

using namespace platform;

using ProgramInfoContract = ContractTest;

TEST_F(ProgramInfoContract, ModuleFileNameIsTheRunningProgramsFullPath) {
    const std::string path = ModuleFileName();
    // The path must be at least four characters long so that indexes 1 and 2 exist and something
    // follows the drive prefix. Character 1 must be the colon and character 2 the backslash, so
    // "C:\x" passes while a relative path or a path starting with two backslashes fails.
    ASSERT_GT(path.size(), 3u);
    EXPECT_EQ(path[1], ':');
    EXPECT_EQ(path[2], '\\');
    EXPECT_TRUE(PathExists(path)) << path;
}

TEST_F(ProgramInfoContract, TheCommandLineBeginsWithTheProgramsOwnFile) {
    // Quoted or not, as the program was started.
    const std::string path = ModuleFileName();
    // The name is everything after the last backslash. If there is no backslash, npos + 1 wraps to
    // 0 and the whole path is taken.
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    std::string line = CommandLine();
    if (!line.empty() && line[0] == '"')
        line.erase(0, 1);
    // After an opening quote is dropped, the first word ends at the next quote or space. For
    // "\"C:\\Dir\\App.exe\" -x" that gives C:\Dir\App.exe.
    const std::string first = line.substr(0, line.find_first_of("\" "));
    ASSERT_GE(first.size(), name.size()) << line;
    // Only the tail of the first word is compared, with case folded. The command line may name the
    // program by a relative or differently cased path.
    EXPECT_EQ(LowerCase(first.substr(first.size() - name.size())), LowerCase(name)) << line;
}

TEST_F(ProgramInfoContract, WindowsFolderExists) {
    const std::string folder = WindowsFolder();
    EXPECT_EQ(folder.substr(1, 2), ":\\");
    // Unlike TempFolder, this folder has no trailing backslash.
    EXPECT_NE(folder.back(), '\\');
    EXPECT_NE(GetFileAttrs(folder) & kAttrDirectory, 0u) << folder;
}

TEST_F(ProgramInfoContract, SystemFolderHoldsTheSystemModules) {
    const std::string folder = SystemFolder();
    // The Windows folder followed by a backslash must be the start of the system folder, so the
    // system folder lies inside it.
    EXPECT_EQ(folder.substr(0, WindowsFolder().size() + 1), WindowsFolder() + "\\");
    EXPECT_NE(GetFileAttrs(folder) & kAttrDirectory, 0u) << folder;
}

TEST_F(ProgramInfoContract, FixedFileVersionOfAProgramWithAVersionResource) {
    // The contract tests' program carries the version 1.2.3.4.
    std::uint32_t most = 0;
    std::uint32_t least = 0;
    ASSERT_TRUE(ReadFixedFileVersion(ModuleFileName(), &most, &least));
    // Each 32-bit half packs two 16-bit parts, high part first: 1.2 gives 0x00010002 and 3.4 gives
    // 0x00030004.
    EXPECT_EQ(most, 0x00010002u);
    EXPECT_EQ(least, 0x00030004u);
}

TEST_F(ProgramInfoContract, FilesWithoutAVersionHaveNone) {
    WriteBytes(InFolder("plain.txt"), "no version here");
    std::uint32_t most = 7;
    std::uint32_t least = 7;
    // A file without a version resource and a file that does not exist both read as false.
    EXPECT_FALSE(ReadFixedFileVersion(InFolder("plain.txt"), &most, &least));
    EXPECT_FALSE(ReadFixedFileVersion(InFolder("missing.exe"), &most, &least));
}
