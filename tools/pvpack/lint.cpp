#include "lint.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "app/discovery.h"
#include "app/program.h"
#include "common/ansi_text.h"
#include "common/product_registry.h"
#include "common/setup_state.h"
#include "manifest_lines.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/sim/machine.h"
#include "records/log_format.h"

namespace pvpack {
namespace {

constexpr const char* kManifest = kInstallLogName;
constexpr const char* kProduct = kProductExecutableName;
constexpr char kSetupProgram[] = "setup.exe";
constexpr char kAgreement[] = "agreement.txt";
constexpr char kHomePage[] = "HomePage.url";
constexpr char kUrlStart[] = "URL=http://";
// The home-page shortcut is read in lines of this many bytes, as the setup reads it.
constexpr int kUrlLineBufferSize = 260;
// The longest full path Windows takes.
constexpr std::size_t kMaxPath = 259;
// The removal reader cuts a line here; the copy takes it as part of the name.
constexpr char kNoteMark[] = " | ";
// Where the files that copy lines install are laid out to match "File Del: " patterns.
constexpr char kInstalledImage[] = "C:\\pvpack-installed";
// Relative folders are compared by their canonical form under this made-up root.
constexpr char kFolderRoot[] = "C:\\pvpack-folder";

// The files the install makes shortcuts to, with the shortcut's name.
const struct {
    const char* file;
    const char* shortcut;
} kShortcutTargets[] = {{"Pictrv6.exe", "Pictorva 6"},
                        {"Pictrv6Man.chm", "Pictorva 6 Help"},
                        {"readme.txt", "Read about Pictorva 6"},
                        {"PictrvUnInst.exe", "Uninstall Pictorva 6"}};

using Kind = LineKind;

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// What makes a line that reads almost like a line kind one that every reader passes over;
// empty when it does not look like one.
std::string LookalikeProblem(const std::string& line, std::string* prefix) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const std::string rest = line.substr(first);
    for (Kind kind : {Kind::Copy, Kind::CopyX64, Kind::CopyInd, Kind::Overwrite, Kind::Del,
                      Kind::MakeDir, Kind::MadeDir, Kind::ShellLink}) {
        const char* const entryPrefix = PrefixOf(kind);
        const std::string head(entryPrefix, std::strlen(entryPrefix) - 1); // "File Copy:"
        if (rest.size() < head.size() || !EqualsIgnoringCase(rest.substr(0, head.size()), head))
            continue;
        std::vector<std::string> problems;
        if (first > 0)
            problems.push_back("white space before it");
        if (rest.compare(0, head.size(), head) != 0)
            problems.push_back("its letter case");
        if (rest.size() == head.size() || rest[head.size()] != ' ')
            problems.push_back("no blank after the colon");
        if (problems.empty())
            return "";
        *prefix = entryPrefix;
        std::string text = problems[0];
        for (std::size_t i = 1; i < problems.size(); ++i)
            text += (i + 1 == problems.size() ? " and " : ", ") + problems[i];
        return text;
    }
    return "";
}

class Linter {
  public:
    Linter(const PackageFolder& folder, std::string root)
        : folder_(folder), root_(std::move(root)), machine_(sim::Machine::Active()) {}

    LintReport Run();

  private:
    struct Install {
        int line;
        Kind kind;
        std::string target; // relative, as the line names it
    };

    void Add(const std::string& file, int line, Severity severity, const char* code,
             const std::string& message, const std::string& text = "") {
        report_.findings.push_back({file, line, severity, code, message, text});
    }
    void AddLine(const ManifestLine& line, Severity severity, const char* code,
                 const std::string& message) {
        Add(kManifest, line.number, severity, code, message, line.text);
    }

    std::string FolderKey(const std::string& relative) const {
        auto resolved = machine_.Resolve(std::string(kFolderRoot) + "\\" + relative);
        return resolved ? machine_.Lower(resolved->Text()) : machine_.Lower(relative);
    }
    std::string RootKey() const { return FolderKey(""); }
    // The relative folder part of a name: up to its last backslash or slash.
    static std::string FolderPart(const std::string& name) {
        const std::size_t slash = std::max(
            FindLastChar(name, '\\') == std::string::npos ? 0 : FindLastChar(name, '\\') + 1,
            FindLastChar(name, '/') == std::string::npos ? 0 : FindLastChar(name, '/') + 1);
        return slash == 0 ? std::string() : name.substr(0, slash - 1);
    }

    void CheckPackageFiles();
    void CheckManifest();
    void CheckLine(const ManifestLine& line);
    void CheckCopy(const ManifestLine& line, Kind kind, const std::string& entry);
    void CheckDestinationFolder(const ManifestLine& line, const std::string& folder,
                                bool makesInstallFolder);
    void CheckMakeDir(const ManifestLine& line, const std::string& folder);
    void RecordInstall(const ManifestLine& line, Kind kind, const std::string& target);
    void CheckDeletions();
    void CheckShortcutTargets();
    void CheckUnusedFiles();

    const PackageFolder& folder_;
    const std::string root_;
    sim::Machine& machine_;
    LintReport report_;

    std::vector<ManifestLine> lines_;
    std::map<std::string, int> madeFolders_; // folder key -> first "Make Dir: " line so far
    std::map<std::string, int> allMade_;     // the same over the whole manifest
    int installFolderMadeAt_ = 0;            // the first line that surely makes it
    std::set<std::string> usedSources_;      // folded relative names
    std::map<std::string, std::vector<Install>> installs_; // target key -> lines
    std::vector<std::pair<const ManifestLine*, std::string>> deletions_;
};

LintReport Linter::Run() {
    CheckPackageFiles();
    // Without a manifest the setup refuses to run: nothing else is worth telling.
    if (platform::PathExists(root_ + "\\" + kManifest)) {
        CheckManifest();
        CheckDeletions();
        CheckShortcutTargets();
        CheckUnusedFiles();
    }
    // The files as a whole first, then the manifest line by line.
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report_;
}

void Linter::CheckPackageFiles() {
    for (std::size_t i = 0; i < folder_.refusedNames.size(); ++i)
        Add(folder_.refusedNames[i], 0, Severity::Error, "bad-name",
            "Windows cannot hold this name (" + folder_.refusalReasons[i] +
                "): the package cannot carry it");
    if (!platform::PathExists(root_ + "\\" + kSetupProgram))
        Add(kSetupProgram, 0, Severity::Error, "no-setup",
            "there is no setup.exe: nothing in the package installs it");
    if (!platform::PathExists(root_ + "\\" + kProduct)) {
        Add(kProduct, 0, Severity::Error, "no-product",
            "there is no Pictrv6.exe: the setup stops with its damaged-setup message and "
            "status 1");
    } else {
        ReadFileVersion(root_ + "\\" + kProduct);
        const ProductVersion& version = theSetupState.productVersion;
        if (version.major == 0)
            Add(kProduct, 0, Severity::Error, "no-version",
                version.minor + version.build + version.revision == 0
                    ? "Pictrv6.exe has no version resource: the setup stops with its "
                      "damaged-setup message and status 1"
                    : "Pictrv6.exe's version has the major number 0, which the setup takes "
                      "for none: it stops with its damaged-setup message and status 1");
        StartProcessState();
    }
    if (!platform::PathExists(root_ + "\\" + kManifest))
        Add(kManifest, 0, Severity::Error, "no-manifest",
            "there is no file manifest PictrvUnInst.log: the setup stops with its "
            "damaged-setup message and status 1");
    if (!platform::PathExists(root_ + "\\" + kAgreement))
        Add(kAgreement, 0, Severity::Warning, "no-agreement",
            "there is no agreement.txt: the wizard's licence page stays empty");
    if (platform::PathExists(root_ + "\\" + kHomePage)) {
        auto file = platform::StreamFile::Open(root_ + "\\" + kHomePage, "r");
        bool found = false;
        char line[kUrlLineBufferSize];
        while (!found && file.GetLine(line, sizeof line))
            found = std::strncmp(line, kUrlStart, std::strlen(kUrlStart)) == 0;
        if (!found)
            Add(kHomePage, 0, Severity::Warning, "no-url-line",
                "no line begins with \"URL=http://\": after a new install the setup opens "
                "the installed page, never the install-script page with this file's query");
    }
}

void Linter::CheckManifest() {
    lines_ = ReadManifestLines(root_ + "\\" + kManifest);
    for (const ManifestLine& line : lines_) {
        if (KindOf(line.pieces[0]) == Kind::MakeDir)
            allMade_.emplace(FolderKey(line.pieces[0].substr(std::strlen(kMakeDirPrefix))),
                             line.number);
    }
    for (const ManifestLine& line : lines_)
        CheckLine(line);
}

void Linter::CheckLine(const ManifestLine& line) {
    const std::string& read = line.pieces[0];
    const Kind kind = KindOf(read);
    // What the reader's buffer leaves for another line.
    const std::string meaningful =
        line.text.substr(0, line.text.find_last_not_of(std::string(" \t\r\n\v\f\0", 7)) + 1);
    if (meaningful.size() > static_cast<std::size_t>(kLogLineBufferSize - 1)) {
        std::string message = "the line is " + std::to_string(meaningful.size()) +
                              " bytes long: the setup reads " +
                              std::to_string(kLogLineBufferSize - 1) +
                              " bytes of it and takes the rest as lines of their own";
        for (std::size_t i = 1; i < line.pieces.size(); ++i) {
            const Kind pieceKind = KindOf(line.pieces[i]);
            if (pieceKind != Kind::None)
                message += ", one of which acts as a " + Quoted(PrefixOf(pieceKind)) + " line";
        }
        AddLine(line, Severity::Error, "line-too-long", message);
        if (kind == Kind::None)
            return;
    }

    switch (kind) {
    case Kind::None: {
        std::string prefix;
        const std::string problem = LookalikeProblem(read, &prefix);
        if (!problem.empty())
            AddLine(line, Severity::Warning, "ignored-line",
                    "this reads like a " + Quoted(prefix) + " line, but for " + problem +
                        " every reader passes it over");
        return;
    }
    case Kind::MadeDir:
        AddLine(line, Severity::Warning, "install-line",
                "the install writes \"Made Dir: \" lines itself: from a manifest, an upgrade and "
                "the uninstall remove this folder when it is empty, and its parents");
        return;
    case Kind::ShellLink:
        AddLine(line, Severity::Warning, "install-line",
                IsShortcutPath(read.substr(std::strlen(kShellLinkPrefix)))
                    ? "the install writes \"Shell Link: \" lines itself: from a manifest, an "
                      "upgrade and the uninstall delete this file"
                    : "the install writes \"Shell Link: \" lines itself; this one names no "
                      "shortcut file (.lnk, .pif, .url), and every reader passes it over");
        return;
    case Kind::MakeDir:
        CheckMakeDir(line, read.substr(std::strlen(kMakeDirPrefix)));
        return;
    case Kind::Overwrite:
    case Kind::Del: {
        std::string entry = read.substr(std::strlen(PrefixOf(kind)));
        const std::size_t note = FindText(entry, kNoteMark);
        if (note != std::string::npos)
            entry = entry.substr(0, note);
        if (!FileEntryStaysInside(entry)) {
            AddLine(line, Severity::Error, "leaves-folder",
                    "the name leaves the install folder: the setup passes this line over");
            return;
        }
        const std::size_t arrow = FindChar(entry, '>');
        if (kind == Kind::Del)
            deletions_.emplace_back(&line,
                                    arrow == std::string::npos
                                        ? entry
                                        : TrimChars(entry.substr(arrow + 1), kEntryWhiteSpace));
        return;
    }
    default:
        CheckCopy(line, kind, read.substr(std::strlen(PrefixOf(kind))));
    }
}

void Linter::CheckCopy(const ManifestLine& line, Kind kind, const std::string& entry) {
    if (!FileEntryStaysInside(entry)) {
        AddLine(line, Severity::Error, "leaves-folder",
                "the name or target leaves the install folder: the setup passes this line over");
        return;
    }
    if (FindText(entry, kNoteMark) != std::string::npos)
        AddLine(line, Severity::Error, "note-on-copy",
                "a \" | \" note on a copy line: only the removal cuts it off; the copy takes it "
                "as part of the name and fails");

    const std::size_t arrow = FindChar(entry, '>');
    if (arrow != std::string::npos) {
        const std::string name = TrimChars(entry.substr(0, arrow), kEntryWhiteSpace);
        const std::string target = TrimChars(entry.substr(arrow + 1), kEntryWhiteSpace);
        if (HasWildcard(target) || HasWildcard(name)) {
            AddLine(line, Severity::Error, "wildcard-with-target",
                    "with a \">\" target the line names exactly one file: neither its name nor "
                    "its target takes wildcards");
            return;
        }
        const sim::FsNode* source = machine_.Find(root_ + "\\" + name);
        if (source == nullptr || source->folder)
            AddLine(line, Severity::Error, "missing-source",
                    "the package has no file " + Quoted(name) + ": this line copies nothing");
        else
            usedSources_.insert(FolderKey(name));
        CheckDestinationFolder(line, FolderPart(target), false);
        RecordInstall(line, kind, target);
        return;
    }

    // Without a target the entry is a name or pattern, matched as the copy matches it.
    const std::size_t subfolderEnd = FindLastChar(entry, '\\');
    const std::string subfolder =
        subfolderEnd == std::string::npos ? std::string() : entry.substr(0, subfolderEnd);
    if (FindChar(entry.substr(subfolderEnd == std::string::npos ? 0 : subfolderEnd), '/') !=
        std::string::npos) {
        AddLine(line, Severity::Error, "forward-slash",
                "the copy takes the folder part of a name only up to a backslash: with \"/\" it "
                "looks for the file in the wrong folder and fails; write the folder with \"\\\"");
        return;
    }
    std::vector<std::string> matches;
    platform::FoundEntry found;
    for (platform::FileSearch search = platform::FileSearch::Start(root_ + "\\" + entry, &found);
         search;) {
        if (found.name != "." && found.name != ".." &&
            !(found.attributes & platform::kAttrDirectory))
            matches.push_back(found.name);
        if (!search.Next(&found))
            break;
    }
    if (matches.empty()) {
        AddLine(line, Severity::Error, HasWildcard(entry) ? "no-match" : "missing-source",
                HasWildcard(entry)
                    ? "no file of the package matches " + Quoted(entry) +
                          ": this line copies nothing"
                    : "the package has no file " + Quoted(entry) + ": this line copies nothing");
        return;
    }
    CheckDestinationFolder(line, subfolder, kind == Kind::Copy);
    for (const std::string& match : matches) {
        const std::string name = subfolder.empty() ? match : subfolder + "\\" + match;
        usedSources_.insert(FolderKey(name));
        RecordInstall(line, kind, name);
    }
}

void Linter::CheckDestinationFolder(const ManifestLine& line, const std::string& folder,
                                    bool makesInstallFolder) {
    const std::string key = FolderKey(folder);
    if (key == RootKey() || folder.empty()) {
        // Only a copy without a target makes the install folder when it is missing.
        if (installFolderMadeAt_ == 0 && !makesInstallFolder)
            AddLine(line, Severity::Error, "no-install-folder",
                    "at a new install the install folder does not exist yet at this line: the "
                    "first \"File Copy: \" line without a target makes it; put one first");
        if (installFolderMadeAt_ == 0 && makesInstallFolder)
            installFolderMadeAt_ = line.number;
        return;
    }
    if (madeFolders_.count(key) != 0)
        return;
    auto later = allMade_.find(key);
    AddLine(line, Severity::Error, "no-make-dir",
            later != allMade_.end()
                ? "the folder " + Quoted(folder) + " is made only by line " +
                      std::to_string(later->second) + ", after this one: this line copies nothing"
                : "no earlier \"Make Dir: " + folder + "\" line makes the folder " +
                      Quoted(folder) + ": at a new install this line copies nothing");
}

void Linter::CheckMakeDir(const ManifestLine& line, const std::string& folder) {
    if (!StaysInsideFolder(folder)) {
        AddLine(line, Severity::Error, "leaves-folder",
                "the folder leaves the install folder: the setup passes this line over");
        return;
    }
    if (installFolderMadeAt_ == 0)
        AddLine(line, Severity::Error, "no-install-folder",
                "at a new install the install folder does not exist yet at this line, and the "
                "folder cannot be made in it: the first \"File Copy: \" line without a target "
                "makes it; put one first");
    const std::string key = FolderKey(folder);
    const std::size_t cut = FindLastChar(key, '\\');
    const std::string parentKey = cut == std::string::npos ? RootKey() : key.substr(0, cut);
    if (parentKey != RootKey() && madeFolders_.count(parentKey) == 0) {
        std::string parent = FolderPart(TrimChars(folder, "\\/"));
        auto later = allMade_.find(parentKey);
        AddLine(line, Severity::Warning,
                later != allMade_.end() ? "parent-made-later" : "parent-not-made",
                later != allMade_.end()
                    ? "its parent " + Quoted(parent) + " is made only by line " +
                          std::to_string(later->second) +
                          ", after this one: at a new install this folder is not made"
                    : "no line makes its parent " + Quoted(parent) +
                          ": at a new install this folder is not made");
    }
    madeFolders_.emplace(key, line.number);
}

void Linter::RecordInstall(const ManifestLine& line, Kind kind, const std::string& target) {
    const std::string installed = std::string(kDefaultInstallFolder) + "\\" + target;
    if (installed.size() > kMaxPath)
        AddLine(line, Severity::Warning, "path-too-long",
                "installed under the default folder, " + Quoted(target) + " has a path of " +
                    std::to_string(installed.size()) + " characters; Windows takes at most " +
                    std::to_string(kMaxPath));
    std::vector<Install>& earlier = installs_[FolderKey(target)];
    for (const Install& other : earlier) {
        if (other.line == line.number)
            continue;
        // The 64-bit variant of a file replaces the plain one: that is what it is for.
        if (other.kind == Kind::Copy && kind == Kind::CopyX64)
            continue;
        const bool replaces64 = other.kind == Kind::CopyX64 && kind != Kind::CopyX64;
        AddLine(line, Severity::Warning, "same-target",
                replaces64 ? "on 64-bit Windows this line installs " + Quoted(target) +
                                 " over the 64-bit file of line " + std::to_string(other.line)
                           : "line " + std::to_string(other.line) + " installs " + Quoted(target) +
                                 " already: this line replaces it");
        break;
    }
    earlier.push_back({line.number, kind, target});
}

void Linter::CheckDeletions() {
    // Every file the copy lines install, laid out where a pattern can be matched against it.
    for (const auto& [key, installs] : installs_)
        machine_.AddFile(std::string(kInstalledImage) + "\\" + installs.front().target, "");
    for (const auto& [line, pattern] : deletions_) {
        platform::FoundEntry found;
        platform::FileSearch search =
            platform::FileSearch::Start(std::string(kInstalledImage) + "\\" + pattern, &found);
        for (; search;) {
            if (found.name != "." && found.name != ".." &&
                !(found.attributes & platform::kAttrDirectory)) {
                const std::size_t end = FindLastChar(pattern, '\\');
                const std::string name =
                    end == std::string::npos ? found.name : pattern.substr(0, end + 1) + found.name;
                const Install& install = installs_[FolderKey(name)].front();
                AddLine(*line, Severity::Warning, "deletes-installed",
                        "line " + std::to_string(install.line) + " installs " + Quoted(name) +
                            ": deleting it before an upgrade only makes way for the new copy");
                break;
            }
            if (!search.Next(&found))
                break;
        }
    }
}

void Linter::CheckShortcutTargets() {
    for (const auto& shortcut : kShortcutTargets) {
        bool installed = false;
        auto it = installs_.find(FolderKey(shortcut.file));
        if (it != installs_.end()) {
            for (const Install& install : it->second)
                installed |= install.kind != Kind::CopyX64;
        }
        if (!installed)
            Add(kManifest, 0, Severity::Warning, "shortcut-target",
                std::string("no line installs ") + shortcut.file + ", which the shortcut \"" +
                    shortcut.shortcut + "\" opens");
    }
}

void Linter::CheckUnusedFiles() {
    const std::set<std::string> usedBySetup = {FolderKey(kSetupProgram), FolderKey(kManifest),
                                               FolderKey(kProduct), FolderKey(kAgreement)};
    for (const PackageFile& file : folder_.files) {
        const std::string key = FolderKey(file.name);
        if (usedSources_.count(key) == 0 && usedBySetup.count(key) == 0)
            Add(file.name, 0, Severity::Warning, "unused-file",
                "no line names this file and the setup does not use it: it is not installed");
    }
}

} // namespace

int LintReport::Count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

LintReport LintPackage(const PackageFolder& folder, const std::string& root) {
    return Linter(folder, root).Run();
}

bool LintFolder(const std::string& hostFolder, LintReport* report, std::string* error) {
    PackageFolder folder;
    if (!ReadPackageFolder(hostFolder, &folder, error))
        return false;
    sim::Machine machine;
    const std::string root = "C:\\Package";
    PlacePackage(folder, root);
    *report = LintPackage(folder, root);
    return true;
}

void MakeWarningsErrors(LintReport* report) {
    for (Finding& finding : report->findings)
        finding.severity = Severity::Error;
}

} // namespace pvpack
