// What waits for the next start of Windows, read back: the delayed-move list of Windows NT
// and later, then the "rename" section of WININIT.INI of Windows 95, 98 and Me, in the order
// Windows carries them out. Read only. The parsing functions take the raw data, for a caller
// that holds it already.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace records {

struct PendingOperation {
    std::string path;      // the file acted on, a full path
    std::string newPath;   // the name it takes; empty for a deletion
    bool replaces = false; // the rename replaces a file of that name ("!" in the NT list)

    bool IsDeletion() const { return newPath.empty(); }
};

// The operations of one record, or of both. A record that is not there (no list, no section)
// reads as empty; a failed read says nothing of what waits, and is not an empty list.
struct PendingList {
    std::vector<PendingOperation> operations;
    bool readFailed = false;
};

// The delayed-move list from its REG_MULTI_SZ bytes: pairs of the file and its new name, each
// "\??\" and a full path, the new name perhaps led by "!" (replace a file of that name); an
// empty new name deletes, and an empty file name ends the list.
std::vector<PendingOperation> ParseDelayedMoves(const std::string& multiString);

// WININIT.INI's "rename" section from its profile block: "newPath=existing" entries, each
// ended by a zero byte, an empty one ending the block; "NUL" (letter case aside) as the new
// name deletes. An entry without "=" is passed over.
std::vector<PendingOperation> ParseRenameSection(const std::string& block);

// The delayed-move list as Windows keeps it in the registry. A missing key or value is an
// empty list; any other refusal of the registry is a failed read.
PendingList ReadDelayedMoves();

// WININIT.INI's "rename" section, read whole; one that does not fit into 1 MiB, or a file that
// is there but cannot be read, is a failed read. A missing file or section reads as empty.
PendingList ReadRenameSection();

// Both, the delayed-move list first; failed when either read failed.
PendingList ReadPendingOperations();

// Whether a file will be there after the next start of Windows: the operations replayed, in
// order, over the files as they are now (a rename replaces a file that exists only when it
// says so). Paths compare by the code page, letter case aside.
class FilesAfterRestart {
  public:
    explicit FilesAfterRestart(const std::vector<PendingOperation>& operations);

    bool ThereNow(const std::string& path) const;
    bool ThereAfter(const std::string& path) const;
    // Whether an operation deletes the file, or moves it away, at the next start.
    bool Goes(const std::string& path) const;

  private:
    std::map<std::string, bool> after_; // by lower-case path, for the files the operations name
    std::map<std::string, bool> goes_;
};

} // namespace records
