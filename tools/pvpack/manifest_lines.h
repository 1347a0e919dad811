// The file manifest as pvpack looks at it: each line as it stands in the file, with the
// pieces that the program's own reader (LogReader) makes of it, and its line kind.
#pragma once

#include <string>
#include <vector>

namespace pvpack {

enum class LineKind { None, Copy, CopyX64, CopyInd, Overwrite, Del, MakeDir, MadeDir, ShellLink };

struct ManifestLine {
    int number = 0;                  // from 1, as an editor counts
    std::string text;                // as it stands in the file, line end removed
    std::vector<std::string> pieces; // what the reader returns for it; more than one when the
                                     // line is longer than the reader's buffer
};

// Reads the manifest at path on the active machine with the program's reader. The machine's
// record of file calls is left as it was, its elements where they were.
std::vector<ManifestLine> ReadManifestLines(const std::string& path);

// The kind of a line as the program reads it (its first piece).
LineKind KindOf(const std::string& line);
const char* PrefixOf(LineKind kind);
bool IsCopyKind(LineKind kind);

// ---- The bytes of a manifest as the setup's reader meets them: it reads a file of 8-bit
// characters in the ANSI code page, in text mode (CR LF ends a line, a lone LF too, and a
// Ctrl-Z ends the file), and a line only up to its first zero byte.

inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
inline constexpr char kCtrlZ = '\x1A';

enum class Utf16Layout { None, LittleEndian, BigEndian };

// Whether the bytes are UTF-16 text: with a byte-order mark, or without one where the zero
// bytes that ASCII characters leave fall on one side of the byte pairs. *marked says which.
Utf16Layout DetectUtf16(const std::string& bytes, bool* marked);

// The text of UTF-16 bytes (mark left off) with every character above 127 as '?': how the
// packager's editor shows a line of it, as far as it can be shown in ASCII.
std::string Utf16AsAscii(const std::string& bytes, Utf16Layout layout);

// The length of the UTF-8 sequence of one non-ASCII character at pos (2 to 4), or 0 when
// none begins there. Overlong forms and surrogates are no sequence.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t pos);

// True when the text holds at least one UTF-8 sequence of a non-ASCII character and every
// byte above 127 belongs to one: a name that an editor saved as UTF-8. *first is the first
// such sequence.
bool LooksLikeUtf8(const std::string& text, std::string* first);

// Where the first byte or byte pair that is no character of the code page (1252 or 932)
// begins in text, or npos; *length is 1 or 2.
std::size_t FindInvalidInCodePage(const std::string& text, unsigned codePage, std::size_t* length);

// The bytes as two-digit hexadecimal numbers, separated by blanks: "C3 A9".
std::string HexBytes(const std::string& bytes);

} // namespace pvpack
