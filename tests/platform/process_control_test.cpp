// Temporary files and processes, as the uninstaller's hand-over relies on them.
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process_control.h"
#include "platform/processes.h"
#include "platform/program_info.h"
#include "platform/temp_folder.h"
#include "tests/platform/contract_env.h"

using namespace platform;

using ProcessControlContract = ContractTest;

TEST_F(ProcessControlContract, TempFileIsANewEmptyFileWithThePrefix) {
    const std::string first = CreateTempFile(Folder(), "uni");
    const std::string second = CreateTempFile(Folder(), "uni");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    const std::string name = first.substr(first.find_last_of('\\') + 1);
    EXPECT_EQ(name.substr(0, 3), "uni") << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    EXPECT_EQ(first.substr(0, Folder().size()), Folder());
    EXPECT_EQ(ReadBytes(first), "");
    EXPECT_EQ(CreateTempFile(InFolder("missing"), "uni"), "");
}

TEST_F(ProcessControlContract, ProcessesThatDoNotExistCanBeNeitherStartedNorEnded) {
    EXPECT_FALSE(StartProcess(InFolder("missing.exe"), Folder()));
    // Process ids are multiples of four; this one is never handed out.
    EXPECT_FALSE(TerminateProcessById(0x7FFFFFF0u));
    Wait(1);
}

TEST_F(ProcessControlContract, AProgramThatCannotStartIsToldApartFromItsStatus) {
    bool started = true;
    EXPECT_FALSE(RunProgramInFolder(InFolder("missing.exe"), "\"" + InFolder("missing.exe") + "\"",
                                    Folder(), &started)
                     .has_value());
    EXPECT_FALSE(started);
}

TEST_F(ProcessControlContract, AProgramRunInAFolderEndsWithItsStatus) {
    if (OnSimulatedMachine())
        GTEST_SKIP() << "the simulated machine runs programs through the harness that runs it";
    // This program itself, asked only to list its cases: it runs in the folder and ends with 0.
    const std::string self = ModuleFileName();
    bool started = false;
    const auto status = RunProgramInFolder(
        self, "\"" + self + "\" --gtest_list_tests --gtest_filter=ProcessControlContract.*",
        Folder(), &started);
    EXPECT_TRUE(started);
    EXPECT_EQ(status, std::optional<std::uint32_t>(0));
}

TEST_F(ProcessControlContract, TheImageOfAProcessIsTheProgramItRuns) {
    // The running program is named by its file (the full path where Windows gives one); a
    // process that does not exist has none.
    const auto image = ProcessImagePath(CurrentProcessId());
    ASSERT_TRUE(image.has_value());
    const std::string own = ModuleFileName();
    const std::string ownName = own.substr(own.find_last_of('\\') + 1);
    const std::string imageName = image->substr(image->find_last_of('\\') + 1);
    EXPECT_EQ(LowerCase(imageName), LowerCase(ownName)) << *image << " " << own;
    EXPECT_FALSE(ProcessImagePath(0x7FFFFFF0u).has_value());
}
