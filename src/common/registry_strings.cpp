/*
 * Reads and writes registry strings and numbers through the platform layer. Each call opens its
 * key into a ScopedKey that lasts just for that call. A read returns the empty text on any
 * failure, and a write returns false.
 */
#include "common/registry_strings.h"

#include <cstring>

namespace common {

std::string ReadRegistryString(platform::RegKey root, const char* keyPath, const char* valueName) {
    platform::ScopedKey key;
    // A missing key or value reads as the empty text, with no error reported.
    if (platform::OpenKey(root, keyPath, platform::kKeyRead, key.out()) != platform::kErrorSuccess)
        return std::string();
    char buffer[kRegistryStringBufferSize];
    buffer[0] = '\0';
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    if (platform::QueryValue(key.get(), valueName, &type, buffer, &size) != platform::kErrorSuccess)
        return std::string();
    // size is clamped before strnlen so it cannot run past the buffer. The text then ends at the
    // first zero or at size, whichever comes first, so a value stored without a terminator still
    // reads.
    if (size > sizeof buffer)
        size = sizeof buffer;
    return std::string(buffer, strnlen(buffer, size));
}

bool WriteRegistryString(platform::RegKey root, const char* keyPath, const char* valueName,
                         const std::string& text) {
    platform::ScopedKey key;
    if (platform::CreateKey(root, keyPath, key.out()) != platform::kErrorSuccess)
        return false;
    // The stored size counts the terminating zero; a text never holds more than its C string.
    const auto length = static_cast<std::uint32_t>(std::strlen(text.c_str()));
    return platform::SetValue(key.get(), valueName, platform::kRegSz, text.c_str(), length + 1) ==
           platform::kErrorSuccess;
}

bool WriteRegistryNumber(platform::RegKey root, const char* keyPath, const char* valueName,
                         std::uint32_t number) {
    platform::ScopedKey key;
    if (platform::CreateKey(root, keyPath, key.out()) != platform::kErrorSuccess)
        return false;
    // The number is stored as its 4 bytes under the DWORD type.
    return platform::SetValue(key.get(), valueName, platform::kRegDword, &number, sizeof number) ==
           platform::kErrorSuccess;
}

} // namespace common
