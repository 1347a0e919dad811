// The one line format of the file manifest ("PictrvUnInst.log" beside the setup), the
// install log (its copy in the install folder, with the install's own lines appended) and an
// earlier version's "install.log". Every reader of these files goes through LogReader.
#pragma once

#include <cstddef>
#include <string>

#include "contract/install_log.h"
#include "contract/package_files.h"
#include "platform/files.h"

namespace records {

// Reads a manifest or log line by line, the way every reader of the format does.
class LogReader {
  public:
    // Opens the file in text mode; a file that cannot be opened reads as no lines.
    explicit LogReader(const std::string& path);

    bool IsOpen() const { return file_.IsOpen(); }

    // The next line, up to its first zero byte, with the bytes of value 32 or less (line
    // ends, blanks, control bytes) removed from its end, never its first byte. False at end,
    // and when a line cannot be read.
    bool Next(std::string& line);

    // True once a line could not be read (a read error, not the end of the file), whatever
    // pass it was in: the file's lines after it were never seen.
    bool Failed() const { return failed_; }

    // The lines read whole so far in this pass.
    int LinesRead() const { return linesRead_; }

    // Back to the first line, for readers that make two passes.
    void Rewind() {
        file_.Rewind();
        linesRead_ = 0;
    }

  private:
    platform::StreamFile file_;
    bool failed_ = false;
    int linesRead_ = 0;
};

// True when line begins with prefix (case-sensitive, at the very first byte).
bool HasPrefix(const std::string& line, const char* prefix);

// Whether a name taken against a folder (a file entry's name or target, a "Make Dir: "
// folder) stays inside that folder. It leaves it when it is rooted ('\' or '/' first, or a
// drive "X:" anywhere) or when a whole component, between '\' and '/' separators, is ".."
// (with any further dots or blanks, which Windows trims from a component). The text is
// stepped through by characters of the code page, so the second byte of a two-byte
// character is never taken for a separator. A line whose names leave the install folder is
// passed over by every routine, at install and at removal, as a line without a prefix is.
bool StaysInsideFolder(const std::string& name);

// A file entry, "name" or "name > target" (split at the first '>', white space around it
// trimmed): whether both its parts stay inside the folder.
bool FileEntryStaysInside(const std::string& entry);

// The parts of a file entry as the copy step takes them: the name in the source folder (the
// text before the first '>', white space before it trimmed, or the whole entry), and the name
// it is installed under (the text after that '>', white space after it trimmed, or the
// name itself, wildcards and all).
std::string EntrySourceName(const std::string& entry);
std::string EntryInstalledName(const std::string& entry);

// Whether a "Shell Link: " path names a shortcut file of the kinds the install makes:
// ".lnk", ".pif" or ".url", letter case aside. Removal passes over every other line.
bool IsShortcutPath(const std::string& path);

// Appends text and a line end (CR LF) to the file in text mode, creating the file when it is
// missing; opened, written and closed for this one line. False when the file cannot be opened
// or the write fails: the line is dropped, or cut short by a full disk.
bool AppendLogLine(const std::string& path, const std::string& text);

} // namespace records
