/*
 * Reads and writes the line format shared by the manifest and the install logs, and checks the
 * names those lines hold. LogReader pulls one line at a time from its StreamFile, trims trailing
 * control bytes and remembers a read error across passes. The entry helpers split a "name >
 * target" entry at its first '>'; StaysInsideFolder tests each part, stepping through the text by
 * code-page characters. AppendLogLine opens the file afresh for each line it adds.
 */
#include "records/log_format.h"

#include <algorithm>
#include <cstring>

#include "common/ansi_text.h"
#include "contract/install_log.h"
#include "contract/shortcuts.h"

namespace records {

LogReader::LogReader(const std::string& path) : file_(platform::StreamFile::Open(path, "r")) {}

bool LogReader::Next(std::string& line) {
    char buffer[contract::kLogLineBufferSize];
    if (!file_.GetLine(buffer, sizeof buffer)) {
        // failed_ only ever turns true here, so a read error from an earlier pass stays reported
        // after Rewind; reaching the end leaves it as it was.
        failed_ = failed_ || file_.Failed();
        return false;
    }
    ++linesRead_;
    std::size_t length = std::strlen(buffer);
    // length > 1 keeps the first byte even when it is a blank. The cast makes bytes of 128 and
    // above, such as the lead bytes of two-byte characters, compare as above 32, so they are kept.
    while (length > 1 && static_cast<unsigned char>(buffer[length - 1]) <= 32)
        --length;
    line.assign(buffer, length);
    return true;
}

bool HasPrefix(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// A component that Windows reads as the parent folder: "..", or dots and blanks only with at
// least two dots (trailing dots and blanks are trimmed from a component).
bool IsParentComponent(const std::string& component) {
    if (component.find_first_not_of(". ") != std::string::npos)
        return false;
    // Example: "..", ". ." and "... " count as parent; "." and ". " do not, and "a.." already
    // failed the test above.
    return std::count(component.begin(), component.end(), '.') >= 2;
}

} // namespace

bool StaysInsideFolder(const std::string& name) {
    if (!name.empty() && IsSeparator(name[0]))
        return false;
    std::string component;
    char previous = '\0';
    for (std::size_t pos = 0; pos < name.size();) {
        // A step of more than one byte is a two-byte character, and none of its bytes is tested as
        // ':' or as a separator.
        const std::size_t next = common::NextCharPos(name, pos);
        const bool singleByte = next == pos + 1;
        const char c = name[pos];
        // A ':' right after an ASCII letter is refused wherever it falls: "sub\C:x" as well as
        // "C:\x". previous is cleared after a two-byte character, so its trailing byte never
        // counts as that letter.
        if (singleByte && c == ':' && IsAsciiLetter(previous))
            return false;
        if (singleByte && IsSeparator(c)) {
            if (IsParentComponent(component))
                return false;
            component.clear();
        } else {
            component.append(name, pos, next - pos);
        }
        previous = singleByte ? c : '\0';
        pos = next;
    }
    // The last component has no separator after it, so it is checked here.
    return !IsParentComponent(component);
}

bool FileEntryStaysInside(const std::string& entry) {
    const std::size_t arrow = common::FindChar(entry, '>');
    if (arrow == std::string::npos)
        return StaysInsideFolder(entry);
    return StaysInsideFolder(
               common::TrimChars(entry.substr(0, arrow), contract::kEntryWhiteSpace)) &&
           StaysInsideFolder(
               common::TrimChars(entry.substr(arrow + 1), contract::kEntryWhiteSpace));
}

std::string EntrySourceName(const std::string& entry) {
    const std::size_t arrow = common::FindChar(entry, '>');
    if (arrow == std::string::npos)
        return entry;
    const std::string name = entry.substr(0, arrow);
    // White space is trimmed only at the end of this part; white space at its start stays. A part
    // that is empty or all white space gives empty text.
    const std::size_t last = name.find_last_not_of(contract::kEntryWhiteSpace);
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

std::string EntryInstalledName(const std::string& entry) {
    const std::size_t arrow = common::FindChar(entry, '>');
    if (arrow == std::string::npos)
        return entry;
    // White space is trimmed only at the start of the target; white space at its end stays.
    const std::size_t first = entry.find_first_not_of(contract::kEntryWhiteSpace, arrow + 1);
    return first == std::string::npos ? std::string() : entry.substr(first);
}

bool IsShortcutPath(const std::string& path) {
    // The extension is the text from the last dot on, dot included: "a.LNK" gives ".LNK". A dot in
    // a folder name with none in the file name gives text such as ".b\c", which matches no listed
    // extension.
    const std::size_t dot = common::FindLastChar(path, '.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = path.substr(dot);
    for (const char* shortcut : contract::kShortcutFileExtensions) {
        if (common::EqualsIgnoringCase(extension, shortcut))
            return true;
    }
    return false;
}

bool AppendLogLine(const std::string& path, const std::string& text) {
    auto file = platform::StreamFile::Open(path, "a");
    return file && file.PutText(text + "\n");
}

} // namespace records
