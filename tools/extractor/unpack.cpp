#include "extractor/unpack.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "bundle/bundle_format.h"
#include "contract/exit_status.h"
#include "contract/package_files.h"
#include "extractor/arguments_after_program.h"
#include "extractor/progress.h"
#include "extractor/texts.h"
#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/file_bytes.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/process_control.h"
#include "platform/processes.h"
#include "platform/program_info.h"
#include "platform/temp_folder.h"
#include "run_report/trace_lines.h"

namespace extractor {
namespace {

// Its own statuses, apart from the setup's 0 to 4 which it passes on: the file is damaged
// (as the setup's 1, a damaged package); the temporary folder cannot take the files (as the
// uninstaller's 3); the unpacked setup.exe could not be started.
constexpr int kDamagedStatus = contract::StatusCode(contract::ExitStatus::DamagedPackage);
constexpr int kTemporaryFolderStatus = contract::StatusCode(contract::ExitStatus::NoTemporaryCopy);
// Above every status the setup itself ends with, which the bundle passes on.
constexpr int kSetupNotStartedStatus = contract::StatusCode(contract::ExitStatus::SetupNotStarted);
// A program that has just ended may keep its files for a moment.
constexpr int kRemovalTries = 50;
constexpr std::uint32_t kRemovalPause = 100;
// Windows' error codes the bundle reads: a folder of that name is there already; a write
// that failed without a code of its own.
constexpr unsigned long kErrorAlreadyExists = 183;
constexpr unsigned long kErrorWriteFault = 29;

Ending Damaged(const std::string& bundle) {
    return {kDamagedStatus, kDamagedText, "bundle damaged, FAILED: " + bundle};
}

// What Windows says of the error, for the box.
std::string ErrorText(unsigned long error) {
    std::string text = platform::SystemErrorText(static_cast<std::uint32_t>(error));
    return text.empty() ? "Windows error " + std::to_string(error) + "." : text;
}

Ending TemporaryFolderProblem(const std::string& folder, const std::string& why,
                              const std::string& failure, unsigned long failedCalls) {
    return {kTemporaryFolderStatus,
            "Pictorva Setup could not unpack its files into the temporary folder\n" + folder +
                "\n\n" + why +
                "\n\nFree some space there, or set the TEMP variable to a folder you can write "
                "to, and run the setup again.",
            failure, failedCalls};
}

// A failed call kept by the watch: its Windows error, and its line as the trace shows it.
struct CallFailure {
    unsigned long error = 0;
    std::string call;
};

CallFailure FailureOf(const run_report::CallWatch& watch) {
    return {watch.Error(), watch.FailedLine()};
}

// A write that wrote less than it was given fails without a call that failed: it is told as
// a write fault.
CallFailure ShortWrite(const std::string& path) {
    return {kErrorWriteFault,
            run_report::CallLine("WriteFile", platform::QuotedText(path.c_str(), SIZE_MAX), "FALSE",
                                 platform::CallEnd::Failed, kErrorWriteFault)};
}

bundle::ReadAt ReaderOf(platform::ByteFile& file) {
    return [&file](std::uint64_t offset, void* buffer, std::size_t bytes) {
        return file.ReadAt(offset, buffer, bytes);
    };
}

// This program's own file, checked whole before anything is unpacked, and its index.
bool CheckOwnFile(platform::ByteFile& file, bundle::Trailer* trailer,
                  std::vector<bundle::IndexEntry>* index) {
    std::uint64_t size = 0;
    const bundle::ReadAt read = ReaderOf(file);
    return file.Size(&size) &&
           bundle::CheckBundle(size, read, trailer) == bundle::CheckResult::Valid &&
           bundle::ReadIndex(read, *trailer, index);
}

// ---- Unpacking ----

enum class UnpackResult { Done, Damaged, WriteFailed };

// Writes one file of the index into the folder, with its date and marks from the package; the
// write's failure is kept.
UnpackResult UnpackFile(platform::ByteFile& bundleFile, const bundle::IndexEntry& entry,
                        const std::string& folder, UnpackProgress& progress, std::uint64_t* written,
                        run_report::CallWatch& watch, CallFailure* failure) {
    const std::string path = folder + "\\" + entry.name;
    watch.Clear();
    platform::ByteFile out = platform::ByteFile::CreateNew(path);
    const auto failed = [&]() {
        *failure = watch.Failed() ? FailureOf(watch) : ShortWrite(path);
        if (failure->error == 0)
            failure->error = kErrorWriteFault;
        return UnpackResult::WriteFailed;
    };
    if (!out)
        return failed();
    const bundle::FileResult result =
        bundle::ReadFileBytes(ReaderOf(bundleFile), entry, [&](const char* data, std::size_t size) {
            if (!out.Write(data, size))
                return false;
            *written += size;
            progress.Update(*written);
            return true;
        });
    if (result == bundle::FileResult::OutFailed)
        return failed();
    if (result == bundle::FileResult::Damaged)
        return UnpackResult::Damaged;
    // After the last write, so that the write does not date the file again. A time that
    // cannot be set leaves the file dated now: the file itself is whole.
    if (entry.lastWriteTime != 0)
        out.SetLastWriteTime(entry.lastWriteTime);
    watch.Clear();
    if (!out.Close())
        return failed();
    if (entry.attributes != 0)
        platform::SetFileAttrs(path, entry.attributes);
    return UnpackResult::Done;
}

// The files setup.exe needs to start, of the index.
std::vector<const bundle::IndexEntry*> StartFiles(const std::vector<bundle::IndexEntry>& index,
                                                  std::uint64_t* bytes) {
    std::vector<const bundle::IndexEntry*> files;
    *bytes = 0;
    for (const bundle::IndexEntry& entry : index) {
        if (!entry.folder && bundle::NameIsAmong(entry.name, contract::kSetupStartFiles)) {
            files.push_back(&entry);
            *bytes += entry.size;
        }
    }
    return files;
}

UnpackResult Unpack(platform::ByteFile& file, const std::vector<const bundle::IndexEntry*>& files,
                    std::uint64_t total, const std::string& folder, bool silent,
                    run_report::CallWatch& watch, CallFailure* failure) {
    UnpackProgress progress(!silent, total);
    std::uint64_t written = 0;
    for (const bundle::IndexEntry* entry : files) {
        const UnpackResult result =
            UnpackFile(file, *entry, folder, progress, &written, watch, failure);
        if (result != UnpackResult::Done)
            return result;
    }
    return UnpackResult::Done;
}

// ---- The folder of its own ----

// The temporary folder without its last backslash; empty text, and the failed call in failure,
// when Windows names none that fits.
std::string TemporaryFolder(run_report::CallWatch& watch, CallFailure* failure) {
    watch.Clear();
    std::string folder = platform::TempFolder();
    if (folder.empty()) {
        *failure = FailureOf(watch);
        return folder;
    }
    if (folder.back() == '\\')
        folder.pop_back();
    return folder;
}

// The value's hexadecimal digits, in small letters.
std::string HexDigits(unsigned long value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    return digits;
}

// A new folder under the temporary folder that no one else has: created, never reused.
bool MakeOwnFolder(const std::string& temporary, std::string* folder, run_report::CallWatch& watch,
                   CallFailure* failure) {
    const unsigned long process = platform::CurrentProcessId();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        *folder =
            temporary + "\\PictorvaSetup." + HexDigits(process) + "." + std::to_string(attempt);
        watch.Clear();
        if (platform::CreateFolder(*folder))
            return true;
        *failure = FailureOf(watch);
        if (failure->error != kErrorAlreadyExists)
            return false;
    }
    return false;
}

// Deletes a folder and everything in it; true when it is gone.
bool RemoveTree(const std::string& folder) {
    platform::FoundEntry entry;
    platform::FileSearch search = platform::FileSearch::Start(folder + "\\*", &entry);
    if (search) {
        do {
            if (entry.name == "." || entry.name == "..")
                continue;
            const std::string path = folder + "\\" + entry.name;
            if (entry.attributes & platform::kAttrDirectory) {
                RemoveTree(path);
            } else {
                // Only what was made read-only needs its mark cleared: a call per file counts.
                if (entry.attributes & platform::kAttrReadOnly)
                    platform::SetFileAttrs(path, platform::kAttrNormal);
                platform::RemoveFile(path);
            }
        } while (search.Next(&entry));
    }
    return platform::RemoveFolder(folder) ||
           platform::GetFileAttrs(folder) == platform::kInvalidAttributes;
}

void RemoveOwnFolder(const std::string& folder) {
    for (int attempt = 0; attempt < kRemovalTries && !RemoveTree(folder); ++attempt)
        platform::Wait(kRemovalPause);
}

// ---- The setup ----

struct SetupRun {
    bool started = false; // the setup ran: its trace and result are the run's
    std::optional<std::uint32_t> status;
    CallFailure failure; // why it could not be started or its status read
};

// Runs setup.exe from the folder with this program's own arguments, passed on as they came,
// and waits for it to end. The package's folder is the setup's current folder, as when it is
// started from there: the wizard reads its agreement from the current folder.
SetupRun RunSetup(const std::string& folder, run_report::CallWatch& watch) {
    SetupRun run;
    const std::string program = folder + "\\" + contract::kSetupProgramName;
    const std::string arguments = extractor::ArgumentsAfterProgram(platform::CommandLine());
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    watch.Clear();
    run.status = platform::RunProgramInFolder(program, commandLine, folder, &run.started);
    if (!run.status)
        run.failure = FailureOf(watch);
    return run;
}

} // namespace

Ending RunBundle(bool silent, run_report::CallWatch& watch) {
    watch.Clear();
    const std::string self = platform::ModuleFileName();
    if (self.empty())
        return {kDamagedStatus, kDamagedText, watch.FailedLine(), 1};
    // Held open until the setup has ended: others may read the bundle meanwhile, and no one
    // may change it after its check, since the setup reads the package's files from it.
    watch.Clear();
    platform::ByteFile file = platform::ByteFile::OpenToRead(self);
    if (!file)
        return {kDamagedStatus, kDamagedText, watch.FailedLine(), 1};
    bundle::Trailer trailer;
    std::vector<bundle::IndexEntry> index;
    if (!CheckOwnFile(file, &trailer, &index))
        return Damaged(self);
    std::uint64_t startBytes = 0;
    const std::vector<const bundle::IndexEntry*> startFiles = StartFiles(index, &startBytes);

    CallFailure failure;
    const std::string temporary = TemporaryFolder(watch, &failure);
    std::uint64_t available = 0;
    // Where Windows cannot tell the free space, the unpacking finds out.
    if (!temporary.empty() && platform::FreeSpaceFor(temporary + "\\", &available) &&
        available < startBytes) {
        const std::string room = std::to_string(available / 1024) + " KB free, and the setup " +
                                 "files need " + std::to_string(startBytes / 1024 + 1) + " KB";
        return TemporaryFolderProblem(temporary, "It has " + room + ".",
                                      "too little room (" + room + "), FAILED: " + temporary, 0);
    }
    std::string folder;
    if (temporary.empty() || !MakeOwnFolder(temporary, &folder, watch, &failure))
        return TemporaryFolderProblem(temporary.empty() ? "(none)" : temporary,
                                      ErrorText(failure.error), failure.call, 1);

    const UnpackResult unpacked =
        Unpack(file, startFiles, startBytes, folder, silent, watch, &failure);
    if (unpacked != UnpackResult::Done) {
        RemoveOwnFolder(folder);
        return unpacked == UnpackResult::Damaged
                   ? Damaged(self)
                   : TemporaryFolderProblem(temporary, ErrorText(failure.error), failure.call, 1);
    }

    // Settings files placed beside the bundle are found through this name, and the package's
    // files through the other.
    platform::SetEnvironmentValue(contract::kSelfExtractorVariable, self);
    platform::SetEnvironmentValue(contract::kBundleVariable, self);
    const SetupRun run = RunSetup(folder, watch);
    file = platform::ByteFile();
    RemoveOwnFolder(folder);
    if (!run.status)
        return {kSetupNotStartedStatus,
                "Pictorva Setup could not run the setup program it unpacked:\n" +
                    ErrorText(run.failure.error),
                run.started ? std::string() : run.failure.call, run.started ? 0ul : 1ul};
    return {static_cast<int>(*run.status), std::string(), std::string(), 0};
}

} // namespace extractor
