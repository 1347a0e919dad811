// The simulated machine's registry as the Machine holds it: keys, their subkeys in creation
// order and their values.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct RegValue {
    std::string name;
    std::uint32_t type = 0;
    std::string data; // bytes as the ANSI calls return them
};

struct RegNode {
    std::string name;                              // as created
    std::string folded;                            // lower case, for lookups
    std::map<std::string, RegValue> values;        // by folded name; "" is the default value
    std::vector<std::shared_ptr<RegNode>> subkeys; // in creation order
    bool deleted = false;
    bool denied = false;         // every open fails with access denied
    bool adminOnlyWrite = false; // set on machine-wide and other users' keys

    std::shared_ptr<RegNode> Find(const std::string& folded) const;
};

} // namespace sim
