#include "package_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/sim/machine.h"
#include "simrun/package.h"

namespace fs = std::filesystem;

namespace pvpack {
namespace {

std::string ReadWhole(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Folded(const std::string& name) {
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return folded;
}

} // namespace

std::string RefusedNameReason(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 32)
            return "a control character in the name";
        if (std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos)
            return std::string("the character '") + static_cast<char>(c) + "' in the name";
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return "a name that ends in a dot or a blank";
    // Device names, with or without an extension.
    std::string stem = Folded(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const char* const kDevices[] = {
        "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
        "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
    for (const char* device : kDevices) {
        if (stem == device)
            return "a name Windows keeps for a device";
    }
    return "";
}

bool ReadPackageFolder(const std::string& hostFolder, PackageFolder* folder, std::string* error) {
    std::error_code code;
    if (!fs::is_directory(hostFolder, code)) {
        *error = code ? code.message() : "not a folder";
        return false;
    }
    folder->hostFolder = hostFolder;
    struct Entry {
        std::string name; // relative, with backslashes
        std::string reason;
        fs::path path;
        bool isFolder = false;
    };
    std::vector<Entry> entries;
    fs::recursive_directory_iterator it(hostFolder, fs::directory_options::follow_directory_symlink,
                                        code);
    for (const fs::recursive_directory_iterator end; !code && it != end; it.increment(code)) {
        Entry entry;
        for (const auto& part : it->path().lexically_relative(hostFolder)) {
            if (entry.reason.empty())
                entry.reason = RefusedNameReason(part.string());
            entry.name += (entry.name.empty() ? "" : "\\") + part.string();
        }
        entry.path = it->path();
        entry.isFolder = it->is_directory(code);
        if (entry.isFolder || it->is_regular_file(code))
            entries.push_back(entry);
    }
    if (code) {
        *error = code.message();
        return false;
    }
    // In name order, so that of two names Windows takes for one the same is always kept.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::map<std::string, std::string> kept; // folded name -> name
    std::vector<std::string> refusedFolders;
    for (const Entry& entry : entries) {
        const bool below = std::any_of(
            refusedFolders.begin(), refusedFolders.end(), [&](const std::string& refused) {
                return entry.name.compare(0, refused.size() + 1, refused + "\\") == 0;
            });
        if (below)
            continue;
        if (!entry.reason.empty() || !kept.emplace(Folded(entry.name), entry.name).second) {
            folder->refusedNames.push_back(entry.name);
            folder->refusalReasons.push_back(
                entry.reason.empty()
                    ? "another name in the folder differs from it in letter case only"
                    : entry.reason);
            if (entry.isFolder)
                refusedFolders.push_back(entry.name);
            continue;
        }
        if (entry.isFolder) {
            folder->folders.push_back(entry.name);
        } else {
            if (!std::ifstream(entry.path, std::ios::binary)) {
                *error = entry.path.string() + ": cannot be read";
                return false;
            }
            folder->files.push_back({entry.name, entry.path.string()});
        }
    }
    return true;
}

void PlacePackage(const PackageFolder& folder, const std::string& at) {
    simrun::Package package;
    package.folders = folder.folders;
    for (const PackageFile& file : folder.files) {
        bool ok = false;
        package.files[file.name] = ReadWhole(file.hostPath, &ok);
    }
    simrun::PlacePackage(sim::Machine::Active(), at, package);
}

} // namespace pvpack
