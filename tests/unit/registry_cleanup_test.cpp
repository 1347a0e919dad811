// Removing the product's registry entries and giving image associations back.
#include <gtest/gtest.h>

#include "platform/sim/machine.h"
#include "uninstall/registry_cleanup.h"

using namespace platform;

namespace {

// Product key looked for under the machine, the current user and every loaded user hive. kMakerKey
// is its parent, which the first test expects to go once the product key was all it held.
constexpr char kProductKey[] = "SOFTWARE\\Quillmark\\Pictorva 6";
constexpr char kMakerKey[] = "SOFTWARE\\Quillmark";
// Per-user table of file types that RestoreImageAssociations reads first. Under it, each
// extension's "Application" value names the current program, and "PictrvOld" keeps the program to
// give the type back to.
constexpr char kFileExts[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
// A second user's hive name, loaded in SetUp so that CleanRegistry meets a hive under kUsers
// besides the current user's.
const std::string kOtherUser = "S-1-5-21-1004336348-1177238915-682003330-1002";

// Each test gets a new sim::Machine, so denials, failed calls, rights and the notice count never
// carry over between tests.
class RegistryCleanup : public ::testing::Test {
  protected:
    sim::Machine machine;

    void SetUp() override { machine.LoadUserHive(kOtherUser); }

    // The product's key with sub-keys and values, as the product leaves it.
    void AddProductKey(RegKey root, const std::string& prefix = "") {
        const std::string key = prefix + kProductKey;
        machine.SetRegString(root, key, "Path", "C:\\P6");
        machine.SetRegString(root, key + "\\Settings\\Recent", "File1", "a.png");
        machine.SetRegString(root, key + "\\Settings", "Zoom", "100");
        machine.SetRegString(root, key + "\\Toolbars", "Visible", "1");
    }
    std::string Hive(const std::string& sid) { return sid + "\\"; }
};

} // namespace

TEST_F(RegistryCleanup, ProductKeyGoesWithAllItsSubKeysEverywhere) {
    AddProductKey(kLocalMachine);
    AddProductKey(kCurrentUser);
    AddProductKey(kUsers, Hive(kOtherUser));
    machine.SetRegString(kLocalMachine, "SOFTWARE\\Classes\\PV6.Document\\shell\\open", nullptr,
                         "Pictrv6.exe %1");
    machine.SetRegString(kLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6",
                         "DisplayName", "Pictorva 6");
    machine.SetRegString(kLocalMachine,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe",
                         nullptr, "C:\\P6\\Pictrv6.exe");

    uninstall::CleanRegistry();

    EXPECT_FALSE(machine.KeyExists(kLocalMachine, kProductKey));
    EXPECT_FALSE(machine.KeyExists(kCurrentUser, kProductKey));
    EXPECT_FALSE(machine.KeyExists(kUsers, Hive(kOtherUser) + kProductKey));
    // The maker's keys held nothing else, so they went too.
    EXPECT_FALSE(machine.KeyExists(kLocalMachine, kMakerKey));
    EXPECT_FALSE(machine.KeyExists(kUsers, Hive(kOtherUser) + kMakerKey));
    EXPECT_FALSE(machine.KeyExists(kClassesRoot, "PV6.Document"));
    EXPECT_FALSE(machine.KeyExists(
        kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6"));
    EXPECT_FALSE(machine.KeyExists(
        kLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe"));
    // Only the product's own App Paths entry goes; the shared parent key must survive.
    EXPECT_TRUE(machine.KeyExists(kLocalMachine,
                                  "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths"));
}

// A sibling product keeps the maker key alive under the machine. The current user's maker key has
// values but no sub-keys, and the test expects it removed, values included.
TEST_F(RegistryCleanup, MakerKeyStaysWhileAnotherProductLivesInIt) {
    AddProductKey(kLocalMachine);
    machine.SetRegString(kLocalMachine, "SOFTWARE\\Quillmark\\Vistorel 4", "Path", "C:\\V4");
    machine.SetRegString(kCurrentUser, kMakerKey, "Owner", "values only");

    uninstall::CleanRegistry();

    EXPECT_TRUE(machine.KeyExists(kLocalMachine, "SOFTWARE\\Quillmark\\Vistorel 4"));
    EXPECT_FALSE(machine.KeyExists(kLocalMachine, kProductKey));
    EXPECT_FALSE(machine.KeyExists(kCurrentUser, kMakerKey)); // its values go with it
}

TEST_F(RegistryCleanup, UndeletableSubKeyKeepsItsParentsAndTheRestGoes) {
    AddProductKey(kCurrentUser);
    // Denying the deepest sub-key makes one branch undeletable while Toolbars, a sibling branch,
    // can still go.
    machine.DenyKey(kCurrentUser, std::string(kProductKey) + "\\Settings\\Recent");

    // DeleteKeyTree reports false when anything is left, yet still removes what it can.
    EXPECT_FALSE(uninstall::DeleteKeyTree(kCurrentUser, kProductKey));

    EXPECT_TRUE(machine.KeyExists(kCurrentUser, std::string(kProductKey) + "\\Settings\\Recent"));
    EXPECT_FALSE(machine.KeyExists(kCurrentUser, std::string(kProductKey) + "\\Toolbars"));
    // Settings, the product key and the maker key all stay because each is a parent of the denied
    // key.
    EXPECT_TRUE(machine.KeyExists(kCurrentUser, kMakerKey));
}

TEST_F(RegistryCleanup, UserWithoutAdministratorRightsLosesOnlyTheirOwnEntries) {
    AddProductKey(kLocalMachine);
    AddProductKey(kCurrentUser);
    AddProductKey(kUsers, Hive(kOtherUser));
    // Without administrator rights only the current user's own branch can change.
    machine.userIsAdministrator = false;

    uninstall::CleanRegistry();

    EXPECT_FALSE(machine.KeyExists(kCurrentUser, kProductKey));
    // Checking the deepest sub-key shows the machine tree was left whole, not cut partway down.
    EXPECT_TRUE(machine.KeyExists(kLocalMachine, std::string(kProductKey) + "\\Settings\\Recent"));
    EXPECT_TRUE(machine.KeyExists(kUsers, Hive(kOtherUser) + kProductKey));
}

TEST_F(RegistryCleanup, HiveThatCannotBeOpenedIsPassedOver) {
    AddProductKey(kUsers, Hive(kOtherUser));
    machine.LoadUserHive("S-1-5-21-9-9-9-1003");
    AddProductKey(kUsers, Hive("S-1-5-21-9-9-9-1003"));
    // The other user's hive root is denied, so it cannot be opened; the cleanup must go on to the
    // next hive.
    machine.DenyKey(kUsers, kOtherUser);

    uninstall::CleanRegistry();

    EXPECT_FALSE(machine.KeyExists(kUsers, Hive("S-1-5-21-9-9-9-1003") + kProductKey));
}

namespace {

// One row of the association table: the state before RestoreImageAssociations and what must remain
// after it.
struct Association {
    const char* extension;
    const char* application; // nullptr: no value
    const char* kept;        // nullptr: no "PictrvOld"
    // nullptr here means "Application" must be absent afterwards.
    const char* applicationAfter;
    bool keptAfter;
};

} // namespace

TEST_F(RegistryCleanup, AssociationsGoBackToTheProgramThatHadThem) {
    // Rows by outcome. .png is given back to mspaint.exe. .gif (nothing kept) and .bmp (kept but
    // empty) lose "Application". .jpg names another program, so it and its stray kept value stay.
    // .tif matches by the full path's file name. .tga's upper-case name is not treated as the
    // product. .txt is not an image type.
    const Association kCases[] = {
        {".png", "Pictrv6.exe", "mspaint.exe", "mspaint.exe", false},
        {".gif", "Pictrv6.exe", nullptr, nullptr, false},
        {".bmp", "Pictrv6.exe", "", nullptr, false},
        {".jpg", "viewer.exe", "stray.exe", "viewer.exe", true},
        {".tif", "C:\\Program Files\\Pictorva 6\\Pictrv6.exe", "tiffy.exe", "tiffy.exe", false},
        {".tga", "PICTRV6.EXE", "other.exe", "PICTRV6.EXE", true},
        {".txt", "Pictrv6.exe", "notepad.exe", "Pictrv6.exe", true}, // not an image extension
    };
    for (const auto& c : kCases) {
        const std::string key = std::string(kFileExts) + "\\" + c.extension;
        machine.SetRegString(kCurrentUser, key, "Application", c.application);
        // Only rows with a kept value get "PictrvOld"; .gif has none.
        if (c.kept)
            machine.SetRegString(kCurrentUser, key, "PictrvOld", c.kept);
    }

    uninstall::RestoreImageAssociations();

    for (const auto& c : kCases) {
        const std::string key = std::string(kFileExts) + "\\" + c.extension;
        auto application = machine.GetRegString(kCurrentUser, key, "Application");
        if (c.applicationAfter)
            EXPECT_EQ(application, c.applicationAfter) << c.extension;
        else
            EXPECT_FALSE(application) << c.extension;
        EXPECT_EQ(machine.GetRegString(kCurrentUser, key, "PictrvOld").has_value(), c.keptAfter)
            << c.extension;
    }
    // One notice for the whole pass, not one per changed extension.
    EXPECT_EQ(machine.associationChangeNotices, 1);
}

TEST_F(RegistryCleanup, ShellIsNotToldWhenNothingChanged) {
    machine.SetRegString(kCurrentUser, std::string(kFileExts) + "\\.jpg", "Application",
                         "viewer.exe");
    uninstall::RestoreImageAssociations();
    // .jpg names another program, so nothing changes and the shell is not told.
    EXPECT_EQ(machine.associationChangeNotices, 0);
}

// No per-user FileExts keys exist, so the class root's default values are used. .png's default
// names the product and gets "pngfile" back; .gif already names another class and is left.
TEST_F(RegistryCleanup, WithoutTheUsersFileExtsKeyTheClassesDefaultsAreUsed) {
    machine.SetRegString(kClassesRoot, ".png", nullptr, "Pictrv6.exe");
    machine.SetRegString(kClassesRoot, ".png", "PictrvOld", "pngfile");
    machine.SetRegString(kClassesRoot, ".gif", nullptr, "giffile");

    uninstall::RestoreImageAssociations();

    EXPECT_EQ(machine.GetRegString(kClassesRoot, ".png", nullptr), "pngfile");
    EXPECT_FALSE(machine.GetRegString(kClassesRoot, ".png", "PictrvOld"));
    EXPECT_EQ(machine.GetRegString(kClassesRoot, ".gif", nullptr), "giffile");
    EXPECT_EQ(machine.associationChangeNotices, 1);
}

TEST_F(RegistryCleanup, KeptAssociationTooLongForTheBufferCountsAsMissing) {
    const std::string key = std::string(kFileExts) + "\\.png";
    machine.SetRegString(kCurrentUser, key, "Application", "Pictrv6.exe");
    // 512 characters and a terminating zero overflow the read buffer. The kept value counts as
    // missing, so "Application" is deleted and "PictrvOld" is still removed.
    machine.SetRegString(kCurrentUser, key, "PictrvOld", std::string(512, 'x'));
    uninstall::RestoreImageAssociations();
    EXPECT_FALSE(machine.GetRegString(kCurrentUser, key, "Application"));
    EXPECT_FALSE(machine.GetRegString(kCurrentUser, key, "PictrvOld"));

    machine.SetRegString(kCurrentUser, key, "Application", "Pictrv6.exe");
    // 511 characters plus the zero just fit, so this kept value is put back whole.
    machine.SetRegString(kCurrentUser, key, "PictrvOld", std::string(511, 'y'));
    uninstall::RestoreImageAssociations();
    EXPECT_EQ(machine.GetRegString(kCurrentUser, key, "Application"), std::string(511, 'y'));
}

TEST_F(RegistryCleanup, AKeptAssociationThatCannotBeReadOrPutBackIsNotLost) {
    // The type no longer names the product, which is gone with its uninstaller; the earlier
    // program's name stays on record.
    const std::string key = std::string(kFileExts) + "\\.png";
    // Each pass fails one registry call on one value. If reading "PictrvOld" or writing
    // "Application" fails, the product's name is still removed. The kept name stays on record in
    // all three passes.
    for (const auto& [call, name] : {std::pair<const char*, const char*>{"QueryValue", "PictrvOld"},
                                     {"SetValue", "Application"},
                                     {"DeleteValue", "PictrvOld"}}) {
        // Only the DeleteValue failure comes after the kept name has been written back.
        const bool putBack = std::string(call) == "DeleteValue";
        machine.SetRegString(kCurrentUser, key, "Application", "Pictrv6.exe");
        machine.SetRegString(kCurrentUser, key, "PictrvOld", "mspaint.exe");
        machine.FailCalls(call, name);
        uninstall::RestoreImageAssociations();
        // Failing stops before the checks so that the reads below and the second run use working
        // calls.
        machine.StopFailing(call);
        EXPECT_EQ(machine.GetRegString(kCurrentUser, key, "Application"),
                  putBack ? std::optional<std::string>("mspaint.exe") : std::nullopt)
            << call;
        EXPECT_EQ(machine.GetRegString(kCurrentUser, key, "PictrvOld"), "mspaint.exe") << call;

        // The next uninstall (after an installation again) puts it back.
        uninstall::RestoreImageAssociations();
        // With no failure this time, each pass ends with mspaint.exe restored and no kept value
        // left.
        EXPECT_EQ(machine.GetRegString(kCurrentUser, key, "Application"), "mspaint.exe") << call;
        EXPECT_FALSE(machine.GetRegString(kCurrentUser, key, "PictrvOld")) << call;
    }
}
