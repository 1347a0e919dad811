// What a path is on the simulated machine: its names expanded and its links followed as the
// machine's entries say.
#include "platform/path_identity.h"

#include "platform/sim/machine.h"

namespace platform {

std::optional<std::string> FullLongName(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("FullLongName", path))
        return std::nullopt;
    const auto resolved = machine.Resolve(path);
    if (!resolved)
        return std::nullopt;
    // A verbatim name that an ordinary path loses the end of is none an ordinary path reaches.
    for (const std::string& part : resolved->parts) {
        if (part.back() == '.' || part.back() == ' ')
            return std::nullopt;
    }
    // Each component that exists is looked up where the way so far leads (links on it
    // followed, though the path keeps them); an alias gives way to its long name.
    sim::ResolvedPath walked{resolved->drive, {}};
    sim::ResolvedPath named = walked;
    bool found = true;
    for (const std::string& part : resolved->parts) {
        walked.parts.push_back(part);
        const sim::FsNode* entry = found ? machine.Reach(walked, false).node : nullptr;
        found = entry != nullptr;
        const bool alias = entry != nullptr && machine.Lower(part) != machine.Lower(entry->name);
        named.parts.push_back(alias ? entry->name : part);
    }
    return named.Text();
}

std::optional<std::string> FinalPath(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("FinalPath", path))
        return std::nullopt;
    const sim::Reached reached = machine.Reach(path, true);
    if (reached.node == nullptr)
        return std::nullopt;
    return reached.real.Text();
}

bool IsLink(const std::string& path) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("IsLink", path))
        return false;
    const sim::FsNode* entry = machine.FindEntry(path);
    if (entry == nullptr || !entry->IsLink())
        return false;
    // Wine sees nothing of a link whose target cannot be reached.
    return !machine.system.linksAsWine || machine.Find(path) != nullptr;
}

} // namespace platform
