// The file operations that Windows carries out at its next start, as the setup scheduled
// them: the delayed-move list of Windows NT and the "rename" section of WININIT.INI of
// Windows 95, 98 and Me. Read only.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PendingOperation {
    std::string path;    // the file acted on, a full path
    std::string newPath; // the name it takes; empty for a deletion

    bool IsDeletion() const { return newPath.empty(); }
};

// Every pending operation, in the order Windows carries them out: the delayed-move list,
// then the "rename" section.
std::vector<PendingOperation> ReadPendingOperations();

// Whether a file will be there after the next start of Windows: the operations replayed, in
// order, over the files as they are now (a rename does not replace a file that exists, as
// the setup's renames are scheduled). Paths compare by the code page, letter case aside.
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

// True when path lies inside folder (a full path without a trailing backslash), letter case
// aside.
bool IsInsideFolder(const std::string& path, const std::string& folder);
