// lint's checks of encodings: the manifest's bytes as the setup's reader meets them (UTF-16, a
// byte-order mark, a Ctrl-Z, line ends, zero bytes) and names that do not read as written in
// the code page of the Windows the package is for.
#include <algorithm>
#include <cstring>

#include "common/ansi_text.h"
#include "pvpack/linter.h"

namespace pvpack {

// The manifest is looked up on the simulated machine and dereferenced unchecked, so it must
// already be placed there. False is returned only for UTF-16, where no line can act. A byte-order
// mark or a Ctrl-Z is reported and still returns true.
bool Linter::CheckManifestBytes() {
    const std::string& bytes = *machine_.Find(root_ + "\\" + kManifest)->data;
    // The text shown with a finding is the part before the first line feed, with its trailing
    // carriage returns removed.
    const auto firstLine = [](const std::string& text) {
        std::string line = text.substr(0, text.find('\n'));
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    };

    bool marked = false;
    // DetectUtf16 gives the byte layout and sets marked when a byte-order mark is present.
    const Utf16Layout utf16 = DetectUtf16(bytes, &marked);
    if (utf16 != Utf16Layout::None) {
        Add(kManifest, 1, Severity::Error, "utf16",
            std::string("the manifest is saved as UTF-16 (") +
                (utf16 == Utf16Layout::LittleEndian ? "little" : "big") + "-endian" +
                (marked ? ", with a byte-order mark" : "") +
                "): the setup reads 8-bit text and each line only up to its first zero byte, "
                "so no line acts and nothing is installed; save the manifest in " +
                CodePageName() + " (ANSI)",
            firstLine(Utf16AsAscii(bytes, utf16)));
        return false;
    }

    if (bytes.compare(0, std::strlen(kUtf8Mark), kUtf8Mark) == 0) {
        const std::string line = firstLine(bytes);
        const Kind hidden = KindOf(line.substr(std::strlen(kUtf8Mark)));
        const std::string fix =
            "; save the manifest in " + CodePageName() + " (ANSI), without a byte-order mark";
        if (hidden != Kind::None)
            Add(kManifest, 1, Severity::Error, "utf8-bom",
                "the manifest begins with a UTF-8 byte-order mark (EF BB BF): the setup takes "
                "it for part of line 1, whose " +
                    Quoted(PrefixOf(hidden)) +
                    " prefix then does not match, and passes the line over" + fix,
                line);
        else
            Add(kManifest, 1, Severity::Warning, "utf8-bom",
                "the manifest begins with a UTF-8 byte-order mark (EF BB BF): the setup takes "
                "it for part of line 1, a comment, which does no harm, but a line kind put "
                "first would be passed over" +
                    fix,
                line);
    }

    // In text mode a Ctrl-Z ends the file: harmless after the last line, not before it.
    const std::size_t ctrlZ = bytes.find(kCtrlZ);
    // Only a byte above a space after the Ctrl-Z counts, so a Ctrl-Z followed by blanks or line
    // ends alone is passed over.
    if (ctrlZ != std::string::npos &&
        std::any_of(bytes.begin() + static_cast<long>(ctrlZ) + 1, bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) > ' '; })) {
        const std::size_t lineEnd = bytes.rfind('\n', ctrlZ);
        const std::size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
        const int number = static_cast<int>(std::count(
                               bytes.begin(), bytes.begin() + static_cast<long>(ctrlZ), '\n')) +
                           1;
        Add(kManifest, number, Severity::Error, "ctrl-z",
            "a Ctrl-Z (byte 1A) in column " + std::to_string(ctrlZ - lineStart + 1) +
                ": the setup reads the manifest in text mode, where a Ctrl-Z ends the file, so "
                "it never reads what follows; remove it",
            firstLine(bytes.substr(lineStart)));
        // Records on the linter that the setup loses lines, as the lone-CR check also does.
        linesSwallowed_ = true;
    }
    return true;
}

bool Linter::CheckLineBytes(const ManifestLine& line) {
    // What the setup's reader keeps of the line: its trailing blanks and control bytes go.
    const std::size_t last = line.text.find_last_not_of(std::string(" \t\r\n\v\f\0", 7));
    // The blank set above is built with an explicit length of 7 so that its zero byte is part of
    // it. A CR LF line's own CR is trimmed here, so only a CR left inside the line reaches the
    // next check.
    const std::string meaningful = line.text.substr(0, last == std::string::npos ? 0 : last + 1);
    // Each inner CR is a line the packager meant. For example, "a\rb\rc" has two CRs, reported as
    // 3 lines read as one line of 5 bytes.
    if (common::FindChar(meaningful, '\r') != std::string::npos) {
        const auto parts = std::count(meaningful.begin(), meaningful.end(), '\r') + 1;
        AddLine(line, Severity::Error, "cr-line-end",
                "lines end in a carriage return alone here (CR, as on old Macs): the setup ends "
                "a line only at a line feed, so it reads these " +
                    std::to_string(parts) + " lines as one line of " +
                    std::to_string(meaningful.size()) +
                    " bytes and acts on none of them as written; save the manifest with Windows "
                    "line ends (CR LF)");
        linesSwallowed_ = true;
        // Only the lone-CR case returns false. A zero byte is reported but the line still returns
        // true.
        return false;
    }
    // The column is the zero byte's 1-based position in the trimmed line.
    const std::size_t zero = meaningful.find('\0');
    if (zero != std::string::npos)
        AddLine(line, Severity::Error, "zero-byte",
                "a zero byte in column " + std::to_string(zero + 1) +
                    ": the setup reads a line only up to it and never sees the rest; remove it "
                    "(a manifest is text in " +
                    CodePageName() + ", without zero bytes)");
    return true;
}

// What keeps Windows from reading a name as meant, said of the name ("is written in
// UTF-8..."), with the finding's code; empty when the name reads as written.
std::string Linter::NameEncodingProblem(const std::string& name, const char** code) const {
    // UTF-8 is tested before code-page validity, and code is set only when a problem is returned.
    std::string sequence;
    if (LooksLikeUtf8(name, &sequence)) {
        *code = "utf8-name";
        return "is written in UTF-8 (" + HexBytes(sequence) +
               " is one UTF-8 character): the setup reads names in " + CodePageName() +
               ", where those bytes are other characters, so it takes a garbled name";
    }
    std::size_t length = 0;
    // This gives the offset of the first byte sequence that is no character of this code page, and
    // its length in bytes.
    const std::size_t invalid = FindInvalidInCodePage(name, codePage_, &length);
    if (invalid == std::string::npos)
        return "";
    *code = "not-in-code-page";
    std::string problem = "holds " + std::string(length == 1 ? "the byte " : "the bytes ") +
                          HexBytes(name.substr(invalid, length)) + ", which " +
                          (length == 1 ? "is" : "are") + " no character of " + CodePageName() +
                          ": Windows cannot take the name as written";
    // A name that reads in the other code page is likely meant for a Windows of that one.
    for (unsigned other : {1252u, 932u}) {
        // Each of 1252 and 932 other than the current code page is tried, and a hint is added when
        // the whole name is valid there. For example, a name rejected in 932 but valid in 1252
        // suggests --codepage 1252. The length is reused here only after it has been read above.
        if (other != codePage_ && FindInvalidInCodePage(name, other, &length) == std::string::npos)
            problem += " (a package for a Windows of code page " + std::to_string(other) +
                       " is linted with --codepage " + std::to_string(other) + ")";
    }
    return problem;
}

// A name with an encoding problem gives one error per name, with its own code, "utf8-name" or
// "not-in-code-page".
void Linter::CheckNameEncoding(const ManifestLine& line, const std::string& name) {
    const char* code = "";
    const std::string problem = NameEncodingProblem(name, &code);
    if (!problem.empty())
        AddLine(line, Severity::Error, code,
                "the name " + Quoted(name) + " " + problem + "; save the manifest in " +
                    CodePageName() + " (ANSI)");
}

// Only the first bad name is quoted, and its problem and code stand for the whole line. The rest
// are only counted. For example, with three copied names of which two are bad, the message ends
// "(and 1 other file this line copies)".
void Linter::CheckMatchedNames(const ManifestLine& line, const std::vector<std::string>& names) {
    std::string first, problem;
    const char* code = "";
    int others = 0;
    for (const std::string& name : names) {
        const char* nameCode = "";
        const std::string nameProblem = NameEncodingProblem(name, &nameCode);
        if (nameProblem.empty())
            continue;
        if (first.empty()) {
            first = name;
            problem = nameProblem;
            code = nameCode;
        } else {
            ++others;
        }
    }
    // No finding is made when every name reads as written or when names is empty.
    if (first.empty())
        return;
    AddLine(line, Severity::Error, code,
            "the name of the package's file " + Quoted(first) + ", which this line copies, " +
                problem + "; name the file in " + CodePageName() +
                (others == 0
                     ? std::string()
                     : " (and " + std::to_string(others) +
                           (others == 1 ? " other file" : " other files") + " this line copies)"));
}

} // namespace pvpack
