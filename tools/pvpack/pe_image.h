// Windows programs as pvpack reads and rewrites them: the resources of a 32- or 64-bit PE
// file, and the copy of the extractor that a bundle begins with. Every offset and size read
// from a file is checked against the file before it is used: a program that is no PE, or a
// damaged one, is refused with a reason, never read past.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pvpack {

// A resource type or name: a number, or a name (UTF-16, as the file holds it).
struct ResourceId {
    bool named = false;
    std::uint16_t number = 0;
    std::u16string name;

    static ResourceId Number(std::uint16_t number) { return {false, number, {}}; }
    static ResourceId Name(const std::string& ascii);
    bool operator==(const ResourceId& other) const {
        return named == other.named && (named ? name == other.name : number == other.number);
    }
};

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    std::string data;
};

// Windows' numbers of the resource types pvpack handles.
inline constexpr std::uint16_t kIconType = 3;
inline constexpr std::uint16_t kDataType = 10;
inline constexpr std::uint16_t kIconGroupType = 14;
inline constexpr std::uint16_t kVersionType = 16;
inline constexpr std::uint16_t kManifestType = 24;

// The resources of a program, in the file's order. False with the reason when the bytes are
// no PE program or its resource tree leaves the file; a program without resources has none.
bool ReadResources(const std::string& image, std::vector<Resource>* resources, std::string* error);

// Rewrites the program's resource section to hold exactly these resources. The section must
// be the last of the program, but for its relocations, which are moved after it; nothing may
// follow the sections in the file.
bool ReplaceResources(std::string* image, const std::vector<Resource>& resources,
                      std::string* error);

// Removes a signature (the certificate table at the file's end and its directory entry).
// True when there was one.
bool RemoveSignature(std::string* image);

// The execution levels a bundle can ask Windows for.
bool IsExecutionLevel(const std::string& level);

// What a bundle takes from the package's product program: its version (the numbers and the
// names) and its icon.
struct ProductLook {
    std::vector<Resource> version; // the version resource built for the bundle; empty: none
    std::vector<Resource> icons;   // the first icon group and its icons; empty: none
    std::string productName;       // for the summary, in ASCII
};

// Reads the product program's version and icon. A program with neither gives an empty look;
// false only when it is no PE program at all or a damaged one.
bool ReadProductLook(const std::string& productImage, ProductLook* look, std::string* error);

// The extractor as a bundle begins with it: without a signature, with the product's version
// and icon (its own icon when the product has none) and the execution level asked for.
// False with the reason when the extractor is no PE program, reads another bundle format, or
// its resources cannot be rewritten.
bool PrepareExtractor(const std::string& extractorImage, const ProductLook& look,
                      const std::string& executionLevel, std::string* prepared, std::string* error);

} // namespace pvpack
