/*
 * Byte-exact file helpers for contract tests, written over platform::StreamFile.
 */
#include "tests/platform/contract_env.h"

#include "platform/files.h"

void ContractTest::WriteBytes(const std::string& path, const std::string& bytes) {
    auto file = platform::StreamFile::Open(path, "wb");
    // A failed ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(file.IsOpen()) << path;
    ASSERT_EQ(file.Write(bytes.data(), bytes.size()), bytes.size());
}

std::string ContractTest::ReadBytes(const std::string& path) {
    auto file = platform::StreamFile::Open(path, "rb");
    // Returns a marker instead of an empty string, so a missing file never compares equal to an
    // empty one.
    if (!file.IsOpen())
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}
