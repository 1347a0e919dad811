// Searching and trimming text by characters of the code page, on the Japanese code page
// where the second byte of a character may look like a character of its own.
#include <gtest/gtest.h>

#include "common/ansi_text.h"
#include "platform/sim/machine.h"

namespace {

class AnsiText : public ::testing::Test {
  protected:
    sim::Machine machine;
    AnsiText() { machine.codePage = 932; }
};

// "hyou" (table) and the katakana "so": their second bytes are '\' (0x5C).
const std::string kHyou = "\x95\x5c";
const std::string kSo = "\x83\x5c";

} // namespace

TEST_F(AnsiText, FindTextMatchesOnlyWhereACharacterStarts) {
    const struct {
        std::string text, what;
        std::size_t from, found;
    } kCases[] = {
        {kHyou + "x.exe", "\\x.exe", 0, std::string::npos},
        {kSo + "\\Pictrv6.exe", "\\Pictrv6.exe", 0, 2},
        {"C:\\" + kHyou + "setup.exe", "setup.exe", 0, 5},
        {kSo + " | " + kSo, " | ", 0, 2},
        {kSo + "\\" + kSo + "\\", "\\", 3, 5},
        {kHyou, "", 1, 1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(common::FindText(c.text, c.what, c.from), c.found) << c.text << " / " << c.what;
}

TEST_F(AnsiText, TrimWhiteSpaceKeepsTwoByteCharactersWhole) {
    const struct {
        std::string text, trimmed;
    } kCases[] = {
        {" \t" + kSo + "\r\n", kSo},
        {" " + kHyou + " " + kSo + " ", kHyou + " " + kSo},
        // The ideographic space (0x81 0x40) is a character, not white space.
        {"\x81\x40" + kSo + "\x81\x40", "\x81\x40" + kSo + "\x81\x40"},
        // A lead byte takes the byte after it as its second, even a blank.
        {"A\x81 ", "A\x81 "},
        {" \x81", "\x81"},
        {" \t ", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(common::TrimWhiteSpace(c.text), c.trimmed) << c.text;
}
