/*
 * Reads and builds Windows version resources, a tree of nodes each holding a header, a UTF-16 key,
 * a value and children. WalkVersion steps through the sibling nodes of one byte range, checking
 * each length against its bounds. It hands each node to a visitor, and the visitor decides whether
 * to walk that node's children range at the next depth. ReadVersionFacts drives it to collect the
 * fixed info, the first table key, the string texts and the Translation value. BuildVersion works
 * in the other direction: it assembles the tree bottom-up with VersionNode, from the string
 * entries up to the VS_VERSION_INFO root.
 */
#include "pvpack/version_resource.h"

#include <cstdint>
#include <functional>

#include "bundle/byte_fields.h"

namespace pvpack {
namespace {

using bundle::AlignUp;
using bundle::ByteView;
using bundle::PadTo;
using bundle::PutHalf;
using bundle::PutWord;
using bundle::SetHalf;
using bundle::SetWord;

// Widens each byte to one UTF-16 unit, which is right only for ASCII; the callers pass decimal
// digits and dots.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// One node of a version resource: its length, its value's length (in bytes for binary
// values, in characters with the terminating zero for text), its kind, its key, and its
// value and children, each aligned to 4 bytes.
std::string VersionNode(const std::u16string& key, const std::string& value, bool text,
                        const std::string& children) {
    // The 6 header bytes (length, value length, kind) are filled only once the whole node is
    // built. Worked example: key "Translation" with a 4-byte binary value gives 6 + 24 = 30 bytes,
    // padded to 32, plus 4 = 36, so length is 36, value length 4, kind 0.
    std::string node(6, '\0');
    for (char16_t c : key + u'\0')
        PutHalf(node, static_cast<std::uint16_t>(c));
    PadTo(node, 4);
    node += value;
    PadTo(node, 4);
    node += children;
    SetHalf(&node, 0, static_cast<std::uint16_t>(node.size()));
    // A text value's length counts UTF-16 characters including the terminator, hence the halving
    // of the byte count.
    SetHalf(&node, 2, static_cast<std::uint16_t>(text ? value.size() / 2 : value.size()));
    SetHalf(&node, 4, text ? 1 : 0);
    return node;
}

std::string TextValue(const std::u16string& text) {
    std::string value;
    for (char16_t c : text + u'\0')
        PutHalf(value, static_cast<std::uint16_t>(c));
    return value;
}

// Reads the nodes of a version resource between start and end, calling visit with each
// node's key, its value's bytes and its children's range; depth-limited.
template <typename Visit>
bool WalkVersion(const std::string& data, std::size_t start, std::size_t end, int depth,
                 const Visit& visit) {
    const ByteView bytes(data);
    // A node needs at least its 6-byte header to be read, and anything shorter at the end of the
    // range is ignored.
    while (start + 6 <= end) {
        const std::size_t length = bytes.Half(start);
        const std::size_t valueLength = bytes.Half(start + 2);
        const bool text = bytes.Half(start + 4) == 1;
        // A length under 6 would fail to step past the node's own header, and a length reaching
        // past end would leave the range; either refuses the whole walk.
        if (length < 6 || length > end - start)
            return false;
        const std::size_t nodeEnd = start + length;
        std::u16string key;
        std::size_t at = start + 6;
        for (; at + 2 <= nodeEnd && bytes.Half(at) != 0; at += 2)
            key += static_cast<char16_t>(bytes.Half(at));
        // Skips the key's zero terminator and aligns. For "VS_VERSION_INFO" at 0, the key ends at
        // 36, and 38 aligns up to the value at 40.
        at = AlignUp(static_cast<std::uint32_t>(at + 2), 4);
        if (at > nodeEnd)
            return false;
        // Some writers count a text value in bytes rather than characters: it ends with its node.
        const std::size_t valueBytes = std::min(text ? 2 * valueLength : valueLength, nodeEnd - at);
        const std::string value = data.substr(at, valueBytes);
        // Children begin after the value, aligned, but never past the node's end.
        const std::size_t children = AlignUp(static_cast<std::uint32_t>(at + valueBytes), 4);
        if (!visit(key, value, depth, std::min(children, nodeEnd), nodeEnd))
            return false;
        start = AlignUp(static_cast<std::uint32_t>(nodeEnd), 4);
    }
    return true;
}

// Reads UTF-16 low byte first, stopping at the first zero; an odd last byte is ignored.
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

} // namespace

std::string Ascii(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

bool ReadVersionFacts(const std::string& data, VersionFacts* facts) {
    std::u16string block; // the key of the depth-1 node being read
    std::function<bool(const std::u16string&, const std::string&, int, std::size_t, std::size_t)>
        visit = [&](const std::u16string& key, const std::string& value, int depth,
                    std::size_t children, std::size_t end) {
            if (depth == 0) {
                // Anything other than a VS_VERSION_INFO root with a value of at least 52 bytes
                // fails the whole read.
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
            // Recursion stops below depth 3, the string entries, so the walk never goes deeper
            // than three levels under the root.
            return depth >= 3 || WalkVersion(data, children, end, depth + 1, visit);
        };
    // The size test also fails empty data, where no node is visited at all.
    return WalkVersion(data, 0, data.size(), 0, visit) && facts->fixedInfo.size() == 52;
}

std::string BuildVersion(const VersionFacts& product) {
    // The product's version numbers and file flags are kept, while the mask, OS, type and subtype
    // fields are set for an application. fixedInfo must hold 52 bytes.
    std::string fixed = product.fixedInfo;
    SetWord(&fixed, 28, 0x3F); // flags mask
    SetWord(&fixed, 36, 0x4);  // VOS__WINDOWS32
    SetWord(&fixed, 40, 0x1);  // VFT_APP
    SetWord(&fixed, 44, 0);    // subtype
    const auto text = [&](const char16_t* key) {
        for (const auto& [name, value] : product.texts) {
            if (name == key)
                return value;
        }
        return std::u16string();
    };
    const ByteView numbers(product.fixedInfo);
    const auto dotted = [&](std::size_t offset) {
        const std::uint32_t high = numbers.Word(offset);
        const std::uint32_t low = numbers.Word(offset + 4);
        return Utf16(std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                     std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF));
    };
    const std::u16string productName = text(u"ProductName");
    // The fixed order of the string entries; an entry whose value is empty is left out by the loop
    // below.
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
        if (!value.empty()) {
            // Each string entry starts on a 4-byte boundary, since a VersionNode's length does not
            // cover padding after its children.
            PadTo(strings, 4);
            strings += VersionNode(key, TextValue(value), true, "");
        }
    }
    const std::u16string tableKey = product.tableKey.empty() ? u"040904b0" : product.tableKey;
    std::string translation = product.translation;
    if (translation.size() < 4) {
        translation.clear();
        PutWord(translation, 0x04B00409); // U.S. English, Unicode
    }
    // Container nodes carry no value but are marked as text, wrapping StringFileInfo → table →
    // string entries and VarFileInfo → Translation.
    const std::string stringFileInfo =
        VersionNode(u"StringFileInfo", "", true, VersionNode(tableKey, "", true, strings));
    const std::string varFileInfo =
        VersionNode(u"VarFileInfo", "", true, VersionNode(u"Translation", translation, false, ""));
    std::string children = stringFileInfo;
    PadTo(children, 4);
    children += varFileInfo;
    return VersionNode(u"VS_VERSION_INFO", fixed, false, children);
}

} // namespace pvpack
