#include "uninstall/registry_cleanup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ansi_text.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/shell_notify.h"

namespace uninstall {

using namespace platform;

namespace {

// Key names and association values pass through buffers of this size.
constexpr std::uint32_t kNameBufferSize = 512;

// A string value read through the 512-byte buffer; false when it is missing or too long.
// The registry's answer to reading the value, and its text when that is kErrorSuccess.
long ReadValueText(RegKey key, const char* name, std::string* text) {
    char buffer[kNameBufferSize];
    buffer[0] = '\0';
    std::uint32_t size = sizeof buffer;
    const long status = QueryValue(key, name, nullptr, buffer, &size);
    if (status == kErrorSuccess)
        *text = std::string(buffer, strnlen(buffer, size < sizeof buffer ? size : sizeof buffer));
    return status;
}

} // namespace

bool DeleteKeyTree(RegKey key, const char* path) {
    ScopedKey opened;
    if (OpenKey(key, path, kKeyAllAccess, opened.out()) == kErrorSuccess) {
        char name[kNameBufferSize];
        std::uint32_t index = 0;
        while (EnumKey(opened.get(), index, name, sizeof name) == kErrorSuccess) {
            ++index;
            // A deleted sub-key moves the following ones up by one place.
            if (DeleteKeyTree(opened.get(), name))
                --index;
        }
        opened.Reset();
    }
    return DeleteKey(key, path) == kErrorSuccess;
}

void DeleteKeyIfNoSubkeys(RegKey key, const char* path) {
    ScopedKey opened;
    if (OpenKey(key, path, kKeyAllAccess, opened.out()) != kErrorSuccess)
        return;
    char name[kNameBufferSize];
    std::uint32_t count = 0;
    while (EnumKey(opened.get(), count, name, sizeof name) == kErrorSuccess)
        ++count;
    opened.Reset();
    if (count == 0)
        DeleteKey(key, path);
}

void CleanRegistry() {
    char productKey[kNameBufferSize];
    char makerKey[kNameBufferSize];
    std::snprintf(productKey, sizeof productKey, "SOFTWARE\\%s\\%s", contract::kMakerKeyName,
                  contract::kProductKeyName);
    std::snprintf(makerKey, sizeof makerKey, "SOFTWARE\\%s", contract::kMakerKeyName);

    DeleteKeyTree(kLocalMachine, productKey);
    DeleteKeyTree(kCurrentUser, productKey);
    DeleteKeyIfNoSubkeys(kLocalMachine, makerKey);
    DeleteKeyIfNoSubkeys(kCurrentUser, makerKey);

    char hiveName[kNameBufferSize];
    for (std::uint32_t index = 0;
         EnumKey(kUsers, index, hiveName, sizeof hiveName) == kErrorSuccess; ++index) {
        ScopedKey hive;
        if (OpenKey(kUsers, hiveName, kKeyAllAccess, hive.out()) != kErrorSuccess)
            continue;
        DeleteKeyTree(hive.get(), productKey);
        DeleteKeyIfNoSubkeys(hive.get(), makerKey);
    }

    DeleteKeyTree(kClassesRoot, contract::kDocumentType);

    ScopedKey uninstall;
    if (OpenKey(kLocalMachine, contract::kUninstallRoot, kKeyAllAccess, uninstall.out()) ==
        kErrorSuccess)
        DeleteKey(uninstall.get(), contract::kProductKeyName);
    ScopedKey appPaths;
    if (OpenKey(kLocalMachine, contract::kAppPathsRoot, kKeyAllAccess, appPaths.out()) ==
        kErrorSuccess)
        DeleteKey(appPaths.get(), contract::kProductExecutableName);
}

void RestoreImageAssociations() {
    ScopedKey root;
    const char* association = "Application";
    if (OpenKey(kCurrentUser, contract::kFileExtsKey, kKeyAllAccess, root.out()) != kErrorSuccess) {
        association = nullptr; // the extension's default value
        if (OpenKey(kClassesRoot, nullptr, kKeyAllAccess, root.out()) != kErrorSuccess)
            return;
    }

    bool changed = false;
    for (const char* extension : contract::kImageExtensions) {
        ScopedKey key;
        if (OpenKey(root.get(), extension, kKeyAllAccess, key.out()) != kErrorSuccess)
            continue;
        // A type that names the product, or that names no program while the product's note of
        // the earlier one is there (an earlier uninstall could not put it back).
        std::string program;
        const long named = ReadValueText(key.get(), association, &program);
        const bool products =
            named == kErrorSuccess &&
            common::FindText(program, contract::kProductExecutableName) != std::string::npos;
        std::string note;
        const bool noted =
            !products && (named == kErrorSuccess || named == kErrorFileNotFound) &&
            ReadValueText(key.get(), contract::kKeptAssociation, &note) == kErrorSuccess;
        if (noted && named == kErrorSuccess && note == program) {
            // Given back by an earlier uninstall that could not delete its note.
            DeleteValue(key.get(), contract::kKeptAssociation);
            continue;
        }
        if (!products && !(noted && named == kErrorFileNotFound))
            continue;
        changed = true;
        // The product's own value always goes: no uninstaller is left to take it later. The
        // earlier program's name goes only once it is back in place; one that could not be
        // read or put back stays on record beside the type instead of being lost.
        std::string kept;
        const long read = ReadValueText(key.get(), contract::kKeptAssociation, &kept);
        const bool readable =
            read == kErrorSuccess || read == kErrorFileNotFound || read == kErrorMoreData;
        if (read == kErrorSuccess && !kept.empty() &&
            SetValue(key.get(), association, kRegSz, kept.c_str(),
                     static_cast<std::uint32_t>(kept.size() + 1)) == kErrorSuccess) {
            DeleteValue(key.get(), contract::kKeptAssociation);
            continue;
        }
        if (products)
            DeleteValue(key.get(), association);
        if (readable && kept.empty())
            DeleteValue(key.get(), contract::kKeptAssociation);
    }
    if (changed)
        NotifyAssociationsChanged();
}

} // namespace uninstall
