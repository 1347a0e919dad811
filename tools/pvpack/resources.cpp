/*
 * Reads and rewrites the resource section of a Windows PE program. ReadResources finds the
 * resource data directory and maps it to a file offset through PeLayout, and TreeReader walks the
 * three-level type, name and language tree into a flat list of Resource values. ReplaceResources
 * goes the other way: BuildResourceSection sorts the list and lays out a fresh tree, and the image
 * is rebuilt with that section in place of the old one. Any .reloc sections after it are moved
 * behind it, and the header sizes, addresses and data directory entries are updated. Rewriting is
 * refused when anything other than .reloc follows the resources, or when bytes follow the last
 * section.
 */
#include "pvpack/resources.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "bundle/byte_fields.h"
#include "bundle/pe_layout.h"

namespace pvpack {
namespace {

using bundle::AlignUp;
using bundle::ByteView;
using bundle::PadTo;
using bundle::PutHalf;
using bundle::PutWord;
using bundle::SetWord;

// Stores the reason and returns false, so a bool function can end with "return Fail(error, ...)".
bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// An entry's high bit: its target is a subdirectory, its name a string rather than a number.
constexpr std::uint32_t kSubdirectory = 0x80000000u;
// It is the same bit as kSubdirectory, tested in a different word of an entry: the first word (the
// name) for this one, the second (the target) for kSubdirectory.
constexpr std::uint32_t kNamedEntry = 0x80000000u;
// A tree of more entries than this is taken for a damaged one.
constexpr std::size_t kMaxResources = 65536;

// Reads the tree at file offset base_, size_ bytes long. Offsets inside the tree are relative to
// its start and are checked by Inside before every read, while data entries hold RVAs resolved
// through layout_. It keeps references to the image and layout, so it must not outlive them.
class TreeReader {
  public:
    TreeReader(const std::string& image, const bundle::PeLayout& layout, std::uint64_t base,
               std::uint32_t size)
        : image_(image), bytes_(image), layout_(layout), base_(base), size_(size) {}

    bool Read(std::vector<Resource>* resources, std::string* error) {
        ResourceId path[3];
        return Directory(0, 0, path, resources, error);
    }

  private:
    // Comparing size against size_ - offset, after offset <= size_, avoids the uint32 wrap that
    // offset + size could produce. For example, with size_ 100, offset 96 and size 8, the test is
    // 8 <= 4, which fails.
    bool Inside(std::uint32_t offset, std::uint32_t size) const {
        return offset <= size_ && size <= size_ - offset;
    }

    // A name is a 16-bit count of UTF-16 units followed by the units, with no terminator. The
    // units are appended to id->name, so id must start empty, as it does for each entry in
    // Directory.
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

    // A directory is a 16-byte header whose last two halves count the named and numbered entries,
    // followed by 8-byte entries. Level 0 holds types, 1 names, 2 languages, and path keeps the
    // type and name of the branch being walked.
    bool Directory(std::uint32_t offset, int level, ResourceId* path,
                   std::vector<Resource>* resources, std::string* error) {
        if (!Inside(offset, 16))
            return Fail(error, "a damaged resource tree");
        const std::uint32_t count =
            std::uint32_t{bytes_.Half(base_ + offset + 12)} + bytes_.Half(base_ + offset + 14);
        if (!Inside(offset + 16, 8 * count))
            return Fail(error, "a damaged resource tree");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = base_ + offset + 16 + 8 * i;
            const std::uint32_t nameField = bytes_.Word(entry);
            const std::uint32_t target = bytes_.Word(entry + 4);
            ResourceId id;
            if (nameField & kNamedEntry) {
                if (!Name(nameField & ~kNamedEntry, &id))
                    return Fail(error, "a damaged resource name");
            } else {
                // For a numbered entry, only the low 16 bits of the name word become the id.
                id = ResourceId::Number(static_cast<std::uint16_t>(nameField));
            }
            // Recursion happens only from levels 0 and 1, so it never goes deeper than three
            // levels, whatever offsets the entries hold.
            if (level < 2) {
                // Only the three levels (type, name, language) hold subdirectories.
                if (!(target & kSubdirectory))
                    return Fail(error, "a damaged resource tree");
                path[level] = id;
                if (!Directory(target & ~kSubdirectory, level + 1, path, resources, error))
                    return false;
                continue;
            }
            // A level-2 target must be a 16-byte data entry: RVA, size, code page, reserved.
            // kMaxResources bounds the list even when directories share entries and the same
            // leaves are reached many times.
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
            // Data is addressed by RVA, not by tree offset, so it is mapped through the layout,
            // which also rejects data reaching past the file.
            if (!layout_.FileOffset(dataRva, dataSize, &dataOffset))
                return Fail(error, "a resource's data leaves the file");
            resource.data = image_.substr(static_cast<std::size_t>(dataOffset), dataSize);
            resources->push_back(resource);
        }
        return true;
    }

    const std::string& image_;
    const ByteView bytes_;
    const bundle::PeLayout& layout_;
    std::uint64_t base_;
    std::uint32_t size_;
};

// Named entries first, in the order of their names, then numbers in ascending order.
bool IdBefore(const ResourceId& a, const ResourceId& b) {
    if (a.named != b.named)
        return a.named;
    // Names compare by UTF-16 code units through u16string's operator<.
    return a.named ? a.name < b.name : a.number < b.number;
}

// The bytes of a resource section at virtualAddress holding the resources.
std::string BuildResourceSection(std::vector<Resource> resources, std::uint32_t virtualAddress) {
    // Sorts by type, then name, then language, keeping equal keys in their input order. Equal
    // types and names end up adjacent, so the grouping below needs one pass.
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
    // Because the list is sorted, a new type node starts whenever the type changes and a new name
    // node whenever the name changes within it. Language lists hold indexes into the sorted
    // resources.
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
    // Offsets run from the section start: root, all type directories, all name directories,
    // 16-byte data entries, strings, then 8-aligned data. For one type with two names of one
    // language each, the root takes 0 to 24, the type directory 24 to 56, the name directories sit
    // at 56 and 80, and the data entries start at 104 and end at 136.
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
    std::map<std::u16string, std::uint32_t> stringAt;
    // Each distinct string is placed once, since emplace fails on a repeat, so ids sharing a name
    // share its offset. It takes 2 bytes of length plus 2 per unit; numbered ids take no space.
    const auto placeName = [&](const ResourceId& id) {
        if (id.named && stringAt.emplace(id.name, at).second)
            at += static_cast<std::uint32_t>(2 + 2 * id.name.size());
    };
    for (const TypeNode& type : types) {
        placeName(type.id);
        for (const NameNode& name : type.names)
            placeName(name.id);
    }
    at = AlignUp(at, 8);
    std::vector<std::uint32_t> dataAt;
    for (const Resource& resource : resources) {
        dataAt.push_back(at);
        at = AlignUp(at + static_cast<std::uint32_t>(resource.data.size()), 8);
    }

    std::string out;
    // Writes a 16-byte directory header. Named entries are written first because of the sort,
    // which is the order these two counts describe.
    const auto directory = [&](std::size_t named, std::size_t numbered) {
        PutWord(out, 0); // characteristics
        PutWord(out, 0); // time stamp: none, so that a bundle is reproducible
        PutHalf(out, 0);
        PutHalf(out, 0);
        PutHalf(out, static_cast<std::uint16_t>(named));
        PutHalf(out, static_cast<std::uint16_t>(numbered));
    };
    const auto entry = [&](const ResourceId& id, std::uint32_t target) {
        // A name word is either the number itself or the high bit plus the string's offset. The
        // lookup always finds an offset, since placeName ran for every type and name id; language
        // ids are always numbered.
        PutWord(out, id.named ? kNamedEntry | stringAt[id.name] : id.number);
        PutWord(out, target);
    };
    const auto countNamed = [](const auto& nodes) {
        return static_cast<std::size_t>(std::count_if(
            nodes.begin(), nodes.end(), [](const auto& node) { return node.id.named; }));
    };
    // The writing below must follow exactly the order and sizes used for the offsets above: root,
    // type directories, name directories, data entries, strings, data. A change to one side needs
    // the same change to the other.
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
            for (std::size_t index : name.languages)
                entry(ResourceId::Number(resources[index].language),
                      dataEntriesAt + static_cast<std::uint32_t>(16 * index));
        }
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // A data entry holds an RVA, so the section's virtualAddress is added to the data's offset
        // within the section.
        PutWord(out, virtualAddress + dataAt[i]);
        PutWord(out, static_cast<std::uint32_t>(resources[i].data.size()));
        PutWord(out, resources[i].codePage);
        PutWord(out, 0);
    }
    // The map iterates by string content, but offsets were assigned in tree order. Re-sorting by
    // offset writes each string where its offset says.
    std::vector<std::pair<std::uint32_t, std::u16string>> strings;
    for (const auto& [name, offset] : stringAt)
        strings.emplace_back(offset, name);
    std::sort(strings.begin(), strings.end());
    for (const auto& [offset, name] : strings) {
        PutHalf(out, static_cast<std::uint16_t>(name.size()));
        for (char16_t c : name)
            PutHalf(out, static_cast<std::uint16_t>(c));
    }
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // Padding to 8 before each block matches the AlignUp(..., 8) used when dataAt was
        // computed.
        PadTo(out, 8);
        out += resources[i].data;
    }
    PadTo(out, 8);
    return out;
}

} // namespace

// Each byte goes through std::toupper and becomes one UTF-16 unit.
ResourceId ResourceId::Name(const std::string& ascii) {
    ResourceId id;
    id.named = true;
    for (char c : ascii)
        id.name += static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

// Appends to *resources. It succeeds with nothing added when the image has no resource directory
// slot or the slot is all zero.
bool ReadResources(const std::string& image, std::vector<Resource>* resources, std::string* error) {
    bundle::PeLayout layout;
    if (!bundle::ReadPeLayout(image, &layout, error))
        return false;
    if (layout.directoryCount <= bundle::kResourceDirectory)
        return true;
    const ByteView bytes(image);
    // A data directory entry is an RVA word followed by a size word.
    const std::uint32_t rva = bytes.Word(layout.DirectoryOffset(bundle::kResourceDirectory));
    const std::uint32_t size = bytes.Word(layout.DirectoryOffset(bundle::kResourceDirectory) + 4);
    if (rva == 0 && size == 0)
        return true;
    std::uint64_t base = 0;
    if (!layout.FileOffset(rva, size, &base))
        return Fail(error, "a damaged Windows program (its resources leave the file)");
    return TreeReader(image, layout, base, size).Read(resources, error);
}

bool ReplaceResources(std::string* image, const std::vector<Resource>& resources,
                      std::string* error) {
    bundle::PeLayout layout;
    if (!bundle::ReadPeLayout(*image, &layout, error))
        return false;
    const ByteView bytes(*image);
    if (layout.directoryCount <= bundle::kResourceDirectory)
        return Fail(error, "the program has no resource directory");
    const std::uint32_t rva = bytes.Word(layout.DirectoryOffset(bundle::kResourceDirectory));
    // Only a section whose virtual address equals the directory's RVA counts as the resource
    // section, so resources starting partway into a section are refused.
    auto resourceSection = std::find_if(
        layout.sections.begin(), layout.sections.end(),
        [rva](const bundle::PeSection& section) { return section.virtualAddress == rva; });
    if (rva == 0 || resourceSection == layout.sections.end())
        return Fail(error, "the program has no resource section of its own");
    // The sections after it, in memory and in the file: relocations only, which refer to
    // the code and data before it and so can move.
    std::vector<bundle::PeSection*> after;
    std::uint32_t fileEnd = resourceSection->rawOffset + resourceSection->rawSize;
    for (bundle::PeSection& section : layout.sections) {
        if (section.virtualAddress <= rva)
            continue;
        // Every section above the resources in memory must be .reloc and lie in the file at or
        // past the resource section's end, or the rewrite is refused.
        if (section.name != ".reloc" || section.rawOffset < fileEnd)
            return Fail(error, "its resources are not its last section (" + section.name +
                                   " follows them): they cannot be rewritten");
        after.push_back(&section);
    }
    // Sorting keeps the moved sections in their memory order when they are placed again.
    std::sort(after.begin(), after.end(),
              [](const bundle::PeSection* a, const bundle::PeSection* b) {
                  return a->virtualAddress < b->virtualAddress;
              });
    for (const bundle::PeSection* section : after)
        fileEnd = std::max(fileEnd, section->rawOffset + section->rawSize);
    // Bytes after the last section's raw data would be lost by the rebuild, so such an image is
    // refused.
    if (fileEnd != image->size())
        return Fail(error, "data follows its sections (is it a bundle already?)");

    const std::string section = BuildResourceSection(resources, rva);
    // Everything before the resource section is kept byte for byte. The new section follows,
    // padded to the file alignment, or 512 when the header gives 0.
    std::string rebuilt = image->substr(0, resourceSection->rawOffset);
    rebuilt += section;
    PadTo(rebuilt, layout.fileAlignment == 0 ? 512 : layout.fileAlignment);
    std::uint32_t oldRawSize = resourceSection->rawSize;
    // newRawSize includes the padding. With rawOffset 0x400, a 0x130-byte section and alignment
    // 0x200, rebuilt grows to 0x600, so the raw size is 0x200.
    std::uint32_t newRawSize =
        static_cast<std::uint32_t>(rebuilt.size()) - resourceSection->rawOffset;
    // In the section header, +8 is the virtual size (unpadded) and +16 the raw size (padded). The
    // directory's size takes the unpadded length.
    SetWord(&rebuilt, resourceSection->headerOffset + 8,
            static_cast<std::uint32_t>(section.size()));
    SetWord(&rebuilt, resourceSection->headerOffset + 16, newRawSize);
    SetWord(&rebuilt, layout.DirectoryOffset(bundle::kResourceDirectory) + 4,
            static_cast<std::uint32_t>(section.size()));
    // This is the first aligned RVA after the new resources. For example, RVA 0x5000, a
    // 0x1130-byte section and alignment 0x1000 give 0x7000.
    std::uint32_t nextAddress =
        AlignUp(rva + static_cast<std::uint32_t>(section.size()), layout.sectionAlignment);
    // The change in raw size, applied below to SizeOfInitializedData at optional + 8 and kept from
    // going below 0.
    std::int64_t initializedData = static_cast<std::int64_t>(newRawSize) - oldRawSize;
    for (bundle::PeSection* moved : after) {
        const std::uint32_t newOffset = static_cast<std::uint32_t>(rebuilt.size());
        // A moved section's bytes are copied unchanged; only its RVA and file offset change. The
        // certificate directory is skipped because its field holds a file offset, not an RVA.
        rebuilt += image->substr(moved->rawOffset, moved->rawSize);
        // Directory entries that point into the moved section move with it.
        for (std::uint32_t i = 0; i < layout.directoryCount; ++i) {
            const std::size_t field = layout.DirectoryOffset(i);
            const std::uint32_t entryRva = bytes.Word(field);
            if (i != bundle::kCertificateDirectory && entryRva >= moved->virtualAddress &&
                entryRva < moved->virtualAddress + std::max(moved->virtualSize, moved->rawSize))
                SetWord(&rebuilt, field, entryRva - moved->virtualAddress + nextAddress);
        }
        // In the section header, +12 is the virtual address and +20 the file offset of the raw
        // data.
        SetWord(&rebuilt, moved->headerOffset + 12, nextAddress);
        SetWord(&rebuilt, moved->headerOffset + 20, newOffset);
        // The next moved section starts after the larger of this one's virtual and raw sizes,
        // aligned, so that neither extent overlaps it.
        nextAddress = AlignUp(nextAddress + std::max(moved->virtualSize, moved->rawSize),
                              layout.sectionAlignment);
    }
    SetWord(&rebuilt, layout.optional + 56, nextAddress); // SizeOfImage
    const std::int64_t oldInitialized = ByteView(rebuilt).Word(layout.optional + 8);
    SetWord(
        &rebuilt, layout.optional + 8,
        static_cast<std::uint32_t>(std::max<std::int64_t>(0, oldInitialized + initializedData)));
    SetWord(&rebuilt, layout.optional + 64, 0); // the checksum: Windows checks none for programs
    *image = rebuilt;
    return true;
}

} // namespace pvpack
