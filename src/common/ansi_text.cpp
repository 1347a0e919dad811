/*
 * Walks 8-bit text by characters of the ANSI code page, with NextCharPos as the only step. Every
 * search starts at position 0 and advances through it even when a from is given, so a match can
 * only begin on a character boundary. The single-byte searches also require the match to be a
 * one-byte character.
 */
#include "common/ansi_text.h"

#include <cstring>

#include "platform/codepage.h"

namespace common {

std::size_t NextCharPos(const std::string& text, std::size_t pos) {
    // A lead byte makes a two-byte character only when a nonzero byte follows it. At the end of
    // the text or before a zero it counts as one byte, so a walk from inside the text never passes
    // its end.
    if (pos < text.size() && platform::IsLeadByte(static_cast<unsigned char>(text[pos])) &&
        pos + 1 < text.size() && text[pos + 1] != '\0')
        return pos + 2;
    return pos + 1;
}

std::size_t LastCharPos(const std::string& text) {
    std::size_t last = std::string::npos;
    // The walk has to go forwards from the start, since stepping backwards cannot tell a trail
    // byte from a lead byte.
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos))
        last = pos;
    return last;
}

bool EndsWithChar(const std::string& text, char c) {
    std::size_t last = LastCharPos(text);
    return last != std::string::npos && last + 1 == text.size() && text[last] == c;
}

std::size_t FindChar(const std::string& text, char c, std::size_t from) {
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos)) {
        // The second NextCharPos test drops a byte equal to c that starts a two-byte character.
        if (pos >= from && text[pos] == c && NextCharPos(text, pos) == pos + 1)
            return pos;
    }
    return std::string::npos;
}

std::size_t FindLastChar(const std::string& text, char c) {
    std::size_t found = std::string::npos;
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos)) {
        if (text[pos] == c && NextCharPos(text, pos) == pos + 1)
            found = pos;
    }
    return found;
}

std::size_t FindText(const std::string& text, const std::string& what, std::size_t from) {
    // An empty what matches at from itself, as long as from is within the text.
    if (what.empty())
        return from <= text.size() ? from : std::string::npos;
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos)) {
        // compare against a stretch shorter than what returns nonzero, so a match near the end
        // never reads past the text.
        if (pos >= from && text.compare(pos, what.size(), what) == 0)
            return pos;
    }
    return std::string::npos;
}

std::string TrimChars(const std::string& text, const char* set) {
    auto inSet = [&](std::size_t pos) {
        // Zero bytes are excluded because strchr would find the set's own terminating zero.
        return NextCharPos(text, pos) == pos + 1 && text[pos] != '\0' &&
               std::strchr(set, text[pos]) != nullptr;
    };
    std::size_t begin = 0;
    while (begin < text.size() && inSet(begin))
        begin = NextCharPos(text, begin);
    // The trailing run is found walking forwards, so that a trail byte is never mistaken
    // for a character of the set.
    std::size_t end = text.size();
    std::size_t runStart = std::string::npos;
    // runStart holds the start of the latest run of set characters and is reset by any other
    // character, so after the loop it marks the trailing run, if there is one.
    for (std::size_t pos = begin; pos < text.size(); pos = NextCharPos(text, pos)) {
        if (inSet(pos)) {
            if (runStart == std::string::npos)
                runStart = pos;
        } else {
            runStart = std::string::npos;
        }
    }
    if (runStart != std::string::npos)
        end = runStart;
    return text.substr(begin, end - begin);
}

std::string TrimWhiteSpace(const std::string& text) {
    return TrimChars(text, " \t\n\v\f\r");
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    auto fold = [](char c) {
        // Only the bytes A to Z fold, one byte at a time, whatever the code page.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

} // namespace common
