/*
 * Removes what an install log lists. RemoveLinksAndMadeFolders deletes the shortcut files first,
 * then each made folder together with the parents that removal empties. RemoveListedFiles deletes
 * the files behind the chosen prefixes through DeleteMatchingFiles, then removes the subfolders
 * the log made under the install folder, deepest last-listed first. Each function reads its log
 * twice, rewinding between passes.
 */
#include "uninstall/remove_logged.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "install/install_file.h"
#include "install/log_format.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";

// The prefixes used when RemoveListedFiles is given no prefix.
constexpr const char* kFilePrefixes[] = {kFileCopyPrefix, kFileCopyX64Prefix, kFileCopyIndPrefix,
                                         kFileOverwritePrefix, kFileDelPrefix};

} // namespace

void RemoveLinksAndMadeFolders(const std::string& logPath) {
    LogReader log(logPath);
    if (!log.IsOpen())
        return;
    std::string line;
    while (log.Next(line)) {
        if (HasPrefix(line, kShellLinkPrefix))
            platform::RemoveFile(line.substr(std::strlen(kShellLinkPrefix)));
    }
    // A separate pass, so all links are gone before any folder removal is tried.
    log.Rewind();
    while (log.Next(line)) {
        if (!HasPrefix(line, kMadeDirPrefix))
            continue;
        // Removes the folder, then climbs through ParentFolder, stopping at the first removal that
        // fails or an empty name.
        for (std::string folder = line.substr(std::strlen(kMadeDirPrefix));
             !folder.empty() && platform::RemoveFolder(folder);)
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
            // A trailing " | " note is cut off the line before the entry is taken.
            const std::size_t note = FindText(line, " | ");
            if (note != std::string::npos)
                line.resize(note);
            // A note mark that takes the prefix's own blank ("File Del: | x") leaves no entry.
            std::string entry = line.substr(std::min(line.size(), std::strlen(candidate)));
            // For a copy written as "a.dll > sub\b.dll" the deleted file is the target
            // "sub\b.dll", with the blanks after the arrow skipped; an arrow with nothing after it
            // gives an empty entry.
            const std::size_t arrow = FindChar(entry, '>');
            if (arrow != std::string::npos) {
                const std::size_t target = entry.find_first_not_of(kWhiteSpace, arrow + 1);
                entry = target == std::string::npos ? std::string() : entry.substr(target);
            }
            DeleteMatchingFiles(entry, folder);
            // A line is handled under its first matching prefix only.
            break;
        }
    }

    // Installing needs a folder's line before its subfolders'; removing needs the reverse.
    log.Rewind();
    std::vector<std::string> madeFolders;
    while (log.Next(line)) {
        if (HasPrefix(line, kMakeDirPrefix))
            madeFolders.push_back(folder + "\\" + line.substr(std::strlen(kMakeDirPrefix)));
    }
    // Reverse log order removes subfolders before the folders that hold them.
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
        platform::RemoveFolder(*made);
}

// The search returns bare names, so any subfolder part of the pattern is put back in front of
// each. For example, "sub\*.txt" finding "a.txt" deletes base + "sub\a.txt". A path longer than
// kMaxPathLength, searched or found, is skipped.
int DeleteMatchingFiles(const std::string& pattern, const std::string& folder) {
    std::string base = folder;
    // A separator is added only when base lacks one; an empty folder leaves the pattern relative.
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
        // "." and ".." name the folder itself and its parent, which are never deleted here:
        // clearing their attributes would only change folders that may not be the product's
        // (the Programs folder above a program group is read-only for the shell's sake).
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = base + subfolder + entry.name;
        if (path.size() > kMaxPathLength)
            continue;
        // Read-only and hidden are cleared before deleting. When the attributes cannot be read,
        // deletion is still tried.
        const std::uint32_t attributes = platform::GetFileAttrs(path);
        if (attributes != platform::kInvalidAttributes)
            platform::SetFileAttrs(path,
                                   attributes & ~(platform::kAttrReadOnly | platform::kAttrHidden));
        if (platform::RemoveFile(path))
            ++deleted;
    } while (search.Next(&entry));
    // Counts only files that RemoveFile reported deleted.
    return deleted;
}
