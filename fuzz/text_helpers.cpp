// The folder-name and ANSI text helpers over arbitrary bytes under code pages 1252 and 932.
// Each is compared with a plain restatement of its rule over the text's characters, so that
// none reads past the end (the standard library's range checks are on) and none splits a
// two-byte character: a position it returns is always where a character starts, and what it
// keeps, cuts or changes is always whole characters.
//
// Input: a byte whose low bit chooses the code page, a byte to look for, a byte giving a
// starting position, then the text, a zero byte, and a second text.
#include <cstring>

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"
#include "platform/sim/machine.h"

namespace {

constexpr std::size_t npos = std::string::npos;

// The text's characters: a lead byte and the byte after it form one, unless that byte is
// missing or zero.
struct Characters {
    Characters(const sim::Machine& machine, const std::string& text) : text(text) {
        for (std::size_t pos = 0; pos < text.size();) {
            starts.push_back(pos);
            const bool pair = machine.IsLeadByte(static_cast<unsigned char>(text[pos])) &&
                              pos + 1 < text.size() && text[pos + 1] != '\0';
            pos += pair ? 2 : 1;
        }
    }
    std::size_t End(std::size_t i) const {
        return i + 1 < starts.size() ? starts[i + 1] : text.size();
    }
    bool Is(std::size_t i, char c) const { return End(i) == starts[i] + 1 && text[starts[i]] == c; }
    bool IsAnyOf(std::size_t i, const char* set) const {
        return End(i) == starts[i] + 1 && text[starts[i]] != '\0' &&
               std::strchr(set, text[starts[i]]) != nullptr;
    }
    std::string Join(std::size_t from, std::size_t to) const {
        return from >= to ? std::string() : text.substr(starts[from], End(to - 1) - starts[from]);
    }

    const std::string& text;
    std::vector<std::size_t> starts;
};

std::string ExpectedTrim(const Characters& chars, const char* set) {
    std::size_t begin = 0, end = chars.starts.size();
    while (begin < end && chars.IsAnyOf(begin, set))
        ++begin;
    while (end > begin && chars.IsAnyOf(end - 1, set))
        --end;
    return chars.Join(begin, end);
}

void CheckSearches(const Characters& chars, char c, std::size_t from, const std::string& what) {
    const std::string& text = chars.text;
    const std::size_t count = chars.starts.size();
    for (std::size_t i = 0; i < count; ++i)
        fuzz::Require(common::NextCharPos(text, chars.starts[i]) == chars.End(i),
                      "the next character");
    fuzz::Require(common::LastCharPos(text) == (count == 0 ? npos : chars.starts.back()),
                  "where the last character starts");
    fuzz::Require(common::EndsWithChar(text, c) == (count > 0 && chars.Is(count - 1, c)),
                  "whether the text ends with the character");

    std::size_t first = npos, last = npos, found = npos;
    for (std::size_t i = 0; i < count; ++i) {
        if (chars.Is(i, c)) {
            if (first == npos && chars.starts[i] >= from)
                first = chars.starts[i];
            last = chars.starts[i];
        }
        if (found == npos && chars.starts[i] >= from &&
            text.compare(chars.starts[i], what.size(), what) == 0)
            found = chars.starts[i];
    }
    if (what.empty())
        found = from <= text.size() ? from : npos;
    fuzz::Require(common::FindChar(text, c, from) == first, "the first such character");
    fuzz::Require(common::FindLastChar(text, c) == last, "the last such character");
    fuzz::Require(common::FindText(text, what, from) == found, "the text found");
}

void CheckFolderNames(const Characters& chars) {
    const std::string& text = chars.text;
    const std::size_t count = chars.starts.size();

    std::string normalized = text;
    common::NormalizeFolderName(normalized);
    std::string slashes = text;
    for (std::size_t i = 0; i < count; ++i) {
        if (chars.Is(i, '/'))
            slashes[chars.starts[i]] = '\\';
    }
    fuzz::Require(normalized ==
                      ExpectedTrim(Characters(sim::Machine::Active(), slashes), " \t\r\n\\"),
                  "the normalised folder name");

    std::string appended = text;
    common::AppendSeparator(appended);
    const bool ends = count > 0 && (chars.Is(count - 1, '\\') || chars.Is(count - 1, '/'));
    fuzz::Require(appended == (ends ? text : text + "\\"), "the separator appended");

    // The parent folder is taken of a C string: up to the first zero byte.
    std::size_t kept = 0;
    while (kept < count && text[chars.starts[kept]] != '\0')
        ++kept;
    if (kept > 0 && chars.Is(kept - 1, '\\'))
        --kept;
    std::size_t parent = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        if (chars.Is(i, '\\'))
            parent = i;
    }
    fuzz::Require(common::ParentFolder(text) ==
                      (parent >= 1 ? chars.Join(0, parent) : std::string()),
                  "the parent folder");

    std::size_t start = count >= 2 && chars.Is(1, ':') && chars.starts[1] == 1 ? 2 : 0;
    std::size_t end = start;
    for (std::size_t i = start; i < count; ++i) {
        if (chars.Is(i, '\\') || chars.Is(i, '/'))
            end = i + 1;
    }
    fuzz::Require(common::DriveAndFolder(text) == chars.Join(0, end), "the drive and folder");
}

void CheckCaseAndTrim(const Characters& chars, const std::string& other) {
    const std::string& text = chars.text;
    bool equal = text.size() == other.size();
    for (std::size_t i = 0; equal && i < text.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        equal = fold(text[i]) == fold(other[i]);
    }
    fuzz::Require(common::EqualsIgnoringCase(text, other) == equal, "equal but for letter case");
    fuzz::Require(common::TrimWhiteSpace(text) == ExpectedTrim(chars, " \t\n\v\f\r"), "trimmed");
    fuzz::Require(common::TrimChars(text, "\\/.") == ExpectedTrim(chars, "\\/."),
                  "trimmed of a set");

    // Lower-casing keeps every character's place and bytes count; single-byte capitals
    // become small letters.
    const std::string lower = platform::LowerCase(text);
    fuzz::Require(lower.size() == text.size(), "lower case keeps the length");
    const Characters lowered(sim::Machine::Active(), lower);
    fuzz::Require(lowered.starts == chars.starts, "lower case keeps every character whole");
    for (std::size_t i = 0; i < chars.starts.size(); ++i) {
        const char c = text[chars.starts[i]];
        if (chars.End(i) == chars.starts[i] + 1 && c >= 'A' && c <= 'Z')
            fuzz::Require(lower[chars.starts[i]] == c + 32, "a capital lower-cased");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    static sim::Machine machine;
    machine.codePage = (data[0] & 1) ? 932 : 1252;
    const char c = static_cast<char>(data[1]);
    const std::string rest = fuzz::Text(data + 3, size - 3);
    const std::size_t zero = rest.find('\0');
    const std::string text = rest.substr(0, zero);
    const std::string other = zero == npos ? std::string() : rest.substr(zero + 1);
    const std::size_t from = data[2] % (text.size() + 2);

    for (const std::string* subject : {&text, &other}) {
        const Characters chars(machine, *subject);
        CheckSearches(chars, c, from, *subject == text ? other : text);
        CheckFolderNames(chars);
        CheckCaseAndTrim(chars, *subject == text ? other : text);
    }
    return 0;
}
