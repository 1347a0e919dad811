// The simulated machine's paths: how one is read (Resolve), where it leads through links and
// 8.3 aliases (Reach, Find), what GetFileAttributes shows there, and who may change it.
#include "platform/sim/machine.h"

#include "platform/files.h"

#include <algorithm>
#include <deque>

namespace sim {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A folder always shows the directory bit; a file with no attributes shows kAttrNormal alone, as
// GetFileAttributes does.
std::uint32_t PlainAttributes(const FsNode& node) {
    if (node.folder)
        return node.attributes | platform::kAttrDirectory;
    return node.attributes == 0 ? platform::kAttrNormal : node.attributes;
}

} // namespace

// The root gives "C:\" and deeper paths carry no trailing separator, e.g. "C:\a\b".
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

// Resolve is purely textual: the tree is never consulted, the drive comes back upper case, and "."
// and ".." are already applied.
std::optional<ResolvedPath> Machine::Resolve(const std::string& path) const {
    if (path.empty())
        return std::nullopt;

    // A device path: "\\?\" before a drive's path names that path verbatim, "\\.\" (and
    // "\\?\" spelled with a "/") one parsed as any other. A server's share, a volume or any
    // other device does not exist on this machine.
    std::string text = path;
    bool verbatim = false;
    // Two leading separators require "\\?\" or "\\.\" in any mix of slashes, followed by a drive
    // path; "\\server\share" and "\\?\Volume..." give nullopt.
    if (path.size() > 1 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        if (path.size() < 4 || (path[2] != '?' && path[2] != '.') || !IsSeparator(path[3]))
            return std::nullopt;
        // Only the exact all-backslash spelling is verbatim, so "//?/C:/a" is parsed like "C:/a".
        verbatim = path.compare(0, 4, "\\\\?\\") == 0;
        text = path.substr(4);
        // In a verbatim path "/" is an ordinary character, which the name check below refuses, so
        // only a backslash may follow the colon.
        if (text.size() < 3 || !IsDriveLetter(text[0]) || text[1] != ':' ||
            !(verbatim ? text[2] == '\\' : IsSeparator(text[2])))
            return std::nullopt;
    }

    ResolvedPath base;
    std::size_t pos = 0;
    bool absolute = false;
    const bool hasDrive = text.size() >= 2 && text[1] == ':' && IsDriveLetter(text[0]);
    if (hasDrive) {
        base.drive = static_cast<char>(text[0] & ~0x20);
        pos = 2;
        // "C:\x" is absolute, while "C:x" is relative to C's current folder when the current
        // directory is on C.
        absolute = pos < text.size() && IsSeparator(text[pos]);
        if (!absolute && (currentDirectory.empty() || (currentDirectory[0] & ~0x20) != base.drive))
            absolute = true; // another drive's own current folder is its root
    } else if (IsSeparator(text[0])) {
        base.drive =
            currentDirectory.empty() ? 'C' : static_cast<char>(currentDirectory[0] & ~0x20);
        absolute = true;
    } else {
        // A fully relative path needs the current directory to resolve as a drive path; with an
        // empty current directory the result is nullopt.
        auto current = Resolve(currentDirectory);
        if (!current || !IsSeparator(currentDirectory.size() > 2 ? currentDirectory[2] : '\\'))
            return std::nullopt;
        base = *current;
    }
    // "C:x" on the current drive starts from the current folder, and falls back to the drive root
    // when that folder does not resolve.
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
        if (verbatim) {
            // A doubled backslash in a verbatim path is refused, but a trailing one is allowed:
            // "\\?\C:\a\\b" fails and "\\?\C:\a\" is accepted.
            if (part == "." || part == ".." || (part.empty() && !atEnd))
                valid = false;
            else if (!part.empty())
                base.parts.push_back(part);
        } else if (part.empty() || part == ".") {
        } else if (part == "..") {
            // ".." at the root stays at the root: "C:\..\x" becomes "C:\x".
            if (!base.parts.empty())
                base.parts.pop_back();
        } else {
            // "name. " becomes "name", and "..." strips down to nothing and is dropped.
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
            if (!part.empty())
                base.parts.push_back(part);
        }
        part.clear();
    };
    for (std::size_t i = pos; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // The trail byte of a two-byte character is never checked, so even a trail byte equal to
        // '\' stays inside the name.
        if (IsLeadByte(c) && i + 1 < text.size()) {
            part += text[i];
            part += text[i + 1];
            ++i;
        } else if (text[i] == '\\' || (text[i] == '/' && !verbatim)) {
            // The separator right after the drive opens the path; flushing there would make a
            // verbatim path fail on its empty first component.
            if (i > pos)
                flush(false);
        } else {
            // A second ':' is refused, so a stream name such as "C:\a:b" does not resolve; '/'
            // only reaches this point in a verbatim path.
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

// The key is always set: to the stored key when a child is found, or to the case-folded part when
// nothing matches.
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

// The walk goes from the drive root with the components in a deque, so a link's target can be
// spliced in front of the rest. A missing last component is not an error: node stays null while
// folder, key and name are filled in. Every failure instead returns a fresh Reached that carries
// only its error.
Reached Machine::Reach(const ResolvedPath& path, bool followLast) {
    Reached reached;
    std::deque<std::string> parts(path.parts.begin(), path.parts.end());
    reached.real.drive = path.drive;
    auto drive = drives_.find(path.drive);
    if (drive == drives_.end()) {
        reached.error = kErrorPathNotFound;
        return reached;
    }
    // For a drive root, folder is left unset, since the root has no parent.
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
        // Links in the middle of a path are always followed; the last one only with followLast.
        if (child != nullptr && child->IsLink() && (!last || followLast)) {
            // Every link followed on this walk counts, including links inside targets, so a cycle
            // ends with kErrorCantResolveFilename.
            if (++links > (system.linksAsWine ? kMaxLinksOnAPathUnderWine : kMaxLinksOnAPath)) {
                reached = Reached();
                reached.error = kErrorCantResolveFilename;
                return reached;
            }
            // A relative target is taken from the link's own folder.
            const std::string& target = child->linkTarget;
            // A target is relative unless it starts with "X:" or a separator. For example, a link
            // C:\a\l with target "..\b" resolves "C:\a\..\b", which is C:\b.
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
            // The target's resolved parts are full from its drive root, so the walk restarts there
            // and the real path so far is cleared.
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
        if (last) {
            reached.folder = folder;
            reached.node = child;
            reached.key = key;
            // The stored name replaces an alias or a different letter case; a missing entry keeps
            // the spelling given.
            reached.name = child != nullptr ? child->name : part;
            reached.real.parts.push_back(reached.name);
            return reached;
        }
        // A missing or non-folder component before the last one means the path is not found.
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

// Reach only reads the tree, so the const overload reuses it through const_cast.
const FsNode* Machine::Find(const std::string& path) const {
    return const_cast<Machine*>(this)->Find(path);
}

FsNode* Machine::FindEntry(const std::string& path) {
    return Reach(path, false).node;
}

const FsNode* Machine::FindEntry(const std::string& path) const {
    return const_cast<Machine*>(this)->FindEntry(path);
}

// A drive root has no parent folder; a failure anywhere on the path, or a link at the end that
// leads to a root, also gives null.
FsNode* Machine::FindParentFolder(const ResolvedPath& path) {
    if (path.parts.empty())
        return nullptr;
    return Reach(path, false).folder;
}

std::uint32_t Machine::ShownAttributes(const std::string& path) {
    const FsNode* entry = FindEntry(path);
    return entry == nullptr ? platform::kInvalidAttributes : ShownAttributes(*entry, path);
}

std::uint32_t Machine::ShownAttributes(const FsNode& entry, const std::string& path) {
    // Without Wine, a link shows its own attributes, which carry the reparse-point bit from
    // AddLink.
    if (!entry.IsLink() || !system.linksAsWine)
        return PlainAttributes(entry);
    // Wine describes what the link reaches, a folder marked as a reparse point.
    const FsNode* target = Find(path);
    if (target == nullptr)
        return platform::kInvalidAttributes;
    // Under Wine, a link to a file shows as a plain file, and a link whose target is missing gives
    // kInvalidAttributes.
    return PlainAttributes(*target) | (target->folder ? platform::kAttrReparsePoint : 0);
}

// The check is made on the real path after links; a path that fails to reach anything is allowed,
// so the call itself reports that error.
bool Machine::MayChange(const std::string& path) const {
    if (userIsAdministrator)
        return true;
    const Reached reached = const_cast<Machine*>(this)->Reach(path, false);
    if (reached.error != 0)
        return true; // the call fails for its own reasons
    return MayChange(reached.real);
}

// The rule starts at the drive root and is passed down: AsAbove keeps the rule above it, Nobody on
// any entry along the way refuses every caller, and Administrators needs an administrator. The
// walk stops at the first missing component, so a new entry takes its folder's rule.
bool Machine::MayChange(const ResolvedPath& real) const {
    auto drive = drives_.find(real.drive);
    if (drive == drives_.end())
        return true;
    Writers rule = drive->second->writers;
    const FsNode* node = drive->second.get();
    for (const auto& part : real.parts) {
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

} // namespace sim
