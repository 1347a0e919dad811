/*
 * Turns ANSI text into the text of a JSON string: JsonString converts it to UTF-16, joins
 * surrogate pairs into code points and hands each point to AppendJsonCharacter, which escapes
 * quotes, backslashes and control characters and writes every other point as UTF-8 through
 * AppendUtf8.
 */
#include "run_report/json_text.h"

#include "platform/codepage.h"

namespace run_report {
namespace {

// Picks one to four bytes by the point's size; for example U+00E9 gives 0xC0|(0xE9>>6) = 0xC3,
// then 0x80|(0xE9&0x3F) = 0xA9, and every point from 0x10000 up takes four bytes.
void AppendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

void AppendJsonCharacter(std::string& json, std::uint32_t point, ControlEscapes escapes) {
    const bool short_ = escapes == ControlEscapes::Short;
    if (point == '"' || point == '\\') {
        json += '\\';
        json += static_cast<char>(point);
    } else if (short_ && point == '\n') {
        json += "\\n";
    } else if (short_ && point == '\r') {
        json += "\\r";
    } else if (short_ && point == '\t') {
        json += "\\t";
    } else if (point < 0x20) {
        json += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            json += "0123456789abcdef"[(point >> shift) & 0x0F];
    } else {
        AppendUtf8(json, point);
    }
}

std::string JsonString(const std::string& text) {
    std::wstring wide;
    if (!platform::AnsiToWide(text, text.size() + 1, &wide)) {
        // Each byte as the character of its value, never as a negative char's.
        wide.clear();
        for (unsigned char byte : text)
            wide.push_back(static_cast<wchar_t>(byte));
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // Read through uint16_t so that the unit's value stays unsigned whatever the width and
        // sign of wchar_t.
        std::uint32_t unit = static_cast<std::uint16_t>(wide[i]);
        // A high surrogate followed by a low one makes one point: D83D DE00 gives 0x10000 +
        // (0x3D<<10) + 0x200 = 0x1F600; a surrogate without its partner goes on as its own value.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size()) {
            const std::uint32_t low = static_cast<std::uint16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendJsonCharacter(out, unit, ControlEscapes::Short);
    }
    return out + "\"";
}

} // namespace run_report
