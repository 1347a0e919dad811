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

// FindClose of a search handle.
void EndFileSearch(std::uintptr_t handle);

// One search; the handle is closed (FindClose) when the object goes.
class FileSearch {
  public:
    FileSearch() = default;

    // FindFirstFileA: an invalid search when nothing matches; otherwise entry is the first.
    static FileSearch Start(const std::string& pattern, FoundEntry* entry);

    bool IsValid() const { return static_cast<bool>(handle_); }
    explicit operator bool() const { return IsValid(); }

    // FindNextFileA: false when no entry is left.
    bool Next(FoundEntry* entry);

    void Close() { handle_.Reset(); }

  private:
    explicit FileSearch(std::uintptr_t handle) : handle_(handle) {}
    ScopedHandle<ClosedBy<std::uintptr_t, EndFileSearch>> handle_;
};

} // namespace platform
