#include "manifest_lines.h"

#include "file_calls.h"
#include "platform/sim/machine.h"
#include "records/log_format.h"

namespace pvpack {
namespace {

const struct {
    LineKind kind;
    const char* prefix;
} kPrefixes[] = {
    {LineKind::Copy, kFileCopyPrefix},       {LineKind::CopyX64, kFileCopyX64Prefix},
    {LineKind::CopyInd, kFileCopyIndPrefix}, {LineKind::Overwrite, kFileOverwritePrefix},
    {LineKind::Del, kFileDelPrefix},         {LineKind::MakeDir, kMakeDirPrefix},
    {LineKind::MadeDir, kMadeDirPrefix},     {LineKind::ShellLink, kShellLinkPrefix}};

} // namespace

std::vector<ManifestLine> ReadManifestLines(const std::string& path) {
    FileCallRecord record(sim::Machine::Active());
    std::vector<ManifestLine> lines;
    bool lineEnded = true;
    LogReader reader(path);
    for (std::string piece; reader.Next(piece);) {
        // The bytes that the reader's one call read, line feed included.
        const std::string raw = record.Calls().back().other;
        if (lineEnded)
            lines.push_back({static_cast<int>(lines.size()) + 1, "", {}});
        lines.back().pieces.push_back(piece);
        lines.back().text += raw;
        lineEnded = !raw.empty() && raw.back() == '\n';
    }
    for (ManifestLine& line : lines) {
        while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r'))
            line.text.pop_back();
    }
    return lines;
}

LineKind KindOf(const std::string& line) {
    for (const auto& entry : kPrefixes) {
        if (HasPrefix(line, entry.prefix))
            return entry.kind;
    }
    return LineKind::None;
}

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
