// A program's version resource (VS_VERSION_INFO), as pvpack reads the product's and builds
// the bundle's from it: a tree of nodes, each with a UTF-16 key, a value and children.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pvpack {

// What the bundle takes of a version resource.
struct VersionFacts {
    std::string fixedInfo;                                        // VS_FIXEDFILEINFO, 52 bytes
    std::u16string tableKey;                                      // "040904b0"
    std::vector<std::pair<std::u16string, std::u16string>> texts; // the first string table's
    std::string translation;                                      // the Translation value
};

// The fixed file information, the first string table and the translation of a version
// resource's bytes. False when they are no version resource.
bool ReadVersionFacts(const std::string& data, VersionFacts* facts);

// The bundle's version resource: the product's numbers and flags, its company, product name,
// versions and copyright, described as the product's setup.
std::string BuildVersion(const VersionFacts& product);

// A version text in ASCII, '?' for each character beyond it.
std::string Ascii(const std::u16string& text);

} // namespace pvpack
