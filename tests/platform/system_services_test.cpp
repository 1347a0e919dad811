// The temporary folder, environment variables, the WOW64 answer, loading modules by name and
// the texts of error codes.
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/modules.h"
#include "platform/temp_folder.h"
#include "platform/wow64.h"
#include "tests/platform/contract_env.h"

using namespace platform;

using SystemServicesContract = ContractTest;

TEST_F(SystemServicesContract, TheTempFolderEndsWithABackslashAndExists) {
    const std::string temp = TempFolder();
    ASSERT_FALSE(temp.empty());
    // The trailing backslash lets a file name be appended directly.
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_NE(GetFileAttrs(temp) & kAttrDirectory, 0u);
}

TEST_F(SystemServicesContract, EnvironmentNamesIgnoreLetterCase) {
    // windir must be found in lower case, and WINDIR must give the same value. A name that was
    // never set gives an empty optional.
    const auto lower = GetEnvironmentValue("windir");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(GetEnvironmentValue("WINDIR"), lower);
    EXPECT_FALSE(GetEnvironmentValue("PICTORVA_NOT_SET").has_value());
}

TEST_F(SystemServicesContract, AVariableSetIsForTheProgramsStartedNotForGetenv) {
    // The C runtime's copy, which getenv reads, stays as it was.
    EXPECT_TRUE(SetEnvironmentValue("PICTORVA_CONTRACT_SET", "value"));
    EXPECT_FALSE(GetEnvironmentValue("PICTORVA_CONTRACT_SET").has_value());
}

TEST_F(SystemServicesContract, ErrorCodesHaveTheSystemsTextsWithoutALineEnd) {
    // Codes 2 and 5 must each have a non-empty text, with any trailing CR or LF removed.
    for (const std::uint32_t error : {2u, 5u}) {
        const std::string text = SystemErrorText(error);
        ASSERT_FALSE(text.empty()) << error;
        EXPECT_NE(text.back(), '\n') << error;
        EXPECT_NE(text.back(), '\r') << error;
    }
    // The test expects an empty text for this code.
    EXPECT_EQ(SystemErrorText(0x2FFFFFFFu), "");
}

TEST_F(SystemServicesContract, WindowsOfTodayAnswersTheWow64Question) {
    // Both the lookup of the query function and the query itself must succeed. The answer itself
    // is not checked.
    EXPECT_TRUE(HasIsWow64Process());
    bool wow64 = false;
    EXPECT_TRUE(AskIsWow64Process(&wow64));
}

TEST_F(SystemServicesContract, ModulesLoadByNameWhenWindowsFindsThem) {
    ScopedModule kernel = ScopedModule::Load("kernel32.dll");
    EXPECT_TRUE(kernel.IsLoaded());
    // Release unloads the module and leaves the object empty.
    kernel.Release();
    EXPECT_FALSE(kernel.IsLoaded());
    // A bare name that is not found and a full path to a missing file both leave the module
    // unloaded.
    EXPECT_FALSE(ScopedModule::Load("pictorva-no-such-module.dll").IsLoaded());
    EXPECT_FALSE(ScopedModule::Load(InFolder("missing.dll")).IsLoaded());
}
