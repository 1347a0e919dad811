#include "pvpack/json.h"

#include <iconv.h>

#include "pvpack/manifest_lines.h"
#include "run_report/json_text.h"

namespace pvpack {
namespace {

constexpr unsigned kReplacement = 0xFFFD;

// The characters of code page 1252's bytes 0x80 to 0x9F (0 where the byte has none).
constexpr unsigned kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A character of the package's text, or a byte of this computer's that is no part of a
// multi-byte character: JSON's escapes as every program of ours writes them, control
// characters all by their numbers.
void AppendCharacter(std::string& out, unsigned code) {
    run_report::AppendJsonCharacter(out, code, run_report::ControlEscapes::Numeric);
}

// The character of one two-byte character of code page 932, through the C library's table of
// it; U+FFFD where the pair stands for none.
unsigned Cp932Pair(unsigned char lead, unsigned char trail) {
    static const iconv_t converter = iconv_open("UTF-16BE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return kReplacement;
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) ==
            static_cast<std::size_t>(-1) ||
        outLeft != 2)
        return kReplacement;
    return static_cast<unsigned>(out[0] << 8 | out[1]);
}

bool IsCp932Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

} // namespace

std::string JsonString(const std::string& text, unsigned codePage) {
    std::string out = "\"";
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x80) {
            AppendCharacter(out, c);
        } else if (codePage == 932) {
            if (c >= 0xA1 && c <= 0xDF) // the half-width katakana
                AppendCharacter(out, 0xFF61 + (c - 0xA1));
            else if (IsCp932Lead(c) && pos + 1 < text.size())
                AppendCharacter(out, Cp932Pair(c, static_cast<unsigned char>(text[++pos])));
            else
                AppendCharacter(out, kReplacement);
        } else if (c < 0xA0) {
            AppendCharacter(out, kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80] : c);
        } else {
            AppendCharacter(out, c);
        }
    }
    return out + "\"";
}

std::string JsonHostPath(const std::string& path, unsigned codePage) {
    std::string first;
    if (!LooksLikeUtf8(path, &first))
        return JsonString(path, codePage);
    std::string out = "\"";
    // UTF-8 already: its multi-byte characters' bytes stay as they are.
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x80)
            AppendCharacter(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out + "\"";
}

} // namespace pvpack
