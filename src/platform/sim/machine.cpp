// The simulated machine's model: drives and folders, the registry hives, the code page and
// the failures a test injects. The platform calls of the sim build live beside it, one file
// per service.
#include "platform/sim/machine.h"

#include "platform/files.h"
#include "platform/sim/processes.h"
#include "platform/sim/recorded_calls.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <stdexcept>

namespace sim {
namespace {

// Machines stack: each one remembers the machine that was active before it and restores it when
// destroyed. They must therefore end in reverse order of creation, which the destructor asserts.
Machine* activeMachine = nullptr;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character an 8.3 name may not hold; an alias has an underscore in its place.
bool NotInShortNames(unsigned char c) {
    return c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']';
}

// Whether the name is a valid 8.3 name as it stands (letter case aside): one to eight
// characters, then perhaps a dot and one to three more, without blanks, other dots or the
// characters an 8.3 name may not hold.
bool IsShortName(const Machine& machine, const std::string& name) {
    std::size_t base = 0, extension = 0;
    bool dot = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        std::size_t width = 1;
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
    return base >= 1 && base <= 8 && extension <= 3 && !(dot && extension == 0);
}

std::uint32_t PlainAttributes(const FsNode& node) {
    if (node.folder)
        return node.attributes | platform::kAttrDirectory;
    return node.attributes == 0 ? platform::kAttrNormal : node.attributes;
}

} // namespace

std::shared_ptr<RegNode> RegNode::Find(const std::string& folded) const {
    for (const auto& key : subkeys) {
        if (!key->deleted && key->folded == folded)
            return key;
    }
    return nullptr;
}

std::string ResolvedPath::Text() const {
    std::string text(1, drive);
    text += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += '\\';
        text += parts[i];
    }
    return text;
}

// C:\Windows\System32 is made first, which creates C:\Windows on the way. The next AddFolder call
// then returns that existing folder, so its writers can be set.
Machine::Machine() {
    previous_ = activeMachine;
    activeMachine = this;

    AddDrive('C');
    AddFolder("C:\\Windows\\System32");
    AddFolder("C:\\Windows").writers = Writers::Administrators;
    AddFolder("C:\\Windows\\Temp").writers = Writers::Everyone;
    AddFolder("C:\\Program Files").writers = Writers::Administrators;

    // MakeKey copies adminOnlyWrite from parent to new child. The keys made below under these two
    // roots therefore start admin-only.
    hklm_ = std::make_shared<RegNode>();
    hklm_->adminOnlyWrite = true;
    hku_ = std::make_shared<RegNode>();
    hku_->adminOnlyWrite = true;
    MakeKey(platform::kLocalMachine, "SOFTWARE\\Classes");
    MakeKey(platform::kLocalMachine, "SYSTEM");
    MakeKey(platform::kUsers, ".DEFAULT\\Software");
    LoadUserHive(currentUserSid);
}

Machine::~Machine() {
    assert(activeMachine == this);
    if (processes_)
        processes_->EndAll(); // kept objects go while their machine is still the active one
    activeMachine = previous_;
}

Machine& Machine::Active() {
    if (activeMachine == nullptr)
        throw std::logic_error("no simulated machine is active");
    return *activeMachine;
}

bool Machine::HasActive() {
    return activeMachine != nullptr;
}

// ---- Code page ----

bool Machine::IsLeadByte(unsigned char c) const {
    // Only code page 932 has lead bytes here. Under any other code page every byte is a character
    // of its own.
    if (codePage == 932)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return false;
}

// ASCII capitals are lowered under every code page. Code page 1252 adds single-byte letters, for
// example 0xC9 becomes 0xE9, with 0xD7 left alone. Under 932, only the three lead-byte rows below
// are lowered, and each two-byte character is stepped over whole.
std::string Machine::Lower(const std::string& text) const {
    std::string result = text;
    for (std::size_t i = 0; i < result.size(); ++i) {
        auto c = static_cast<unsigned char>(result[i]);
        if (IsLeadByte(c) && i + 1 < result.size()) {
            auto t = static_cast<unsigned char>(result[i + 1]);
            // Full-width Latin, Greek and Cyrillic capitals have small letters in the
            // same lead-byte row; every other two-byte character stays as it is.
            if (c == 0x82 && t >= 0x60 && t <= 0x79)
                result[i + 1] = static_cast<char>(t + 0x21);
            else if (c == 0x83 && t >= 0x9F && t <= 0xB6)
                result[i + 1] = static_cast<char>(t + 0x20);
            else if (c == 0x84 && t >= 0x40 && t <= 0x60) {
                // Example: a trail byte of 0x4E becomes 0x7E, while 0x4F becomes 0x80 rather than
                // 0x7F. From 0x4F onward every capital shifts one further.
                int small = t + 0x30;
                if (small >= 0x7F)
                    ++small; // the row skips 0x7F
                result[i + 1] = static_cast<char>(small);
            }
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            result[i] = static_cast<char>(c + 0x20);
        } else if (codePage == 1252) {
            if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
                result[i] = static_cast<char>(c + 0x20);
            else if (c == 0x8A || c == 0x8C || c == 0x8E)
                result[i] = static_cast<char>(c + 0x10);
            else if (c == 0x9F)
                result[i] = static_cast<char>(0xFF);
        }
    }
    return result;
}

// ---- Files and folders ----

std::optional<ResolvedPath> Machine::Resolve(const std::string& path) const {
    // Gives nullopt for an empty path, a prefix naming no drive, a relative path with no usable
    // current folder, an invalid character, or a result of more than 259 characters.
    if (path.empty())
        return std::nullopt;

    // A device path: "\\?\" before a drive's path names that path verbatim, "\\.\" (and
    // "\\?\" spelled with a "/") one parsed as any other. A server's share, a volume or any
    // other device does not exist on this machine.
    std::string text = path;
    bool verbatim = false;
    // Examples: "\\?\C:\a" is verbatim, "\\.\C:/a" is parsed as "C:/a", and "\\server\share"
    // fails.
    if (path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        if (path.size() < 4 || (path[2] != '?' && path[2] != '.') || !IsSeparator(path[3]))
            return std::nullopt;
        verbatim = path.compare(0, 4, "\\\\?\\") == 0;
        text = path.substr(4);
        if (text.size() < 3 || !IsDriveLetter(text[0]) || text[1] != ':' ||
            !(verbatim ? text[2] == '\\' : IsSeparator(text[2])))
            return std::nullopt;
    }

    ResolvedPath base;
    std::size_t pos = 0;
    bool absolute = false;
    const bool hasDrive = text.size() >= 2 && text[1] == ':' && IsDriveLetter(text[0]);
    if (hasDrive) {
        // Clearing bit 0x20 turns a lower-case drive letter into upper case, so "c:" and "C:"
        // reach the same drive.
        base.drive = static_cast<char>(text[0] & ~0x20);
        pos = 2;
        absolute = pos < text.size() && IsSeparator(text[pos]);
        // Example: with the current folder at C:\Work, "C:x" becomes C:\Work\x. "D:x" becomes
        // D:\x.
        if (!absolute && (currentDirectory.empty() || (currentDirectory[0] & ~0x20) != base.drive))
            absolute = true; // another drive's own current folder is its root
    } else if (IsSeparator(text[0])) {
        base.drive =
            currentDirectory.empty() ? 'C' : static_cast<char>(currentDirectory[0] & ~0x20);
        absolute = true;
    } else {
        // A plain relative name needs a current folder that resolves and has a separator after its
        // drive. Otherwise the path fails.
        auto current = Resolve(currentDirectory);
        if (!current || !IsSeparator(currentDirectory.size() > 2 ? currentDirectory[2] : '\\'))
            return std::nullopt;
        base = *current;
    }
    if (!absolute && hasDrive) {
        auto current = Resolve(currentDirectory);
        if (current)
            base = *current;
    }

    std::string part;
    bool valid = true;
    // A verbatim path keeps every component as it stands; others lose "." and "..", which
    // climb, and trailing dots and blanks, which Windows drops.
    auto flush = [&](bool atEnd) {
        // Verbatim rules: "." and ".." fail, and so does an empty component between two
        // separators. An empty last component is allowed, so "\\?\C:\a\" still works.
        if (verbatim) {
            if (part == "." || part == ".." || (part.empty() && !atEnd))
                valid = false;
            else if (!part.empty())
                base.parts.push_back(part);
        } else if (part.empty() || part == ".") {
        } else if (part == "..") {
            if (!base.parts.empty())
                base.parts.pop_back();
        } else {
            // Example: "a.. " becomes "a". A component of only dots and blanks, such as "...",
            // trims to nothing and is dropped.
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
            if (!part.empty())
                base.parts.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = pos; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A trail byte goes into the name even when it equals '\\', so a two-byte character never
        // splits a component.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            part += text[i];
            part += text[i + 1];
            ++i;
        } else if (text[i] == '\\' || (text[i] == '/' && !verbatim)) {
            // The separator just after "C:" flushes nothing. In a verbatim path it would otherwise
            // flush an empty component and fail the path.
            if (i > pos)
                flush(false);
        } else {
            // A '/' only reaches here in a verbatim path. A ':' only reaches here past the drive.
            if (c < 32 || c == '"' || c == '<' || c == '>' || c == '|' || c == ':' || c == '*' ||
                c == '?' || c == '/')
                return std::nullopt; // not a valid name (wildcards are the search's business)
            part += text[i];
        }
    }
    flush(true);
    if (!valid)
        return std::nullopt;

    // The ANSI calls take paths of at most 259 characters.
    if (base.Text().size() > 259 || path.size() > 259)
        return std::nullopt;
    return base;
}

// Both outcomes set *key: to the found entry's key, or to the folded name when nothing matches.
// Callers use it to add or erase the entry.
FsNode* Machine::ChildOf(const FsNode& folder, const std::string& part, std::string* key) const {
    std::string folded = Lower(part);
    auto child = folder.children.find(folded);
    // Windows' aliases all hold a tilde; only such a name can be one.
    if (child == folder.children.end() && folded.find('~') != std::string::npos) {
        child =
            std::find_if(folder.children.begin(), folder.children.end(), [&](const auto& entry) {
                return !entry.second->shortName.empty() && Lower(entry.second->shortName) == folded;
            });
    }
    if (child == folder.children.end()) {
        *key = folded;
        return nullptr;
    }
    *key = child->first;
    return child->second.get();
}

// Walks the folders, splicing in each link's target, and builds real, the path with every followed
// link replaced. With followLast false, a link in the last place is returned as itself. On any
// error, node, folder and real are cleared and error is set.
Reached Machine::Reach(const ResolvedPath& path, bool followLast) {
    Reached reached;
    std::deque<std::string> parts(path.parts.begin(), path.parts.end());
    reached.real.drive = path.drive;
    auto drive = drives_.find(path.drive);
    if (drive == drives_.end()) {
        reached.error = kErrorPathNotFound;
        return reached;
    }
    if (parts.empty()) {
        reached.node = drive->second.get();
        return reached;
    }
    FsNode* folder = drive->second.get();
    int links = 0;
    while (!parts.empty()) {
        const std::string part = parts.front();
        parts.pop_front();
        std::string key;
        FsNode* child = ChildOf(*folder, part, &key);
        const bool last = parts.empty();
        if (child != nullptr && child->IsLink() && (!last || followLast)) {
            // Counts every link followed on the walk, not just those in a chain. Passing the limit
            // fails with kErrorCantResolveFilename.
            if (++links > (system.linksAsWine ? kMaxLinksOnAPathUnderWine : kMaxLinksOnAPath)) {
                reached = Reached();
                reached.error = kErrorCantResolveFilename;
                return reached;
            }
            // A relative target is taken from the link's own folder.
            const std::string& target = child->linkTarget;
            // A relative target has no drive and no leading separator. Example: a link at C:\a\l
            // with target "x\y" resolves as C:\a\x\y, since real holds only C:\a at this point.
            const bool relative = !(target.size() >= 2 && target[1] == ':') &&
                                  !(!target.empty() && IsSeparator(target[0]));
            const std::optional<ResolvedPath> next =
                Resolve(relative ? reached.real.Text() + "\\" + target : target);
            auto nextDrive = next ? drives_.find(next->drive) : drives_.end();
            if (nextDrive == drives_.end()) {
                reached = Reached();
                reached.error = kErrorPathNotFound;
                return reached;
            }
            // The walk restarts at the target's drive root, with the target's parts in front of
            // those not yet walked. Example: C:\a\l\f, where l points to D:\t, continues as
            // D:\t\f.
            parts.insert(parts.begin(), next->parts.begin(), next->parts.end());
            folder = nextDrive->second.get();
            reached.real.drive = next->drive;
            reached.real.parts.clear();
            if (parts.empty()) { // a link to a drive's root
                reached.folder = nullptr;
                reached.node = folder;
                return reached;
            }
            continue;
        }
        // The last component may not exist: node is then nullptr, while folder, key and name (as
        // typed) still let callers create it there. An existing entry gives its stored spelling
        // instead.
        if (last) {
            reached.folder = folder;
            reached.node = child;
            reached.key = key;
            reached.name = child != nullptr ? child->name : part;
            reached.real.parts.push_back(reached.name);
            return reached;
        }
        // A missing or file component before the end means the path cannot be reached.
        if (child == nullptr || !child->folder) {
            reached = Reached();
            reached.error = kErrorPathNotFound;
            return reached;
        }
        folder = child;
        reached.real.parts.push_back(child->name);
    }
    return reached;
}

Reached Machine::Reach(const std::string& path, bool followLast) {
    auto resolved = Resolve(path);
    if (!resolved) {
        Reached reached;
        reached.error = kErrorPathNotFound;
        return reached;
    }
    return Reach(*resolved, followLast);
}

FsNode* Machine::Node(const ResolvedPath& path) {
    return Reach(path, true).node;
}

FsNode* Machine::Find(const std::string& path) {
    return Reach(path, true).node;
}

const FsNode* Machine::Find(const std::string& path) const {
    return const_cast<Machine*>(this)->Find(path);
}

// Unlike Find, this does not follow a link in the last place, so it returns the link entry itself.
FsNode* Machine::FindEntry(const std::string& path) {
    return Reach(path, false).node;
}

const FsNode* Machine::FindEntry(const std::string& path) const {
    return const_cast<Machine*>(this)->FindEntry(path);
}

FsNode* Machine::FindParentFolder(const ResolvedPath& path) {
    if (path.parts.empty())
        return nullptr;
    return Reach(path, false).folder;
}

std::uint32_t Machine::ShownAttributes(const std::string& path) {
    const FsNode* entry = FindEntry(path);
    return entry == nullptr ? platform::kInvalidAttributes : ShownAttributes(*entry, path);
}

// Plain attributes are used unless the entry is a link and links behave as under Wine. In that
// case a broken link reads as kInvalidAttributes. A link to a folder reads as that folder plus
// kAttrReparsePoint, and a link to a file reads as that file.
std::uint32_t Machine::ShownAttributes(const FsNode& entry, const std::string& path) {
    if (!entry.IsLink() || !system.linksAsWine)
        return PlainAttributes(entry);
    // Wine describes what the link reaches, a folder marked as a reparse point.
    const FsNode* target = Find(path);
    if (target == nullptr)
        return platform::kInvalidAttributes;
    return PlainAttributes(*target) | (target->folder ? platform::kAttrReparsePoint : 0);
}

// Replaces any entry with the same folded name. A name that is not a valid 8.3 name gets a
// generated alias, and every other name has its alias cleared.
FsNode& Machine::PutEntry(FsNode& folder, const std::string& name, std::unique_ptr<FsNode> node) {
    node->name = name;
    node->shortName.clear();
    const std::string key = Lower(name);
    folder.children.erase(key);
    if (!IsShortName(*this, name)) {
        // The characters an alias takes: no blanks or dots, upper case, an underscore for
        // those an 8.3 name may not hold; a two-byte character whole.
        auto usable = [&](const std::string& text, std::size_t limit) {
            std::string kept;
            for (std::size_t i = 0; i < text.size(); ++i) {
                auto c = static_cast<unsigned char>(text[i]);
                if (IsLeadByte(c) && i + 1 < text.size()) {
                    if (kept.size() + 2 > limit)
                        break;
                    kept += text.substr(i++, 2);
                    continue;
                }
                if (c == ' ' || c == '.')
                    continue;
                if (kept.size() + 1 > limit)
                    break;
                kept += NotInShortNames(c)       ? '_'
                        : (c >= 'a' && c <= 'z') ? char(c - 0x20)
                                                 : char(c);
            }
            return kept;
        };
        // The extension follows the last dot. A leading dot does not count, so ".profile" has no
        // extension.
        const std::size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0;
        std::string stem = usable(hasExtension ? name.substr(0, dot) : name, 6);
        const std::string extension = hasExtension ? usable(name.substr(dot + 1), 3) : "";
        if (stem.empty())
            stem = "_";
        // "~1", then "~2"... on a clash (Windows turns to a checksum of the name after the
        // fourth; the sim keeps counting, the stem giving way to the digits).
        for (unsigned number = 1;; ++number) {
            // Example: "Long File Name.text" gives "LONGFI~1.TEX", or "LONGFI~2.TEX" when the
            // first is taken. At ten the tail "~10" leaves five characters, giving "LONGF~10.TEX".
            const std::string tail = "~" + std::to_string(number);
            std::string alias = usable(stem, 8 - tail.size()) + tail;
            if (!extension.empty())
                alias += "." + extension;
            std::string unused;
            // ChildOf matches long names and, since each alias holds a tilde, aliases too. The old
            // entry under this key is already erased, so it does not block its own alias.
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

void Machine::AddDrive(char letter) {
    auto root = std::make_unique<FsNode>();
    root->folder = true;
    root->name = std::string(1, letter) + ":";
    root->attributes = platform::kAttrDirectory;
    // Drives are keyed by upper-case letter, matching the letter Resolve produces.
    drives_[static_cast<char>(letter & ~0x20)] = std::move(root);
}

// Creates each missing folder on the way and reuses existing ones. It throws when a path component
// is a file or a link.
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
        if (child->IsLink())
            throw std::invalid_argument("a link stands in the way: " + path);
        if (!child->folder)
            throw std::invalid_argument("a file stands in the way: " + path);
        node = child;
    }
    return *node;
}

FsNode& Machine::AddFile(const std::string& path, const std::string& contents,
                         std::uint32_t attributes) {
    auto resolved = Resolve(path);
    if (!resolved || resolved->parts.empty())
        throw std::invalid_argument("not a valid file path: " + path);
    ResolvedPath parentPath = *resolved;
    parentPath.parts.pop_back();
    // The parent folders are made first, and a file already there is overwritten in place, keeping
    // its alias.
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
    // A link is marked as a reparse point, plus directory or archive by the kind of target it
    // stands for.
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

// Administrators may always change. A path that cannot be reached passes here, so the calling
// operation fails with its own error instead.
bool Machine::MayChange(const std::string& path) const {
    if (userIsAdministrator)
        return true;
    const Reached reached = const_cast<Machine*>(this)->Reach(path, false);
    if (reached.error != 0)
        return true; // the call fails for its own reasons
    return MayChange(reached.real);
}

// Starts from the drive root's rule. Each folder down the path replaces it unless it is AsAbove,
// and Nobody anywhere on the path denies even administrators. Example: C:\Windows\Temp\x takes
// Temp's Everyone over Windows' Administrators.
bool Machine::MayChange(const ResolvedPath& real) const {
    auto drive = drives_.find(real.drive);
    if (drive == drives_.end())
        return true;
    Writers rule = drive->second->writers;
    const FsNode* node = drive->second.get();
    for (const auto& part : real.parts) {
        // The walk stops at the first missing part or at a file, so a new entry takes the rule of
        // its deepest existing folder.
        auto child = node->folder ? node->children.find(Lower(part)) : node->children.end();
        if (child == node->children.end())
            break;
        node = child->second.get();
        if (node->writers == Writers::Nobody)
            return false;
        if (node->writers != Writers::AsAbove)
            rule = node->writers;
    }
    return userIsAdministrator || rule != Writers::Administrators;
}

bool Machine::IsFile(const std::string& path) const {
    const FsNode* node = Find(path);
    return node && !node->folder;
}

bool Machine::IsFolder(const std::string& path) const {
    const FsNode* node = Find(path);
    return node && node->folder;
}

std::string Machine::FileText(const std::string& path) const {
    const FsNode* node = Find(path);
    return node && !node->folder ? *node->data : std::string();
}

bool Machine::IsLink(const std::string& path) const {
    const FsNode* node = FindEntry(path);
    return node && node->IsLink();
}

std::string Machine::LinkTarget(const std::string& path) const {
    const FsNode* node = FindEntry(path);
    return node ? node->linkTarget : std::string();
}

std::string Machine::ShortName(const std::string& path) const {
    const FsNode* node = FindEntry(path);
    if (node == nullptr)
        return std::string();
    // Falls back to the long name when the entry has no alias, which is the case for a name
    // already in 8.3 form.
    return node->shortName.empty() ? node->name : node->shortName;
}

// Names come out in key order, by folded name, and carry their stored spelling.
std::vector<std::string> Machine::List(const std::string& folder) const {
    std::vector<std::string> names;
    const FsNode* node = Find(folder);
    if (node && node->folder) {
        for (const auto& [key, child] : node->children)
            names.push_back(child->name);
    }
    return names;
}

// ---- Registry ----

std::vector<std::string> Machine::SplitKeyPath(const std::string& path) const {
    // Splits at backslashes only, dropping empty parts, so "a\\b\" gives "a" and "b". A lead byte
    // keeps its trail byte even when that byte equals '\\'.
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        if (IsLeadByte(c) && i + 1 < path.size()) {
            part += path[i];
            part += path[++i];
        } else if (path[i] == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The current user's root is the key under HKU named by currentUserSid. The classes root is
// HKLM\SOFTWARE\Classes. Any other value is looked up among the open keys, and an unknown one
// gives nullptr.
std::shared_ptr<RegNode> Machine::RootNode(platform::RegKey root) const {
    switch (root) {
    case platform::kLocalMachine:
        return hklm_;
    case platform::kUsers:
        return hku_;
    case platform::kCurrentUser:
        return hku_->Find(Lower(currentUserSid));
    case platform::kClassesRoot: {
        auto software = hklm_->Find("software");
        return software ? software->Find("classes") : nullptr;
    }
    default: {
        auto open = openKeys.find(root);
        return open == openKeys.end() ? nullptr : open->second.node;
    }
    }
}

// Keys are matched without regard to letter case, and deleted keys are skipped. A missing root or
// part gives nullptr.
std::shared_ptr<RegNode> Machine::FindKey(platform::RegKey root, const std::string& path) const {
    auto node = RootNode(root);
    for (const auto& part : SplitKeyPath(path)) {
        if (!node)
            return nullptr;
        node = node->Find(Lower(part));
    }
    return node && !node->deleted ? node : nullptr;
}

// Creates each missing key, copying its parent's adminOnlyWrite. A deleted key is not found, so a
// new one with the same name is added beside it.
std::shared_ptr<RegNode> Machine::MakeKey(platform::RegKey root, const std::string& path) {
    auto node = RootNode(root);
    if (!node)
        return nullptr;
    for (const auto& part : SplitKeyPath(path)) {
        auto child = node->Find(Lower(part));
        if (!child) {
            child = std::make_shared<RegNode>();
            child->name = part;
            child->folded = Lower(part);
            child->adminOnlyWrite = node->adminOnlyWrite;
            node->subkeys.push_back(child);
        }
        node = child;
    }
    return node;
}

// Sets the hive and its Software key admin-only unless the SID is the current user's, comparing
// SIDs without regard to case.
void Machine::LoadUserHive(const std::string& sid) {
    auto hive = MakeKey(platform::kUsers, sid);
    // A user's own hive is writable by that user; other users' hives need administrators.
    hive->adminOnlyWrite = (Lower(sid) != Lower(currentUserSid));
    auto software = hive->Find("software");
    if (!software) {
        software = std::make_shared<RegNode>();
        software->name = "Software";
        software->folded = "software";
        hive->subkeys.push_back(software);
    }
    software->adminOnlyWrite = hive->adminOnlyWrite;
}

void Machine::SetRegValue(platform::RegKey root, const std::string& path, const char* name,
                          std::uint32_t type, const std::string& bytes) {
    auto key = MakeKey(root, path);
    if (!key)
        throw std::invalid_argument("no such root for " + path);
    std::string valueName = name ? name : "";
    // Value names are stored folded, so lookups ignore case. A null name stands for the default
    // value, stored under the empty name.
    key->values[Lower(valueName)] = RegValue{valueName, type, bytes};
}

void Machine::SetRegString(platform::RegKey root, const std::string& path, const char* name,
                           const std::string& text) {
    // The data is stored with its terminating zero.
    SetRegValue(root, path, name, platform::kRegSz, text + std::string(1, '\0'));
}

std::optional<RegValue> Machine::GetRegValue(platform::RegKey root, const std::string& path,
                                             const char* name) const {
    auto key = FindKey(root, path);
    if (!key)
        return std::nullopt;
    auto value = key->values.find(Lower(name ? name : ""));
    if (value == key->values.end())
        return std::nullopt;
    return value->second;
}

std::optional<std::string> Machine::GetRegString(platform::RegKey root, const std::string& path,
                                                 const char* name) const {
    auto value = GetRegValue(root, path, name);
    if (!value || value->type != platform::kRegSz)
        return std::nullopt;
    // Only the text before the first zero is returned, so a stored terminator, or anything after
    // it, is dropped.
    std::string text = value->data;
    auto zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

bool Machine::KeyExists(platform::RegKey root, const std::string& path) const {
    return FindKey(root, path) != nullptr;
}

void Machine::DenyKey(platform::RegKey root, const std::string& path) {
    MakeKey(root, path)->denied = true;
}

// ---- Injected failures ----

std::string Machine::FailureKey(const std::string& argument) const {
    // An empty argument gives an empty key. FailureOf treats a rule with an empty key as matching
    // every argument of its call.
    if (argument.empty())
        return std::string();
    auto resolved = Resolve(argument);
    return Lower(resolved ? resolved->Text() : argument);
}

void Machine::FailCalls(const std::string& call, const std::string& path, int passFirst,
                        FailureMode mode) {
    // Rules add up: one call may carry several, each with its own path, count of passes and mode.
    failures_.emplace(call, NamedFailure{FailureKey(path), Lower(path), passFirst, mode});
}

// Removes every rule for the call, whatever its path.
void Machine::StopFailing(const std::string& call) {
    failures_.erase(call);
}

namespace {

// A process id of 0 ends every hold, whoever holds it.
void EndHoldsBelow(FsNode& node, std::uint32_t processId) {
    if (processId == 0 || node.holder == processId) {
        node.hold = Hold::None;
        node.holder = 0;
    }
    for (auto& [key, child] : node.children)
        EndHoldsBelow(*child, processId);
}

} // namespace

void Machine::EndHolds(std::uint32_t processId) {
    for (auto& [letter, root] : drives_)
        EndHoldsBelow(*root, processId);
}

// Nested platform calls, made while innerDepth_ is above zero, are not reported to the observer.
void Machine::FileCallReturned(const FileCall& call) {
    if (innerDepth_ == 0 && callObserver.returned)
        callObserver.returned(call);
}

bool Machine::ShouldFail(const std::string& call, const std::string& path) const {
    return FailureOf(call, path).has_value();
}

// Each matching rule that still has passes left uses one up and lets the call through. Example:
// with passFirst 2, the first two matching calls pass and the third and every later one fail.
// Several rules may each use a pass on the same call.
std::optional<FailureMode> Machine::FailureOf(const std::string& call,
                                              const std::string& path) const {
    auto range = failures_.equal_range(call);
    if (range.first == range.second)
        return std::nullopt;
    // A path is matched as the file it names, from whatever folder is current; any other
    // argument (a value's name, an object's) as its text.
    const std::string key = FailureKey(path);
    const std::string text = Lower(path);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.key.empty() || it->second.key == key || it->second.text == text) {
            if (it->second.passesLeft == 0)
                return it->second.mode;
            --it->second.passesLeft;
        }
    }
    return std::nullopt;
}

// ---- The gate ----

bool Machine::CallFails(const char* call, const std::string& argument, const std::string& second) {
    return Enter(call, argument, second, true);
}

void Machine::CallPasses(const char* call, const std::string& argument) {
    Enter(call, argument, std::string(), false);
}

// Named rules are checked against the argument, then against the second argument. Nested calls
// return only the named result, with no counting, recording or call limit. Outer calls are
// numbered and checked against the call limit and the countdown, then handed to the observer and
// the recorder.
bool Machine::Enter(const char* call, const std::string& argument, const std::string& second,
                    bool mayFail) {
    std::optional<FailureMode> namedMode;
    if (mayFail) {
        namedMode = FailureOf(call, argument);
        if (!namedMode && !second.empty())
            namedMode = FailureOf(call, second);
    }
    const bool named = namedMode.has_value();
    // halfWritten_ is set afresh by every call, so it only describes the most recent failure.
    halfWritten_ = named && *namedMode == FailureMode::HalfWritten;
    if (innerDepth_ > 0)
        return named;

    PlatformCall seen;
    seen.sequence = ++sequence_;
    seen.name = call;
    seen.argument = &argument;
    seen.second = &second;
    // Every outer call counts toward the limit, passing or failable. A limit of 0 turns the check
    // off.
    if (++sinceSet_ > callLimit && callLimit != 0)
        throw RunawayProgram(std::string("still calling after ") + std::to_string(callLimit) +
                             " platform calls, at " + call + " " + argument);
    bool countdown = false;
    if (mayFail) {
        seen.countdown = ++counted_;
        // Only failable outer calls move the countdown. Example: SetCountdown(3, false) fails only
        // the third such call, while a persistent countdown fails the third and every later one.
        countdown = failAt_ != 0 && (counted_ == failAt_ || (persistent_ && counted_ > failAt_));
    }
    seen.failed = named || countdown;
    halfWritten_ = halfWritten_ || (countdown && mode_ == FailureMode::HalfWritten);
    if (callObserver.entered)
        callObserver.entered(seen);
    HandToRecorder(*this, seen);
    return seen.failed;
}

// Resets both counters so the countdown and the call limit start from this point. A k of 0 sets no
// countdown.
void Machine::SetCountdown(std::uint64_t k, bool persistent, FailureMode mode) {
    counted_ = 0;
    sinceSet_ = 0;
    failAt_ = k;
    persistent_ = persistent;
    mode_ = mode;
}

// Leaves counted_ and sinceSet_ as they are, so the call limit keeps counting from the last
// SetCountdown.
void Machine::StopCountdown() {
    failAt_ = 0;
    persistent_ = false;
    mode_ = FailureMode::Clean;
}

} // namespace sim
