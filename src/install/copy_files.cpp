#include "install/copy_files.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "install/install_file.h"
#include "install/package_source.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/modules.h"
#include "platform/wow64.h"
#include "records/log_format.h"
#include "run_report/run_record.h"
#include "run_report/trace.h"

namespace install {

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";
constexpr char kHiddenModuleSuffix[] = ".toinst";

std::string TrimTrailingWhiteSpace(const std::string& text) {
    const std::size_t last = text.find_last_not_of(kWhiteSpace);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string TrimLeadingWhiteSpace(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    return first == std::string::npos ? std::string() : text.substr(first);
}

bool HasWildcard(const std::string& name) {
    return common::FindChar(name, '*') != std::string::npos ||
           common::FindChar(name, '?') != std::string::npos;
}

// Records what became of the product file at path in the run's result, and in the trace
// when it is not in place.
void RecordFileOutcome(const std::string& path, FileOutcome outcome) {
    run_report::RunRecord& record = run_report::theRunRecord;
    if (outcome == FileOutcome::InPlace) {
        record.installed.push_back(path);
    } else if (outcome == FileOutcome::Staged) {
        record.staged.push_back(path);
        run_report::TraceNote("staged for the next start of Windows: " + path);
    } else {
        record.failed.push_back(path);
        run_report::TraceNote(
            std::string("not installed, FAILED") +
            (outcome == FileOutcome::SourceMissing ? " (not in the package)" : "") + ": " + path);
    }
}

// Installs one product file and records in the run's result what became of it, by its path
// in the destination: a file missing from the package is one that failed.
FileOutcome InstallProductFile(const std::string& name, const std::string& source,
                               const std::string& destination,
                               const std::optional<std::string>& target = std::nullopt) {
    const FileOutcome outcome = PlaceFile(name, source, destination, target);
    std::string path = destination;
    common::AppendSeparator(path);
    path += target ? *target : name;
    RecordFileOutcome(path, outcome);
    return outcome;
}

// A file entry: every match of a name or pattern, or one file installed under a target. An
// entry whose name or target leaves the source or install folder, or whose installed name
// passes through a link in the install folder (what lies behind it is not the product's),
// copies nothing.
void CopyEntry(const std::string& entry) {
    if (!records::FileEntryStaysInside(entry) ||
        common::LinkOnTheWay(common::theSetupState.installDir,
                             common::DriveAndFolder(records::EntryInstalledName(entry))))
        return;
    const std::size_t arrow = common::FindChar(entry, '>');
    if (arrow == std::string::npos) {
        CopyMatchingFiles(entry, common::theSetupState.installDir, common::theSetupState.sourceDir);
        return;
    }
    InstallProductFile(TrimTrailingWhiteSpace(entry.substr(0, arrow)),
                       common::theSetupState.sourceDir, common::theSetupState.installDir,
                       TrimLeadingWhiteSpace(entry.substr(arrow + 1)));
}

// True when Windows loads the module by its name alone while the setup's own copy is hidden
// under another name; the copy gets its name back in every case. Since the setup takes
// libraries from the system folder only, the question is whether the system folder (or the
// side-by-side store) holds the module, which every program finds wherever it is started;
// where Windows lacks that restriction, hiding the copy keeps it out of the answer. *hidden is
// the name the copy still has when it could not get its own back (the next run's check gives
// it back), else empty. A copy that cannot be hidden (a package on a medium that cannot be
// written) would answer for Windows, and its code would run in the setup: Windows is then
// taken to lack the module, and it is installed.
bool WindowsHasModule(const std::string& entry, std::string* hidden) {
    std::string name = entry;
    const std::size_t arrow = common::FindChar(entry, '>');
    if (arrow != std::string::npos)
        name = TrimTrailingWhiteSpace(entry.substr(0, arrow));
    std::string path = common::theSetupState.sourceDir;
    common::AppendSeparator(path);
    path += name;
    hidden->clear();
    if (!platform::MoveFileTo(path, path + kHiddenModuleSuffix) && platform::PathExists(path))
        return false;
    platform::ScopedModule module = platform::ScopedModule::Load(name);
    if (!platform::MoveFileTo(path + kHiddenModuleSuffix, path) &&
        platform::PathExists(path + kHiddenModuleSuffix))
        *hidden = name + kHiddenModuleSuffix;
    return module.IsLoaded();
}

} // namespace

bool RunningUnderWow64() {
    bool wow64 = false;
    return platform::AskIsWow64Process(&wow64) && wow64;
}

void CopyManifestFiles(const std::string& manifestPath) {
    const bool wow64 = RunningUnderWow64();
    records::LogReader manifest(manifestPath);
    // A manifest that cannot be opened installs nothing: the run must not pass for whole.
    if (!manifest.IsOpen()) {
        run_report::TraceNote("manifest unreadable: " + manifestPath);
        RecordFileOutcome(manifestPath, FileOutcome::Failed);
        return;
    }
    for (std::string line; manifest.Next(line);) {
        if (records::HasPrefix(line, contract::kFileCopyPrefix)) {
            CopyEntry(line.substr(std::strlen(contract::kFileCopyPrefix)));
        } else if (wow64 && records::HasPrefix(line, contract::kFileCopyX64Prefix)) {
            CopyEntry(line.substr(std::strlen(contract::kFileCopyX64Prefix)));
        } else if (records::HasPrefix(line, contract::kFileCopyIndPrefix)) {
            // Judged before the check, which renames the file that the entry names.
            const std::string entry = line.substr(std::strlen(contract::kFileCopyIndPrefix));
            std::string hidden;
            if (!records::FileEntryStaysInside(entry) || WindowsHasModule(entry, &hidden))
                continue;
            const std::size_t arrow = common::FindChar(entry, '>');
            const std::string target =
                TrimLeadingWhiteSpace(arrow == std::string::npos ? TrimTrailingWhiteSpace(entry)
                                                                 : entry.substr(arrow + 1));
            // A copy that stayed hidden is installed from that name, under the entry's own.
            CopyEntry(hidden.empty() ? entry : hidden + " > " + target);
        } else if (records::HasPrefix(line, contract::kMakeDirPrefix)) {
            const std::string folder = line.substr(std::strlen(contract::kMakeDirPrefix));
            if (records::StaysInsideFolder(folder) &&
                !common::LinkOnTheWay(common::theSetupState.installDir, folder))
                platform::CreateFolder(common::theSetupState.installDir + "\\" + folder);
        }
    }
    // The files of the lines never read were not installed: the run must not pass for whole.
    if (manifest.Failed()) {
        run_report::TraceNote("manifest unreadable after line " +
                              std::to_string(manifest.LinesRead()) + ": " + manifestPath);
        RecordFileOutcome(manifestPath, FileOutcome::Failed);
    }
}

void AppendInstallLogLine(const std::string& installLog, const std::string& line) {
    if (records::AppendLogLine(installLog, line))
        return;
    run_report::TraceNote("install log line not written, FAILED: " + line);
    if (!run_report::ListsPath(run_report::theRunRecord.failed, installLog))
        run_report::theRunRecord.failed.push_back(installLog);
}

int CopyMatchingFiles(const std::string& pattern, const std::string& destination,
                      const std::string& source) {
    std::string searchPath = source;
    common::AppendSeparator(searchPath);
    searchPath += pattern;
    platform::FoundEntry entry;
    platform::FileSearch search = platform::FileSearch::Start(searchPath, &entry);
    const std::vector<std::string> bundled = BundleFilesMatching(searchPath);
    // A search that failed, at its start or on its way, leaves the package's files of the
    // pattern unknown, and not installed: the pattern is recorded as failed.
    const auto searchFailed = [&] {
        RecordFileOutcome(destination + "\\" + pattern, FileOutcome::Failed);
    };
    if (!search && bundled.empty()) {
        // A name without wildcards names a file of the package, which is missing.
        if (search.Failed())
            searchFailed();
        else if (!HasWildcard(pattern))
            RecordFileOutcome(destination + "\\" + pattern, FileOutcome::SourceMissing);
        return 0;
    }

    if (platform::GetFileAttrs(destination) == platform::kInvalidAttributes) {
        std::string chain = destination;
        common::NormalizeFolderName(chain);
        for (std::size_t pos = common::FindChar(chain, '\\', 1); pos != std::string::npos;
             pos = common::FindChar(chain, '\\', pos + 1))
            platform::CreateFolder(chain.substr(0, pos));
        platform::CreateFolder(destination);
    }

    std::string from = source;
    std::string to = destination;
    const std::size_t subfolderEnd = common::FindLastChar(pattern, '\\');
    if (subfolderEnd != std::string::npos) {
        from = searchPath.substr(0, common::FindLastChar(searchPath, '\\'));
        to = destination + "\\" + pattern.substr(0, subfolderEnd);
    }

    // A file staged for the next start of Windows lets the walk go on; the first failure ends
    // it, and the matches after it are not installed either.
    int copied = 0;
    bool failed = false;
    // Each match in turn, the folder's and then what a bundle holds of the same search.
    const auto place = [&](const std::string& name) {
        if (failed) {
            std::string path = to;
            common::AppendSeparator(path);
            RecordFileOutcome(path + name, FileOutcome::Failed);
            return;
        }
        const FileOutcome outcome = InstallProductFile(name, from, to);
        failed = outcome == FileOutcome::Failed || outcome == FileOutcome::SourceMissing;
        if (outcome == FileOutcome::InPlace)
            ++copied;
    };
    if (search) {
        do {
            if (entry.name == "." || entry.name == ".." ||
                (entry.attributes & platform::kAttrDirectory))
                continue;
            place(entry.name);
        } while (search.Next(&entry));
    }
    if (search.Failed())
        searchFailed();
    for (const std::string& name : bundled)
        place(name);
    return copied;
}

} // namespace install
