// The simulated machine's life: what a new one holds, its turn as the machine the platform
// calls act on, and its code page. Its files, registry and call gate live in files of their own.
#include "platform/sim/machine.h"

#include "platform/sim/processes.h"

#include <cassert>
#include <stdexcept>

namespace sim {
namespace {

Machine* activeMachine = nullptr;

} // namespace

Machine::Machine() {
    previous_ = activeMachine;
    activeMachine = this;

    AddDrive('C');
    AddFolder("C:\\Windows\\System32");
    AddFolder("C:\\Windows").writers = Writers::Administrators;
    AddFolder("C:\\Windows\\Temp").writers = Writers::Everyone;
    AddFolder("C:\\Program Files").writers = Writers::Administrators;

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
    if (codePage == 932)
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return false;
}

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

} // namespace sim
