// ANSI code page calls of the sim build: the active machine's code page.
#include "platform/codepage.h"

#include "platform/sim/machine.h"

namespace platform {

unsigned AnsiCodePage() {
    auto& machine = sim::Machine::Active();
    // Goes through the gate so it is counted and observed, but it cannot be made to fail.
    machine.CallPasses("AnsiCodePage");
    return machine.codePage;
}

bool IsLeadByte(unsigned char c) {
    auto& machine = sim::Machine::Active();
    // The byte is handed to the gate as a one-character argument.
    machine.CallPasses("IsLeadByte", std::string(1, static_cast<char>(c)));
    return machine.IsLeadByte(c);
}

std::string LowerCase(const std::string& text) {
    auto& machine = sim::Machine::Active();
    machine.CallPasses("LowerCase", text);
    return machine.Lower(text);
}

bool AnsiToWide(const std::string& text, std::size_t maxUnits, std::wstring* wide) {
    auto& machine = sim::Machine::Active();
    if (machine.CallFails("AnsiToWide", text))
        return false;
    std::wstring units;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A lead byte and the byte after it make one unit, with the lead byte high: 0x81 then 0x40
        // give 0x8140. A lead byte at the very end stays a unit by itself.
        if (machine.IsLeadByte(c) && i + 1 < text.size()) {
            units += static_cast<wchar_t>(c << 8 | static_cast<unsigned char>(text[++i]));
        } else {
            units += static_cast<wchar_t>(c);
        }
    }
    // Room for a terminating unit is required: three units need a maxUnits of at least 4. On
    // refusal, *wide is left as it was.
    if (units.size() + 1 > maxUnits)
        return false;
    *wide = units;
    return true;
}

} // namespace platform
