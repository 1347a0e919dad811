// The simulated machine's registry: its hives, keys found and made along a path, a user's
// hive loaded, and a test's set-up and inspection of values and denied keys.
#include "platform/sim/machine.h"

#include <stdexcept>

namespace sim {

// The scan is linear and skips deleted keys, so a deleted name can be made anew; the first live
// match wins.
std::shared_ptr<RegNode> RegNode::Find(const std::string& folded) const {
    for (const auto& key : subkeys) {
        if (!key->deleted && key->folded == folded)
            return key;
    }
    return nullptr;
}

// Empty parts are dropped: "\Software\\X\" gives "Software" and "X". A two-byte character stays
// whole, so its trail byte never splits the path.
std::vector<std::string> Machine::SplitKeyPath(const std::string& path) const {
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

std::shared_ptr<RegNode> Machine::RootNode(platform::RegKey root) const {
    switch (root) {
    case platform::kLocalMachine:
        return hklm_;
    case platform::kUsers:
        return hku_;
    case platform::kCurrentUser:
        // The current user's hive is the HKU subkey named by currentUserSid, and it is null until
        // that hive is loaded.
        return hku_->Find(Lower(currentUserSid));
    case platform::kClassesRoot: {
        // Classes root is only HKLM\Software\Classes, with nothing from the user's hive.
        auto software = hklm_->Find("software");
        return software ? software->Find("classes") : nullptr;
    }
    default: {
        auto open = openKeys.find(root);
        // Any other root must be a handle in openKeys.
        return open == openKeys.end() ? nullptr : open->second.node;
    }
    }
}

std::shared_ptr<RegNode> Machine::FindKey(platform::RegKey root, const std::string& path) const {
    auto node = RootNode(root);
    for (const auto& part : SplitKeyPath(path)) {
        if (!node)
            return nullptr;
        node = node->Find(Lower(part));
    }
    // Find already skips deleted children, so this check matters for a root handle whose key was
    // deleted.
    return node && !node->deleted ? node : nullptr;
}

// An empty path returns the root itself; nullptr comes back only when the root is missing.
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
            // New keys inherit adminOnlyWrite from their parent, while existing keys keep their
            // own.
            child->adminOnlyWrite = node->adminOnlyWrite;
            node->subkeys.push_back(child);
        }
        node = child;
    }
    return node;
}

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
    // The flag is reset even on a Software key that already existed; keys below it keep theirs.
    software->adminOnlyWrite = hive->adminOnlyWrite;
}

void Machine::SetRegValue(platform::RegKey root, const std::string& path, const char* name,
                          std::uint32_t type, const std::string& bytes) {
    auto key = MakeKey(root, path);
    if (!key)
        throw std::invalid_argument("no such root for " + path);
    std::string valueName = name ? name : "";
    // Values are keyed by their case-folded name but keep the spelling given; a null name means
    // the default value, "".
    key->values[Lower(valueName)] = RegValue{valueName, type, bytes};
}

void Machine::SetRegString(platform::RegKey root, const std::string& path, const char* name,
                           const std::string& text) {
    // REG_SZ data is stored with its terminating zero byte.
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
    // Only REG_SZ counts here, and the text is cut at its first zero byte.
    if (!value || value->type != platform::kRegSz)
        return std::nullopt;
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
    // A missing key is made first, so DenyKey also creates the path.
    MakeKey(root, path)->denied = true;
}

} // namespace sim
