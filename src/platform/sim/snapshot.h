// A picture of the whole simulated machine at one moment (files with their bytes and
// attributes, links with their targets, registry keys and values with their types, the operations
// pending for the next start of Windows, running processes and their windows), the changes between
// two pictures, and the footprint: the part of the machine a program is allowed to change.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace sim {

class Machine;

struct Snapshot {
    struct File {
        std::string path; // canonical, case as stored: "C:\Program Files\Pictorva 6"
        bool folder = false;
        std::string data;
        std::uint32_t attributes = 0;
        std::string link; // a link: the target it names, as set (its own entries are the target's)
    };
    struct Value {
        std::string key; // full key path: "HKEY_LOCAL_MACHINE\SOFTWARE\..."
        std::string name;
        std::uint32_t type = 0;
        std::string data;
    };
    struct Process {
        std::vector<std::string> windows; // titles, in the enumeration order
    };

    // By folded path (and, for values, folded key path, a backslash and the folded name), so
    // that two pictures line up whatever letter case the program used.
    std::map<std::string, File> files;
    std::map<std::string, std::string> keys; // folded path -> full key path
    std::map<std::string, Value> values;
    std::map<std::uint32_t, Process> processes; // the running ones, by id

    static Snapshot Of(const Machine& machine);
};

// One difference between two pictures.
struct Change {
    enum class Kind { Added, Removed, Changed };
    enum class What { File, Folder, Key, Value, PendingOperations, Process };
    Kind kind = Kind::Changed;
    What what = What::File;
    std::string path;   // the file, folder or key; for a value its key; for a process its id
    std::string name;   // a value's name ("" for the default value)
    std::string detail; // what differs, for people

    std::string Describe() const;
};

// What changed from before to after, files first, then keys, values and processes.
std::vector<Change> Compare(const Snapshot& before, const Snapshot& after);

// The places a program may change. Paths and keys are named as the program names them and
// resolved against the machine once, when they are added.
class Footprint {
  public:
    explicit Footprint(const Machine& machine) : machine_(machine) {}

    // A folder and everything in it.
    void AddTree(const std::string& folder);
    // One file or folder by itself (a folder's other entries are not included).
    void AddPath(const std::string& path);
    // Files in a folder whose names match a wildcard pattern ("uni*.tmp").
    void AddPattern(const std::string& folder, const std::string& pattern);
    // A key with its values and every key below it.
    void AddKeyTree(platform::RegKey root, const std::string& path);
    // A key by itself and its own values.
    void AddKey(platform::RegKey root, const std::string& path);
    // One value of a key.
    void AddValue(platform::RegKey root, const std::string& key, const char* name);
    // A process that may be ended (or whose windows may change).
    void AddProcess(std::uint32_t processId);

    bool Covers(const Change& change) const;
    // The changes that lie outside the footprint.
    std::vector<Change> Outside(const std::vector<Change>& changes) const;

  private:
    std::string FoldedPath(const std::string& path) const;
    std::string FoldedKey(platform::RegKey root, const std::string& path) const;

    const Machine& machine_;
    std::vector<std::string> trees_, paths_, keyTrees_, keys_, values_;
    std::vector<std::pair<std::string, std::string>> patterns_; // folded folder, pattern
    std::vector<std::string> processes_;
};

} // namespace sim
