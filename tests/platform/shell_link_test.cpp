// Shortcut files through the shell's link object.
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/shell_link.h"
#include "tests/platform/contract_env.h"

using namespace platform;

using ShellLinkContract = ContractTest;

namespace {

// A link object with its IPersistFile.
HResult CreateLink(ShellLink& link) {
    const HResult result = link.Create();
    return Succeeded(result) ? link.QueryPersistFile() : result;
}

HResult SaveLink(const std::string& path, const std::string& target) {
    ShellLink link;
    HResult result = CreateLink(link);
    if (!Succeeded(result))
        return result;
    if (!Succeeded(result = link.SetPath(target)))
        return result;
    if (!Succeeded(result = link.SetDescription("")))
        return result;
    if (!Succeeded(result = link.SetWorkingDirectory("%APPDATA%")))
        return result;
    std::wstring wide;
    if (!AnsiToWide(path, 260, &wide))
        return kEInvalidArg;
    return link.Save(wide, true);
}

// The target of a shortcut file as stored, or the failure of the step that failed.
HResult ReadTarget(const std::string& path, std::string* target) {
    ShellLink link;
    HResult result = CreateLink(link);
    if (!Succeeded(result))
        return result;
    std::wstring wide;
    if (!AnsiToWide(path, 260, &wide))
        return kEInvalidArg;
    if (!Succeeded(result = link.Load(wide)))
        return result;
    return link.GetPath(target);
}

} // namespace

TEST_F(ShellLinkContract, ALinkIsSavedAndSavedOverAgain) {
    ASSERT_TRUE(Succeeded(InitializeCom()));
    WriteBytes(InFolder("Target.exe"), "MZ");
    EXPECT_TRUE(Succeeded(SaveLink(InFolder("Pictorva 6.lnk"), InFolder("Target.exe"))));
    EXPECT_TRUE(PathExists(InFolder("Pictorva 6.lnk")));
    EXPECT_TRUE(Succeeded(SaveLink(InFolder("Pictorva 6.lnk"), InFolder("Target.exe"))));
    // A folder that does not exist cannot take one.
    EXPECT_FALSE(Succeeded(SaveLink(InFolder("No\\Pictorva 6.lnk"), InFolder("Target.exe"))));
}

TEST_F(ShellLinkContract, ASavedLinkIsReadBackWithItsTarget) {
    // The target is read as saved, whether or not it exists; a missing file reads as a failure.
    ASSERT_TRUE(Succeeded(InitializeCom()));
    const std::string link = InFolder("Pictorva 6.lnk");
    const std::string target = InFolder("Sub Folder\\Pictrv6.exe");
    ASSERT_TRUE(Succeeded(SaveLink(link, target)));
    const std::string saved = ReadBytes(link);

    std::string read;
    EXPECT_TRUE(Succeeded(ReadTarget(link, &read)));
    EXPECT_EQ(read, target);
    EXPECT_EQ(ReadBytes(link), saved);
    EXPECT_FALSE(Succeeded(ReadTarget(InFolder("Missing.lnk"), &read)));
}
