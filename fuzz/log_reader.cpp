// The manifest and install-log line reader over arbitrary bytes. Every line it gives is a
// line of the file as the C runtime's text mode delivers it (CR LF read as LF, CTRL+Z ending
// the file), in pieces of at most 511 bytes, cut at a zero byte, without the bytes of value
// 32 or less at its end (never its first byte). The line tests that every routine applies
// (prefixes, names that leave the folder, shortcut paths) agree with a plain restatement of
// their rules under code pages 1252 and 932.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "contract/install_log.h"
#include "contract/shortcuts.h"
#include "fuzz/fuzz_support.h"
#include "platform/sim/machine.h"
#include "records/log_format.h"

namespace {

constexpr char kLogPath[] = "C:\\Fuzz\\PictrvUnInst.log";

// The lines a reader must give for these file bytes.
std::vector<std::string> ExpectedLines(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1a')
            break;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the LF that follows stands for the pair
        text += bytes[i];
    }
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lineFeed = text.find('\n', pos);
        std::size_t length = lineFeed == std::string::npos ? text.size() - pos : lineFeed - pos + 1;
        if (length > contract::kLogLineBufferSize - 1)
            length = contract::kLogLineBufferSize - 1;
        std::string line = text.substr(pos, length);
        pos += length;
        line.resize(std::strlen(line.c_str()));
        while (line.size() > 1 && static_cast<unsigned char>(line.back()) <= 32)
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Where the characters of text start under the machine's code page: a lead byte and the byte
// after it form one, unless that byte is missing or zero.
std::vector<std::size_t> CharacterStarts(const sim::Machine& machine, const std::string& text) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        const bool pair = machine.IsLeadByte(static_cast<unsigned char>(text[pos])) &&
                          pos + 1 < text.size() && text[pos + 1] != '\0';
        pos += pair ? 2 : 1;
    }
    return starts;
}

// The single-byte character at index i, or 0 for a two-byte one.
char Single(const std::string& text, const std::vector<std::size_t>& starts, std::size_t i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    return end == starts[i] + 1 ? text[starts[i]] : '\0';
}

bool IsParent(const std::string& component) {
    std::size_t dots = 0;
    for (char c : component) {
        if (c != '.' && c != ' ')
            return false;
        dots += c == '.';
    }
    return dots >= 2;
}

// Leaves its folder: rooted, a drive "X:" anywhere, or a whole component of two or more dots
// (blanks aside).
bool ExpectedToLeave(const sim::Machine& machine, const std::string& name) {
    const auto starts = CharacterStarts(machine, name);
    if (!name.empty() && (Single(name, starts, 0) == '\\' || Single(name, starts, 0) == '/'))
        return true;
    std::string component;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const char c = Single(name, starts, i);
        const char before = i > 0 ? Single(name, starts, i - 1) : '\0';
        if (c == ':' && ((before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z')))
            return true;
        if (c == '\\' || c == '/') {
            if (IsParent(component))
                return true;
            component.clear();
        } else {
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : name.size();
            component.append(name, starts[i], end - starts[i]);
        }
    }
    return IsParent(component);
}

bool ExpectedShortcut(const sim::Machine& machine, const std::string& path) {
    const auto starts = CharacterStarts(machine, path);
    for (std::size_t i = starts.size(); i-- > 0;) {
        if (Single(path, starts, i) != '.')
            continue;
        std::string extension = path.substr(starts[i]);
        for (char& c : extension)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return std::count(std::begin(contract::kShortcutFileExtensions),
                          std::end(contract::kShortcutFileExtensions), extension) > 0;
    }
    return false;
}

// Without blanks, tabs, CR, LF, VT and FF at either end, by characters.
std::string Trimmed(const sim::Machine& machine, const std::string& text) {
    const auto starts = CharacterStarts(machine, text);
    auto blank = [&](std::size_t i) {
        const char c = Single(text, starts, i);
        return c != '\0' && std::strchr(" \t\r\n\v\f", c) != nullptr;
    };
    std::size_t begin = 0, end = starts.size();
    while (begin < end && blank(begin))
        ++begin;
    while (end > begin && blank(end - 1))
        --end;
    if (begin == end)
        return std::string();
    const std::size_t stop = end < starts.size() ? starts[end] : text.size();
    return text.substr(starts[begin], stop - starts[begin]);
}

bool ExpectedEntryToLeave(const sim::Machine& machine, const std::string& entry) {
    const auto starts = CharacterStarts(machine, entry);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (Single(entry, starts, i) != '>')
            continue;
        return ExpectedToLeave(machine, Trimmed(machine, entry.substr(0, starts[i]))) ||
               ExpectedToLeave(machine, Trimmed(machine, entry.substr(starts[i] + 1)));
    }
    return ExpectedToLeave(machine, entry);
}

void CheckLineTests(const sim::Machine& machine, const std::string& line) {
    for (const char* prefix :
         {contract::kFileCopyPrefix, contract::kFileCopyX64Prefix, contract::kFileCopyIndPrefix,
          contract::kFileOverwritePrefix, contract::kFileDelPrefix, contract::kMakeDirPrefix,
          contract::kMadeDirPrefix, contract::kShellLinkPrefix}) {
        const bool has = line.size() >= std::strlen(prefix) &&
                         std::memcmp(line.data(), prefix, std::strlen(prefix)) == 0;
        fuzz::Require(records::HasPrefix(line, prefix) == has, std::string("prefix ") + prefix);
    }
    fuzz::Require(records::StaysInsideFolder(line) == !ExpectedToLeave(machine, line),
                  "whether a name stays inside its folder");
    fuzz::Require(records::FileEntryStaysInside(line) == !ExpectedEntryToLeave(machine, line),
                  "whether a file entry stays inside its folder");
    fuzz::Require(records::IsShortcutPath(line) == ExpectedShortcut(machine, line),
                  "whether a path names a shortcut file");
}

} // namespace

// A few lines, one of them longer than a read takes at once, are enough for any case; longer
// inputs only slow the runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=1400"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static sim::Machine machine;
    const std::string bytes = fuzz::Text(data, size);
    machine.AddFile(kLogPath, bytes);

    const std::vector<std::string> expected = ExpectedLines(bytes);
    std::vector<std::string> lines;
    {
        records::LogReader reader(kLogPath);
        fuzz::Require(reader.IsOpen(), "an existing log opens");
        for (std::string line; reader.Next(line);)
            lines.push_back(line);
        fuzz::Require(lines == expected, "lines as the C runtime delivers them");
        // A second pass reads the same lines.
        reader.Rewind();
        std::size_t again = 0;
        for (std::string line; reader.Next(line); ++again)
            fuzz::Require(again < lines.size() && line == lines[again], "the same lines again");
        fuzz::Require(again == lines.size(), "as many lines again");
    }

    // Each line is tested under one code page, by its length, so that both are met in every
    // run of any size at half the cost.
    for (const std::string& line : lines) {
        machine.codePage = line.size() % 2 == 0 ? 1252 : 932;
        CheckLineTests(machine, line);
    }
    machine.codePage = 1252;
    return 0;
}
