// The simulated machine's files and folders: entries made with their 8.3 aliases, a test's
// set-up (drives, folders, files, links) and inspection, and other processes' holds ending.
#include "platform/sim/machine.h"

#include "platform/files.h"

#include <stdexcept>

namespace sim {
namespace {

// A character an 8.3 name may not hold; an alias has an underscore in its place.
bool NotInShortNames(unsigned char c) {
    // Blanks and dots are not listed here, because IsShortName and the alias builder each deal
    // with them separately.
    return c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']';
}

// Whether the name is a valid 8.3 name as it stands (letter case aside): one to eight
// characters, then perhaps a dot and one to three more, without blanks, other dots or the
// characters an 8.3 name may not hold.
bool IsShortName(const Machine& machine, const std::string& name) {
    // Both counts are in bytes, so a two-byte character adds 2: "README.TXT" gives base 6 and
    // extension 3 and passes, "a.b.c" fails at its second dot, and ".profile" fails because its
    // dot is at index 0.
    std::size_t base = 0, extension = 0;
    bool dot = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::size_t width = 1;
        // A lead byte with a byte after it takes that trail byte along, so a trail byte that
        // equals '.' is never read as a dot; a lead byte in last place counts as one ordinary
        // character.
        if (machine.IsLeadByte(c) && i + 1 < name.size()) {
            width = 2;
            ++i;
        } else if (c == '.') {
            if (dot || i == 0)
                return false;
            dot = true;
            continue;
        } else if (c == ' ' || NotInShortNames(c)) {
            return false;
        }
        (dot ? extension : base) += width;
    }
    // A trailing dot ("name.") has an empty extension and fails, and an empty name fails on base
    // 0.
    return base >= 1 && base <= 8 && extension <= 3 && !(dot && extension == 0);
}

} // namespace

// Every earlier entry under the same case-folded key is replaced, and an alias is made only when
// the name is not already a valid 8.3 name; "readme.txt" therefore keeps no alias at all, since
// IsShortName ignores letter case.
FsNode& Machine::PutEntry(FsNode& folder, const std::string& name, std::unique_ptr<FsNode> node) {
    node->name = name;
    node->shortName.clear();
    const std::string key = Lower(name);
    // Erasing before the alias search frees the replaced entry's alias, so the new entry can take
    // it back.
    folder.children.erase(key);
    if (!IsShortName(*this, name)) {
        // The characters an alias takes: no blanks or dots, upper case, an underscore for
        // those an 8.3 name may not hold; a two-byte character whole.
        auto usable = [&](const std::string& text, std::size_t limit) {
            std::string kept;
            for (std::size_t i = 0; i < text.size(); ++i) {
                auto c = static_cast<unsigned char>(text[i]);
                // A two-byte character is kept only when both of its bytes fit; otherwise the text
                // ends just before it.
                if (IsLeadByte(c) && i + 1 < text.size()) {
                    if (kept.size() + 2 > limit)
                        break;
                    kept += text.substr(i++, 2);
                    continue;
                }
                // Blanks and dots are dropped and take up none of the limit.
                if (c == ' ' || c == '.')
                    continue;
                if (kept.size() + 1 > limit)
                    break;
                // Only ASCII lower-case letters are raised; every other byte is kept as it is.
                kept += NotInShortNames(c)       ? '_'
                        : (c >= 'a' && c <= 'z') ? char(c - 0x20)
                                                 : char(c);
            }
            return kept;
        };
        // The last dot splits stem from extension, but a dot at index 0 is not an extension. For
        // example, "My Document.text" gives stem "MYDOCU" and extension "TEX", and ".config" is
        // used whole as the stem.
        const std::size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0;
        std::string stem = usable(hasExtension ? name.substr(0, dot) : name, 6);
        const std::string extension = hasExtension ? usable(name.substr(dot + 1), 3) : "";
        // A name made only of blanks and dots, such as "...", leaves nothing, so the alias becomes
        // "_~1".
        if (stem.empty())
            stem = "_";
        // "~1", then "~2"... on a clash (Windows turns to a checksum of the name after the
        // fourth; the sim keeps counting, the stem giving way to the digits).
        for (unsigned number = 1;; ++number) {
            const std::string tail = "~" + std::to_string(number);
            // The stem is cut again so that stem plus tail stays within 8: at number 10 the tail
            // "~10" leaves 5, giving "MYDOC~10.TEX".
            std::string alias = usable(stem, 8 - tail.size()) + tail;
            if (!extension.empty())
                alias += "." + extension;
            std::string unused;
            // ChildOf matches a long name first and then, because every candidate holds a tilde,
            // an existing alias, so a clash with either one moves on to the next number.
            if (ChildOf(folder, alias, &unused) == nullptr) {
                node->shortName = alias;
                break;
            }
        }
    }
    auto& slot = folder.children[key];
    slot = std::move(node);
    return *slot;
}

// Adding a drive a second time replaces its whole tree; the root keeps the letter as given in its
// name.
void Machine::AddDrive(char letter) {
    auto root = std::make_unique<FsNode>();
    root->folder = true;
    root->name = std::string(1, letter) + ":";
    root->attributes = platform::kAttrDirectory;
    // Clearing bit 0x20 turns 'c' into 'C', the same upper-case key that Resolve and Reach look
    // up.
    drives_[static_cast<char>(letter & ~0x20)] = std::move(root);
}

// Missing folders are made along the way and existing ones are kept; the drive must already have
// been added.
FsNode& Machine::AddFolder(const std::string& path) {
    auto resolved = Resolve(path);
    if (!resolved)
        throw std::invalid_argument("not a valid path: " + path);
    auto drive = drives_.find(resolved->drive);
    if (drive == drives_.end())
        throw std::invalid_argument("no such drive: " + path);
    FsNode* node = drive->second.get();
    for (const auto& part : resolved->parts) {
        std::string key;
        FsNode* child = ChildOf(*node, part, &key);
        if (child == nullptr) {
            auto folder = std::make_unique<FsNode>();
            folder->folder = true;
            folder->attributes = platform::kAttrDirectory;
            child = &PutEntry(*node, part, std::move(folder));
        }
        // Set-up never follows links, so a link on the way is refused even when it leads to a
        // folder.
        if (child->IsLink())
            throw std::invalid_argument("a link stands in the way: " + path);
        if (!child->folder)
            throw std::invalid_argument("a file stands in the way: " + path);
        node = child;
    }
    return *node;
}

// An existing file keeps its name and alias and gets new contents and attributes; parent folders
// are made first.
FsNode& Machine::AddFile(const std::string& path, const std::string& contents,
                         std::uint32_t attributes) {
    auto resolved = Resolve(path);
    // A drive root (no parts) cannot be a file.
    if (!resolved || resolved->parts.empty())
        throw std::invalid_argument("not a valid file path: " + path);
    ResolvedPath parentPath = *resolved;
    parentPath.parts.pop_back();
    // The parent goes back through Resolve as text; with no parts left, Text gives "C:\".
    FsNode& parent = AddFolder(parentPath.Text());
    std::string key;
    FsNode* file = ChildOf(parent, resolved->parts.back(), &key);
    if (file != nullptr && (file->folder || file->IsLink()))
        throw std::invalid_argument("a folder or a link stands in the way: " + path);
    if (file == nullptr)
        file = &PutEntry(parent, resolved->parts.back(), std::make_unique<FsNode>());
    *file->data = contents;
    file->attributes = attributes;
    return *file;
}

// The link's name must be free. Its target is stored as text and resolved only when Reach follows
// it, relative targets from the link's own folder.
FsNode& Machine::AddLink(const std::string& path, const std::string& target, bool folder) {
    auto resolved = Resolve(path);
    if (!resolved || resolved->parts.empty() || target.empty())
        throw std::invalid_argument("not a valid link: " + path);
    ResolvedPath parentPath = *resolved;
    parentPath.parts.pop_back();
    FsNode& parent = AddFolder(parentPath.Text());
    std::string key;
    if (ChildOf(parent, resolved->parts.back(), &key) != nullptr)
        throw std::invalid_argument("something stands in the way: " + path);
    auto link = std::make_unique<FsNode>();
    link->folder = folder;
    link->linkTarget = target;
    // The reparse-point bit marks the link, with the directory or archive bit set according to the
    // kind of link.
    link->attributes =
        (folder ? platform::kAttrDirectory : platform::kAttrArchive) | platform::kAttrReparsePoint;
    return PutEntry(parent, resolved->parts.back(), std::move(link));
}

FsNode& Machine::AddFolderLink(const std::string& path, const std::string& target) {
    return AddLink(path, target, true);
}

FsNode& Machine::AddFileLink(const std::string& path, const std::string& target) {
    return AddLink(path, target, false);
}

// Find follows links, so a link to a file counts as a file, and a link that leads nowhere counts
// as neither a file nor a folder.
bool Machine::IsFile(const std::string& path) const {
    const FsNode* node = Find(path);
    return node && !node->folder;
}

bool Machine::IsFolder(const std::string& path) const {
    const FsNode* node = Find(path);
    return node && node->folder;
}

// A missing path, a folder and an empty file all give the same empty text.
std::string Machine::FileText(const std::string& path) const {
    const FsNode* node = Find(path);
    return node && !node->folder ? *node->data : std::string();
}

// FindEntry follows links earlier on the path but not the last component, so the link itself is
// looked at.
bool Machine::IsLink(const std::string& path) const {
    const FsNode* node = FindEntry(path);
    return node && node->IsLink();
}

std::string Machine::LinkTarget(const std::string& path) const {
    const FsNode* node = FindEntry(path);
    // The target comes back as stored by AddLink, not resolved.
    return node ? node->linkTarget : std::string();
}

std::string Machine::ShortName(const std::string& path) const {
    const FsNode* node = FindEntry(path);
    if (node == nullptr)
        return std::string();
    // A name that needed no alias is its own 8.3 name and is returned in its stored letter case.
    return node->shortName.empty() ? node->name : node->shortName;
}

// Long names come in the order of the children keys, which are the case-folded names; a missing
// path or a file gives an empty list.
std::vector<std::string> Machine::List(const std::string& folder) const {
    std::vector<std::string> names;
    const FsNode* node = Find(folder);
    if (node && node->folder) {
        for (const auto& [key, child] : node->children)
            names.push_back(child->name);
    }
    return names;
}

namespace {

void EndHoldsBelow(FsNode& node, std::uint32_t processId) {
    // A process id of 0 ends every hold; any other id ends only that process's holds.
    if (processId == 0 || node.holder == processId) {
        node.hold = Hold::None;
        node.holder = 0;
    }
    // The walk goes through children only and never through link targets, so it visits each stored
    // entry once.
    for (auto& [key, child] : node.children)
        EndHoldsBelow(*child, processId);
}

} // namespace

void Machine::EndHolds(std::uint32_t processId) {
    for (auto& [letter, root] : drives_)
        EndHoldsBelow(*root, processId);
}

} // namespace sim
