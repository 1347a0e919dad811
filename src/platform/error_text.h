// What Windows says of an error code, for a message to a person.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// FormatMessageA from the system (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS),
// in the user's language, its line end taken off ("Access is denied."); empty text when
// Windows has no text for the code.
std::string SystemErrorText(std::uint32_t error);

} // namespace platform
