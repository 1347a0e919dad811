/*
 * Reads and rewrites the resources of Windows PE images held as byte strings. ReadLayout checks
 * the MZ and PE headers and lists the sections, and FileOffset maps relative virtual addresses to
 * file offsets. TreeReader walks the three-level resource tree into a flat list of Resource;
 * BuildResourceSection lays such a list out again, and ReplaceResources splices it in where the
 * old resource section was, moving only .reloc sections that follow. ReadProductLook takes a
 * product's version, recast by BuildVersion for a setup, and its first icon group.
 * PrepareExtractor strips the extractor's signature, checks its bundle format, sets its manifest's
 * execution level and swaps in that look.
 */
#include "pvpack/pe_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>

#include "bundle/bundle_format.h"

namespace pvpack {
namespace {

// ---- Reading little-endian fields within bounds ----

class Bytes {
  public:
    // Holds a reference, so the string must outlive the reader; reads are unchecked, and callers
    // test Has first.
    explicit Bytes(const std::string& bytes) : bytes_(bytes) {}
    // Written so that offset + size cannot overflow: with 100 bytes, Has(90, 20) fails because 20
    // > 100 - 90.
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }
    // Little-endian: the bytes 34 12 give 0x1234.
    std::uint16_t Half(std::uint64_t offset) const {
        return static_cast<std::uint16_t>(Byte(offset) | Byte(offset + 1) << 8);
    }
    std::uint32_t Word(std::uint64_t offset) const {
        return Half(offset) | std::uint32_t{Half(offset + 2)} << 16;
    }

  private:
    unsigned Byte(std::uint64_t offset) const {
        return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(offset)]);
    }
    const std::string& bytes_;
};

// SetHalf and SetWord overwrite bytes that must already exist; PutHalf and PutWord below append.
void SetHalf(std::string* bytes, std::size_t offset, std::uint16_t value) {
    (*bytes)[offset] = static_cast<char>(value & 0xFF);
    (*bytes)[offset + 1] = static_cast<char>(value >> 8);
}

void SetWord(std::string* bytes, std::size_t offset, std::uint32_t value) {
    SetHalf(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    SetHalf(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void PutHalf(std::string& bytes, std::uint16_t value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
}

void PutWord(std::string& bytes, std::uint32_t value) {
    PutHalf(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    PutHalf(bytes, static_cast<std::uint16_t>(value >> 16));
}

void PadTo(std::string& bytes, std::size_t alignment) {
    while (bytes.size() % alignment != 0)
        bytes += '\0';
}

// Rounds up to a multiple: AlignUp(13, 8) is 16 and AlignUp(16, 8) stays 16; an alignment of 0
// leaves the value as it is.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// ---- The headers ----

constexpr std::size_t kSectionHeaderSize = 40;
// Indexes into the data directories: 2 is the resource table, 4 the certificate table, whose first
// field is a file offset rather than an address.
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kCertificateDirectory = 4;

// One section header's fields; headerOffset is where the 40-byte header sits in the file, so its
// fields can be rewritten there.
struct Section {
    std::string name;
    std::size_t headerOffset = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

struct Layout {
    std::size_t optional = 0;    // the optional header's offset
    std::size_t directories = 0; // the data directories' offset
    std::uint32_t directoryCount = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::vector<Section> sections;

    // Each directory is 8 bytes: its address, then its size.
    std::size_t DirectoryOffset(std::uint32_t index) const { return directories + 8 * index; }
};

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// Each field is read only after Has has tested the range it lies in, so a truncated image fails
// with a message rather than reading past the string.
bool ReadLayout(const std::string& image, Layout* layout, std::string* error) {
    const Bytes bytes(image);
    if (!bytes.Has(0, 0x40) || image.compare(0, 2, "MZ") != 0)
        return Fail(error, "not a Windows program (no MZ header)");
    // The word at 0x3C gives the offset of the "PE\0\0" signature. The 20-byte file header follows
    // it, with the section count at +6 and the optional header's size at +20.
    const std::uint32_t pe = bytes.Word(0x3C);
    if (!bytes.Has(pe, 24) || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
        return Fail(error, "not a Windows program (no PE header)");
    const std::uint16_t sectionCount = bytes.Half(pe + 6);
    const std::uint16_t optionalSize = bytes.Half(pe + 20);
    layout->optional = pe + 24;
    if (!bytes.Has(layout->optional, optionalSize) || optionalSize < 2)
        return Fail(error, "a damaged Windows program (its optional header leaves the file)");
    const std::uint16_t magic = bytes.Half(layout->optional);
    if (magic != 0x10B && magic != 0x20B)
        return Fail(error, "a damaged Windows program (an unknown optional header)");
    // The directories begin 96 bytes into a PE32 optional header (magic 0x10B) and 112 bytes into
    // PE32+ (0x20B); their count is the word just before.
    layout->directories = layout->optional + (magic == 0x10B ? 96 : 112);
    if (layout->directories > layout->optional + optionalSize)
        return Fail(error, "a damaged Windows program (its optional header is too short)");
    layout->directoryCount = bytes.Word(layout->directories - 4);
    // At most 16 directories of 8 bytes each, and all of them inside the optional header.
    if (layout->directoryCount > 16 ||
        layout->DirectoryOffset(layout->directoryCount) > layout->optional + optionalSize)
        return Fail(error, "a damaged Windows program (its data directories leave the header)");
    // SectionAlignment and FileAlignment sit at the same offsets in both header forms.
    layout->sectionAlignment = bytes.Word(layout->optional + 32);
    layout->fileAlignment = bytes.Word(layout->optional + 36);
    const std::size_t table = layout->optional + optionalSize;
    if (!bytes.Has(table, std::uint64_t{sectionCount} * kSectionHeaderSize))
        return Fail(error, "a damaged Windows program (its section table leaves the file)");
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        Section section;
        section.headerOffset = table + i * kSectionHeaderSize;
        // The 8-byte name field is cut at its first zero; a name filling all 8 bytes has no zero.
        section.name = image.substr(section.headerOffset, 8);
        section.name.erase(std::find(section.name.begin(), section.name.end(), '\0'),
                           section.name.end());
        section.virtualSize = bytes.Word(section.headerOffset + 8);
        section.virtualAddress = bytes.Word(section.headerOffset + 12);
        section.rawSize = bytes.Word(section.headerOffset + 16);
        section.rawOffset = bytes.Word(section.headerOffset + 20);
        // A section with raw data must lie wholly in the file; one without raw data is kept for
        // its addresses.
        if (section.rawSize > 0 && !bytes.Has(section.rawOffset, section.rawSize))
            return Fail(error,
                        "a damaged Windows program (section " + section.name + " leaves the file)");
        layout->sections.push_back(section);
    }
    return true;
}

// The file offset of a relative virtual address with size bytes behind it in one section.
bool FileOffset(const Layout& layout, std::uint32_t rva, std::uint32_t size,
                std::uint64_t* offset) {
    // Only the raw part of a section counts, so an address in the zero-filled tail past rawSize is
    // not found. For example, a section at 0x3000 with raw offset 0x1800 maps rva 0x3010, size 8,
    // to 0x1810 when rawSize is at least 0x18.
    for (const Section& section : layout.sections) {
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize &&
            size <= section.rawSize - (rva - section.virtualAddress)) {
            *offset = std::uint64_t{section.rawOffset} + (rva - section.virtualAddress);
            return true;
        }
    }
    return false;
}

// ---- The resource tree ----

constexpr std::uint32_t kSubdirectory = 0x80000000u;
constexpr std::uint32_t kNamedEntry = 0x80000000u;
// A tree of more entries than this is taken for a damaged one.
constexpr std::size_t kMaxResources = 65536;

// Offsets inside the tree are relative to base, the directory's file offset, and Inside checks
// them against the directory's size; data entries hold addresses instead, which go through
// FileOffset.
class TreeReader {
  public:
    TreeReader(const std::string& image, const Layout& layout, std::uint64_t base,
               std::uint32_t size)
        : image_(image), bytes_(image), layout_(layout), base_(base), size_(size) {}

    bool Read(std::vector<Resource>* resources, std::string* error) {
        ResourceId path[3];
        return Directory(0, 0, path, resources, error);
    }

  private:
    // The same overflow-free test as Bytes::Has, made against the directory's size.
    bool Inside(std::uint32_t offset, std::uint32_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }

    // A name is a 16-bit count of UTF-16 units followed by the units, with no terminating zero.
    bool Name(std::uint32_t offset, ResourceId* id) const {
        if (!Inside(offset, 2))
            return false;
        const std::uint16_t length = bytes_.Half(base_ + offset);
        if (!Inside(offset + 2, 2u * length))
            return false;
        id->named = true;
        for (std::uint16_t i = 0; i < length; ++i)
            id->name += static_cast<char16_t>(bytes_.Half(base_ + offset + 2 + 2 * i));
        return true;
    }

    // A directory is 16 bytes, its last two halves counting the named and the numbered entries,
    // followed by 8-byte entries of a name field and a target. The high bit of the name field
    // marks an offset to a name; the high bit of the target marks an offset to a subdirectory.
    bool Directory(std::uint32_t offset, int level, ResourceId* path,
                   std::vector<Resource>* resources, std::string* error) {
        if (!Inside(offset, 16))
            return Fail(error, "a damaged resource tree");
        const std::uint32_t count =
            std::uint32_t{bytes_.Half(base_ + offset + 12)} + bytes_.Half(base_ + offset + 14);
        if (!Inside(offset + 16, 8 * count))
            return Fail(error, "a damaged resource tree");
        for (std::uint32_t i = 0; i < count; ++i) {
            // Entries at level 0 are types, at level 1 names, at level 2 languages; path holds the
            // type and the name above the current entry.
            const std::uint64_t entry = base_ + offset + 16 + 8 * i;
            const std::uint32_t nameField = bytes_.Word(entry);
            const std::uint32_t target = bytes_.Word(entry + 4);
            ResourceId id;
            if (nameField & kNamedEntry) {
                if (!Name(nameField & ~kNamedEntry, &id))
                    return Fail(error, "a damaged resource name");
            } else {
                id = ResourceId::Number(static_cast<std::uint16_t>(nameField));
            }
            // Recursion stops at level 2, so a tree whose offsets loop back cannot recurse without
            // end.
            if (level < 2) {
                // Only the three levels (type, name, language) hold subdirectories.
                if (!(target & kSubdirectory))
                    return Fail(error, "a damaged resource tree");
                path[level] = id;
                if (!Directory(target & ~kSubdirectory, level + 1, path, resources, error))
                    return false;
                continue;
            }
            // A language entry's target is a 16-byte data entry: address, size, code page,
            // reserved. kMaxResources stops a tree whose entries share subdirectories from
            // multiplying into very many copies.
            if ((target & kSubdirectory) || !Inside(target, 16) ||
                resources->size() >= kMaxResources)
                return Fail(error, "a damaged resource tree");
            Resource resource;
            resource.type = path[0];
            resource.name = path[1];
            resource.language = id.number;
            const std::uint32_t dataRva = bytes_.Word(base_ + target);
            const std::uint32_t dataSize = bytes_.Word(base_ + target + 4);
            resource.codePage = bytes_.Word(base_ + target + 8);
            std::uint64_t dataOffset = 0;
            if (!FileOffset(layout_, dataRva, dataSize, &dataOffset))
                return Fail(error, "a resource's data leaves the file");
            // The data's address and size must both fall within one section's raw bytes.
            resource.data = image_.substr(static_cast<std::size_t>(dataOffset), dataSize);
            resources->push_back(resource);
        }
        return true;
    }

    const std::string& image_;
    const Bytes bytes_;
    const Layout& layout_;
    std::uint64_t base_;
    std::uint32_t size_;
};

// Named entries first, in the order of their names, then numbers in ascending order.
bool IdBefore(const ResourceId& a, const ResourceId& b) {
    // Names compare by UTF-16 code units and numbers by value; for example, "ICON" comes before
    // "Z", and both come before 3.
    if (a.named != b.named)
        return a.named;
    return a.named ? a.name < b.name : a.number < b.number;
}

// The bytes of a resource section at virtualAddress holding the resources.
std::string BuildResourceSection(std::vector<Resource> resources, std::uint32_t virtualAddress) {
    // stable_sort keeps resources of equal type, name and language in input order. The sort puts
    // all names of a type, and all languages of a name, next to each other, which the grouping
    // loop below needs.
    std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
        if (!(a.type == b.type))
            return IdBefore(a.type, b.type);
        if (!(a.name == b.name))
            return IdBefore(a.name, b.name);
        return a.language < b.language;
    });
    // The tree: types, their names, their languages.
    struct NameNode {
        ResourceId id;
        std::vector<std::size_t> languages; // indexes into resources
    };
    struct TypeNode {
        ResourceId id;
        std::vector<NameNode> names;
    };
    std::vector<TypeNode> types;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (types.empty() || !(types.back().id == resources[i].type))
            types.push_back({resources[i].type, {}});
        auto& names = types.back().names;
        if (names.empty() || !(names.back().id == resources[i].name))
            names.push_back({resources[i].name, {}});
        names.back().languages.push_back(i);
    }
    // Where everything goes: the directories, the data entries, the names, the data.
    const auto directorySize = [](std::size_t entries) { return 16 + 8 * entries; };
    // Offsets are relative to the section start, in the order the bytes are written: root
    // directory, one directory per type, one per name (its language directory), 16-byte data
    // entries, names, then data. For one type, one name and one language: root at 0, type at 24,
    // name at 48, data entry at 72, data at 88.
    std::uint32_t at = static_cast<std::uint32_t>(directorySize(types.size()));
    std::vector<std::uint32_t> typeAt, nameAt;
    for (const TypeNode& type : types) {
        typeAt.push_back(at);
        at += static_cast<std::uint32_t>(directorySize(type.names.size()));
    }
    for (const TypeNode& type : types) {
        for (const NameNode& name : type.names) {
            nameAt.push_back(at);
            at += static_cast<std::uint32_t>(directorySize(name.languages.size()));
        }
    }
    const std::uint32_t dataEntriesAt = at;
    at += static_cast<std::uint32_t>(16 * resources.size());
    // Each distinct name string gets one place, shared by every id that uses it, taking 2 bytes of
    // length plus 2 per unit.
    std::map<std::u16string, std::uint32_t> stringAt;
    const auto placeName = [&](const ResourceId& id) {
        if (id.named && stringAt.emplace(id.name, at).second)
            at += static_cast<std::uint32_t>(2 + 2 * id.name.size());
    };
    for (const TypeNode& type : types) {
        placeName(type.id);
        for (const NameNode& name : type.names)
            placeName(name.id);
    }
    // The data begins on an 8-byte boundary, and so does each resource's data after it, matching
    // the PadTo calls that write it.
    at = AlignUp(at, 8);
    std::vector<std::uint32_t> dataAt;
    for (const Resource& resource : resources) {
        dataAt.push_back(at);
        at = AlignUp(at + static_cast<std::uint32_t>(resource.data.size()), 8);
    }

    std::string out;
    // The counts go in the last two halves. Entries must be written named first to agree with
    // them, and the IdBefore order of the sort gives that.
    const auto directory = [&](std::size_t named, std::size_t numbered) {
        PutWord(out, 0); // characteristics
        PutWord(out, 0); // time stamp: none, so that a bundle is reproducible
        PutHalf(out, 0);
        PutHalf(out, 0);
        PutHalf(out, static_cast<std::uint16_t>(named));
        PutHalf(out, static_cast<std::uint16_t>(numbered));
    };
    // A subdirectory's target carries kSubdirectory; a language entry's target is a plain offset
    // to its data entry.
    const auto entry = [&](const ResourceId& id, std::uint32_t target) {
        PutWord(out, id.named ? kNamedEntry | stringAt[id.name] : id.number);
        PutWord(out, target);
    };
    const auto countNamed = [](const auto& nodes) {
        return static_cast<std::size_t>(std::count_if(
            nodes.begin(), nodes.end(), [](const auto& node) { return node.id.named; }));
    };
    directory(countNamed(types), types.size() - countNamed(types));
    for (std::size_t t = 0; t < types.size(); ++t)
        entry(types[t].id, kSubdirectory | typeAt[t]);
    std::size_t nameIndex = 0;
    for (const TypeNode& type : types) {
        directory(countNamed(type.names), type.names.size() - countNamed(type.names));
        for (const NameNode& name : type.names)
            entry(name.id, kSubdirectory | nameAt[nameIndex++]);
    }
    for (const TypeNode& type : types) {
        for (const NameNode& name : type.names) {
            directory(0, name.languages.size());
            // resources is in sorted order, so index gives both the data entry's place and the
            // order in which data entries are written.
            for (std::size_t index : name.languages)
                entry(ResourceId::Number(resources[index].language),
                      dataEntriesAt + static_cast<std::uint32_t>(16 * index));
        }
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // Data entries hold addresses, so the section's own virtualAddress is added to each
        // offset.
        PutWord(out, virtualAddress + dataAt[i]);
        PutWord(out, static_cast<std::uint32_t>(resources[i].data.size()));
        PutWord(out, resources[i].codePage);
        PutWord(out, 0);
    }
    // stringAt is ordered by string, not by offset; sorting by offset writes each name at the
    // place given to it.
    std::vector<std::pair<std::uint32_t, std::u16string>> strings;
    for (const auto& [name, offset] : stringAt)
        strings.emplace_back(offset, name);
    std::sort(strings.begin(), strings.end());
    for (const auto& [offset, name] : strings) {
        PutHalf(out, static_cast<std::uint16_t>(name.size()));
        for (char16_t c : name)
            PutHalf(out, static_cast<std::uint16_t>(c));
    }
    // Each PadTo here matches the AlignUp in the layout above, so each resource's data lands at
    // its dataAt.
    for (std::size_t i = 0; i < resources.size(); ++i) {
        PadTo(out, 8);
        out += resources[i].data;
    }
    PadTo(out, 8);
    return out;
}

// ---- Version resources ----

std::u16string Utf16(const std::string& ascii) {
    // Widens each char to one unit; used for strings of digits and dots.
    return std::u16string(ascii.begin(), ascii.end());
}

// Units above 127 become '?'.
std::string Ascii(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// One node of a version resource: its length, its value's length (in bytes for binary
// values, in characters with the terminating zero for text), its kind, its key, and its
// value and children, each aligned to 4 bytes.
std::string VersionNode(const std::u16string& key, const std::string& value, bool text,
                        const std::string& children) {
    // The three 16-bit header fields are filled in last, once the node's full length is known. For
    // example, key u"A" with no value and no children: 6 + 4 bytes of "A\0" is 10, padded to 12,
    // so the length is 12.
    std::string node(6, '\0');
    for (char16_t c : key + u'\0')
        PutHalf(node, static_cast<std::uint16_t>(c));
    PadTo(node, 4);
    node += value;
    PadTo(node, 4);
    node += children;
    SetHalf(&node, 0, static_cast<std::uint16_t>(node.size()));
    // A text value's length counts UTF-16 units including the zero, so TextValue(u"1.0"), 8 bytes,
    // gives 4.
    SetHalf(&node, 2, static_cast<std::uint16_t>(text ? value.size() / 2 : value.size()));
    SetHalf(&node, 4, text ? 1 : 0);
    return node;
}

// The text's UTF-16 little-endian bytes, including its terminating zero.
std::string TextValue(const std::u16string& text) {
    std::string value;
    for (char16_t c : text + u'\0')
        PutHalf(value, static_cast<std::uint16_t>(c));
    return value;
}

struct VersionFacts {
    std::string fixedInfo;                                        // VS_FIXEDFILEINFO, 52 bytes
    std::u16string tableKey;                                      // "040904b0"
    std::vector<std::pair<std::u16string, std::u16string>> texts; // the first string table's
    std::string translation;                                      // the Translation value
};

// Reads the nodes of a version resource between start and end, calling visit with each
// node's key, its value's bytes and its children's range; depth-limited.
template <typename Visit>
bool WalkVersion(const std::string& data, std::size_t start, std::size_t end, int depth,
                 const Visit& visit) {
    const Bytes bytes(data);
    // Each node's length is at least 6 and moves start forward, so the loop ends; a length past
    // end fails the whole walk.
    while (start + 6 <= end) {
        const std::size_t length = bytes.Half(start);
        const std::size_t valueLength = bytes.Half(start + 2);
        const bool text = bytes.Half(start + 4) == 1;
        if (length < 6 || length > end - start)
            return false;
        const std::size_t nodeEnd = start + length;
        std::u16string key;
        std::size_t at = start + 6;
        // The key ends at its zero or at the node's end; the zero is skipped, and the value starts
        // on the next 4-byte boundary of data.
        for (; at + 2 <= nodeEnd && bytes.Half(at) != 0; at += 2)
            key += static_cast<char16_t>(bytes.Half(at));
        at = AlignUp(static_cast<std::uint32_t>(at + 2), 4);
        if (at > nodeEnd)
            return false;
        // Some writers count a text value in bytes rather than characters: it ends with its node.
        const std::size_t valueBytes = std::min(text ? 2 * valueLength : valueLength, nodeEnd - at);
        const std::string value = data.substr(at, valueBytes);
        // Children begin after the value, 4-aligned and capped at the node's end; the next sibling
        // starts at the node's end, aligned.
        const std::size_t children = AlignUp(static_cast<std::uint32_t>(at + valueBytes), 4);
        if (!visit(key, value, depth, std::min(children, nodeEnd), nodeEnd))
            return false;
        start = AlignUp(static_cast<std::uint32_t>(nodeEnd), 4);
    }
    return true;
}

std::u16string TextOf(const std::string& value) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(value[i]) |
                                             static_cast<unsigned char>(value[i + 1]) << 8);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

// The fixed file information, the first string table and the translation of a version
// resource. False when it is no version resource.
bool ReadVersionFacts(const std::string& data, VersionFacts* facts) {
    // The visitor records facts by depth and returns whether to go on; block remembers which
    // depth-1 node the deeper nodes belong to.
    std::u16string block; // the key of the depth-1 node being read
    std::function<bool(const std::u16string&, const std::string&, int, std::size_t, std::size_t)>
        visit = [&](const std::u16string& key, const std::string& value, int depth,
                    std::size_t children, std::size_t end) {
            if (depth == 0) {
                // The root must be VS_VERSION_INFO with at least the 52 bytes of VS_FIXEDFILEINFO;
                // any other root ends the walk and reports no version resource.
                if (key != u"VS_VERSION_INFO" || value.size() < 52)
                    return false;
                facts->fixedInfo = value.substr(0, 52);
            } else if (depth == 1) {
                block = key;
            } else if (depth == 2 && block == u"StringFileInfo" && facts->tableKey.empty()) {
                facts->tableKey = key;
            } else if (depth == 2 && block == u"VarFileInfo" && key == u"Translation") {
                facts->translation = value;
            } else if (depth == 3 && block == u"StringFileInfo" && facts->texts.size() < 64) {
                facts->texts.emplace_back(key, TextOf(value));
            }
            // Nodes at depth 3 (the strings) are leaves, so their children are not walked.
            return depth >= 3 || WalkVersion(data, children, end, depth + 1, visit);
        };
    // A 52-byte fixedInfo proves the root was read; empty data walks no node and would otherwise
    // pass.
    return WalkVersion(data, 0, data.size(), 0, visit) && facts->fixedInfo.size() == 52;
}

// The bundle's version resource: the product's numbers and flags, its company, product name,
// versions and copyright, described as the product's setup.
std::string BuildVersion(const VersionFacts& product) {
    // Offsets into VS_FIXEDFILEINFO: 28 is the file flags mask, 36 the file OS, 40 the file type,
    // 44 the subtype. The version numbers at 8 and 16 and the flags at 32 stay the product's.
    std::string fixed = product.fixedInfo;
    SetWord(&fixed, 28, 0x3F); // flags mask
    SetWord(&fixed, 36, 0x4);  // VOS__WINDOWS32
    SetWord(&fixed, 40, 0x1);  // VFT_APP
    SetWord(&fixed, 44, 0);    // subtype
    // Returns the first string of that key, which comes from the first table because strings are
    // kept in walk order.
    const auto text = [&](const char16_t* key) {
        for (const auto& [name, value] : product.texts) {
            if (name == key)
                return value;
        }
        return std::u16string();
    };
    const Bytes numbers(product.fixedInfo);
    const auto dotted = [&](std::size_t offset) {
        const std::uint32_t high = numbers.Word(offset);
        const std::uint32_t low = numbers.Word(offset + 4);
        return Utf16(std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                     std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF));
    };
    const std::u16string productName = text(u"ProductName");
    std::vector<std::pair<std::u16string, std::u16string>> texts = {
        {u"CompanyName", text(u"CompanyName")},
        {u"FileDescription", (productName.empty() ? u"Setup" : productName + u" Setup")},
        {u"FileVersion", text(u"FileVersion").empty() ? dotted(8) : text(u"FileVersion")},
        {u"LegalCopyright", text(u"LegalCopyright")},
        {u"ProductName", productName},
        {u"ProductVersion", text(u"ProductVersion").empty() ? dotted(16) : text(u"ProductVersion")},
    };
    std::string strings;
    for (const auto& [key, value] : texts) {
        // Empty strings are left out of the table.
        if (!value.empty()) {
            PadTo(strings, 4);
            strings += VersionNode(key, TextValue(value), true, "");
        }
    }
    const std::u16string tableKey = product.tableKey.empty() ? u"040904b0" : product.tableKey;
    std::string translation = product.translation;
    // A Translation of fewer than 4 bytes is replaced by one pair of language and code page.
    if (translation.size() < 4) {
        translation.clear();
        PutWord(translation, 0x04B00409); // U.S. English, Unicode
    }
    const std::string stringFileInfo =
        VersionNode(u"StringFileInfo", "", true, VersionNode(tableKey, "", true, strings));
    const std::string varFileInfo =
        VersionNode(u"VarFileInfo", "", true, VersionNode(u"Translation", translation, false, ""));
    std::string children = stringFileInfo;
    PadTo(children, 4);
    children += varFileInfo;
    // The root carries the fixed information as its binary value, and the string table and the
    // translation as children.
    return VersionNode(u"VS_VERSION_INFO", fixed, false, children);
}

// An icon group is a 6-byte header with its count at +4, followed by 14-byte entries whose icon ID
// is at +12.
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;

} // namespace

// Upper-cases each byte and widens it to one UTF-16 unit, so Name("x") equals Name("X").
ResourceId ResourceId::Name(const std::string& ascii) {
    ResourceId id;
    id.named = true;
    for (char c : ascii)
        id.name += static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

bool ReadResources(const std::string& image, std::vector<Resource>* resources, std::string* error) {
    Layout layout;
    if (!ReadLayout(image, &layout, error))
        return false;
    // A program with no resource directory, or an empty one, has no resources: the result is true
    // and resources is left as given.
    if (layout.directoryCount <= kResourceDirectory)
        return true;
    const Bytes bytes(image);
    const std::uint32_t rva = bytes.Word(layout.DirectoryOffset(kResourceDirectory));
    const std::uint32_t size = bytes.Word(layout.DirectoryOffset(kResourceDirectory) + 4);
    if (rva == 0 && size == 0)
        return true;
    std::uint64_t base = 0;
    // The whole directory must lie within one section's raw bytes.
    if (!FileOffset(layout, rva, size, &base))
        return Fail(error, "a damaged Windows program (its resources leave the file)");
    return TreeReader(image, layout, base, size).Read(resources, error);
}

// Builds a new resource section from the list and rewrites only the headers and sections that
// depend on its size; *image changes only on success.
bool ReplaceResources(std::string* image, const std::vector<Resource>& resources,
                      std::string* error) {
    Layout layout;
    if (!ReadLayout(*image, &layout, error))
        return false;
    const Bytes bytes(*image);
    if (layout.directoryCount <= kResourceDirectory)
        return Fail(error, "the program has no resource directory");
    const std::uint32_t rva = bytes.Word(layout.DirectoryOffset(kResourceDirectory));
    // The resource directory must start its section, which is then replaced whole.
    auto resourceSection =
        std::find_if(layout.sections.begin(), layout.sections.end(),
                     [rva](const Section& section) { return section.virtualAddress == rva; });
    if (rva == 0 || resourceSection == layout.sections.end())
        return Fail(error, "the program has no resource section of its own");
    // The sections after it, in memory and in the file: relocations only, which refer to
    // the code and data before it and so can move.
    std::vector<Section*> after;
    std::uint32_t fileEnd = resourceSection->rawOffset + resourceSection->rawSize;
    // Only .reloc sections may follow the resource section in memory, and each must sit after its
    // raw bytes in the file, because they are copied to new places.
    for (Section& section : layout.sections) {
        if (section.virtualAddress <= rva)
            continue;
        if (section.name != ".reloc" || section.rawOffset < fileEnd)
            return Fail(error, "its resources are not its last section (" + section.name +
                                   " follows them): they cannot be rewritten");
        after.push_back(&section);
    }
    std::sort(after.begin(), after.end(), [](const Section* a, const Section* b) {
        return a->virtualAddress < b->virtualAddress;
    });
    for (const Section* section : after)
        fileEnd = std::max(fileEnd, section->rawOffset + section->rawSize);
    // Nothing may follow the last section in the file, such as a certificate table or appended
    // data, since it would not be copied.
    if (fileEnd != image->size())
        return Fail(error, "data follows its sections (is it a bundle already?)");

    const std::string section = BuildResourceSection(resources, rva);
    // Everything before the resource section's bytes, headers and earlier sections alike, is kept
    // as it was.
    std::string rebuilt = image->substr(0, resourceSection->rawOffset);
    rebuilt += section;
    // Pads to FileAlignment, or to 512 when the header gives 0, so the next section starts
    // aligned.
    PadTo(rebuilt, layout.fileAlignment == 0 ? 512 : layout.fileAlignment);
    std::uint32_t oldRawSize = resourceSection->rawSize;
    std::uint32_t newRawSize =
        static_cast<std::uint32_t>(rebuilt.size()) - resourceSection->rawOffset;
    // VirtualSize gets the section's exact size and SizeOfRawData its padded size; the resource
    // directory's size follows the section.
    SetWord(&rebuilt, resourceSection->headerOffset + 8,
            static_cast<std::uint32_t>(section.size()));
    SetWord(&rebuilt, resourceSection->headerOffset + 16, newRawSize);
    SetWord(&rebuilt, layout.DirectoryOffset(kResourceDirectory) + 4,
            static_cast<std::uint32_t>(section.size()));
    // Moved sections start on the next SectionAlignment boundary: rva 0x5000 with a section of
    // 0x1234 bytes and alignment 0x1000 puts .reloc at 0x7000.
    std::uint32_t nextAddress =
        AlignUp(rva + static_cast<std::uint32_t>(section.size()), layout.sectionAlignment);
    // The change in raw size, added to SizeOfInitializedData below and never taken below 0.
    std::int64_t initializedData = static_cast<std::int64_t>(newRawSize) - oldRawSize;
    for (Section* moved : after) {
        const std::uint32_t newOffset = static_cast<std::uint32_t>(rebuilt.size());
        rebuilt += image->substr(moved->rawOffset, moved->rawSize);
        // Directory entries that point into the moved section move with it.
        for (std::uint32_t i = 0; i < layout.directoryCount; ++i) {
            const std::size_t field = layout.DirectoryOffset(i);
            // Reads from the original image, so each directory address is rebased once from its
            // old value; the certificate directory is skipped because it holds a file offset.
            const std::uint32_t entryRva = bytes.Word(field);
            if (i != kCertificateDirectory && entryRva >= moved->virtualAddress &&
                entryRva < moved->virtualAddress + std::max(moved->virtualSize, moved->rawSize))
                SetWord(&rebuilt, field, entryRva - moved->virtualAddress + nextAddress);
        }
        SetWord(&rebuilt, moved->headerOffset + 12, nextAddress);
        SetWord(&rebuilt, moved->headerOffset + 20, newOffset);
        nextAddress = AlignUp(nextAddress + std::max(moved->virtualSize, moved->rawSize),
                              layout.sectionAlignment);
    }
    // The image ends where the last moved section ends in memory, or the resource section when
    // none moved.
    SetWord(&rebuilt, layout.optional + 56, nextAddress); // SizeOfImage
    // Reads from rebuilt, whose header at this offset is still the original's.
    const std::int64_t oldInitialized = Bytes(rebuilt).Word(layout.optional + 8);
    SetWord(
        &rebuilt, layout.optional + 8,
        static_cast<std::uint32_t>(std::max<std::int64_t>(0, oldInitialized + initializedData)));
    SetWord(&rebuilt, layout.optional + 64, 0); // the checksum: Windows checks none for programs
    *image = rebuilt;
    return true;
}

// Clears the certificate directory and cuts the table off when it ends the file. Returns false,
// leaving the image unchanged, when the image cannot be read or has no certificate entry.
bool RemoveSignature(std::string* image) {
    Layout layout;
    std::string ignored;
    if (!ReadLayout(*image, &layout, &ignored) || layout.directoryCount <= kCertificateDirectory)
        return false;
    const Bytes bytes(*image);
    const std::size_t field = layout.DirectoryOffset(kCertificateDirectory);
    const std::uint32_t offset = bytes.Word(field);
    const std::uint32_t size = bytes.Word(field + 4);
    if (offset == 0 && size == 0)
        return false;
    SetWord(image, field, 0);
    SetWord(image, field + 4, 0);
    // A table that does not end the file stays in place, only no longer listed. Trailing zeros are
    // then trimmed until the size is a multiple of 8 or a nonzero byte ends the file: 1003 bytes
    // ending in zeros shrink at most to 1000.
    if (offset < image->size() && std::uint64_t{offset} + size == image->size())
        image->resize(offset);
    // The zeros a signer padded the file with before the table.
    while (!image->empty() && image->size() % 8 != 0 && image->back() == '\0')
        image->pop_back();
    return true;
}

// The three values that a manifest's requestedExecutionLevel takes.
bool IsExecutionLevel(const std::string& level) {
    return level == "asInvoker" || level == "highestAvailable" || level == "requireAdministrator";
}

// Takes the first version resource that parses and the first icon group. A product without one of
// them leaves that part of look as it was and still returns true.
bool ReadProductLook(const std::string& productImage, ProductLook* look, std::string* error) {
    std::vector<Resource> resources;
    if (!ReadResources(productImage, &resources, error))
        return false;
    for (const Resource& resource : resources) {
        VersionFacts facts;
        if (resource.type == ResourceId::Number(kVersionType) &&
            ReadVersionFacts(resource.data, &facts)) {
            // Numbered 1 and rebuilt by BuildVersion; its language and code page stay the
            // product's.
            Resource version = resource;
            version.name = ResourceId::Number(1);
            version.data = BuildVersion(facts);
            look->version = {version};
            // The loop does not stop at a match, so the last ProductName among the strings read is
            // taken.
            for (const auto& [key, value] : facts.texts) {
                if (key == u"ProductName")
                    look->productName = Ascii(value);
            }
            break;
        }
    }
    // The first icon group (the one Windows shows), its icons numbered anew from 1.
    for (const Resource& group : resources) {
        if (!(group.type == ResourceId::Number(kIconGroupType)))
            continue;
        const Bytes bytes(group.data);
        if (!bytes.Has(0, kGroupHeaderSize))
            return Fail(error, "a damaged icon group");
        const std::uint16_t count = bytes.Half(4);
        if (!bytes.Has(kGroupHeaderSize, std::uint64_t{count} * kGroupEntrySize))
            return Fail(error, "a damaged icon group");
        Resource newGroup = group;
        newGroup.name = ResourceId::Number(1);
        std::vector<Resource> icons;
        for (std::uint16_t i = 0; i < count; ++i) {
            const std::size_t entry = kGroupHeaderSize + i * kGroupEntrySize;
            // The entry's icon ID; the icon is the first resource of the icon type with that
            // number, whatever its language.
            const std::uint16_t id = bytes.Half(entry + 12);
            const auto icon =
                std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
                    return r.type == ResourceId::Number(kIconType) &&
                           r.name == ResourceId::Number(id);
                });
            if (icon == resources.end())
                return Fail(error, "its icon group names icon " + std::to_string(id) +
                                       ", which it does not have");
            Resource copy = *icon;
            // Icons are renumbered 1, 2 and so on in the group's order, and the group's entries
            // are rewritten to match, so the copied group names only the copied icons.
            copy.name = ResourceId::Number(static_cast<std::uint16_t>(i + 1));
            icons.push_back(copy);
            SetHalf(&newGroup.data, entry + 12, static_cast<std::uint16_t>(i + 1));
        }
        look->icons = icons;
        // The group goes after its icons; BuildResourceSection sorts them in any case.
        look->icons.push_back(newGroup);
        break;
    }
    return true;
}

bool PrepareExtractor(const std::string& extractorImage, const ProductLook& look,
                      const std::string& executionLevel, std::string* prepared,
                      std::string* error) {
    // Works on a copy, so *prepared is set only when every step succeeds.
    std::string image = extractorImage;
    // Removed first because ReplaceResources refuses data after the last section, and
    // RemoveSignature cuts off a certificate table that ends the file; its result is not needed,
    // since an unsigned image comes back unchanged.
    RemoveSignature(&image);
    std::vector<Resource> resources;
    if (!ReadResources(image, &resources, error))
        return false;
    const auto format = std::find_if(resources.begin(), resources.end(), [](const Resource& r) {
        return r.type == ResourceId::Number(kDataType) &&
               r.name == ResourceId::Name(bundle::kFormatResourceName);
    });
    // The format resource's first 16-bit value must equal kFormatVersion.
    if (format == resources.end() || format->data.size() < 2 ||
        Bytes(format->data).Half(0) != bundle::kFormatVersion)
        return Fail(error, "it does not read this pvpack's bundle format " +
                               std::to_string(bundle::kFormatVersion) +
                               " (an extractor of another version?)");
    // The manifest asks for the execution level.
    const auto manifest = std::find_if(resources.begin(), resources.end(), [](const Resource& r) {
        return r.type == ResourceId::Number(kManifestType);
    });
    // Finds the first manifest resource's requestedExecutionLevel, then the level=" after it, then
    // the closing quote, and replaces the text between: level="asInvoker" becomes
    // level="requireAdministrator". executionLevel is written as given and not checked here.
    const std::string levelAttribute = "level=\"";
    std::size_t at = std::string::npos;
    if (manifest != resources.end()) {
        at = manifest->data.find("requestedExecutionLevel");
        at = at == std::string::npos ? at : manifest->data.find(levelAttribute, at);
    }
    const std::size_t end =
        at == std::string::npos ? at : manifest->data.find('"', at + levelAttribute.size());
    if (end == std::string::npos)
        return Fail(error, "its manifest asks for no execution level");
    manifest->data.replace(at + levelAttribute.size(), end - at - levelAttribute.size(),
                           executionLevel);
    // The product's icon in place of its own, and the product's version.
    if (!look.icons.empty()) {
        // The extractor's icons and icon groups are removed only when the product gave an icon
        // group; otherwise the extractor keeps its own.
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                                       [](const Resource& r) {
                                           return r.type == ResourceId::Number(kIconType) ||
                                                  r.type == ResourceId::Number(kIconGroupType);
                                       }),
                        resources.end());
        resources.insert(resources.end(), look.icons.begin(), look.icons.end());
    }
    // The version is always removed; when look.version is empty, the bundle has no version
    // resource.
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [](const Resource& r) {
                                       return r.type == ResourceId::Number(kVersionType);
                                   }),
                    resources.end());
    resources.insert(resources.end(), look.version.begin(), look.version.end());
    // Rebuilds the resource section from the edited list, with the manifest, icons and version in
    // place.
    if (!ReplaceResources(&image, resources, error))
        return false;
    *prepared = image;
    return true;
}

} // namespace pvpack
