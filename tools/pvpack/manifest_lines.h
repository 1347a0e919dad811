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

// Reads the manifest at path on the active machine with the program's reader.
std::vector<ManifestLine> ReadManifestLines(const std::string& path);

// The kind of a line as the program reads it (its first piece).
LineKind KindOf(const std::string& line);
const char* PrefixOf(LineKind kind);
bool IsCopyKind(LineKind kind);

} // namespace pvpack
