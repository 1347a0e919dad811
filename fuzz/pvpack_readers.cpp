// pvpack's own readers over any package folder: the folder listing (names Windows can or
// cannot hold), the package laid on the simulated machine, the manifest's lines and its
// encoding checks, the Internet shortcut's reader and the product's version, all through
// lint. Whatever the bytes and names:
// - the listing names every file once, kept or refused, keeps no two names Windows takes for
//   one and none it refuses, and the machine holds every kept name;
// - the manifest's lines are numbered from 1 without a gap, each of them one line of the file;
// - every finding names a file of the package (or one the setup looks for), and one about a
//   line names the manifest, a line inside it, and quotes that line as it stands.
//
// Input: a byte of flags (bit 0: code page 932), then parts split at byte FE: the manifest,
// HomePage.url, Pictrv6.exe, then the names of further files ('/' between folders), each
// holding its own name. A part left out is a file the package lacks.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ansi_text.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/sim/machine.h"
#include "pvpack/lint.h"
#include "pvpack/manifest_lines.h"
#include "pvpack/package_folder.h"
#include "records/log_format.h"

namespace {

namespace fs = std::filesystem;

constexpr char kRoot[] = "C:\\Package";

// The folder the package is written into, one per process, emptied for each input and
// removed when the run ends.
const fs::path& Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("pvpack-readers-fuzz." + std::to_string(getpid()));
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code code;
                                          fs::remove_all(Folder(), code);
                                      }) == 0;
    (void)removedAtExit;
    return folder;
}

// Writes a file; false when the Linux file system cannot hold the name as given.
bool WriteFile(const std::string& name, const std::string& bytes) {
    fs::path path = Folder();
    for (const std::string& part : fuzz::Split(name, '/')) {
        if (part.empty() || part == "." || part == ".." || part.size() > 200 ||
            part.find('\0') != std::string::npos)
            return false;
        path /= part;
    }
    std::error_code code;
    fs::create_directories(path.parent_path(), code);
    if (code || fs::exists(path, code))
        return false;
    std::ofstream(path, std::ios::binary) << bytes;
    return fs::is_regular_file(path, code);
}

std::string Windows(const std::string& name) {
    std::string windows = name;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// The file's lines as an editor shows them, line ends left off.
std::vector<std::string> EditorLines(const std::string& bytes) {
    std::vector<std::string> lines = fuzz::Split(bytes, '\n');
    for (std::string& line : lines) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

std::size_t FilesBelow(const sim::Machine& machine, const std::string& folder) {
    std::size_t count = 0;
    for (const std::string& name : machine.List(folder)) {
        const std::string path = folder + "\\" + name;
        count += machine.IsFolder(path) ? FilesBelow(machine, path) : 1;
    }
    return count;
}

// written: the files made, by their name in the listing's form, with their Linux names.
void CheckListing(const pvpack::PackageFolder& folder,
                  const std::map<std::string, std::string>& written, unsigned codePage) {
    std::set<std::string> listed;
    for (const pvpack::PackageFile& file : folder.files) {
        fuzz::Require(listed.insert(file.name).second, "a file listed once");
        const auto made = written.find(file.name);
        fuzz::Require(made != written.end(), "a listed file was made: " + file.name);
        for (const std::string& part : fuzz::Split(made->second, '/'))
            fuzz::Require(pvpack::RefusedNameReason(part, codePage).empty(),
                          "a kept name Windows holds");
    }
    for (const auto& made : written) {
        const std::string& name = made.first;
        const bool refused = std::any_of(
            folder.refusedNames.begin(), folder.refusedNames.end(), [&](const std::string& r) {
                return r == name || name.compare(0, r.size() + 1, r + "\\") == 0;
            });
        fuzz::Require(listed.count(name) + refused == 1, "every file kept or refused: " + name);
    }
    fuzz::Require(folder.refusedNames.size() == folder.refusalReasons.size(),
                  "a reason for every refused name");
}

} // namespace

// A manifest of a few dozen lines and a handful of names meet every rule; longer inputs only
// slow the runs.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=2000"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const unsigned codePage = (data[0] & 1) != 0 ? 932 : 1252;
    const std::vector<std::string> parts = fuzz::Split(fuzz::Text(data + 1, size - 1), '\xfe');
    std::error_code code;
    fs::remove_all(Folder(), code);
    fs::create_directories(Folder());

    // The setup program is always there, so that lint looks further than its absence.
    std::map<std::string, std::string> written;
    const char* const kFixed[] = {contract::kInstallLogName, contract::kHomePageFileName,
                                  contract::kProductExecutableName};
    std::string manifest;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = i < 3 ? kFixed[i] : parts[i];
        // "a\\b" and "a/b" are two files on Linux but one name on Windows: only the first is made.
        if (written.count(Windows(name)) == 0 && WriteFile(name, i < 3 ? parts[i] : name))
            written.emplace(Windows(name), name);
    }
    if (WriteFile("setup.exe", "MZ setup"))
        written.emplace("setup.exe", "setup.exe");
    if (written.count(contract::kInstallLogName) > 0)
        manifest = parts[0];

    pvpack::PackageFolder folder;
    std::string error;
    fuzz::Require(pvpack::ReadPackageFolder(Folder().string(), &folder, &error, codePage),
                  "a folder of plain files is read: " + error);
    CheckListing(folder, written, codePage);

    sim::Machine machine;
    machine.codePage = codePage;
    pvpack::PlacePackage(folder, kRoot);
    for (const pvpack::PackageFile& file : folder.files)
        fuzz::Require(machine.IsFile(std::string(kRoot) + "\\" + file.name),
                      "the machine holds every kept file: " + file.name);
    fuzz::Require(FilesBelow(machine, kRoot) == folder.files.size(),
                  "no two kept names are one file on Windows");

    const std::vector<std::string> editorLines = EditorLines(manifest);
    bool utf16 = false;
    if (written.count(contract::kInstallLogName) > 0 &&
        machine.IsFile(std::string(kRoot) + "\\" + contract::kInstallLogName)) {
        bool marked = false;
        utf16 = pvpack::DetectUtf16(manifest, &marked) != pvpack::Utf16Layout::None;
        const std::vector<pvpack::ManifestLine> lines =
            pvpack::ReadManifestLines(std::string(kRoot) + "\\" + contract::kInstallLogName);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            fuzz::Require(lines[i].number == static_cast<int>(i) + 1, "lines numbered in turn");
            fuzz::Require(lines[i].number <= static_cast<int>(editorLines.size()),
                          "a line inside the file");
            fuzz::Require(!lines[i].pieces.empty(), "a line has a piece");
            for (const std::string& piece : lines[i].pieces)
                fuzz::Require(piece.size() < contract::kLogLineBufferSize,
                              "a piece within the buffer");
            fuzz::Require(lines[i].text.find('\n') == std::string::npos, "one line each");
        }
    }

    const pvpack::LintReport report = pvpack::LintPackage(folder, kRoot);
    for (const pvpack::Finding& finding : report.findings) {
        const bool known =
            std::any_of(
                folder.files.begin(), folder.files.end(),
                [&](const pvpack::PackageFile& file) { return file.name == finding.file; }) ||
            std::count(folder.folders.begin(), folder.folders.end(), finding.file) > 0 ||
            std::count(folder.refusedNames.begin(), folder.refusedNames.end(), finding.file) > 0;
        const bool lookedFor = finding.file == contract::kInstallLogName ||
                               finding.file == contract::kSetupProgramName ||
                               finding.file == contract::kProductExecutableName ||
                               finding.file == contract::kAgreementFileName ||
                               finding.file == contract::kHomePageFileName;
        fuzz::Require(known || lookedFor, "a finding names a file of the package: " + finding.file);
        if (finding.line == 0)
            continue;
        fuzz::Require(finding.file == contract::kInstallLogName,
                      "a line of the manifest: " + finding.code);
        fuzz::Require(finding.line >= 1 && finding.line <= static_cast<int>(editorLines.size()),
                      "a finding's line inside the manifest: " + finding.code);
        // The line as it stands, or, on the line of a Ctrl-Z, as far as the setup reads it.
        // (The part before a Ctrl-Z is a line of its own, its carriage returns ending it.)
        const std::string& line = editorLines[static_cast<std::size_t>(finding.line) - 1];
        std::string beforeCtrlZ = line.substr(0, line.find(pvpack::kCtrlZ));
        while (!beforeCtrlZ.empty() && beforeCtrlZ.back() == '\r')
            beforeCtrlZ.pop_back();
        if (!utf16)
            fuzz::Require(finding.text == line || finding.text == beforeCtrlZ,
                          "a finding quotes its line: " + finding.code);
    }
    return 0;
}
