// Making one shortcut and recording it in the install log.
#include "tests/unit/engine_fixture.h"

#include "install/shortcuts.h"
#include "platform/message_box.h"

namespace {

// Each test starts with the kInstall folder present on the simulated machine.
class ShortcutsTest : public EngineTest {
  protected:
    // This is the default shortcut location for these tests. Its folder has to exist, because a
    // shortcut under a missing folder fails in the silent-failure test below.
    const std::string link = std::string(kUserPrograms) + "\\Pictorva 6.lnk";

    ShortcutsTest() { machine.AddFolder(kInstall); }

    // Each recorded shortcut shows up in the uninstall log as one line, "Shell Link: " followed by
    // its path.
    std::vector<std::string> Log() const { return Lines(Dst("PictrvUnInst.log")); }
};

using Strings = std::vector<std::string>;

} // namespace

// The path is logged exactly as the caller spelled it, in lower case, and is not normalised to the
// link constant.
TEST_F(ShortcutsTest, ASavedShortcutIsRecordedByThePathAsPassed) {
    // Quotes around the target go; the working directory is kept unexpanded; the
    // description is empty; COM is started by the first shortcut only.
    const std::string spelled = "c:\\users\\ann\\start menu\\programs\\Pictorva 6.lnk";
    EXPECT_TRUE(platform::Succeeded(
        install::CreateShortcut("\"" + Dst("Pictrv6.exe") + "\"", spelled, "%APPDATA%")));
    EXPECT_TRUE(
        platform::Succeeded(install::CreateShortcut(Dst("readme.txt"), link, std::nullopt)));
    ASSERT_EQ(machine.system.shortcuts.size(), 2u);
    const sim::SavedShortcut& first = machine.system.shortcuts[0];
    EXPECT_EQ(first.path, spelled);
    EXPECT_EQ(first.target, Dst("Pictrv6.exe"));
    EXPECT_EQ(first.workingDirectory, "%APPDATA%");
    EXPECT_EQ(first.description, "");
    // Passing std::nullopt leaves the working directory absent, not an empty string.
    EXPECT_FALSE(machine.system.shortcuts[1].workingDirectory.has_value());
    // Two CreateShortcut calls start COM only once.
    EXPECT_EQ(machine.system.comInitializeCalls, 1);
    EXPECT_TRUE(machine.IsFile(link));
    // Saving over it again records it again.
    EXPECT_EQ(Log(), (Strings{"Shell Link: " + spelled, "Shell Link: " + link}));
}

// Only the first and last character are tested for a quote, one each. For example, ""C:\a.exe""
// loses one quote at each end and keeps the inner pair.
TEST_F(ShortcutsTest, OneQuoteAtEitherEndIsDroppedAlone) {
    for (const auto& [given, stored] :
         std::vector<std::pair<std::string, std::string>>{{"\"C:\\a.exe", "C:\\a.exe"},
                                                          {"C:\\a.exe\"", "C:\\a.exe"},
                                                          {"\"\"C:\\a.exe\"\"", "\"C:\\a.exe\""}}) {
        // The result is ignored here. Each pass saves another shortcut, so back() is the one just
        // made.
        install::CreateShortcut(given, link, std::nullopt);
        EXPECT_EQ(machine.system.shortcuts.back().target, stored) << given;
    }
}

// A failed SetPath or SetDescription shows a box but does not stop the save. The call still
// succeeds and the path is logged.
TEST_F(ShortcutsTest, SetPathAndSetDescriptionFailuresAreShownAndTheSaveGoesOn) {
    machine.FailCalls("ShellLink::SetPath");
    machine.FailCalls("ShellLink::SetDescription");
    EXPECT_TRUE(
        platform::Succeeded(install::CreateShortcut(Dst("Pictrv6.exe"), link, std::nullopt)));
    // Boxes appear in call order, SetPath before SetDescription.
    ASSERT_EQ(machine.system.messageBoxes.size(), 2u);
    EXPECT_EQ(machine.system.messageBoxes[0].text, "SetPath failed!");
    EXPECT_EQ(machine.system.messageBoxes[1].text, "SetDescription failed!");
    for (const auto& box : machine.system.messageBoxes) {
        EXPECT_EQ(box.caption, "Pictorva Setup");
        EXPECT_EQ(box.type, platform::kMbOk | platform::kMbIconExclamation);
    }
    EXPECT_EQ(Log(), (Strings{"Shell Link: " + link}));
}

// These failures return a failed result, show no box and write no log line.
TEST_F(ShortcutsTest, OtherFailuresAreSilentAndUnrecorded) {
    // The link object, its file interface, the save, a path or target beyond its buffer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ShellLink::Create", link},
        {"ShellLink::QueryPersistFile", link},
        {"ShellLink::Save", link},
        {"", std::string(kUserPrograms) + "\\" + std::string(240, 'l') + ".lnk"},
        {"", std::string(kUserPrograms) + "\\Missing Folder\\x.lnk"},
    };
    for (const auto& [call, path] : cases) {
        // An empty call name injects nothing. That case fails on its path alone: a name too long
        // for the buffer, or a missing folder.
        if (!call.empty())
            machine.FailCalls(call);
        EXPECT_FALSE(
            platform::Succeeded(install::CreateShortcut(Dst("Pictrv6.exe"), path, std::nullopt)))
            << call << path;
        // The injected failure is cleared so that the next case fails only for its own reason.
        if (!call.empty())
            machine.StopFailing(call);
    }
    // Both targets are 511 characters once their quotes are dropped. The test requires the first
    // to fail and the second, which begins with a drive, to succeed.
    EXPECT_FALSE(platform::Succeeded(
        install::CreateShortcut("\"" + std::string(511, 't') + "\"", link, std::nullopt)));
    EXPECT_TRUE(platform::Succeeded(
        install::CreateShortcut("\"C:\\" + std::string(508, 't'), link, std::nullopt)));
    // Only the 508-character case saved a shortcut, and only it was logged.
    EXPECT_EQ(machine.system.shortcuts.size(), 1u);
    EXPECT_TRUE(machine.system.messageBoxes.empty());
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(ShortcutsTest, AShortcutSavedInPartIsRecordedAsTheProducts) {
    // A save that runs out of disk leaves the file cut short: the uninstall must find it in
    // the log to remove it, and pvcheck to name it.
    machine.FailCalls("ShellLink::Save", "", 0, sim::FailureMode::HalfWritten);
    EXPECT_FALSE(
        platform::Succeeded(install::CreateShortcut(Dst("Pictrv6.exe"), link, std::nullopt)));
    // Because the file exists despite the error, it is still logged as the product's.
    EXPECT_TRUE(machine.IsFile(link));
    EXPECT_EQ(Log(), (Strings{"Shell Link: " + link}));
}

TEST_F(ShortcutsTest, AnUnwritableLogLeavesTheShortcutUnrecorded) {
    // Only opening the log file is made to fail. Creating the shortcut is unaffected and still
    // reports success.
    machine.FailCalls("StreamFile::Open", Dst("PictrvUnInst.log"));
    EXPECT_TRUE(
        platform::Succeeded(install::CreateShortcut(Dst("Pictrv6.exe"), link, std::nullopt)));
    EXPECT_TRUE(machine.IsFile(link));
    EXPECT_FALSE(machine.IsFile(Dst("PictrvUnInst.log")));
}
