// ANSI code page calls of the sim build: the active machine's code page.
#include "platform/codepage.h"

#include "platform/sim/machine.h"

namespace platform {

unsigned AnsiCodePage() {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("AnsiCodePage");
    return machine.codePage;
}

bool IsLeadByte(unsigned char c) {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("IsLeadByte", std::string(1, static_cast<char>(c)));
    return machine.IsLeadByte(c);
}

std::string LowerCase(const std::string& text) {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("LowerCase", text);
    return machine.Lower(text);
}

} // namespace platform
