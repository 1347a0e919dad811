/*
 * Lets the installer read the package's files straight from a bundle file named by an environment
 * variable, falling back to the source folder for any file the bundle does not hold. A
 * PackageBundle opens the bundle, checks it against the source folder's manifest and, if they
 * match, becomes the active bundle through a file-level pointer. SourceFileExists, CopySourceFile
 * and BundleFilesMatching look paths up through that pointer. They strip the source folder from
 * the path and lower-case the rest, so the lookups ignore case. At most one bundle is active, and
 * its owner clears the pointer when it is destroyed.
 */
#include "install/package_source.h"

#include <map>
#include <memory>

#include "bundle/crc.h"
#include "bundle/index.h"
#include "bundle/trailer.h"
#include "bundle/unpack.h"
#include "common/ansi_text.h"
#include "common/app_message_box.h"
#include "common/folder_names.h"
#include "common/maker.h"
#include "common/process_start.h"
#include "contract/exit_status.h"
#include "contract/package_files.h"
#include "platform/codepage.h"
#include "platform/environment.h"
#include "platform/file_bytes.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "platform/resources.h"
#include "platform/shell_execute.h"
#include "records/log_format.h"
#include "res/resource.h"

namespace install {

struct PackageBundle::Impl {
    std::string folder; // the source folder, with its separator
    platform::ByteFile file;
    std::vector<bundle::IndexEntry> index;
    // The files not unpacked, by their names in lower case.
    std::map<std::string, std::size_t> byName;

    // The reader captures this Impl, so it reads only while the bundle is open. ReadTrailer,
    // ReadIndex and ReadFileBytes all read through it.
    bundle::ReadAt Reader() {
        return [this](std::uint64_t offset, void* buffer, std::size_t size) {
            return file.ReadAt(offset, buffer, size);
        };
    }
};

namespace {

constexpr unsigned kOkStop = platform::kMbOk | platform::kMbIconStop;

// The bundle the package's files are read from; null without one.
PackageBundle::Impl* activeBundle = nullptr;
const common::ProcessStart noBundle([] { activeBundle = nullptr; });

// The CRC-32 and size of a file of the source folder; false when it cannot be read.
bool FileCrc(const std::string& path, std::uint32_t* crc, std::uint64_t* size) {
    platform::ByteFile file = platform::ByteFile::OpenToRead(path);
    if (!file || !file.Size(size))
        return false;
    // The whole file is read into memory at once. An empty file skips the read and yields the CRC
    // of zero bytes.
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    if (!bytes.empty() && !file.ReadAt(0, &bytes[0], bytes.size()))
        return false;
    *crc = bundle::Crc32(0, bytes.data(), bytes.size());
    return true;
}

// The entry of the bundle that stands for a source file's path; null when the bundle does not
// hold it or its extractor unpacked it.
const bundle::IndexEntry* EntryFor(const std::string& path) {
    PackageBundle::Impl* bundle = activeBundle;
    // Example: with folder "C:\src\", the path "C:\src\Sub\A.dll" is looked up as "sub\a.dll". A
    // path no longer than the folder maps to nothing.
    if (bundle == nullptr || path.size() <= bundle->folder.size() ||
        !common::EqualsIgnoringCase(path.substr(0, bundle->folder.size()), bundle->folder))
        return nullptr;
    const auto found = bundle->byName.find(platform::LowerCase(path.substr(bundle->folder.size())));
    return found == bundle->byName.end() ? nullptr : &bundle->index[found->second];
}

[[noreturn]] void StopAsDamaged() {
    common::AfxMessageBox(platform::LoadResourceString(IDS_SETUP_DAMAGED), kOkStop);
    platform::OpenInShell(common::kMakerHomePage);
    platform::ExitProgram(contract::StatusCode(contract::ExitStatus::DamagedPackage));
}

} // namespace

PackageBundle::PackageBundle(const std::string& sourceFolder) : impl_(nullptr) {
    const auto path = platform::GetEnvironmentValue(contract::kBundleVariable);
    // With no bundle variable, or while another PackageBundle is active, this one stays closed and
    // files come from the source folder alone.
    if (!path || activeBundle != nullptr)
        return;
    auto impl = std::make_unique<Impl>();
    impl->folder = sourceFolder;
    common::AppendSeparator(impl->folder);
    impl->file = platform::ByteFile::OpenToRead(*path);
    std::uint64_t size = 0;
    bundle::Trailer trailer;
    // A failed check returns with impl_ still null, so the unique_ptr frees the partial state and
    // IsOpen reports false.
    if (!impl->file || !impl->file.Size(&size) ||
        bundle::ReadTrailer(size, impl->Reader(), &trailer) != bundle::CheckResult::Valid ||
        !bundle::ReadIndex(impl->Reader(), trailer, &impl->index))
        return;
    // The source folder's manifest must be the bundle's.
    const bundle::IndexEntry* manifest = nullptr;
    // If the index holds several top-level manifest entries, the last one is the one checked.
    for (const bundle::IndexEntry& entry : impl->index) {
        if (!entry.folder && common::EqualsIgnoringCase(entry.name, contract::kInstallLogName))
            manifest = &entry;
    }
    std::uint32_t crc = 0;
    std::uint64_t manifestSize = 0;
    if (manifest == nullptr ||
        !FileCrc(impl->folder + contract::kInstallLogName, &crc, &manifestSize) ||
        crc != manifest->crc || manifestSize != manifest->size)
        return;
    // Folder entries and the setup's start files are left out of byName, so those files are never
    // read from the bundle.
    for (std::size_t i = 0; i < impl->index.size(); ++i) {
        const bundle::IndexEntry& entry = impl->index[i];
        if (!entry.folder && !bundle::NameIsAmong(entry.name, contract::kSetupStartFiles))
            impl->byName.emplace(platform::LowerCase(entry.name), i);
    }
    impl_ = impl.release();
    activeBundle = impl_;
}

PackageBundle::~PackageBundle() {
    // Only the active bundle clears the pointer, so destroying a second, closed PackageBundle
    // leaves the first one in use.
    if (activeBundle == impl_)
        activeBundle = nullptr;
    delete impl_;
}

bool PackageBundle::IsOpen() const {
    return impl_ != nullptr;
}

bool SourceFileExists(const std::string& path) {
    return EntryFor(path) != nullptr || platform::PathExists(path);
}

bool CopySourceFile(const std::string& source, const std::string& destination) {
    const bundle::IndexEntry* entry = EntryFor(source);
    if (entry == nullptr)
        return platform::CopyFileTo(source, destination);
    platform::ByteFile out = platform::ByteFile::Create(destination);
    if (!out)
        return false;
    const bundle::FileResult result = bundle::ReadFileBytes(
        activeBundle->Reader(), *entry,
        [&out](const char* data, std::size_t size) { return out.Write(data, size); });
    // After the last write, so that the write does not date the file again.
    if (result == bundle::FileResult::Done &&
        (entry->lastWriteTime == 0 || out.SetLastWriteTime(entry->lastWriteTime)) && out.Close()) {
        // Zero attributes stand for none recorded. Otherwise they are applied with the archive bit
        // added.
        if (entry->attributes != 0)
            platform::SetFileAttrs(destination, entry->attributes | platform::kAttrArchive);
        return true;
    }
    // On failure the output is dropped and the partial file removed. Damaged bundle data ends the
    // whole setup instead of returning false.
    out = platform::ByteFile();
    platform::RemoveFile(destination);
    if (result == bundle::FileResult::Damaged)
        StopAsDamaged();
    return false;
}

std::vector<std::string> BundleFilesMatching(const std::string& searchPath) {
    std::vector<std::string> names;
    const PackageBundle::Impl* bundle = activeBundle;
    const std::size_t cut = common::FindLastChar(searchPath, '\\');
    // The search path must lie in the source folder or below it; otherwise no bundle names are
    // returned.
    if (bundle == nullptr || cut == std::string::npos || cut + 1 < bundle->folder.size() ||
        !common::EqualsIgnoringCase(searchPath.substr(0, bundle->folder.size()), bundle->folder))
        return names;
    // The folder's part below the source folder, with its separator, and the pattern.
    const std::string folder = platform::LowerCase(
        searchPath.substr(bundle->folder.size(), cut + 1 - bundle->folder.size()));
    const std::string pattern = platform::LowerCase(searchPath.substr(cut + 1));
    // Example: folder "C:\src\" and search path "C:\src\Sub\*.dll" give "sub\" and "*.dll". An
    // entry "Sub\A.dll" yields "A.dll" in its stored case, while "Sub\X\B.dll" is skipped for its
    // further separator.
    for (const auto& [name, position] : bundle->byName) {
        if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
            common::FindChar(name, '\\', folder.size()) == std::string::npos &&
            platform::MatchesPatternPart(pattern, name.substr(folder.size())))
            names.push_back(bundle->index[position].name.substr(folder.size()));
    }
    return names;
}

} // namespace install
