#include "records/remove_logged.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/registry_strings.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/path_identity.h"
#include "records/log_format.h"
#include "run_report/run_record.h"

namespace records {

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";

constexpr const char* kFilePrefixes[] = {contract::kFileCopyPrefix, contract::kFileCopyX64Prefix,
                                         contract::kFileCopyIndPrefix,
                                         contract::kFileOverwritePrefix, contract::kFileDelPrefix};

// How the product's own shortcuts on a desktop or in a Startup folder begin, in lower case.
constexpr char kProductShortcutStem[] = "\\pictorva ";

// The shell's own folders, of the current user and of all users, as the shell names them.
enum class ShellFolderKind { Programs, FixedShortcut, Other };
constexpr struct {
    platform::RegKey root;
    const char* value;
    ShellFolderKind kind;
} kShellFolderValues[] = {
    {platform::kCurrentUser, "Programs", ShellFolderKind::Programs},
    {platform::kCurrentUser, "Start Menu", ShellFolderKind::Other},
    {platform::kCurrentUser, "Desktop", ShellFolderKind::FixedShortcut},
    {platform::kCurrentUser, "Startup", ShellFolderKind::FixedShortcut},
    {platform::kLocalMachine, "Common Programs", ShellFolderKind::Programs},
    {platform::kLocalMachine, "Common Start Menu", ShellFolderKind::Other},
    {platform::kLocalMachine, "Common Desktop", ShellFolderKind::FixedShortcut},
    {platform::kLocalMachine, "Common Startup", ShellFolderKind::FixedShortcut},
};

// The places where the product puts shortcuts and folders, each by what it is: the install
// folder, the program groups below a Programs folder (the user's or all users'), and the
// Desktop and Startup folders, which hold only the product's fixed-name shortcut.
struct ProductPlaces {
    std::optional<std::string> installFolder;
    std::vector<std::string> programs;
    std::vector<std::string> fixedShortcutFolders;
    std::vector<std::string> shellFolders; // all of them, the three kinds above included

    explicit ProductPlaces(const std::string& installFolderPath)
        : installFolder(common::RealIdentity(installFolderPath)) {
        for (const auto& shellFolder : kShellFolderValues) {
            const std::string path = common::ReadRegistryString(
                shellFolder.root, common::kShellFoldersKey, shellFolder.value);
            const std::optional<std::string> identity =
                path.empty() ? std::nullopt : common::RealIdentity(path);
            if (!identity)
                continue;
            shellFolders.push_back(*identity);
            if (shellFolder.kind == ShellFolderKind::Programs)
                programs.push_back(*identity);
            else if (shellFolder.kind == ShellFolderKind::FixedShortcut)
                fixedShortcutFolders.push_back(*identity);
        }
    }

    bool InInstallFolder(const std::string& identity) const {
        return installFolder && common::IdentityInside(identity, *installFolder);
    }

    // Below a Programs folder and none of the shell's own folders (the Startup folder lies
    // there): a program group or a folder in one.
    bool InProgramGroup(const std::string& identity) const {
        if (std::find(shellFolders.begin(), shellFolders.end(), identity) != shellFolders.end())
            return false;
        for (const std::string& programsFolder : programs) {
            if (common::IdentityInside(identity, programsFolder))
                return true;
        }
        return false;
    }

    // An empty shell folder is still the user's, and so is every folder above one.
    bool IsShellFolderOrAbove(const std::string& identity) const {
        for (const std::string& shellFolder : shellFolders) {
            if (common::IdentityInside(shellFolder, identity, true))
                return true;
        }
        return false;
    }

    // A shortcut, by its real name, in the install folder, in a program group, or one of
    // the product's own, named after it ("Pictorva 6.lnk", and an earlier version's), on a
    // desktop or in a Startup folder.
    bool IsProductShortcut(const std::string& identity) const {
        const std::size_t slash = common::FindLastChar(identity, '\\');
        if (slash == std::string::npos || !IsShortcutPath(identity.substr(slash)))
            return false;
        const std::string folder = identity.substr(0, slash);
        if (InInstallFolder(identity) || InProgramGroup(folder))
            return true;
        return identity.compare(slash, std::strlen(kProductShortcutStem), kProductShortcutStem) ==
                   0 &&
               std::find(fixedShortcutFolders.begin(), fixedShortcutFolders.end(), folder) !=
                   fixedShortcutFolders.end();
    }
};

} // namespace

bool DeleteFileItself(const std::string& path, bool clearMarks) {
    const std::uint32_t attributes = platform::GetFileAttrs(path);
    if (attributes == platform::kInvalidAttributes || (attributes & platform::kAttrDirectory))
        return false;
    if (!(attributes & platform::kAttrReparsePoint) && platform::IsLink(path))
        return false;
    if (clearMarks)
        platform::SetFileAttrs(path,
                               attributes & ~(platform::kAttrReadOnly | platform::kAttrHidden));
    return platform::RemoveFile(path);
}

bool RemoveLinksAndMadeFolders(const std::string& logPath) {
    LogReader log(logPath);
    if (!log.IsOpen())
        return true;
    const ProductPlaces places(common::DriveAndFolder(logPath));
    std::string line;
    while (log.Next(line)) {
        if (!HasPrefix(line, contract::kShellLinkPrefix))
            continue;
        const std::string link = line.substr(std::strlen(contract::kShellLinkPrefix));
        const std::optional<std::string> identity = common::RealIdentity(link);
        if (identity && places.IsProductShortcut(*identity))
            DeleteFileItself(link, false);
    }
    log.Rewind();
    while (log.Next(line)) {
        if (!HasPrefix(line, contract::kMadeDirPrefix))
            continue;
        for (std::string folder = line.substr(std::strlen(contract::kMadeDirPrefix));
             !folder.empty(); folder = common::ParentFolder(folder)) {
            const std::optional<std::string> identity = common::RealIdentity(folder);
            if (!identity || places.IsShellFolderOrAbove(*identity) ||
                !(places.InInstallFolder(*identity) || places.InProgramGroup(*identity)) ||
                platform::IsLink(folder) || !platform::RemoveFolder(folder))
                break;
        }
    }
    return !log.Failed();
}

bool RemoveListedFiles(const std::string& logPath, const std::string& folder, const char* prefix) {
    std::vector<const char*> prefixes;
    if (prefix != nullptr)
        prefixes.push_back(prefix);
    else
        prefixes.assign(std::begin(kFilePrefixes), std::end(kFilePrefixes));

    LogReader log(logPath);
    if (!log.IsOpen())
        return true;
    std::string line;
    while (log.Next(line)) {
        for (const char* candidate : prefixes) {
            if (!HasPrefix(line, candidate))
                continue;
            const std::size_t note = common::FindText(line, contract::kNoteMark);
            if (note != std::string::npos)
                line.resize(note);
            // A note mark that takes the prefix's own blank ("File Del: | x") leaves no entry.
            std::string entry = line.substr(std::min(line.size(), std::strlen(candidate)));
            if (!FileEntryStaysInside(entry))
                break;
            const std::size_t arrow = common::FindChar(entry, '>');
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
        if (!HasPrefix(line, contract::kMakeDirPrefix))
            continue;
        const std::string made = line.substr(std::strlen(contract::kMakeDirPrefix));
        if (StaysInsideFolder(made) && !common::LinkOnTheWay(folder, made))
            madeFolders.push_back(folder + "\\" + made);
    }
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
        platform::RemoveFolder(*made);
    return !log.Failed();
}

int DeleteMatchingFiles(const std::string& pattern, const std::string& folder) {
    std::string base = folder;
    if (!base.empty() && !common::EndsWithChar(base, '\\') && !common::EndsWithChar(base, '/'))
        base += '\\';
    const std::string searchPath = base + pattern;
    if (searchPath.size() > contract::kMaxPathLength)
        return 0;
    platform::FoundEntry entry;
    platform::FileSearch search = platform::FileSearch::Start(searchPath, &entry);
    if (!search)
        return 0;
    const std::size_t subfolderEnd = common::FindLastChar(pattern, '\\');
    const std::string subfolder =
        subfolderEnd == std::string::npos ? std::string() : pattern.substr(0, subfolderEnd + 1);
    if (common::LinkOnTheWay(base, subfolder))
        return 0;
    int deleted = 0;
    do {
        // ".." is the folder above, which may not be the product's (the Programs folder above
        // a program group is read-only for the shell's sake). "." is the folder itself: its
        // marks are cleared so that it can be removed once empty; it fails to go as a file.
        if (entry.name == "..")
            continue;
        const std::string path = base + subfolder + entry.name;
        if (path.size() > contract::kMaxPathLength)
            continue;
        // A link is never followed: a folder link stays, a file link goes only as itself.
        const bool isFolder = (entry.attributes & platform::kAttrDirectory) != 0;
        if ((entry.attributes & platform::kAttrReparsePoint) ? isFolder
                                                             : !isFolder && platform::IsLink(path))
            continue;
        const std::uint32_t attributes = platform::GetFileAttrs(path);
        if (attributes != platform::kInvalidAttributes)
            platform::SetFileAttrs(path,
                                   attributes & ~(platform::kAttrReadOnly | platform::kAttrHidden));
        if (platform::RemoveFile(path))
            ++deleted;
        else if (attributes != platform::kInvalidAttributes &&
                 !(attributes & platform::kAttrDirectory))
            run_report::RecordNotRemoved(path);
        // A new version staged beside it would take its name again at the next start; a link
        // under that name is left alone, as every link is.
        const std::string staged = path + contract::kStagedSuffix;
        if (staged.size() <= contract::kMaxPathLength && !platform::IsLink(staged))
            platform::RemoveFile(staged);
    } while (search.Next(&entry));
    return deleted;
}

} // namespace records
