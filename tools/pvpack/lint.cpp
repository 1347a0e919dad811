/*
 * Checks a package folder, laid out on a simulated machine, for what would keep the setup from
 * installing it as the manifest means, and gathers findings of file, line, severity, code, message
 * and line text. Linter::Run drives one pass: package-wide file checks, then the manifest's raw
 * bytes, then each manifest line in order. The per-line checks fill shared maps of made folders,
 * installed targets, used sources and deletions, which CheckDeletions, CheckShortcutTargets,
 * CheckUnusedFiles and CheckUnpackPaths read only after every line is checked. Those three
 * whole-manifest checks are skipped once lines are known to be swallowed. LintFolder reads a host
 * folder, makes a machine with the chosen code page, places the package and lints it.
 */
#include "pvpack/lint.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "common/ansi_text.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/resources.h"
#include "platform/sim/machine.h"
#include "pvpack/manifest_lines.h"
#include "records/discovery.h"
#include "records/log_format.h"

namespace pvpack {
namespace {

// Short names for the two files the setup cannot run without, used both as finding file names and
// as paths under the package root.
constexpr const char* kManifest = contract::kInstallLogName;
constexpr const char* kProduct = contract::kProductExecutableName;
// Where a bundle unpacks the package before the setup reads it there: the extractor makes the
// folder PictorvaSetup.<its process id in hex>.<attempt> in the user's temporary folder. The
// paths are measured against a long one: a user name of 20 characters, the most a Windows
// logon name takes, a process id of 8 digits and the first attempt.
const std::string kAssumedUnpackFolder =
    std::string("C:\\Users\\<20-character user name>\\AppData\\Local\\Temp\\") +
    contract::kUnpackFolderPrefix + "<8-digit process id>.0";
// C:\Users\ 9, the user name 20, \AppData\Local\Temp 19, the backslash and the prefix, the
// process id 8, .0 2.
constexpr std::size_t kAssumedUnpackFolderLength =
    9 + 20 + 19 + 1 + std::char_traits<char>::length(contract::kUnpackFolderPrefix) + 8 + 2;
// Where the files that copy lines install are laid out to match "File Del: " patterns.
constexpr char kInstalledImage[] = "C:\\pvpack-installed";
// Relative folders are compared by their canonical form under this made-up root.
constexpr char kFolderRoot[] = "C:\\pvpack-folder";

using Kind = LineKind;

// '*' and '?' are the two characters the file search takes as wildcards; a name with either is a
// pattern, not one file.
bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The characters of a text in the active code page: what Windows counts against a path's
// limit.
std::size_t CharacterCount(const std::string& text) {
    // Each step of NextCharPos is one character, so for a double-byte code page the count can be
    // lower than text.size(); path limits are counted in this measure.
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos = common::NextCharPos(text, pos))
        ++count;
    return count;
}

// The text with every single-byte '/' made a '\\'.
std::string WithBackslashes(std::string text) {
    // The search restarts one past each replaced position, so a run such as "a//b" becomes
    // "a\\\\b", with every slash turned.
    for (std::size_t pos = common::FindChar(text, '/'); pos != std::string::npos;
         pos = common::FindChar(text, '/', pos + 1))
        text[pos] = '\\';
    return text;
}

// Whether a '/' follows the last backslash: there the copy and the removal, which take a
// name's folder part up to its last backslash, look in the wrong folder.
bool HasSlashAfterLastBackslash(const std::string& name) {
    // Example: "sub\\a/b.txt" has its last backslash at 3 and a '/' at 5 after it, so true;
    // "a/b\\c.txt" has none after its backslash, so false. With no backslash the search covers the
    // whole name.
    const std::size_t last = common::FindLastChar(name, '\\');
    return common::FindChar(name, '/', last == std::string::npos ? 0 : last + 1) !=
           std::string::npos;
}

// What makes a line that reads almost like a line kind one that every reader passes over;
// empty when it does not look like one.
std::string LookalikeProblem(const std::string& line, std::string* prefix) {
    // Leading blanks and tabs are skipped but remembered in first; a blank line looks like
    // nothing.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const std::string rest = line.substr(first);
    // Only the first kind whose head matches, ignoring case, is judged; head is the prefix without
    // its trailing blank, so each PrefixOf is taken to end in exactly one blank.
    for (Kind kind : {Kind::Copy, Kind::CopyX64, Kind::CopyInd, Kind::Overwrite, Kind::Del,
                      Kind::MakeDir, Kind::MadeDir, Kind::ShellLink}) {
        const char* const entryPrefix = PrefixOf(kind);
        const std::string head(entryPrefix, std::strlen(entryPrefix) - 1); // "File Copy:"
        if (rest.size() < head.size() ||
            !common::EqualsIgnoringCase(rest.substr(0, head.size()), head))
            continue;
        std::vector<std::string> problems;
        if (first > 0)
            problems.push_back("white space before it");
        if (rest.compare(0, head.size(), head) != 0)
            problems.push_back("its letter case");
        if (rest.size() == head.size() || rest[head.size()] != ' ')
            problems.push_back("no blank after the colon");
        // The head matched without any of the three faults: nothing is told, and later kinds are
        // not tried.
        if (problems.empty())
            return "";
        *prefix = entryPrefix;
        // The problems are joined as prose: three give "a, b and c", two give "a and b".
        std::string text = problems[0];
        for (std::size_t i = 1; i < problems.size(); ++i)
            text += (i + 1 == problems.size() ? " and " : ", ") + problems[i];
        return text;
    }
    return "";
}

// Lints one package once: its state only grows while Run executes, so each lint builds a fresh
// Linter. The code page is taken from the active machine at construction and names every encoding
// finding.
class Linter {
  public:
    Linter(const PackageFolder& folder, std::string root)
        : folder_(folder), root_(std::move(root)), machine_(sim::Machine::Active()),
          codePage_(machine_.codePage) {}

    LintReport Run();

  private:
    // One copy line's install of one target, kept per target key so later lines can be told they
    // replace it and the deletion and shortcut checks can find it.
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

    // Resolving under the made-up root turns different spellings of one relative place into the
    // machine's canonical form, then the machine's lowercase makes the key ignore letter case. A
    // name the machine cannot resolve falls back to its own lowercase, so it still gets a key.
    std::string FolderKey(const std::string& relative) const {
        auto resolved = machine_.Resolve(std::string(kFolderRoot) + "\\" + relative);
        return resolved ? machine_.Lower(resolved->Text()) : machine_.Lower(relative);
    }
    // The key of the install folder itself, compared against to tell whether a target lies
    // directly in it.
    std::string RootKey() const { return FolderKey(""); }
    // The relative folder part of a name: up to its last backslash or slash.
    static std::string FolderPart(const std::string& name) {
        // slash is one past whichever separator comes last. Example: "a\\b/c.txt" gives 2 for the
        // backslash and 4 for the slash, so 4, and the part is "a\\b"; "c.txt" gives 0 and an
        // empty part.
        const std::size_t slash = std::max(common::FindLastChar(name, '\\') == std::string::npos
                                               ? 0
                                               : common::FindLastChar(name, '\\') + 1,
                                           common::FindLastChar(name, '/') == std::string::npos
                                               ? 0
                                               : common::FindLastChar(name, '/') + 1);
        return slash == 0 ? std::string() : name.substr(0, slash - 1);
    }

    std::string CodePageName() const { return "code page " + std::to_string(codePage_); }

    void CheckPackageFiles();
    bool CheckManifestBytes();
    void CheckManifest();
    bool CheckLineBytes(const ManifestLine& line);
    void CheckLine(const ManifestLine& line);
    std::string NameEncodingProblem(const std::string& name, const char** code) const;
    void CheckNameEncoding(const ManifestLine& line, const std::string& name);
    void CheckMatchedNames(const ManifestLine& line, const std::vector<std::string>& names);
    bool CheckRemovalSlashes(const ManifestLine& line, const std::string& entry);
    void CheckCopy(const ManifestLine& line, Kind kind, const std::string& entry);
    void CheckDestinationFolder(const ManifestLine& line, const std::string& folder, Kind kind,
                                bool copiesMatches);
    void ReportNoInstallFolder(const ManifestLine& line, bool makesFolder);
    void CheckMakeDir(const ManifestLine& line, const std::string& folder);
    void RecordInstall(const ManifestLine& line, Kind kind, const std::string& target);
    void CheckDeletions();
    void CheckShortcutTargets();
    void CheckUnusedFiles();
    void CheckUnpackPaths();

    const PackageFolder& folder_;
    const std::string root_;
    sim::Machine& machine_;
    const unsigned codePage_;
    LintReport report_;

    std::vector<ManifestLine> lines_;
    // Filled as lines are checked, so at any line it holds only folders made by earlier lines;
    // emplace keeps the first line for a folder.
    std::map<std::string, int> madeFolders_; // folder key -> first "Make Dir: " line so far
    // Filled from every line before any line is checked, so a missing folder can be told apart as
    // made later or never made.
    std::map<std::string, int> allMade_;     // the same over the whole manifest
    // Line numbers start at 1, so 0 means no line so far; only a plain "File Copy: " of matches
    // sets this one.
    int installFolderMadeAt_ = 0;            // the first line that surely makes it
    int installFolderMadeOn64At_ = 0;        // the first that makes it on 64-bit Windows
    // Some lines do not reach the setup as they were written (line ends, a Ctrl-Z): what the
    // package as a whole lacks then follows from that, and waits until it is mended.
    bool linesSwallowed_ = false;
    // emplace keeps the first line that copies a file, which is where the unpack-path finding is
    // shown.
    std::map<std::string, int> usedSources_; // folded relative names -> the first line
    std::map<std::string, std::vector<Install>> installs_; // target key -> lines
    // Pointers into lines_, which is not changed after CheckManifest fills it, paired with the
    // name after any '>'.
    std::vector<std::pair<const ManifestLine*, std::string>> deletions_;
};

// Order matters: the whole-manifest checks and CheckUnpackPaths read what the line checks
// recorded, so they come after CheckManifest. CheckUnpackPaths also runs without a manifest; then
// no file has a copying line and each finding names the file.
LintReport Linter::Run() {
    report_.codePage = codePage_;
    CheckPackageFiles();
    // Without a manifest the setup refuses to run, and in UTF-16 it reads no line of it:
    // nothing else about the manifest is worth telling.
    if (platform::PathExists(root_ + "\\" + kManifest) && CheckManifestBytes()) {
        CheckManifest();
        if (!linesSwallowed_) {
            CheckDeletions();
            CheckShortcutTargets();
            CheckUnusedFiles();
        }
    }
    CheckUnpackPaths();
    // The files as a whole first, then the manifest line by line.
    std::stable_sort(report_.findings.begin(), report_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report_;
}

void Linter::CheckPackageFiles() {
    // refusedNames and refusalReasons are read as parallel vectors: the reason at index i belongs
    // to the name at i.
    for (std::size_t i = 0; i < folder_.refusedNames.size(); ++i)
        Add(folder_.refusedNames[i], 0, Severity::Error, "bad-name",
            "Windows cannot hold this name (" + folder_.refusalReasons[i] +
                "): the package cannot carry it");
    if (!platform::PathExists(root_ + "\\" + contract::kSetupProgramName))
        Add(contract::kSetupProgramName, 0, Severity::Error, "no-setup",
            "there is no setup.exe: nothing in the package installs it");
    if (!platform::PathExists(root_ + "\\" + kProduct)) {
        Add(kProduct, 0, Severity::Error, "no-product",
            "there is no Pictrv6.exe: the setup stops with its damaged-setup message and "
            "status 1");
    } else {
        const common::ProductVersion version = records::ReadFileVersion(root_ + "\\" + kProduct);
        if (version.major == 0)
            Add(kProduct, 0, Severity::Error, "no-version",
                version.minor + version.build + version.revision == 0
                    ? "Pictrv6.exe has no version resource: the setup stops with its "
                      "damaged-setup message and status 1"
                    : "Pictrv6.exe's version has the major number 0, which the setup takes "
                      "for none: it stops with its damaged-setup message and status 1");
    }
    if (!platform::PathExists(root_ + "\\" + kManifest))
        Add(kManifest, 0, Severity::Error, "no-manifest",
            "there is no file manifest PictrvUnInst.log: the setup stops with its "
            "damaged-setup message and status 1");
    if (!platform::PathExists(root_ + "\\" + contract::kAgreementFileName))
        Add(contract::kAgreementFileName, 0, Severity::Warning, "no-agreement",
            "there is no agreement.txt: the wizard's licence page stays empty");
    if (platform::PathExists(root_ + "\\" + contract::kHomePageFileName)) {
        // Lines are read into a buffer of the setup's own size, and strncmp compares only the
        // length of the URL start, so anything after it on the line is ignored.
        auto file = platform::StreamFile::Open(root_ + "\\" + contract::kHomePageFileName, "r");
        bool found = false;
        char line[contract::kHomePageLineBufferSize];
        while (!found && file.GetLine(line, sizeof line))
            found = std::strncmp(line, contract::kHomePageUrlStart,
                                 std::strlen(contract::kHomePageUrlStart)) == 0;
        if (!found)
            Add(contract::kHomePageFileName, 0, Severity::Warning, "no-url-line",
                std::string("no line begins with \"") + contract::kHomePageUrlStart +
                    "\": after a new install the setup opens "
                    "the installed page, never the install-script page with this file's query");
    }
}

// Precondition: the manifest exists on the machine. Returns false only for UTF-16, which stops all
// further manifest checks; a byte-order mark or a Ctrl-Z is reported and the lines are still read.
bool Linter::CheckManifestBytes() {
    const std::string& bytes = *machine_.Find(root_ + "\\" + kManifest)->data;
    // The finding's text is the part up to the first line feed, with trailing carriage returns
    // dropped.
    const auto firstLine = [](const std::string& text) {
        std::string line = text.substr(0, text.find('\n'));
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    };

    bool marked = false;
    const Utf16Layout utf16 = DetectUtf16(bytes, &marked);
    if (utf16 != Utf16Layout::None) {
        Add(kManifest, 1, Severity::Error, "utf16",
            std::string("the manifest is saved as UTF-16 (") +
                (utf16 == Utf16Layout::LittleEndian ? "little" : "big") + "-endian" +
                (marked ? ", with a byte-order mark" : "") +
                "): the setup reads 8-bit text and each line only up to its first zero byte, "
                "so no line acts and nothing is installed; save the manifest in " +
                CodePageName() + " (ANSI)",
            firstLine(Utf16AsAscii(bytes, utf16)));
        return false;
    }

    if (bytes.compare(0, std::strlen(kUtf8Mark), kUtf8Mark) == 0) {
        const std::string line = firstLine(bytes);
        const Kind hidden = KindOf(line.substr(std::strlen(kUtf8Mark)));
        const std::string fix =
            "; save the manifest in " + CodePageName() + " (ANSI), without a byte-order mark";
        if (hidden != Kind::None)
            Add(kManifest, 1, Severity::Error, "utf8-bom",
                "the manifest begins with a UTF-8 byte-order mark (EF BB BF): the setup takes "
                "it for part of line 1, whose " +
                    Quoted(PrefixOf(hidden)) +
                    " prefix then does not match, and passes the line over" + fix,
                line);
        else
            Add(kManifest, 1, Severity::Warning, "utf8-bom",
                "the manifest begins with a UTF-8 byte-order mark (EF BB BF): the setup takes "
                "it for part of line 1, a comment, which does no harm, but a line kind put "
                "first would be passed over" +
                    fix,
                line);
    }

    // In text mode a Ctrl-Z ends the file: harmless after the last line, not before it.
    const std::size_t ctrlZ = bytes.find(kCtrlZ);
    // A Ctrl-Z followed only by blanks and control bytes cuts off nothing and is not told.
    if (ctrlZ != std::string::npos &&
        std::any_of(bytes.begin() + static_cast<long>(ctrlZ) + 1, bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) > ' '; })) {
        const std::size_t lineEnd = bytes.rfind('\n', ctrlZ);
        const std::size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
        const int number = static_cast<int>(std::count(
                               bytes.begin(), bytes.begin() + static_cast<long>(ctrlZ), '\n')) +
                           1;
        Add(kManifest, number, Severity::Error, "ctrl-z",
            "a Ctrl-Z (byte 1A) in column " + std::to_string(ctrlZ - lineStart + 1) +
                ": the setup reads the manifest in text mode, where a Ctrl-Z ends the file, so "
                "it never reads what follows; remove it",
            firstLine(bytes.substr(lineStart)));
        // What follows the Ctrl-Z is lost, so checks of the manifest as a whole would judge lines
        // the setup never reads.
        linesSwallowed_ = true;
    }
    return true;
}

void Linter::CheckManifest() {
    // Two passes: every "Make Dir: " folder is collected first, so that a line needing a folder
    // can be told which later line makes it.
    lines_ = ReadManifestLines(root_ + "\\" + kManifest);
    for (const ManifestLine& line : lines_) {
        // pieces[0] is what the setup reads as this line, the first part of a line too long for
        // its buffer.
        if (KindOf(line.pieces[0]) == Kind::MakeDir)
            allMade_.emplace(
                FolderKey(line.pieces[0].substr(std::strlen(contract::kMakeDirPrefix))),
                line.number);
    }
    for (const ManifestLine& line : lines_)
        CheckLine(line);
}

bool Linter::CheckLineBytes(const ManifestLine& line) {
    // What the setup's reader keeps of the line: its trailing blanks and control bytes go.
    const std::size_t last = line.text.find_last_not_of(std::string(" \t\r\n\v\f\0", 7));
    const std::string meaningful = line.text.substr(0, last == std::string::npos ? 0 : last + 1);
    // A carriage return left inside the kept text can only be a lone CR line end. Example:
    // "A\rB\rC" counts 2 CRs, so 3 lines read as one of 5 bytes.
    if (common::FindChar(meaningful, '\r') != std::string::npos) {
        const auto parts = std::count(meaningful.begin(), meaningful.end(), '\r') + 1;
        AddLine(line, Severity::Error, "cr-line-end",
                "lines end in a carriage return alone here (CR, as on old Macs): the setup ends "
                "a line only at a line feed, so it reads these " +
                    std::to_string(parts) + " lines as one line of " +
                    std::to_string(meaningful.size()) +
                    " bytes and acts on none of them as written; save the manifest with Windows "
                    "line ends (CR LF)");
        linesSwallowed_ = true;
        // The line's other checks would judge text the setup never reads as one line, so they are
        // skipped; the flag also holds back the whole-manifest checks.
        return false;
    }
    const std::size_t zero = meaningful.find('\0');
    // A zero byte is told but the line is still checked.
    if (zero != std::string::npos)
        AddLine(line, Severity::Error, "zero-byte",
                "a zero byte in column " + std::to_string(zero + 1) +
                    ": the setup reads a line only up to it and never sees the rest; remove it "
                    "(a manifest is text in " +
                    CodePageName() + ", without zero bytes)");
    return true;
}

// What keeps Windows from reading a name as meant, said of the name ("is written in
// UTF-8..."), with the finding's code; empty when the name reads as written.
std::string Linter::NameEncodingProblem(const std::string& name, const char** code) const {
    std::string sequence;
    // UTF-8 is tested first: its bytes can each be valid characters of the code page, and the
    // validity test alone would pass the garbled name.
    if (LooksLikeUtf8(name, &sequence)) {
        *code = "utf8-name";
        return "is written in UTF-8 (" + HexBytes(sequence) +
               " is one UTF-8 character): the setup reads names in " + CodePageName() +
               ", where those bytes are other characters, so it takes a garbled name";
    }
    std::size_t length = 0;
    const std::size_t invalid = FindInvalidInCodePage(name, codePage_, &length);
    if (invalid == std::string::npos)
        return "";
    *code = "not-in-code-page";
    std::string problem = "holds " + std::string(length == 1 ? "the byte " : "the bytes ") +
                          HexBytes(name.substr(invalid, length)) + ", which " +
                          (length == 1 ? "is" : "are") + " no character of " + CodePageName() +
                          ": Windows cannot take the name as written";
    // A name that reads in the other code page is likely meant for a Windows of that one.
    for (unsigned other : {1252u, 932u}) {
        if (other != codePage_ && FindInvalidInCodePage(name, other, &length) == std::string::npos)
            problem += " (a package for a Windows of code page " + std::to_string(other) +
                       " is linted with --codepage " + std::to_string(other) + ")";
    }
    return problem;
}

void Linter::CheckNameEncoding(const ManifestLine& line, const std::string& name) {
    const char* code = "";
    const std::string problem = NameEncodingProblem(name, &code);
    if (!problem.empty())
        AddLine(line, Severity::Error, code,
                "the name " + Quoted(name) + " " + problem + "; save the manifest in " +
                    CodePageName() + " (ANSI)");
}

// One finding for the whole line: the first bad name with its message and code, and a count of the
// rest.
void Linter::CheckMatchedNames(const ManifestLine& line, const std::vector<std::string>& names) {
    std::string first, problem;
    const char* code = "";
    int others = 0;
    for (const std::string& name : names) {
        const char* nameCode = "";
        const std::string nameProblem = NameEncodingProblem(name, &nameCode);
        if (nameProblem.empty())
            continue;
        if (first.empty()) {
            first = name;
            problem = nameProblem;
            code = nameCode;
        } else {
            ++others;
        }
    }
    if (first.empty())
        return;
    AddLine(line, Severity::Error, code,
            "the name of the package's file " + Quoted(first) + ", which this line copies, " +
                problem + "; name the file in " + CodePageName() +
                (others == 0
                     ? std::string()
                     : " (and " + std::to_string(others) +
                           (others == 1 ? " other file" : " other files") + " this line copies)"));
}

// False when the removal looks for the entry's file in another folder than the one meant.
bool Linter::CheckRemovalSlashes(const ManifestLine& line, const std::string& entry) {
    // Only the removed name matters here: the part after '>' when there is one, trimmed of entry
    // white space, else the whole entry.
    const std::size_t arrow = common::FindChar(entry, '>');
    const std::string removed =
        arrow == std::string::npos
            ? entry
            : common::TrimChars(entry.substr(arrow + 1), contract::kEntryWhiteSpace);
    if (HasSlashAfterLastBackslash(removed)) {
        const std::size_t backslash = common::FindLastChar(removed, '\\');
        // The name the removal looks for: the part up to the last backslash joined to what follows
        // the last '/'. Example: "sub\\a/b.txt" gives "sub\\b.txt"; "a/b.txt" gives "b.txt".
        const std::string looked =
            removed.substr(0, backslash == std::string::npos ? 0 : backslash + 1) +
            removed.substr(common::FindLastChar(removed, '/') + 1);
        AddLine(line, Severity::Error, "forward-slash",
                "the removal takes the folder part of " + Quoted(removed) +
                    " only up to a backslash: it looks for " + Quoted(looked) +
                    " in the install folder instead, deletes it there if there is one, and "
                    "leaves " +
                    Quoted(WithBackslashes(removed)) + " (and so its folder) behind; write " +
                    Quoted(WithBackslashes(removed)));
        return false;
    }
    // A slash before the last backslash still reaches the right folder, so it is only a warning
    // and the line is checked on.
    if (common::FindChar(entry, '/') != std::string::npos)
        AddLine(line, Severity::Warning, "slash-in-name",
                "a \"/\" in " + Quoted(entry) +
                    ": Windows takes it for \"\\\" here, but the setup's copy and removal take "
                    "a name's folder part only up to its last \"\\\"; write " +
                    Quoted(WithBackslashes(entry)));
    return true;
}

void Linter::CheckLine(const ManifestLine& line) {
    if (!CheckLineBytes(line))
        return;
    const std::string& read = line.pieces[0];
    const Kind kind = KindOf(read);
    // What the reader's buffer leaves for another line.
    const std::string meaningful =
        line.text.substr(0, line.text.find_last_not_of(std::string(" \t\r\n\v\f\0", 7)) + 1);
    // The buffer keeps kLogLineBufferSize - 1 bytes and its terminator; pieces after the first are
    // the rest, as the setup reads them as further lines.
    if (meaningful.size() > static_cast<std::size_t>(contract::kLogLineBufferSize - 1)) {
        std::string message = "the line is " + std::to_string(meaningful.size()) +
                              " bytes long: the setup reads " +
                              std::to_string(contract::kLogLineBufferSize - 1) +
                              " bytes of it and takes the rest as lines of their own";
        for (std::size_t i = 1; i < line.pieces.size(); ++i) {
            const Kind pieceKind = KindOf(line.pieces[i]);
            if (pieceKind != Kind::None)
                message += ", one of which acts as a " + Quoted(PrefixOf(pieceKind)) + " line";
        }
        AddLine(line, Severity::Error, "line-too-long", message);
        // A too-long line that is no line kind has nothing more to check; one of a kind goes on to
        // be checked as its first piece reads.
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
                records::IsShortcutPath(read.substr(std::strlen(contract::kShellLinkPrefix)))
                    ? "the install writes \"Shell Link: \" lines itself: from a manifest, an "
                      "upgrade and the uninstall delete this file"
                    : "the install writes \"Shell Link: \" lines itself; this one names no "
                      "shortcut file (.lnk, .pif, .url), and every reader passes it over");
        return;
    case Kind::MakeDir:
        CheckMakeDir(line, read.substr(std::strlen(contract::kMakeDirPrefix)));
        return;
    case Kind::Overwrite:
    case Kind::Del: {
        // The removal cuts off a " | " note, so the name is checked without it.
        std::string entry = read.substr(std::strlen(PrefixOf(kind)));
        const std::size_t note = common::FindText(entry, contract::kNoteMark);
        if (note != std::string::npos)
            entry = entry.substr(0, note);
        if (!records::FileEntryStaysInside(entry)) {
            AddLine(line, Severity::Error, "leaves-folder",
                    "the name leaves the install folder: the setup passes this line over");
            return;
        }
        CheckNameEncoding(line, entry);
        // When the removal looks in the wrong folder, recording the deletion would match it
        // against the wrong files.
        if (!CheckRemovalSlashes(line, entry))
            return;
        const std::size_t arrow = common::FindChar(entry, '>');
        // Only "File Del: " lines are recorded for matching against installed files; "File
        // Overwrite: " lines are checked but not recorded.
        if (kind == Kind::Del)
            deletions_.emplace_back(&line, arrow == std::string::npos
                                               ? entry
                                               : common::TrimChars(entry.substr(arrow + 1),
                                                                   contract::kEntryWhiteSpace));
        return;
    }
    default:
        // The remaining kinds are the copy lines; the entry after the prefix is their name or
        // pattern with any target.
        CheckCopy(line, kind, read.substr(std::strlen(PrefixOf(kind))));
    }
}

void Linter::CheckCopy(const ManifestLine& line, Kind kind, const std::string& entry) {
    // Leaving the folder is checked first: the setup passes such a line over, so nothing else
    // about it matters.
    if (!records::FileEntryStaysInside(entry)) {
        AddLine(line, Severity::Error, "leaves-folder",
                "the name or target leaves the install folder: the setup passes this line over");
        return;
    }
    if (common::FindText(entry, contract::kNoteMark) != std::string::npos)
        AddLine(line, Severity::Error, "note-on-copy",
                "a \" | \" note on a copy line: only the removal cuts it off; the copy takes it "
                "as part of the name and fails");
    CheckNameEncoding(line, entry);

    const std::size_t arrow = common::FindChar(entry, '>');
    // With '>', the part before is one package file and the part after is where it installs, both
    // trimmed of entry white space.
    if (arrow != std::string::npos) {
        const std::string name =
            common::TrimChars(entry.substr(0, arrow), contract::kEntryWhiteSpace);
        const std::string target =
            common::TrimChars(entry.substr(arrow + 1), contract::kEntryWhiteSpace);
        if (HasWildcard(target) || HasWildcard(name)) {
            AddLine(line, Severity::Error, "wildcard-with-target",
                    "with a \">\" target the line names exactly one file: neither its name nor "
                    "its target takes wildcards");
            return;
        }
        // A folder of that name is no source: the copy needs a file.
        const sim::FsNode* source = machine_.Find(root_ + "\\" + name);
        if (source == nullptr || source->folder)
            AddLine(line, Severity::Error, "missing-source",
                    "the package has no file " + Quoted(name) + ": this line copies nothing");
        else
            usedSources_.emplace(FolderKey(name), line.number);
        // Its result is not used: a target slash fault is told, and the install is still recorded
        // under the target as written.
        CheckRemovalSlashes(line, entry);
        // false: a copy with a target does not make the install folder, it needs it made.
        CheckDestinationFolder(line, FolderPart(target), kind, false);
        RecordInstall(line, kind, target);
        return;
    }

    // Without a target the entry is a name or pattern, matched as the copy matches it.
    const std::size_t subfolderEnd = common::FindLastChar(entry, '\\');
    const std::string subfolder =
        subfolderEnd == std::string::npos ? std::string() : entry.substr(0, subfolderEnd);
    if (HasSlashAfterLastBackslash(entry)) {
        AddLine(line, Severity::Error, "forward-slash",
                "the copy takes the folder part of a name only up to a backslash: with \"/\" it "
                "looks for the file in the wrong folder and fails; write " +
                    Quoted(WithBackslashes(entry)));
        return;
    }
    CheckRemovalSlashes(line, entry);
    std::vector<std::string> matches;
    platform::FoundEntry found;
    // The search runs under the package root, as the copy would; "." and ".." and folders are not
    // files it copies.
    for (platform::FileSearch search = platform::FileSearch::Start(root_ + "\\" + entry, &found);
         search;) {
        if (found.name != "." && found.name != ".." &&
            !(found.attributes & platform::kAttrDirectory))
            matches.push_back(found.name);
        if (!search.Next(&found))
            break;
    }
    // With no match the line copies nothing, and the install folder is not counted as made by it.
    if (matches.empty()) {
        AddLine(line, Severity::Error, HasWildcard(entry) ? "no-match" : "missing-source",
                HasWildcard(entry)
                    ? "no file of the package matches " + Quoted(entry) +
                          ": this line copies nothing"
                    : "the package has no file " + Quoted(entry) + ": this line copies nothing");
        return;
    }
    // Called only after at least one match is found, so a copy that finds nothing never counts as
    // making the install folder.
    CheckDestinationFolder(line, subfolder, kind, true);
    std::vector<std::string> names;
    for (const std::string& match : matches) {
        names.push_back(subfolder.empty() ? match : subfolder + "\\" + match);
        usedSources_.emplace(FolderKey(names.back()), line.number);
        RecordInstall(line, kind, names.back());
    }
    // The names of the matches are the package's own, not the line's.
    if (HasWildcard(entry))
        CheckMatchedNames(line, names);
}

void Linter::CheckDestinationFolder(const ManifestLine& line, const std::string& folder, Kind kind,
                                    bool copiesMatches) {
    const std::string key = FolderKey(folder);
    // An empty folder or one whose key is the root's means the install folder itself.
    if (key == RootKey() || folder.empty()) {
        // The copy of a name or pattern makes the install folder when it is missing, wherever
        // the line acts: a "File Copy x64: " line on 64-bit Windows only, and a
        // "File Copy ind: " line only where Windows lacks the module.
        if (copiesMatches) {
            // A plain copy makes it on every Windows; an x64 copy makes it only on 64-bit Windows,
            // hence the second marker; a "File Copy ind: " line counts for neither.
            if (kind == Kind::Copy && installFolderMadeAt_ == 0)
                installFolderMadeAt_ = line.number;
            if (kind != Kind::CopyInd && installFolderMadeOn64At_ == 0)
                installFolderMadeOn64At_ = line.number;
            return;
        }
        // A copy into the install folder with a target needs a plain copy of matches first, unless
        // it is an x64 line and an earlier line makes the folder on 64-bit Windows, where alone it
        // acts.
        if (installFolderMadeAt_ == 0 && !(kind == Kind::CopyX64 && installFolderMadeOn64At_ != 0))
            ReportNoInstallFolder(line, false);
        return;
    }
    // Subfolders need an earlier "Make Dir: " line; whether the install folder exists for it is
    // told at that line, not here.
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

void Linter::ReportNoInstallFolder(const ManifestLine& line, bool makesFolder) {
    // makesFolder adds the clause for a "Make Dir: " line, whose folder cannot be made without the
    // install folder.
    const std::string what = makesFolder ? ", and the folder cannot be made in it" : "";
    AddLine(line, Severity::Error, "no-install-folder",
            installFolderMadeOn64At_ != 0
                ? "on 32-bit Windows the install folder does not exist yet at this line" + what +
                      ": line " + std::to_string(installFolderMadeOn64At_) +
                      " makes it on 64-bit Windows only; put a \"File Copy: \" line without a "
                      "target first"
                : "at a new install the install folder does not exist yet at this line" + what +
                      ": the first \"File Copy: \" line without a target makes it; put one "
                      "first");
}

void Linter::CheckMakeDir(const ManifestLine& line, const std::string& folder) {
    // A folder that leaves the install folder is passed over by the setup and recorded as made
    // nowhere.
    if (!records::StaysInsideFolder(folder)) {
        AddLine(line, Severity::Error, "leaves-folder",
                "the folder leaves the install folder: the setup passes this line over");
        return;
    }
    CheckNameEncoding(line, folder);
    if (common::FindChar(folder, '/') != std::string::npos)
        AddLine(line, Severity::Warning, "slash-in-name",
                "a \"/\" in the folder " + Quoted(folder) +
                    ": Windows makes and removes the folder all the same, but the lines that "
                    "fill it must name it with \"\\\"; write " +
                    Quoted(WithBackslashes(folder)));
    // Only a plain "File Copy: " of matches counts here, as the folder must exist on 32-bit
    // Windows too.
    if (installFolderMadeAt_ == 0)
        ReportNoInstallFolder(line, true);
    const std::string key = FolderKey(folder);
    const std::size_t cut = common::FindLastChar(key, '\\');
    // Keys carry the made-up root, so a folder directly in the install folder has the root as
    // parent and is never checked for one. Example: "a\\b" needs an earlier line making "a".
    const std::string parentKey = cut == std::string::npos ? RootKey() : key.substr(0, cut);
    if (parentKey != RootKey() && madeFolders_.count(parentKey) == 0) {
        std::string parent = FolderPart(common::TrimChars(folder, "\\/"));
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
    // Added after the parent check, so a line never counts as making its own parent; emplace keeps
    // the first line.
    madeFolders_.emplace(key, line.number);
}

void Linter::RecordInstall(const ManifestLine& line, Kind kind, const std::string& target) {
    // Counted in characters, like CharacterCount, under the default install folder; another
    // install folder gives another length.
    const std::size_t installed =
        CharacterCount(std::string(kDefaultInstallFolder) + "\\" + target);
    if (installed > contract::kMaxPathLength)
        AddLine(line, Severity::Warning, "path-too-long",
                "installed under the default folder, " + Quoted(target) + " has a path of " +
                    std::to_string(installed) + " characters; Windows takes at most " +
                    std::to_string(contract::kMaxPathLength));
    std::vector<Install>& earlier = installs_[FolderKey(target)];
    for (const Install& other : earlier) {
        // Two matches of one line that share a key are not told against each other.
        if (other.line == line.number)
            continue;
        // The 64-bit variant of a file replaces the plain one: that is what it is for.
        if (other.kind == Kind::Copy && kind == Kind::CopyX64)
            continue;
        // An x64 file followed by any other kind: on 64-bit Windows the later line overwrites the
        // 64-bit file.
        const bool replaces64 = other.kind == Kind::CopyX64 && kind != Kind::CopyX64;
        AddLine(line, Severity::Warning, "same-target",
                replaces64 ? "on 64-bit Windows this line installs " + Quoted(target) +
                                 " over the 64-bit file of line " + std::to_string(other.line)
                           : "line " + std::to_string(other.line) + " installs " + Quoted(target) +
                                 " already: this line replaces it");
        // One finding per line, against the first earlier install that conflicts; the install is
        // still recorded, so later lines compare against it too.
        break;
    }
    earlier.push_back({line.number, kind, target});
}

void Linter::CheckDeletions() {
    // Every file the copy lines install, laid out where a pattern can be matched against it. A
    // target no Windows can hold (a name with '|', a file where another line needs a folder) is
    // found by its own checks and matches no pattern.
    for (const auto& [key, installs] : installs_) {
        try {
            // Each target key is laid out once, from its first install; AddFile refusing a name
            // throws invalid_argument, which only leaves that target out.
            machine_.AddFile(std::string(kInstalledImage) + "\\" + installs.front().target, "");
        } catch (const std::invalid_argument&) {
        }
    }
    // Each deletion pattern is searched among the laid-out files, and at most one finding is told
    // per "File Del: " line.
    for (const auto& [line, pattern] : deletions_) {
        platform::FoundEntry found;
        platform::FileSearch search =
            platform::FileSearch::Start(std::string(kInstalledImage) + "\\" + pattern, &found);
        for (; search;) {
            const std::size_t end = common::FindLastChar(pattern, '\\');
            // The search returns bare names, so the pattern's folder part up to its last backslash
            // is put back before the key lookup.
            const std::string name =
                end == std::string::npos ? found.name : pattern.substr(0, end + 1) + found.name;
            auto installed = installs_.find(FolderKey(name));
            if (found.name != "." && found.name != ".." &&
                !(found.attributes & platform::kAttrDirectory) && installed != installs_.end()) {
                AddLine(*line, Severity::Warning, "deletes-installed",
                        "line " + std::to_string(installed->second.front().line) + " installs " +
                            Quoted(name) +
                            ": deleting it before an upgrade only makes way for the new copy");
                break;
            }
            if (!search.Next(&found))
                break;
        }
    }
}

void Linter::CheckShortcutTargets() {
    // A shortcut's file counts as installed only when some line installs it with a kind other than
    // x64; an x64-only install leaves it missing on 32-bit Windows.
    for (const contract::GroupShortcut& shortcut : contract::kGroupShortcuts) {
        bool installed = false;
        auto it = installs_.find(FolderKey(shortcut.file));
        if (it != installs_.end()) {
            for (const Install& install : it->second)
                installed |= install.kind != Kind::CopyX64;
        }
        if (!installed)
            Add(kManifest, 0, Severity::Warning, "shortcut-target",
                std::string("no line installs ") + shortcut.file + ", which the shortcut \"" +
                    platform::LoadResourceString(shortcut.nameId) + "\" opens");
    }
}

void Linter::CheckUnusedFiles() {
    // The files the setup reads itself; any other package file no line copies is never installed.
    const std::set<std::string> usedBySetup = {FolderKey(contract::kSetupProgramName),
                                               FolderKey(kManifest), FolderKey(kProduct),
                                               FolderKey(contract::kAgreementFileName)};
    for (const PackageFile& file : folder_.files) {
        const std::string key = FolderKey(file.name);
        if (usedSources_.count(key) == 0 && usedBySetup.count(key) == 0)
            Add(file.name, 0, Severity::Warning, "unused-file",
                "no line names this file and the setup does not use it: it is not installed");
    }
}

void Linter::CheckUnpackPaths() {
    // The longest name that still fits: the limit less the assumed folder and the backslash before
    // the name.
    const std::size_t longestName = contract::kMaxPathLength - kAssumedUnpackFolderLength - 1;
    const auto check = [&](const std::string& name) {
        // The folder, a backslash and the name's characters; a name of exactly longestName
        // characters gives the limit and passes.
        const std::size_t length = kAssumedUnpackFolderLength + 1 + CharacterCount(name);
        if (length <= contract::kMaxPathLength)
            return;
        const std::string consequence =
            "would have a path of " + std::to_string(length) +
            " characters once a bundle unpacks it into a temporary folder like " +
            kAssumedUnpackFolder + ", more than the " + std::to_string(contract::kMaxPathLength) +
            " Windows takes: the bundle cannot unpack it and installs nothing; shorten the name "
            "and its folders to " +
            std::to_string(longestName) + " characters at most";
        auto use = usedSources_.find(FolderKey(name));
        if (use != usedSources_.end())
            AddLine(lines_[static_cast<std::size_t>(use->second) - 1], Severity::Error,
                    "unpack-path-too-long",
                    "the package's file " + Quoted(name) + ", which this line copies, " +
                        consequence);
        else
            Add(name, 0, Severity::Error, "unpack-path-too-long", "it " + consequence);
    };
    for (const PackageFile& file : folder_.files)
        check(file.name);
    // A folder is shorter than the files in it: only one that holds none is told apart.
    for (const std::string& folder : folder_.folders) {
        // The compare is byte for byte against the folder name and a backslash: a folder holding
        // any file is left to that file's longer path.
        const bool holdsFiles =
            std::any_of(folder_.files.begin(), folder_.files.end(), [&](const PackageFile& f) {
                return f.name.compare(0, folder.size() + 1, folder + "\\") == 0;
            });
        if (!holdsFiles)
            check(folder);
    }
}

} // namespace

// The two code pages NameEncodingProblem offers as alternatives.
bool IsKnownCodePage(unsigned codePage) {
    return codePage == 1252 || codePage == 932;
}

// Counts findings of one severity, as they stand after any MakeWarningsErrors.
int LintReport::Count(Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

LintReport LintPackage(const PackageFolder& folder, const std::string& root) {
    // A fresh Linter for each call, as its state only grows during Run.
    return Linter(folder, root).Run();
}

bool LintFolder(const std::string& hostFolder, LintReport* report, std::string* error,
                unsigned codePage) {
    PackageFolder folder;
    // On a read failure error is set by ReadPackageFolder and report is left untouched.
    if (!ReadPackageFolder(hostFolder, &folder, error, codePage))
        return false;
    // The simulated machine lives only for this call; the code page set on it is the one the lint
    // reads at construction.
    sim::Machine machine;
    machine.codePage = codePage;
    const std::string root = "C:\\Package";
    PlacePackage(folder, root);
    *report = LintPackage(folder, root);
    return true;
}

void MakeWarningsErrors(LintReport* report) {
    // Every finding becomes an error, so afterwards Count(Severity::Warning) is 0; codes and
    // messages stay as they were.
    for (Finding& finding : report->findings)
        finding.severity = Severity::Error;
}

} // namespace pvpack
