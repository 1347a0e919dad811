#include "package_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/sim/machine.h"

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
    // Entries by relative name; Windows keeps one of each name whatever its letter case.
    std::map<std::string, std::string> seen; // folded relative name -> relative name
    std::vector<std::pair<std::string, std::string>> files;
    fs::recursive_directory_iterator it(hostFolder, fs::directory_options::follow_directory_symlink,
                                        code);
    if (code) {
        *error = code.message();
        return false;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(code)) {
        if (code) {
            *error = code.message();
            return false;
        }
        const fs::path relative = it->path().lexically_relative(hostFolder);
        std::string name;
        std::string reason;
        for (const auto& part : relative) {
            const std::string leaf = part.string();
            if (reason.empty())
                reason = RefusedNameReason(leaf);
            name += (name.empty() ? "" : "\\") + leaf;
        }
        const bool isFolder = it->is_directory(code);
        if (!reason.empty() || !seen.emplace(Folded(name), name).second) {
            folder->refusedNames.push_back(name);
            folder->refusalReasons.push_back(
                reason.empty() ? "another name in the folder differs from it in letter case only"
                               : reason);
            if (isFolder)
                it.disable_recursion_pending();
            continue;
        }
        if (isFolder)
            folder->folders.push_back(name);
        else if (it->is_regular_file(code)) {
            if (!std::ifstream(it->path(), std::ios::binary)) {
                *error = it->path().string() + ": cannot be read";
                return false;
            }
            files.emplace_back(name, it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    for (auto& [name, path] : files)
        folder->files.push_back({name, path});
    std::sort(folder->folders.begin(), folder->folders.end());
    return true;
}

void PlacePackage(const PackageFolder& folder, const std::string& at) {
    auto& machine = sim::Machine::Active();
    machine.AddFolder(at);
    for (const std::string& name : folder.folders)
        machine.AddFolder(at + "\\" + name);
    for (const PackageFile& file : folder.files) {
        bool ok = false;
        machine.AddFile(at + "\\" + file.name, ReadWhole(file.hostPath, &ok));
    }
}

} // namespace pvpack
