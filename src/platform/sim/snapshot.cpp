// Pictures of the simulated machine and their differences, for tests that must know
// everything a run changed (and that nothing else changed).
#include "platform/sim/snapshot.h"

#include <algorithm>
#include <cstdio>

#include "platform/delayed_move.h"
#include "platform/sim/machine.h"
#include "platform/sim/processes.h"

namespace sim {
namespace {

// Only HKEY_USERS gets its own name; every other root value is printed as HKEY_LOCAL_MACHINE.
const char* RootName(platform::RegKey root) {
    return root == platform::kUsers ? "HKEY_USERS" : "HKEY_LOCAL_MACHINE";
}

// Walks the tree depth-first; entries are keyed by folded path, so comparing two snapshots ignores
// the case of names while each File keeps the case as shown.
void AddFiles(const Machine& machine, const FsNode& node, const std::string& path,
              Snapshot& snapshot) {
    for (const auto& [key, child] : node.children) {
        const std::string childPath = path + "\\" + child->name;
        Snapshot::File file;
        file.path = childPath;
        file.folder = child->folder;
        file.attributes = child->attributes;
        file.link = child->linkTarget;
        if (!child->folder)
            file.data = *child->data;
        snapshot.files[machine.Lower(childPath)] = file;
        // A folder link holds no entries of its own: its target's are pictured where they are.
        if (child->folder)
            AddFiles(machine, *child, childPath, snapshot);
    }
}

// Values are keyed by folded key path plus folded value name; a deleted subkey is skipped together
// with everything beneath it.
void AddKeys(const Machine& machine, const RegNode& node, const std::string& path,
             Snapshot& snapshot) {
    for (const auto& [folded, value] : node.values)
        snapshot.values[machine.Lower(path) + "\\" + folded] =
            Snapshot::Value{path, value.name, value.type, value.data};
    for (const auto& child : node.subkeys) {
        if (child->deleted)
            continue;
        const std::string childPath = path + "\\" + child->name;
        snapshot.keys[machine.Lower(childPath)] = childPath;
        AddKeys(machine, *child, childPath, snapshot);
    }
}

// Bytes as people read them: printable text as it is, anything else as \xNN.
std::string Printable(const std::string& bytes, std::size_t limit = 160) {
    // Example: the bytes "A", newline give "A\x0A"; 200 bytes with the default limit show the
    // first 160 and end with "... (200 bytes)".
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 32 && c < 127) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    if (bytes.size() > limit)
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

// Links are described by their target, folders by their attributes, files by size, attributes and
// their first 60 bytes.
std::string FileDetail(const Snapshot::File& file) {
    if (!file.link.empty())
        return std::string(file.folder ? "folder" : "file") + " link to " + file.link;
    if (file.folder)
        return "attributes " + std::to_string(file.attributes);
    return std::to_string(file.data.size()) + " bytes, attributes " +
           std::to_string(file.attributes) + ": " + Printable(file.data, 60);
}

std::string ValueDetail(const Snapshot::Value& value) {
    return "type " + std::to_string(value.type) + ": " + Printable(value.data);
}

// The key path is compared ignoring letter case by setting bit 0x20 on both sides; the value name
// must match exactly.
bool IsPendingOperations(const Snapshot::Value& value) {
    static const std::string kKey =
        std::string("HKEY_LOCAL_MACHINE\\") + platform::kSessionManagerKey;
    return value.name == platform::kPendingRenamesValue && value.key.size() == kKey.size() &&
           std::equal(kKey.begin(), kKey.end(), value.key.begin(),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

// Matches name from n against pattern from p: '?' takes exactly one character, '*' tries every
// length from none up to the rest of the name, so "*.tmp" against "a.tmp" succeeds when '*' takes
// "a".
bool Matches(const std::string& pattern, std::size_t p, const std::string& name, std::size_t n) {
    while (p < pattern.size()) {
        if (pattern[p] == '*') {
            for (std::size_t rest = n; rest <= name.size(); ++rest) {
                if (Matches(pattern, p + 1, name, rest))
                    return true;
            }
            return false;
        }
        if (n >= name.size() || (pattern[p] != '?' && pattern[p] != name[n]))
            return false;
        ++p;
        ++n;
    }
    return n == name.size();
}

// True when path is folder itself or lies inside it (both folded).
bool Within(const std::string& path, const std::string& folder) {
    // The separator test keeps a folder from covering a sibling that only starts with its name:
    // "c:\a" covers "c:\a\b" but not "c:\ab".
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '\\');
}

} // namespace

// Pictures every drive from its root, the HKEY_LOCAL_MACHINE and HKEY_USERS trees, and each
// running process with its window titles.
Snapshot Snapshot::Of(const Machine& machine) {
    Snapshot snapshot;
    for (const auto& [letter, root] : machine.drives_) {
        const std::string path(1, letter);
        AddFiles(machine, *root, path + ":", snapshot);
    }
    for (platform::RegKey root : {platform::kLocalMachine, platform::kUsers}) {
        auto node = machine.RootNode(root);
        if (node)
            AddKeys(machine, *node, RootName(root), snapshot);
    }
    // Processes() is reached through a const_cast because it is called on the machine given as
    // const.
    auto& processes = const_cast<Machine&>(machine).Processes();
    for (std::uint32_t id : processes.Running()) {
        Process process;
        for (const auto& window : processes.windows) {
            if (window.processId == id)
                process.windows.push_back(window.title);
        }
        snapshot.processes[id] = process;
    }
    return snapshot;
}

std::string Change::Describe() const {
    // Both tables are indexed by the enum's value, so their order must follow the order of
    // Change::Kind and Change::What.
    static const char* const kKinds[] = {"added", "removed", "changed"};
    static const char* const kWhats[] = {"file",   "folder", "key", "value", "pending operations",
                                         "process"};
    std::string text = std::string(kKinds[static_cast<int>(kind)]) + " " +
                       kWhats[static_cast<int>(what)] + " " + path;
    if (what == What::Value)
        text += " [" + (name.empty() ? std::string("(default)") : name) + "]";
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

std::vector<Change> Compare(const Snapshot& before, const Snapshot& after) {
    std::vector<Change> changes;
    using Kind = Change::Kind;
    using What = Change::What;

    // The snapshot maps are ordered by folded key, so the list comes out grouped: files removed or
    // changed, files added, keys, values, then processes, each group in key order.
    for (const auto& [key, file] : before.files) {
        auto now = after.files.find(key);
        const What what = file.folder ? What::Folder : What::File;
        if (now == after.files.end()) {
            changes.push_back({Kind::Removed, what, file.path, "", FileDetail(file)});
        } else if (now->second.folder != file.folder || now->second.data != file.data ||
                   now->second.attributes != file.attributes || now->second.link != file.link) {
            // A changed entry is reported with the later snapshot's path and folder flag, so a
            // file that became a folder shows as a folder.
            changes.push_back({Kind::Changed, now->second.folder ? What::Folder : What::File,
                               now->second.path, "",
                               FileDetail(file) + " -> " + FileDetail(now->second)});
        }
    }
    for (const auto& [key, file] : after.files) {
        if (before.files.count(key) == 0)
            changes.push_back({Kind::Added, file.folder ? What::Folder : What::File, file.path, "",
                               FileDetail(file)});
    }

    // Keys are compared only for being there or not; what they hold shows up as value changes.
    for (const auto& [key, path] : before.keys) {
        if (after.keys.count(key) == 0)
            changes.push_back({Kind::Removed, What::Key, path, "", ""});
    }
    for (const auto& [key, path] : after.keys) {
        if (before.keys.count(key) == 0)
            changes.push_back({Kind::Added, What::Key, path, "", ""});
    }

    auto whatOf = [](const Snapshot::Value& value) {
        return IsPendingOperations(value) ? What::PendingOperations : What::Value;
    };
    for (const auto& [key, value] : before.values) {
        auto now = after.values.find(key);
        if (now == after.values.end()) {
            changes.push_back(
                {Kind::Removed, whatOf(value), value.key, value.name, ValueDetail(value)});
        } else if (now->second.type != value.type || now->second.data != value.data) {
            changes.push_back({Kind::Changed, whatOf(value), value.key, value.name,
                               ValueDetail(value) + " -> " + ValueDetail(now->second)});
        }
    }
    for (const auto& [key, value] : after.values) {
        if (before.values.count(key) == 0)
            changes.push_back(
                {Kind::Added, whatOf(value), value.key, value.name, ValueDetail(value)});
    }

    for (const auto& [id, process] : before.processes) {
        auto now = after.processes.find(id);
        if (now == after.processes.end())
            changes.push_back({Kind::Removed, What::Process, std::to_string(id), "", "ended"});
        else if (now->second.windows != process.windows)
            changes.push_back({Kind::Changed, What::Process, std::to_string(id), "", "windows"});
    }
    for (const auto& [id, process] : after.processes) {
        if (before.processes.count(id) == 0)
            changes.push_back({Kind::Added, What::Process, std::to_string(id), "", "started"});
    }
    return changes;
}

// Goes through the machine's own path resolution when it succeeds, so a path given to the
// footprint folds to the same text the snapshot records; otherwise the path is only lowered.
std::string Footprint::FoldedPath(const std::string& path) const {
    auto resolved = machine_.Resolve(path);
    return machine_.Lower(resolved ? resolved->Text() : path);
}

// The user and classes roots are written under the two roots a snapshot pictures, so kCurrentUser
// with "Software\X" becomes "hkey_users\" plus the lowered user SID plus "\software\x".
std::string Footprint::FoldedKey(platform::RegKey root, const std::string& path) const {
    std::string text;
    switch (root) {
    case platform::kCurrentUser:
        text = "HKEY_USERS\\" + machine_.currentUserSid;
        break;
    case platform::kClassesRoot:
        text = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes";
        break;
    default:
        text = RootName(root);
        break;
    }
    for (const auto& part : machine_.SplitKeyPath(path))
        text += "\\" + part;
    return machine_.Lower(text);
}

void Footprint::AddTree(const std::string& folder) {
    trees_.push_back(FoldedPath(folder));
}

void Footprint::AddPath(const std::string& path) {
    paths_.push_back(FoldedPath(path));
}

void Footprint::AddPattern(const std::string& folder, const std::string& pattern) {
    patterns_.emplace_back(FoldedPath(folder), machine_.Lower(pattern));
}

void Footprint::AddKeyTree(platform::RegKey root, const std::string& path) {
    keyTrees_.push_back(FoldedKey(root, path));
}

void Footprint::AddKey(platform::RegKey root, const std::string& path) {
    keys_.push_back(FoldedKey(root, path));
}

// A null name stands for the default value, stored after the key path as an empty last part.
void Footprint::AddValue(platform::RegKey root, const std::string& key, const char* name) {
    values_.push_back(FoldedKey(root, key) + "\\" + machine_.Lower(name ? name : ""));
}

void Footprint::AddProcess(std::uint32_t processId) {
    processes_.push_back(std::to_string(processId));
}

// A change is covered when the footprint names it: processes by id, files by tree, exact path or a
// pattern in one folder, and keys and values by key tree or exact key.
bool Footprint::Covers(const Change& change) const {
    using What = Change::What;
    if (change.what == What::Process)
        return std::find(processes_.begin(), processes_.end(), change.path) != processes_.end();
    if (change.what == What::File || change.what == What::Folder) {
        const std::string path = machine_.Lower(change.path);
        for (const auto& tree : trees_) {
            if (Within(path, tree))
                return true;
        }
        for (const auto& exact : paths_) {
            if (path == exact)
                return true;
        }
        // Patterns apply only to entries directly in their folder: with "c:\tmp" and "*.log",
        // "c:\tmp\a.log" is covered but "c:\tmp\sub\a.log" is not.
        const std::size_t slash = path.rfind('\\');
        for (const auto& [folder, pattern] : patterns_) {
            if (slash != std::string::npos && path.compare(0, slash, folder) == 0 &&
                slash == folder.size() && Matches(pattern, 0, path.substr(slash + 1), 0))
                return true;
        }
        return false;
    }
    const std::string key = machine_.Lower(change.path);
    for (const auto& tree : keyTrees_) {
        if (Within(key, tree))
            return true;
    }
    for (const auto& exact : keys_) {
        if (key == exact)
            return true;
    }
    // Value and pending-operation changes may also be covered by an exact key and value name; key
    // changes are not checked against the value list.
    if (change.what != What::Key) {
        const std::string value = key + "\\" + machine_.Lower(change.name);
        for (const auto& exact : values_) {
            if (value == exact)
                return true;
        }
    }
    return false;
}

// Keeps the order of the changes given, so the result reads in the same grouping as Compare's.
std::vector<Change> Footprint::Outside(const std::vector<Change>& changes) const {
    std::vector<Change> outside;
    for (const auto& change : changes) {
        if (!Covers(change))
            outside.push_back(change);
    }
    return outside;
}

} // namespace sim
