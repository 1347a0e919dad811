// The simulated machine's file system: its entries (files, folders, links) with their holds
// and rights, paths resolved against it and where they lead, and the file calls' error codes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// How another process holds a file open; the program's own streams are counted apart.
enum class Hold {
    None,
    // Opened without sharing: it can be neither written, deleted nor moved.
    Exclusive,
    // A running program's image: it can be read and moved, but not written or deleted.
    RunningImage,
};

// Who may change a folder's entries and the folder itself, as its access rights say.
enum class Writers {
    AsAbove,        // the rule of the folder that holds it
    Administrators, // machine-wide folders: Program Files, Windows, the all-users shell folders
    Everyone,
    Nobody, // marked unchangeable by the file system itself, for administrators too
};

struct FsNode {
    std::string name; // as created (case preserved)
    // The 8.3 alias Windows gave the name when it was made ("LONGFO~1"); empty when the name
    // is a valid 8.3 name itself.
    std::string shortName;
    bool folder = false;
    // A link (a junction or a symbolic link): the path it names, as given (absolute, or
    // relative to the link's folder); empty for a real file or folder. A folder link (folder
    // set) holds no entries of its own: its target's are reached through it.
    std::string linkTarget;
    std::shared_ptr<std::string> data = std::make_shared<std::string>();
    std::uint32_t attributes = 0;
    // The last-write time a writer set (a FILETIME), which a copy carries; 0: none was set.
    std::uint64_t lastWriteTime = 0;
    Hold hold = Hold::None;
    std::uint32_t holder = 0; // the process that holds it, when the test names one
    int openStreams = 0;      // streams of the simulated program itself
    bool undeletable = false; // deletion (or removal) fails as with access denied
    Writers writers = Writers::AsAbove;
    // Children by folded name, so lookups ignore letter case while names keep theirs.
    std::map<std::string, std::unique_ptr<FsNode>> children;

    bool IsLink() const { return !linkTarget.empty(); }
};

// A path resolved against the machine: drive letter and the components below its root.
struct ResolvedPath {
    char drive = 'C';
    std::vector<std::string> parts;
    std::string Text() const; // canonical form, "C:\A\B" or "C:\"
};

// Windows' error codes of the file calls, as GetLastError would give them.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
// A write that ran out of room: WriteFile's and CopyFileA's on NT, and what 95, 98 and Me
// give for a handle's write that the disk cannot hold.
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorDirectory = 267; // a folder call on a file
// Too many links on the way (Windows follows at most 63 on one path), as a loop gives it.
inline constexpr std::uint32_t kErrorCantResolveFilename = 1921;
inline constexpr int kMaxLinksOnAPath = 63;
// Linux follows 40, and Wine's own link from the prefix to its drive is one of them.
inline constexpr int kMaxLinksOnAPathUnderWine = 39;

// Where a path leads on the machine: the real folder that holds its last component (every
// link on the way followed, and the last component too when asked), and that entry.
struct Reached {
    FsNode* folder = nullptr; // null when the way is broken (error says why) or at a drive's root
    FsNode* node = nullptr;   // the entry; null when the folder holds none of that name
    std::string key;          // its key in folder->children; the name folded when there is none
    std::string name;         // the last component as the path (or the last link) spells it
    // The entry's path with links followed and names as stored: GetFinalPathNameByHandle's.
    ResolvedPath real;
    std::uint32_t error = 0; // kErrorPathNotFound or kErrorCantResolveFilename
};

} // namespace sim
