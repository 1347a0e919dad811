#include "pvpack/extractor_image.h"

#include <algorithm>

#include "bundle/byte_fields.h"
#include "bundle/pe_layout.h"
#include "bundle/trailer.h"
#include "pvpack/version_resource.h"

namespace pvpack {
namespace {

using bundle::ByteView;
using bundle::SetHalf;
using bundle::SetWord;

// An icon group: its header, then one entry per icon, the icon's number last in each.
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

} // namespace

bool RemoveSignature(std::string* image) {
    bundle::PeLayout layout;
    std::string ignored;
    if (!bundle::ReadPeLayout(*image, &layout, &ignored) ||
        layout.directoryCount <= bundle::kCertificateDirectory)
        return false;
    const ByteView bytes(*image);
    const std::size_t field = layout.DirectoryOffset(bundle::kCertificateDirectory);
    const std::uint32_t offset = bytes.Word(field);
    const std::uint32_t size = bytes.Word(field + 4);
    if (offset == 0 && size == 0)
        return false;
    SetWord(image, field, 0);
    SetWord(image, field + 4, 0);
    if (offset < image->size() && std::uint64_t{offset} + size == image->size())
        image->resize(offset);
    // The zeros a signer padded the file with before the table.
    while (!image->empty() && image->size() % 8 != 0 && image->back() == '\0')
        image->pop_back();
    return true;
}

bool IsExecutionLevel(const std::string& level) {
    return level == "asInvoker" || level == "highestAvailable" || level == "requireAdministrator";
}

bool ReadProductLook(const std::string& productImage, ProductLook* look, std::string* error) {
    std::vector<Resource> resources;
    if (!ReadResources(productImage, &resources, error))
        return false;
    for (const Resource& resource : resources) {
        VersionFacts facts;
        if (resource.type == ResourceId::Number(kVersionType) &&
            ReadVersionFacts(resource.data, &facts)) {
            Resource version = resource;
            version.name = ResourceId::Number(1);
            version.data = BuildVersion(facts);
            look->version = {version};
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
        const ByteView bytes(group.data);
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
            copy.name = ResourceId::Number(static_cast<std::uint16_t>(i + 1));
            icons.push_back(copy);
            SetHalf(&newGroup.data, entry + 12, static_cast<std::uint16_t>(i + 1));
        }
        look->icons = icons;
        look->icons.push_back(newGroup);
        break;
    }
    return true;
}

bool PrepareExtractor(const std::string& extractorImage, const ProductLook& look,
                      const std::string& executionLevel, std::string* prepared,
                      std::string* error) {
    std::string image = extractorImage;
    RemoveSignature(&image);
    std::vector<Resource> resources;
    if (!ReadResources(image, &resources, error))
        return false;
    const auto format = std::find_if(resources.begin(), resources.end(), [](const Resource& r) {
        return r.type == ResourceId::Number(kDataType) &&
               r.name == ResourceId::Name(bundle::kFormatResourceName);
    });
    if (format == resources.end() || format->data.size() < 2 ||
        ByteView(format->data).Half(0) != bundle::kFormatVersion)
        return Fail(error, "it does not read this pvpack's bundle format " +
                               std::to_string(bundle::kFormatVersion) +
                               " (an extractor of another version?)");
    // The manifest asks for the execution level.
    const auto manifest = std::find_if(resources.begin(), resources.end(), [](const Resource& r) {
        return r.type == ResourceId::Number(kManifestType);
    });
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
        resources.erase(std::remove_if(resources.begin(), resources.end(),
                                       [](const Resource& r) {
                                           return r.type == ResourceId::Number(kIconType) ||
                                                  r.type == ResourceId::Number(kIconGroupType);
                                       }),
                        resources.end());
        resources.insert(resources.end(), look.icons.begin(), look.icons.end());
    }
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [](const Resource& r) {
                                       return r.type == ResourceId::Number(kVersionType);
                                   }),
                    resources.end());
    resources.insert(resources.end(), look.version.begin(), look.version.end());
    if (!ReplaceResources(&image, resources, error))
        return false;
    *prepared = image;
    return true;
}

} // namespace pvpack
