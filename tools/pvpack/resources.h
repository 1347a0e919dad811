// The resources of a 32- or 64-bit Windows program, as pvpack reads and rewrites them: the
// resource tree (types, names, languages) of its resource section. Every offset and size read
// from a file is checked against the file before it is used: a damaged tree is refused with a
// reason, never read past.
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

} // namespace pvpack
