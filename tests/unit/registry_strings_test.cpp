// Reading and writing registry string values on the simulated machine.
#include <gtest/gtest.h>

#include "common/registry_strings.h"
#include "platform/sim/machine.h"

using platform::kCurrentUser;
using platform::kLocalMachine;

namespace {

constexpr char kProductKey[] = "SOFTWARE\\Quillmark\\Pictorva 6";

// Each test gets a new simulated machine, so rights and denials never leak between tests.
class RegistryStrings : public ::testing::Test {
  protected:
    sim::Machine machine;
};

} // namespace

// All three cases read as "", so a caller cannot tell a missing value from an empty one.
TEST_F(RegistryStrings, MissingKeyMissingValueAndEmptyValueAllReadEmpty) {
    machine.SetRegString(kLocalMachine, kProductKey, "Empty", "");
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, "SOFTWARE\\Nobody", "Path"), "");
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Path"), "");
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Empty"), "");
}

// 260 characters would need 261 bytes with the zero. The read then returns "", not text cut at the
// limit.
TEST_F(RegistryStrings, ReadLimitIs259Characters) {
    // 259 characters and the zero fill the 260-byte buffer exactly; one more does not fit.
    const struct {
        std::size_t length;
        bool readWhole;
    } kCases[] = {{1, true}, {258, true}, {259, true}, {260, false}, {4000, false}};
    for (const auto& c : kCases) {
        const std::string text(c.length, 'p');
        machine.SetRegString(kLocalMachine, kProductKey, "Path", text);
        EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Path"),
                  c.readWhole ? text : "")
            << c.length;
    }
}

// A 260-byte binary value with no zero comes back whole. The DWORD 7, stored as bytes 07 00 00 00,
// is read only up to its first zero, giving "\x07"; the value's type is not checked.
TEST_F(RegistryStrings, DataWithoutTerminatorIsReadToItsEndOnly) {
    // 260 bytes without a zero: the read never runs past the stored data.
    machine.SetRegValue(kLocalMachine, kProductKey, "Raw", platform::kRegBinary,
                        std::string(260, 'r'));
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Raw"), std::string(260, 'r'));
    machine.SetRegValue(kLocalMachine, kProductKey, "Short", platform::kRegSz, "abc");
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Short"), "abc");
    machine.SetRegValue(kLocalMachine, kProductKey, "Number", platform::kRegDword,
                        std::string("\x07\0\0\0", 4));
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Number"), "\x07");
}

// A null name addresses the key's default value, which the simulator stores under the empty name
// "".
TEST_F(RegistryStrings, NullNameIsTheDefaultValue) {
    const char kAppPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe";
    EXPECT_TRUE(
        common::WriteRegistryString(kLocalMachine, kAppPath, nullptr, "C:\\P6\\Pictrv6.exe"));
    EXPECT_EQ(machine.GetRegString(kLocalMachine, kAppPath, ""), "C:\\P6\\Pictrv6.exe");
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kAppPath, nullptr), "C:\\P6\\Pictrv6.exe");
}

// Missing keys along the path are created; the stored data carries its terminating zero, so
// "C:\\P6" takes 6 bytes.
TEST_F(RegistryStrings, WriteCreatesEveryKeyAlongThePath) {
    EXPECT_TRUE(common::WriteRegistryString(kLocalMachine, kProductKey, "Path", "C:\\P6"));
    EXPECT_TRUE(machine.KeyExists(kLocalMachine, "SOFTWARE\\Quillmark"));
    auto value = machine.GetRegValue(kLocalMachine, kProductKey, "Path");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::kRegSz);
    EXPECT_EQ(value->data, std::string("C:\\P6\0", 6));
}

// An empty text still stores a REG_SZ holding a single zero byte, not zero bytes.
TEST_F(RegistryStrings, EmptyTextIsStoredAsOneZeroByte) {
    EXPECT_TRUE(common::WriteRegistryString(kCurrentUser, "Software\\Quillmark", "AllUsers", ""));
    auto value = machine.GetRegValue(kCurrentUser, "Software\\Quillmark", "AllUsers");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::kRegSz);
    EXPECT_EQ(value->data, std::string(1, '\0'));
}

// A failed machine write creates no key on the way and leaves the old value readable. Writes to
// the current user still succeed.
TEST_F(RegistryStrings, UserWithoutAdministratorRightsCannotWriteMachineKeys) {
    // Machine keys stay readable; writes there fail and leave nothing behind.
    machine.SetRegString(kLocalMachine, kProductKey, "Path", "C:\\P6");
    machine.userIsAdministrator = false;
    EXPECT_FALSE(common::WriteRegistryString(kLocalMachine, kProductKey, "Path", "D:\\Other"));
    EXPECT_FALSE(common::WriteRegistryString(kLocalMachine, "SOFTWARE\\New\\Key", "V", "x"));
    EXPECT_FALSE(machine.KeyExists(kLocalMachine, "SOFTWARE\\New"));
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Path"), "C:\\P6");
    EXPECT_TRUE(common::WriteRegistryString(kCurrentUser, "Software\\Quillmark", "V", "x"));
}

TEST_F(RegistryStrings, DeniedKeyAndFailedCallsGiveEmptyTextAndFalse) {
    machine.SetRegString(kLocalMachine, kProductKey, "Path", "C:\\P6");
    // A denied key reads as empty text and refuses writes, with no error shown beyond the false.
    machine.DenyKey(kLocalMachine, kProductKey);
    EXPECT_EQ(common::ReadRegistryString(kLocalMachine, kProductKey, "Path"), "");
    EXPECT_FALSE(common::WriteRegistryString(kLocalMachine, kProductKey, "Path", "x"));

    // With no value name given, every SetValue fails, so even an open current-user key cannot be
    // written.
    machine.FailCalls("SetValue");
    EXPECT_FALSE(common::WriteRegistryString(kCurrentUser, "Software\\Quillmark", "V", "x"));
}
