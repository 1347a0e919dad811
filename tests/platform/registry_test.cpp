// Registry keys and values, as the setup relies on them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/platform/contract_env.h"
#include "platform/registry.h"

using namespace platform;

using RegistryContract = ContractTest;

namespace {

// Reads a value into a buffer of bufferSize bytes. On success, text gets exactly the bytes
// reported, including any stored terminator. On failure, text gets the size the call reported,
// written in decimal, so a too-small buffer can be checked against "301".
long Query(RegKey key, const char* name, std::string* text, std::uint32_t bufferSize = 260) {
    std::string buffer(bufferSize, '\0');
    std::uint32_t size = bufferSize;
    std::uint32_t type = 0;
    // size goes in as the buffer's capacity and comes back as the value's byte count, or as the
    // count needed.
    long error = QueryValue(key, name, &type, &buffer[0], &size);
    if (error == kErrorSuccess)
        *text = buffer.substr(0, size);
    else
        *text = std::to_string(size);
    return error;
}

} // namespace

TEST_F(RegistryContract, CreateKeyMakesEveryMissingKeyOnThePath) {
    ScopedKey created;
    // A single call must create both A and B under the test key.
    ASSERT_EQ(CreateKey(kCurrentUser, (KeyPath() + "\\A\\B").c_str(), created.out()),
              kErrorSuccess);
    ScopedKey opened;
    // Opening "a" must find the key created as "A", so key names match regardless of letter case.
    EXPECT_EQ(OpenKey(kCurrentUser, (KeyPath() + "\\a").c_str(), kKeyRead, opened.out()),
              kErrorSuccess);
    // An existing key is simply opened again.
    ScopedKey again;
    // Creating a key that already exists still succeeds and returns a handle to it.
    EXPECT_EQ(CreateKey(kCurrentUser, (KeyPath() + "\\A").c_str(), again.out()), kErrorSuccess);
}

TEST_F(RegistryContract, OpenKeyOfAMissingKeyFails) {
    ScopedKey key;
    EXPECT_EQ(OpenKey(kCurrentUser, (KeyPath() + "\\Missing").c_str(), kKeyRead, key.out()),
              kErrorFileNotFound);
    // When the open fails, the out handle stays empty, so the ScopedKey tests false.
    EXPECT_FALSE(key);
}

TEST_F(RegistryContract, ValuesRoundTripUnderAnyLetterCase) {
    ScopedKey key;
    ASSERT_EQ(CreateKey(kCurrentUser, KeyPath().c_str(), key.out()), kErrorSuccess);
    // The sizes count the terminating zero: "C:\\P6" is five characters plus one, and "default" is
    // seven plus one.
    ASSERT_EQ(SetValue(key.get(), "Path", kRegSz, "C:\\P6", 6), kErrorSuccess);
    // A null name writes the key's default value.
    ASSERT_EQ(SetValue(key.get(), nullptr, kRegSz, "default", 8), kErrorSuccess);

    std::string text;
    EXPECT_EQ(Query(key.get(), "PATH", &text), kErrorSuccess);
    // The terminator comes back as part of the data. The expected string is therefore built with
    // an explicit length so that it keeps its zero byte.
    EXPECT_EQ(text, std::string("C:\\P6\0", 6));
    EXPECT_EQ(Query(key.get(), nullptr, &text), kErrorSuccess);
    EXPECT_EQ(text, std::string("default\0", 8));
    // An empty name reaches the same default value as a null one.
    EXPECT_EQ(Query(key.get(), "", &text), kErrorSuccess);
    EXPECT_EQ(text, std::string("default\0", 8));
    EXPECT_EQ(Query(key.get(), "Missing", &text), kErrorFileNotFound);
}

TEST_F(RegistryContract, ABufferTooSmallReportsTheSizeNeeded) {
    ScopedKey key;
    ASSERT_EQ(CreateKey(kCurrentUser, KeyPath().c_str(), key.out()), kErrorSuccess);
    const std::string long_text(300, 'x');
    // 300 letters plus the terminator make 301 bytes. That is more than the 260-byte buffer, so
    // the query returns kErrorMoreData and Query records the 301 needed.
    ASSERT_EQ(SetValue(key.get(), "Long", kRegSz, long_text.c_str(), 301), kErrorSuccess);
    std::string text;
    EXPECT_EQ(Query(key.get(), "Long", &text, 260), kErrorMoreData);
    EXPECT_EQ(text, "301");
    // Without a buffer only the size is reported.
    std::uint32_t size = 0;
    // With null data and a null type, the call succeeds and fills in only the size.
    EXPECT_EQ(QueryValue(key.get(), "Long", nullptr, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(size, 301u);
}

TEST_F(RegistryContract, TheEmptyTextIsAOneByteValue) {
    ScopedKey key;
    ASSERT_EQ(CreateKey(kCurrentUser, KeyPath().c_str(), key.out()), kErrorSuccess);
    // The empty text is stored as its terminator alone, which is one byte of type kRegSz.
    ASSERT_EQ(SetValue(key.get(), "Empty", kRegSz, "", 1), kErrorSuccess);
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(QueryValue(key.get(), "Empty", &type, nullptr, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegSz);
    EXPECT_EQ(size, 1u);
}

TEST_F(RegistryContract, OtherValueTypesComeBackAsStored) {
    ScopedKey key;
    ASSERT_EQ(CreateKey(kCurrentUser, KeyPath().c_str(), key.out()), kErrorSuccess);
    // The four bytes 0x41 0x42 0 0, stored as a DWORD, come back byte for byte with size 4 even
    // though the buffer holds 8.
    const unsigned char dword[4] = {0x41, 0x42, 0, 0};
    ASSERT_EQ(SetValue(key.get(), "Number", kRegDword, dword, 4), kErrorSuccess);
    std::uint32_t type = 0;
    unsigned char buffer[8] = {};
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(QueryValue(key.get(), "Number", &type, buffer, &size), kErrorSuccess);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(buffer, dword, 4), 0);
}

TEST_F(RegistryContract, MachineKeysOpenForReading) {
    ScopedKey key;
    EXPECT_EQ(OpenKey(kLocalMachine, "SOFTWARE", kKeyRead, key.out()), kErrorSuccess);
    ScopedKey classes;
    // A null subkey name opens the root key itself.
    EXPECT_EQ(OpenKey(kClassesRoot, nullptr, kKeyRead, classes.out()), kErrorSuccess);
}

TEST_F(RegistryContract, EnumerationListsEverySubKeyOnceThenEnds) {
    for (const char* name : {"One", "Two", "Three"}) {
        ScopedKey key;
        ASSERT_EQ(CreateKey(kCurrentUser, (KeyPath() + "\\" + name).c_str(), key.out()),
                  kErrorSuccess);
    }
    ScopedKey parent;
    ASSERT_EQ(OpenKey(kCurrentUser, KeyPath().c_str(), kKeyAllAccess, parent.out()), kErrorSuccess);
    std::vector<std::string> names;
    char name[512];
    std::uint32_t index = 0;
    // Indexes run up from 0 until the first failure. The index just past the last subkey must then
    // report kErrorNoMoreItems rather than some other error.
    for (long error; (error = EnumKey(parent.get(), index, name, sizeof name)) == kErrorSuccess;
         ++index)
        names.push_back(name);
    EXPECT_EQ(EnumKey(parent.get(), index, name, sizeof name), kErrorNoMoreItems);
    // Enumeration order is not assumed, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Three", "Two"}));
    // A name that does not fit the buffer is not cut short.
    char small[3];
    // A 3-byte buffer cannot hold any of the names; "One" alone needs four bytes with its
    // terminator. The call must fail rather than return a truncated name.
    EXPECT_NE(EnumKey(parent.get(), 0, small, sizeof small), kErrorSuccess);
}

TEST_F(RegistryContract, DeleteKeyTakesOnlyKeysWithoutSubKeys) {
    ScopedKey leaf;
    ASSERT_EQ(CreateKey(kCurrentUser, (KeyPath() + "\\Parent\\Leaf").c_str(), leaf.out()),
              kErrorSuccess);
    ASSERT_EQ(SetValue(leaf.get(), "v", kRegSz, "x", 2), kErrorSuccess);
    // The handle on Leaf is closed before the key is deleted.
    leaf.Reset();
    ScopedKey base;
    ASSERT_EQ(OpenKey(kCurrentUser, KeyPath().c_str(), kKeyAllAccess, base.out()), kErrorSuccess);
    // Parent still holds Leaf, so deleting it fails. Leaf, found as "LEAF" despite the case, is
    // deleted first, then Parent. A second delete of Parent reports kErrorFileNotFound.
    EXPECT_NE(DeleteKey(base.get(), "Parent"), kErrorSuccess);
    EXPECT_EQ(DeleteKey(base.get(), "Parent\\LEAF"), kErrorSuccess);
    EXPECT_EQ(DeleteKey(base.get(), "Parent"), kErrorSuccess);
    EXPECT_EQ(DeleteKey(base.get(), "Parent"), kErrorFileNotFound);
    char name[512];
    // Afterwards the test key has no subkeys left.
    EXPECT_EQ(EnumKey(base.get(), 0, name, sizeof name), kErrorNoMoreItems);
}

TEST_F(RegistryContract, DeleteValueRemovesOneValue) {
    ScopedKey key;
    ASSERT_EQ(CreateKey(kCurrentUser, KeyPath().c_str(), key.out()), kErrorSuccess);
    ASSERT_EQ(SetValue(key.get(), "Application", kRegSz, "Pictrv6.exe", 12), kErrorSuccess);
    ASSERT_EQ(SetValue(key.get(), nullptr, kRegSz, "d", 2), kErrorSuccess);
    // A differently cased name removes the value. Deleting it again finds nothing.
    EXPECT_EQ(DeleteValue(key.get(), "application"), kErrorSuccess);
    EXPECT_EQ(DeleteValue(key.get(), "Application"), kErrorFileNotFound);
    // A null name deletes the default value. After that, even a size-only query reports it
    // missing.
    EXPECT_EQ(DeleteValue(key.get(), nullptr), kErrorSuccess);
    std::uint32_t size = 0;
    EXPECT_EQ(QueryValue(key.get(), nullptr, nullptr, nullptr, &size), kErrorFileNotFound);
}

TEST_F(RegistryContract, LoadedUserHivesAreListed) {
    // HKEY_USERS lists at least the current user's hive; HKEY_CURRENT_USER is one of them.
    char name[512];
    // It is enough that index 0 succeeds: the list is then not empty.
    EXPECT_EQ(EnumKey(kUsers, 0, name, sizeof name), kErrorSuccess);
}
