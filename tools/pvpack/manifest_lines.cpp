/*
 * Reads an install manifest line by line, sorts each line by its prefix, and checks manifest text
 * at the byte level: UTF-16 detection and flattening to ASCII, UTF-8 validation, bytes a code page
 * lacks, and hex dumps for messages. ReadManifestLines walks the file with the records log reader
 * while a FileCallRecord on the active simulated machine captures each read, so a line's text is
 * the bytes actually read and its pieces are what the reader returned. KindOf and PrefixOf both
 * map through one prefix table.
 */
#include "pvpack/manifest_lines.h"

#include "contract/install_log.h"
#include "platform/sim/machine.h"
#include "pvpack/file_calls.h"
#include "records/log_format.h"

namespace pvpack {
namespace {

// KindOf searches this table in order and takes the first prefix that matches, so a prefix that
// begins with another listed prefix must come before it.
const struct {
    LineKind kind;
    const char* prefix;
} kPrefixes[] = {{LineKind::Copy, contract::kFileCopyPrefix},
                 {LineKind::CopyX64, contract::kFileCopyX64Prefix},
                 {LineKind::CopyInd, contract::kFileCopyIndPrefix},
                 {LineKind::Overwrite, contract::kFileOverwritePrefix},
                 {LineKind::Del, contract::kFileDelPrefix},
                 {LineKind::MakeDir, contract::kMakeDirPrefix},
                 {LineKind::MadeDir, contract::kMadeDirPrefix},
                 {LineKind::ShellLink, contract::kShellLinkPrefix}};

} // namespace

std::vector<ManifestLine> ReadManifestLines(const std::string& path) {
    // The record is set up before the reader so that the reader's file calls are captured; the
    // last captured call holds the raw bytes behind each piece.
    FileCallRecord record(sim::Machine::Active());
    std::vector<ManifestLine> lines;
    bool lineEnded = true;
    records::LogReader reader(path);
    for (std::string piece; reader.Next(piece);) {
        // The bytes that the reader's one call read, line feed included.
        const std::string raw = record.Calls().back().other;
        // A new line starts only after a read that ended in a line feed, so a line that takes
        // several reads collects several pieces; lines are numbered from 1.
        if (lineEnded)
            lines.push_back({static_cast<int>(lines.size()) + 1, "", {}});
        lines.back().pieces.push_back(piece);
        lines.back().text += raw;
        // A read that ends without a line feed joins the next piece to the same line.
        lineEnded = !raw.empty() && raw.back() == '\n';
    }
    // Trailing CR and LF are stripped after all reads, so CRLF and LF manifests give the same
    // text: "a\r\n" becomes "a".
    for (ManifestLine& line : lines) {
        while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r'))
            line.text.pop_back();
    }
    return lines;
}

LineKind KindOf(const std::string& line) {
    for (const auto& entry : kPrefixes) {
        if (records::HasPrefix(line, entry.prefix))
            return entry.kind;
    }
    return LineKind::None;
}

// The reverse of KindOf; a kind without a table entry, such as None, gives the empty string.
const char* PrefixOf(LineKind kind) {
    for (const auto& entry : kPrefixes) {
        if (entry.kind == kind)
            return entry.prefix;
    }
    return "";
}

bool IsCopyKind(LineKind kind) {
    return kind == LineKind::Copy || kind == LineKind::CopyX64 || kind == LineKind::CopyInd;
}

} // namespace pvpack

namespace pvpack {
namespace {

unsigned char ByteAt(const std::string& text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

} // namespace

// A byte-order mark decides the layout and sets *marked: FF FE is little-endian and FE FF
// big-endian, as the Unicode BOM defines them.
Utf16Layout DetectUtf16(const std::string& bytes, bool* marked) {
    *marked = bytes.size() >= 2 && ((ByteAt(bytes, 0) == 0xFF && ByteAt(bytes, 1) == 0xFE) ||
                                    (ByteAt(bytes, 0) == 0xFE && ByteAt(bytes, 1) == 0xFF));
    if (*marked)
        return ByteAt(bytes, 0) == 0xFF ? Utf16Layout::LittleEndian : Utf16Layout::BigEndian;
    // An ASCII character in UTF-16 is a zero byte and its own: the zero comes second in
    // little-endian order, first in big-endian. A quarter of the pairs is plenty for a file
    // of prefixes and names; the other side holds next to no zeros.
    std::size_t zeros[2] = {0, 0};
    for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2) {
        zeros[0] += bytes[pos] == '\0';
        zeros[1] += bytes[pos + 1] == '\0';
    }
    const std::size_t pairs = bytes.size() / 2;
    // A side wins when its zeros fill at least a quarter of all pairs and the other side has at
    // most one zero per eight; 100 pairs with 40 zeros at odd offsets and 3 at even ones give
    // little-endian.
    for (int side : {0, 1}) {
        const std::size_t other = zeros[1 - side];
        if (zeros[side] > 0 && zeros[side] * 4 >= pairs && other * 8 <= zeros[side])
            return side == 1 ? Utf16Layout::LittleEndian : Utf16Layout::BigEndian;
    }
    return Utf16Layout::None;
}

// low is the offset of the low byte in each pair, 1 for any layout but LittleEndian. A leading
// U+FEFF is skipped, every unit at or above 0x80 becomes '?', and an odd last byte is dropped.
std::string Utf16AsAscii(const std::string& bytes, Utf16Layout layout) {
    std::string text;
    const int low = layout == Utf16Layout::LittleEndian ? 0 : 1;
    for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2) {
        const unsigned unit = ByteAt(bytes, pos + low) | (ByteAt(bytes, pos + 1 - low) << 8);
        if (pos == 0 && unit == 0xFEFF)
            continue;
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

// Gives the length of a well-formed UTF-8 sequence starting at pos, or 0. ASCII and continuation
// bytes, C0, C1 and F5 and above all give 0, as does a sequence cut short by the end of the text;
// pos must lie inside the text.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t pos) {
    const unsigned char lead = ByteAt(text, pos);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((ByteAt(text, pos + i) & 0xC0) != 0x80)
            return 0;
    }
    // The second byte's range where the lead byte alone would allow an overlong form, a
    // surrogate or a character past U+10FFFF.
    const unsigned char second = ByteAt(text, pos + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// True only when the text holds at least one multibyte sequence and no malformed one, so pure
// ASCII gives false. *first takes the first multibyte sequence, C3 A9 for é, even when a later
// malformed byte makes the answer false.
bool LooksLikeUtf8(const std::string& text, std::string* first) {
    bool found = false;
    for (std::size_t pos = 0; pos < text.size();) {
        if (ByteAt(text, pos) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = Utf8SequenceAt(text, pos);
        if (length == 0)
            return false;
        if (!found)
            *first = text.substr(pos, length);
        found = true;
        pos += length;
    }
    return found;
}

// Returns the offset of the first byte the code page cannot read, or npos, with *length set to the
// bytes the bad character spans; any code page other than 1252 and 932 finds nothing.
std::size_t FindInvalidInCodePage(const std::string& text, unsigned codePage, std::size_t* length) {
    *length = 1;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const unsigned char c = ByteAt(text, pos);
        if (codePage == 1252) {
            // The five bytes that code page 1252 leaves without a character.
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
                return pos;
        } else if (codePage == 932) {
            // In 932 (Shift_JIS), ASCII and half-width katakana A1 to DF stand alone; leads 81 to
            // 9F and E0 to FC need a trail in 40 to 7E or 80 to FC. 82 A0 passes and its trail is
            // skipped; 82 0A is reported at the 82 with length 2; a lead at the very end has
            // length 1.
            if (c < 0x80 || (c >= 0xA1 && c <= 0xDF))
                continue;
            if ((c < 0x81 || c > 0x9F) && (c < 0xE0 || c > 0xFC))
                return pos;
            const unsigned char trail = pos + 1 < text.size() ? ByteAt(text, pos + 1) : 0;
            if ((trail < 0x40 || trail > 0x7E) && (trail < 0x80 || trail > 0xFC)) {
                *length = pos + 1 < text.size() ? 2 : 1;
                return pos;
            }
            ++pos;
        }
    }
    return std::string::npos;
}

// Uppercase hex with one space between bytes: the bytes 81 41 give "81 41", and an empty string
// gives an empty string.
std::string HexBytes(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        if (pos > 0)
            text += ' ';
        text += kDigits[ByteAt(bytes, pos) >> 4];
        text += kDigits[ByteAt(bytes, pos) & 0xF];
    }
    return text;
}

} // namespace pvpack
