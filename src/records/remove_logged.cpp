#include "records/remove_logged.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/registry_strings.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "records/log_format.h"

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";

constexpr const char* kFilePrefixes[] = {kFileCopyPrefix, kFileCopyX64Prefix, kFileCopyIndPrefix,
                                         kFileOverwritePrefix, kFileDelPrefix};

// The shell's own folders, of the current user and of all users, as the shell names them.
constexpr struct {
    platform::RegKey root;
    const char* value;
} kShellFolderValues[] = {
    {platform::kCurrentUser, "Programs"},         {platform::kCurrentUser, "Start Menu"},
    {platform::kCurrentUser, "Desktop"},          {platform::kCurrentUser, "Startup"},
    {platform::kLocalMachine, "Common Programs"}, {platform::kLocalMachine, "Common Start Menu"},
    {platform::kLocalMachine, "Common Desktop"},  {platform::kLocalMachine, "Common Startup"},
};

std::vector<std::string> ShellFolderIdentities() {
    std::vector<std::string> identities;
    for (const auto& shellFolder : kShellFolderValues) {
        const std::string path =
            ReadRegistryString(shellFolder.root, kShellFoldersKey, shellFolder.value);
        if (!path.empty())
            identities.push_back(FolderIdentity(path));
    }
    return identities;
}

// A log names the group folder it made, but the climb from there must stop below the shell's
// own folders: an empty Programs or Start Menu folder is still the user's.
bool IsShellFolderOrAbove(const std::string& folder, const std::vector<std::string>& shellFolders) {
    const std::string identity = FolderIdentity(folder);
    for (const std::string& shellFolder : shellFolders) {
        if (shellFolder.compare(0, identity.size(), identity) == 0 &&
            (shellFolder.size() == identity.size() || shellFolder[identity.size()] == '\\'))
            return true;
    }
    return false;
}

} // namespace

void RemoveLinksAndMadeFolders(const std::string& logPath) {
    LogReader log(logPath);
    if (!log.IsOpen())
        return;
    std::string line;
    while (log.Next(line)) {
        if (!HasPrefix(line, kShellLinkPrefix))
            continue;
        const std::string link = line.substr(std::strlen(kShellLinkPrefix));
        if (IsShortcutPath(link))
            platform::RemoveFile(link);
    }
    log.Rewind();
    const std::vector<std::string> shellFolders = ShellFolderIdentities();
    while (log.Next(line)) {
        if (!HasPrefix(line, kMadeDirPrefix))
            continue;
        for (std::string folder = line.substr(std::strlen(kMadeDirPrefix));
             !folder.empty() && !IsShellFolderOrAbove(folder, shellFolders) &&
             platform::RemoveFolder(folder);)
            folder = ParentFolder(folder);
    }
}

void RemoveListedFiles(const std::string& logPath, const std::string& folder, const char* prefix) {
    std::vector<const char*> prefixes;
    if (prefix != nullptr)
        prefixes.push_back(prefix);
    else
        prefixes.assign(std::begin(kFilePrefixes), std::end(kFilePrefixes));

    LogReader log(logPath);
    if (!log.IsOpen())
        return;
    std::string line;
    while (log.Next(line)) {
        for (const char* candidate : prefixes) {
            if (!HasPrefix(line, candidate))
                continue;
            const std::size_t note = FindText(line, " | ");
            if (note != std::string::npos)
                line.resize(note);
            // A note mark that takes the prefix's own blank ("File Del: | x") leaves no entry.
            std::string entry = line.substr(std::min(line.size(), std::strlen(candidate)));
            if (!FileEntryStaysInside(entry))
                break;
            const std::size_t arrow = FindChar(entry, '>');
            if (arrow != std::string::npos) {
                const std::size_t target = entry.find_first_not_of(kWhiteSpace, arrow + 1);
                entry = target == std::string::npos ? std::string() : entry.substr(target);
            }
            DeleteMatchingFiles(entry, folder);
            break;
        }
    }

    // Installing needs a folder's line before its subfolders'; removing needs the reverse.
    log.Rewind();
    std::vector<std::string> madeFolders;
    while (log.Next(line)) {
        if (!HasPrefix(line, kMakeDirPrefix))
            continue;
        const std::string made = line.substr(std::strlen(kMakeDirPrefix));
        if (StaysInsideFolder(made))
            madeFolders.push_back(folder + "\\" + made);
    }
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
        platform::RemoveFolder(*made);
}

int DeleteMatchingFiles(const std::string& pattern, const std::string& folder) {
    std::string base = folder;
    if (!base.empty() && !EndsWithChar(base, '\\') && !EndsWithChar(base, '/'))
        base += '\\';
    const std::string searchPath = base + pattern;
    if (searchPath.size() > kMaxPathLength)
        return 0;
    platform::FoundEntry entry;
    platform::FileSearch search = platform::FileSearch::Start(searchPath, &entry);
    if (!search)
        return 0;
    const std::size_t subfolderEnd = FindLastChar(pattern, '\\');
    const std::string subfolder =
        subfolderEnd == std::string::npos ? std::string() : pattern.substr(0, subfolderEnd + 1);
    int deleted = 0;
    do {
        // ".." is the folder above, which may not be the product's (the Programs folder above
        // a program group is read-only for the shell's sake). "." is the folder itself: its
        // marks are cleared so that it can be removed once empty; it fails to go as a file.
        if (entry.name == "..")
            continue;
        const std::string path = base + subfolder + entry.name;
        if (path.size() > kMaxPathLength)
            continue;
        const std::uint32_t attributes = platform::GetFileAttrs(path);
        if (attributes != platform::kInvalidAttributes)
            platform::SetFileAttrs(path,
                                   attributes & ~(platform::kAttrReadOnly | platform::kAttrHidden));
        if (platform::RemoveFile(path))
            ++deleted;
        // A new version staged beside it would take its name again at the next start.
        if (path.size() + 4 <= kMaxPathLength)
            platform::RemoveFile(path + ".new");
    } while (search.Next(&entry));
    return deleted;
}
