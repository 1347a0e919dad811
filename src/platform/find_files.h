// Listing the entries that match a name or a wildcard pattern (FindFirstFileA and
// FindNextFileA), in the order the file system lists them, "." and ".." included where
// Windows returns them (a wildcard search in a folder that is not a drive's root). A pattern
// matches a name or its 8.3 alias: "*.htm" finds "Page.html" (alias "PAGE~1.HTM").
#pragma once

#include <cstdint>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

struct FoundEntry {
    std::string name;      // the entry's own name, without its folder
    std::string shortName; // its 8.3 alias; empty when the name is one (or has none)
    // As GetFileAttributesA gives them: a link shows itself, with kAttrReparsePoint.
    std::uint32_t attributes = 0;
};

// How a search pattern's last part matches a name, both already in one letter case: '*' any
// run of characters, '?' exactly one, and a pattern ending in ".*" also matches names without
// an extension. A star that failed is tried again one character further on only from the last
// star met, so that a pattern of many stars takes time in proportion to its length times the
// name's, as Windows' search does.
inline bool MatchesPatternPart(const std::string& pattern, const std::string& name) {
    const auto matches = [](const std::string& p_, const std::string& n_) {
        std::size_t p = 0, n = 0;
        std::size_t star = std::string::npos, resume = 0;
        while (n < n_.size()) {
            if (p < p_.size() && p_[p] == '*') {
                star = p++;
                resume = n;
            } else if (p < p_.size() && (p_[p] == '?' || p_[p] == n_[n])) {
                ++p;
                ++n;
            } else if (star != std::string::npos) {
                p = star + 1;
                n = ++resume;
            } else {
                return false;
            }
        }
        while (p < p_.size() && p_[p] == '*')
            ++p;
        return p == p_.size();
    };
    if (matches(pattern, name))
        return true;
    return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos &&
           matches(pattern.substr(0, pattern.size() - 2), name);
}

// FindClose of a search handle.
void EndFileSearch(std::uintptr_t handle);

// One search; the handle is closed (FindClose) when the object goes.
class FileSearch {
  public:
    FileSearch() = default;

    // FindFirstFileA: an invalid search when nothing matches or the search fails; otherwise
    // entry is the first.
    static FileSearch Start(const std::string& pattern, FoundEntry* entry);

    bool IsValid() const { return static_cast<bool>(handle_); }
    explicit operator bool() const { return IsValid(); }

    // FindNextFileA: false when no entry is left, or when the search fails.
    bool Next(FoundEntry* entry);

    // Whether Start or the last Next found nothing because the search failed, with an error
    // other than that nothing (more) matches or the folder is not there: the entries it did
    // not return are unknown.
    bool Failed() const { return failed_; }

    void Close() { handle_.Reset(); }

  private:
    explicit FileSearch(std::uintptr_t handle, bool failed = false)
        : handle_(handle), failed_(failed) {}
    ScopedHandle<ClosedBy<std::uintptr_t, EndFileSearch>> handle_;
    bool failed_ = false;
};

} // namespace platform
