// Text for pvpack's --json output. Texts of the package are bytes of the Windows code page
// 1252; JSON wants UTF-8, so each byte is written as the character it stands for.
#pragma once

#include <string>

namespace pvpack {

// A JSON string literal, quotes included.
std::string JsonString(const std::string& text);

} // namespace pvpack
