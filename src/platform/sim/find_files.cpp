// File searches on the simulated machine: the pattern's folder is listed in name order, "."
// and ".." first where Windows returns them; wildcards match as Windows matches names, the
// long one or the 8.3 alias.
#include "platform/find_files.h"

#include <map>
#include <vector>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

// Entries not yet returned, and the pattern, by search handle.
struct OpenSearch {
    std::string pattern;
    std::vector<FoundEntry> entries;
};
std::map<std::uintptr_t, OpenSearch> openSearches;
std::uintptr_t nextSearch = 0x5000;

// The matching entries in the order the file system lists them; empty when none match.
std::vector<FoundEntry> MatchingEntries(sim::Machine& machine, const std::string& pattern) {
    // Split at the last separator, by characters of the code page.
    std::size_t split = std::string::npos;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (machine.IsLeadByte(static_cast<unsigned char>(pattern[i])) && i + 1 < pattern.size())
            ++i;
        else if (pattern[i] == '\\' || pattern[i] == '/')
            split = i;
    }
    const std::string folderText =
        split == std::string::npos ? machine.currentDirectory : pattern.substr(0, split + 1);
    const std::string namePattern =
        split == std::string::npos ? pattern : pattern.substr(split + 1);
    if (namePattern.empty())
        return {};

    std::vector<FoundEntry> entries;
    // Each entry is described as GetFileAttributesA describes it: a link as itself.
    auto add = [&](const sim::FsNode& node, const std::string& path) {
        const std::uint32_t attributes = machine.ShownAttributes(node, path);
        if (attributes != kInvalidAttributes)
            entries.push_back({node.name, node.shortName, attributes});
    };
    if (namePattern.find_first_of("*?") == std::string::npos) {
        if (const sim::FsNode* node = machine.FindEntry(pattern))
            add(*node, pattern);
    } else {
        auto folderPath = machine.Resolve(folderText);
        const sim::FsNode* folder = folderPath ? machine.Node(*folderPath) : nullptr;
        if (folder == nullptr || !folder->folder)
            return {};
        const std::string folded = machine.Lower(namePattern);
        if (!folderPath->parts.empty()) {
            for (const char* dots : {".", ".."}) {
                if (MatchesPatternPart(folded, dots))
                    entries.push_back({dots, "", kAttrDirectory});
            }
        }
        const std::string within = folderPath->Text() + (folderPath->parts.empty() ? "" : "\\");
        for (const auto& [key, child] : folder->children) {
            if (MatchesPatternPart(folded, key) ||
                (!child->shortName.empty() &&
                 MatchesPatternPart(folded, machine.Lower(child->shortName))))
                add(*child, within + child->name);
        }
    }
    return entries;
}

} // namespace

FileSearch FileSearch::Start(const std::string& pattern, FoundEntry* entry) {
    auto& machine = sim::Machine::Active();
    std::vector<FoundEntry> entries;
    const bool failed = machine.CallFails("FileSearch::Start", pattern);
    if (!failed)
        entries = MatchingEntries(machine, pattern);
    machine.FileCallReturned({"FileSearch::Start", pattern, "", !entries.empty(),
                              entries.empty() ? sim::kErrorFileNotFound : 0u, 0});
    if (entries.empty())
        return FileSearch(0, failed);
    *entry = entries.front();
    entries.erase(entries.begin());
    const std::uintptr_t handle = nextSearch++;
    openSearches[handle] = OpenSearch{pattern, std::move(entries)};
    return FileSearch(handle);
}

bool FileSearch::Next(FoundEntry* entry) {
    auto search = openSearches.find(handle_.get());
    const std::string pattern = search == openSearches.end() ? "" : search->second.pattern;
    failed_ = sim::Machine::Active().CallFails("FileSearch::Next", pattern);
    if (failed_)
        return false;
    if (search == openSearches.end() || search->second.entries.empty())
        return false;
    auto& entries = search->second.entries;
    *entry = entries.front();
    entries.erase(entries.begin());
    return true;
}

void EndFileSearch(std::uintptr_t handle) {
    auto search = openSearches.find(handle);
    if (sim::Machine::HasActive())
        sim::Machine::Active().CallPasses(
            "FileSearch::Close", search == openSearches.end() ? "" : search->second.pattern);
    openSearches.erase(handle);
}

} // namespace platform
