#include "pvpack/line_fates.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "common/ansi_text.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "platform/find_files.h"
#include "pvpack/manifest_lines.h"
#include "records/log_format.h"

namespace pvpack {
namespace {

using Calls = std::vector<const sim::FileCall*>;

std::string ErrorText(std::uint32_t error) {
    switch (error) {
    case sim::kErrorFileNotFound:
        return "the file does not exist";
    case sim::kErrorPathNotFound:
        return "the folder it goes into does not exist";
    case sim::kErrorAccessDenied:
        return "access denied";
    case sim::kErrorSharingViolation:
        return "in use by another program";
    case sim::kErrorAlreadyExists:
        return "already there";
    case 145:
        return "the folder is not empty";
    case 206:
        return "the name is too long";
    default:
        return "Windows error " + std::to_string(error);
    }
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           sim::Machine::Active().Lower(text.substr(text.size() - end.size())) ==
               sim::Machine::Active().Lower(end);
}

struct StreamPosition {
    int line = 0;
    bool ended = true;
};

// Every call the program made belongs to the manifest line it had read last, until it read
// something else or came to the manifest's end: the calls by line number.
std::map<int, Calls> CallsByLine(sim::Machine& machine, const std::string& manifest,
                                 const std::vector<sim::FileCall>& record) {
    const std::string manifestKey = machine.Lower(machine.Resolve(manifest)->Text());
    std::map<int, Calls> byLine;
    std::map<int, StreamPosition> streams;
    int current = 0;
    for (const sim::FileCall& call : record) {
        if (call.call == "GetLine") {
            auto resolved = machine.Resolve(call.path);
            if (!resolved || machine.Lower(resolved->Text()) != manifestKey || !call.ok) {
                current = 0;
                continue;
            }
            StreamPosition& stream = streams[call.stream];
            if (stream.ended)
                ++stream.line;
            stream.ended = !call.other.empty() && call.other.back() == '\n';
            current = stream.line;
            continue;
        }
        if (current != 0)
            byLine[current].push_back(&call);
    }
    return byLine;
}

void PassOver(LineOutcome* outcome, const std::string& why) {
    outcome->passedOver = true;
    outcome->note = "passed over: " + why;
}

// A copy line's calls by the files they name, each path resolved once: a pattern of thousands
// of files is told in time linear in its calls.
struct CopyCalls {
    std::set<std::string> copiedTo, stagedTo, movedAway, removedFiles, swappedIn;
    std::map<std::string, const sim::FileCall*> lastCopyTo;
    bool searched = false;
    bool matched = false;
};

// Reads a copy line's calls; the module check and the folders made on the way to the install
// folder are told on the way.
CopyCalls ReadCopyCalls(const Calls& calls, LineOutcome* outcome) {
    CopyCalls copy;
    for (const sim::FileCall* call : calls) {
        if (call->call == "ScopedModule::Load")
            outcome->note = call->ok ? "" : "Windows cannot load a module of this name";
        if (call->call == "ScopedModule::Load" && call->ok)
            PassOver(outcome, "Windows can load a module of this name");
        if (call->call == "FileSearch::Start") {
            copy.searched = true;
            copy.matched = call->ok;
        }
        // The folders on the way to the install folder, made where they are missing.
        if (call->call == "CreateFolder" && call->error != sim::kErrorAlreadyExists)
            outcome->files.push_back({call->path, call->ok ? "made" : "failed",
                                      call->ok ? "folder" : "folder: " + ErrorText(call->error),
                                      ""});
        if (call->call == "CopyFileTo") {
            const std::string key = PathKey(call->other);
            copy.copiedTo.insert(key);
            copy.lastCopyTo[key] = call;
            if (call->ok)
                copy.stagedTo.insert(key);
        } else if (call->call == "MoveFileTo" && call->ok) {
            copy.movedAway.insert(PathKey(call->path));
            // The staged copy took the name of the file moved aside.
            if (PathKey(call->path) == PathKey(call->other + contract::kStagedSuffix))
                copy.swappedIn.insert(PathKey(call->other));
        } else if (call->call == "RemoveFile" && call->ok) {
            copy.removedFiles.insert(PathKey(call->path));
        }
    }
    return copy;
}

// The fate of each destination of a copy line, in the order of their first copy; a staged
// ".new" is told as the file it stands for. The keys of the destinations told.
std::set<std::string> TellDestinations(const Calls& calls, const CopyCalls& copy,
                                       LineOutcome* outcome) {
    std::vector<std::string> destinations;
    std::set<std::string> told;
    for (const sim::FileCall* call : calls) {
        if (call->call != "CopyFileTo")
            continue;
        std::string destination = call->other;
        if (EndsWith(destination, contract::kStagedSuffix)) {
            const std::string final = destination.substr(0, destination.size() - 4);
            if (copy.copiedTo.count(PathKey(final)) > 0)
                destination = final;
        }
        if (told.insert(PathKey(destination)).second)
            destinations.push_back(destination);
    }
    for (const std::string& destination : destinations) {
        const std::string key = PathKey(destination);
        const auto last = copy.lastCopyTo.find(key);
        const sim::FileCall* final = last != copy.lastCopyTo.end() ? last->second : nullptr;
        const bool staged = copy.stagedTo.count(PathKey(destination + contract::kStagedSuffix)) > 0;
        const bool movedAside = copy.movedAway.count(key) > 0;
        const bool removed = copy.removedFiles.count(key) > 0;
        FileFate fate{destination, "", "", final != nullptr ? final->path : ""};
        const bool swapped = copy.swappedIn.count(key) > 0;
        if ((final != nullptr && final->ok) || (movedAside && swapped)) {
            fate.fate = movedAside                    ? "moved-aside"
                        : removed || final->overwrote ? "replaced"
                                                      : "copied";
            if (movedAside)
                fate.detail = "the file in use was moved to " + destination +
                              ".old, which goes at the next start of Windows";
        } else if (staged) {
            fate.fate = "staged";
            fate.detail = "in use: the new file waits as " + destination +
                          ".new and takes its place at the next start of Windows";
        } else {
            fate.fate = "failed";
            fate.detail = final != nullptr ? ErrorText(final->error) : "not copied";
        }
        outcome->files.push_back(fate);
    }
    return told;
}

// The walk of a pattern ends at its first file that is not in place: every file of the
// package the pattern matches and the walk did not reach is not copied.
void TellNotCopied(const std::string& pattern, const std::string& installFolder,
                   const std::set<std::string>& told, LineOutcome* outcome) {
    const std::size_t end = common::FindLastChar(pattern, '\\');
    const std::string to =
        installFolder + (end == std::string::npos ? "" : "\\" + pattern.substr(0, end));
    platform::FoundEntry entry;
    for (platform::FileSearch search = platform::FileSearch::Start(
             std::string(Plan::kPackageFolder) + "\\" + pattern, &entry);
         search;) {
        const std::string path = to + "\\" + entry.name;
        if (entry.name != "." && entry.name != ".." &&
            !(entry.attributes & platform::kAttrDirectory) && told.count(PathKey(path)) == 0)
            outcome->files.push_back(
                {path, "not-copied",
                 "the line's copying ended at the file before, which is not in place", ""});
        if (!search.Next(&entry))
            break;
    }
}

// A copy line ("File Copy: ", "File Copy x64: ", "File Copy ind: "): each file copied,
// replaced, moved aside, staged or failed; a pattern that matched nothing; a line passed over.
void TellCopyLine(sim::Machine& machine, LineKind kind, const std::string& rest, const Calls& calls,
                  const std::string& installFolder, LineOutcome* outcome) {
    const CopyCalls copy = ReadCopyCalls(calls, outcome);
    const std::set<std::string> told = TellDestinations(calls, copy, outcome);
    const std::size_t arrow = common::FindChar(rest, '>');
    if (copy.searched && !copy.matched) {
        const bool pattern = rest.find_first_of("*?") != std::string::npos;
        outcome->files.push_back(
            {pattern ? "" : installFolder + "\\" + rest, "failed",
             pattern ? "no file of the package matches " + rest : "the package has no file " + rest,
             ""});
    } else if (copy.searched && arrow == std::string::npos && !outcome->files.empty() &&
               outcome->files.back().fate != "copied" && outcome->files.back().fate != "replaced" &&
               outcome->files.back().fate != "moved-aside") {
        TellNotCopied(rest, installFolder, told, outcome);
    }
    if (!calls.empty())
        return;
    if (!records::FileEntryStaysInside(rest)) {
        PassOver(outcome, "the name or target leaves the install folder");
    } else if (kind == LineKind::CopyX64 && !machine.system.is64Bit) {
        PassOver(outcome, "a 64-bit file, and this Windows is 32-bit");
    } else if (arrow != std::string::npos) {
        const std::string name =
            common::TrimChars(rest.substr(0, arrow), contract::kEntryWhiteSpace);
        outcome->files.push_back(
            {installFolder + "\\" +
                 common::TrimChars(rest.substr(arrow + 1), contract::kEntryWhiteSpace),
             "failed", "the package has no file " + name, ""});
    }
}

// A "Make Dir: " line: the folder made, kept as it was, or removed while empty before an
// upgrade.
void TellMakeDirLine(const std::string& folder, const Calls& calls, LineOutcome* outcome) {
    for (const sim::FileCall* call : calls) {
        if (call->call == "RemoveFolder" && call->ok)
            outcome->files.push_back(
                {call->path, "removed", "empty before the upgrade, made again after", ""});
        if (call->call == "CreateFolder")
            outcome->files.push_back({call->path,
                                      call->ok                                  ? "made"
                                      : call->error == sim::kErrorAlreadyExists ? "kept"
                                                                                : "failed",
                                      call->ok ? "" : ErrorText(call->error), ""});
    }
    if (calls.empty() && !records::StaysInsideFolder(folder))
        PassOver(outcome, "the folder leaves the install folder");
}

// A "File Del: " or "File Overwrite: " line: the files deleted before the upgrade, and those
// that could not be.
void TellDeleteLine(LineKind kind, const Calls& calls, LineOutcome* outcome) {
    for (const sim::FileCall* call : calls) {
        if (call->call != "RemoveFile" || call->error == sim::kErrorFileNotFound ||
            call->error == sim::kErrorPathNotFound)
            continue;
        outcome->files.push_back(
            {call->path, call->ok ? "deleted" : "kept",
             call->ok ? "before the upgrade" : "could not be deleted: " + ErrorText(call->error),
             ""});
    }
    if (outcome->files.empty())
        outcome->note = kind == LineKind::Overwrite ? "nothing at install; the uninstall deletes it"
                                                    : "nothing to delete before the upgrade";
}

} // namespace

std::string PathKey(const std::string& path) {
    auto& machine = sim::Machine::Active();
    const auto resolved = machine.Resolve(path);
    return machine.Lower(resolved ? resolved->Text() : path);
}

std::vector<LineOutcome> LineFates(sim::Machine& machine, const std::string& manifest,
                                   const std::vector<sim::FileCall>& record,
                                   const std::string& installFolder) {
    std::map<int, Calls> byLine = CallsByLine(machine, manifest, record);
    std::vector<LineOutcome> outcomes;
    for (const ManifestLine& line : ReadManifestLines(manifest)) {
        const LineKind kind = KindOf(line.pieces[0]);
        const Calls& calls = byLine[line.number];
        if (kind == LineKind::None && calls.empty())
            continue;
        LineOutcome outcome;
        outcome.line = line.number;
        outcome.text = line.text;
        const std::string rest = line.pieces[0].substr(std::strlen(PrefixOf(kind)));
        if (IsCopyKind(kind))
            TellCopyLine(machine, kind, rest, calls, installFolder, &outcome);
        else if (kind == LineKind::MakeDir)
            TellMakeDirLine(rest, calls, &outcome);
        else if (kind == LineKind::Del || kind == LineKind::Overwrite)
            TellDeleteLine(kind, calls, &outcome);
        else
            outcome.note = "nothing at install; an upgrade and the uninstall act on it";
        outcomes.push_back(outcome);
    }
    return outcomes;
}

} // namespace pvpack
