// lint's checks of the manifest line by line: what each line kind needs (the files it copies,
// the folders it makes and copies into, names that stay in the install folder and that the
// removal reads as the copy does), and, over the whole manifest, deletions of installed files.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/ansi_text.h"
#include "contract/install_log.h"
#include "platform/find_files.h"
#include "pvpack/linter.h"
#include "records/log_format.h"

namespace pvpack {
namespace {

// Where the files that copy lines install are laid out to match "File Del: " patterns.
constexpr char kInstalledImage[] = "C:\\pvpack-installed";

using Kind = LineKind;

// Checks each line of the manifest against what the setup's copy and removal do with it, then
// checks deletions across the whole manifest. CheckManifest reads the lines and makes two passes:
// the first puts each "Make Dir: " folder into allMade_, and the second runs CheckLine on each
// line in order. CheckLine sends copy lines to CheckCopy, which checks the source files and the
// destination folder against the Make Dir lines seen so far (madeFolders_) and the first copy that
// makes the install folder, then records each target in installs_ and each source in usedSources_.
// "File Del: " lines are queued in deletions_, and CheckDeletions matches them against installs_,
// so it only has something to compare once CheckManifest has run.
bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

// The text with every single-byte '/' made a '\\'.
std::string WithBackslashes(std::string text) {
    // Each search starts one past the slash just replaced, so "a/b/c" becomes "a\\b\\c" in two
    // replacements.
    for (std::size_t pos = common::FindChar(text, '/'); pos != std::string::npos;
         pos = common::FindChar(text, '/', pos + 1))
        text[pos] = '\\';
    return text;
}

// Whether a '/' follows the last backslash: there the copy and the removal, which take a
// name's folder part up to its last backslash, look in the wrong folder.
bool HasSlashAfterLastBackslash(const std::string& name) {
    // With no backslash the search covers the whole name: "x/y.txt" is true, "sub\\x/y.txt" is
    // true, and "a/b\\c.txt" is false because its slash comes before the last backslash.
    const std::size_t last = common::FindLastChar(name, '\\');
    return common::FindChar(name, '/', last == std::string::npos ? 0 : last + 1) !=
           std::string::npos;
}

// What makes a line that reads almost like a line kind one that every reader passes over;
// empty when it does not look like one.
std::string LookalikeProblem(const std::string& line, std::string* prefix) {
    // Leading blanks and tabs are skipped so an indented prefix is still recognised; a line of
    // only blanks looks like no kind.
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const std::string rest = line.substr(first);
    for (Kind kind : {Kind::Copy, Kind::CopyX64, Kind::CopyInd, Kind::Overwrite, Kind::Del,
                      Kind::MakeDir, Kind::MadeDir, Kind::ShellLink}) {
        const char* const entryPrefix = PrefixOf(kind);
        // Dropping the prefix's last character lets a line with no blank after the colon still
        // match this kind.
        const std::string head(entryPrefix, std::strlen(entryPrefix) - 1); // "File Copy:"
        // A case-insensitive match picks out lookalikes; the loop returns at the first kind whose
        // head matches this way.
        if (rest.size() < head.size() ||
            !common::EqualsIgnoringCase(rest.substr(0, head.size()), head))
            continue;
        std::vector<std::string> problems;
        if (first > 0)
            problems.push_back("white space before it");
        // An exact comparison only fails here when the letter case differs, since the
        // case-insensitive match already passed.
        if (rest.compare(0, head.size(), head) != 0)
            problems.push_back("its letter case");
        if (rest.size() == head.size() || rest[head.size()] != ' ')
            problems.push_back("no blank after the colon");
        // If none of the three problems applies, nothing is reported for this line.
        if (problems.empty())
            return "";
        *prefix = entryPrefix;
        // The problems are joined in a list: all three give "white space before it, its letter
        // case and no blank after the colon".
        std::string text = problems[0];
        for (std::size_t i = 1; i < problems.size(); ++i)
            text += (i + 1 == problems.size() ? " and " : ", ") + problems[i];
        return text;
    }
    return "";
}

// The relative folder part of a name: up to its last backslash or slash.
std::string FolderPart(const std::string& name) {
    // Each position is one past its separator, and the larger one wins: "a\\b/c.txt" gives 2 and
    // 4, so 4; a name with no separator gives 0.
    const std::size_t slash = std::max(common::FindLastChar(name, '\\') == std::string::npos
                                           ? 0
                                           : common::FindLastChar(name, '\\') + 1,
                                       common::FindLastChar(name, '/') == std::string::npos
                                           ? 0
                                           : common::FindLastChar(name, '/') + 1);
    // slash - 1 leaves out the separator itself, so "a\\b/c.txt" gives "a\\b" and "c.txt" gives
    // "".
    return slash == 0 ? std::string() : name.substr(0, slash - 1);
}

} // namespace

void Linter::CheckManifest() {
    lines_ = ReadManifestLines(root_ + "\\" + kManifest);
    // map::emplace keeps the first line for a folder named twice, so allMade_ records the first
    // Make Dir line for each folder.
    for (const ManifestLine& line : lines_) {
        if (KindOf(line.pieces[0]) == Kind::MakeDir)
            allMade_.emplace(
                FolderKey(line.pieces[0].substr(std::strlen(contract::kMakeDirPrefix))),
                line.number);
    }
    // Lines are checked in manifest order because madeFolders_ and the install-folder lines fill
    // as they go, so a copy line is judged only by the lines above it.
    for (const ManifestLine& line : lines_)
        CheckLine(line);
}

// False when the removal looks for the entry's file in another folder than the one meant.
bool Linter::CheckRemovalSlashes(const ManifestLine& line, const std::string& entry) {
    // The removal acts on the name after '>', trimmed; a line without a target is removed under
    // its own name.
    const std::size_t arrow = common::FindChar(entry, '>');
    const std::string removed =
        arrow == std::string::npos
            ? entry
            : common::TrimChars(entry.substr(arrow + 1), contract::kEntryWhiteSpace);
    if (HasSlashAfterLastBackslash(removed)) {
        const std::size_t backslash = common::FindLastChar(removed, '\\');
        // The folder part up to the last backslash is joined to the text after the last slash:
        // "sub\\x/y.txt" becomes "sub\\y.txt", and "x/y.txt" becomes "y.txt".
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
        // False makes CheckLine stop checking a "File Del: " or overwrite line; CheckCopy ignores
        // the result and keeps checking.
        return false;
    }
    // The only slashes left at this point come before the last backslash, for example
    // "a/b\\c.txt"; the whole entry, source side included, is checked.
    if (common::FindChar(entry, '/') != std::string::npos)
        AddLine(line, Severity::Warning, "slash-in-name",
                "a \"/\" in " + Quoted(entry) +
                    ": Windows takes it for \"\\\" here, but the setup's copy and removal take "
                    "a name's folder part only up to its last \"\\\"; write " +
                    Quoted(WithBackslashes(entry)));
    return true;
}

void Linter::CheckLine(const ManifestLine& line) {
    // No further checks run on a line that CheckLineBytes rejects.
    if (!CheckLineBytes(line))
        return;
    // pieces[0] is the part the setup reads as this line; any later pieces are read as lines of
    // their own.
    const std::string& read = line.pieces[0];
    const Kind kind = KindOf(read);
    // What the reader's buffer leaves for another line.
    const std::string meaningful =
        line.text.substr(0, line.text.find_last_not_of(std::string(" \t\r\n\v\f\0", 7)) + 1);
    // The message says the setup reads kLogLineBufferSize - 1 bytes of a line, so only longer
    // lines are reported.
    if (meaningful.size() > static_cast<std::size_t>(contract::kLogLineBufferSize - 1)) {
        std::string message = "the line is " + std::to_string(meaningful.size()) +
                              " bytes long: the setup reads " +
                              std::to_string(contract::kLogLineBufferSize - 1) +
                              " bytes of it and takes the rest as lines of their own";
        // Each later piece that starts like a known line kind is named, because the setup acts on
        // it.
        for (std::size_t i = 1; i < line.pieces.size(); ++i) {
            const Kind pieceKind = KindOf(line.pieces[i]);
            if (pieceKind != Kind::None)
                message += ", one of which acts as a " + Quoted(PrefixOf(pieceKind)) + " line";
        }
        AddLine(line, Severity::Error, "line-too-long", message);
        // A too-long line of no kind gets no lookalike check; every other kind goes on to its own
        // checks.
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
        // The note mark and everything after it are cut off before checking, as the removal does
        // for these two kinds.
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
        // After a misread-slash error the line is neither checked further nor queued.
        if (!CheckRemovalSlashes(line, entry))
            return;
        const std::size_t arrow = common::FindChar(entry, '>');
        // Only "File Del: " lines are queued, each with the name the removal reads. The pointer
        // refers to an element of lines_.
        if (kind == Kind::Del)
            deletions_.emplace_back(&line, arrow == std::string::npos
                                               ? entry
                                               : common::TrimChars(entry.substr(arrow + 1),
                                                                   contract::kEntryWhiteSpace));
        return;
    }
    default:
        // The remaining kinds, the copy lines among them, are checked as copies of the name after
        // the prefix.
        CheckCopy(line, kind, read.substr(std::strlen(PrefixOf(kind))));
    }
}

void Linter::CheckCopy(const ManifestLine& line, Kind kind, const std::string& entry) {
    if (!records::FileEntryStaysInside(entry)) {
        AddLine(line, Severity::Error, "leaves-folder",
                "the name or target leaves the install folder: the setup passes this line over");
        return;
    }
    // The note is not cut off here because the copy keeps it as part of the name.
    if (common::FindText(entry, contract::kNoteMark) != std::string::npos)
        AddLine(line, Severity::Error, "note-on-copy",
                "a \" | \" note on a copy line: only the removal cuts it off; the copy takes it "
                "as part of the name and fails");
    CheckNameEncoding(line, entry);

    const std::size_t arrow = common::FindChar(entry, '>');
    if (arrow != std::string::npos) {
        const std::string name =
            common::TrimChars(entry.substr(0, arrow), contract::kEntryWhiteSpace);
        const std::string target =
            common::TrimChars(entry.substr(arrow + 1), contract::kEntryWhiteSpace);
        // A wildcard on either side of '>' is an error, and nothing more is checked on that line.
        if (HasWildcard(target) || HasWildcard(name)) {
            AddLine(line, Severity::Error, "wildcard-with-target",
                    "with a \">\" target the line names exactly one file: neither its name nor "
                    "its target takes wildcards");
            return;
        }
        // The source must exist as a file, not a folder, on the simulated machine under root_.
        const sim::FsNode* source = machine_.Find(root_ + "\\" + name);
        if (source == nullptr || source->folder)
            AddLine(line, Severity::Error, "missing-source",
                    "the package has no file " + Quoted(name) + ": this line copies nothing");
        else
            usedSources_.emplace(FolderKey(name), line.number);
        // The result is ignored because the target copy still takes place.
        CheckRemovalSlashes(line, entry);
        // copiesMatches is false, so a target in the install folder itself needs a plain copy
        // above it that already made that folder.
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
    // Start fills found with the first match, and Next advances it. Dot entries and folders are
    // skipped, so only files count as matches.
    for (platform::FileSearch search = platform::FileSearch::Start(root_ + "\\" + entry, &found);
         search;) {
        if (found.name != "." && found.name != ".." &&
            !(found.attributes & platform::kAttrDirectory))
            matches.push_back(found.name);
        if (!search.Next(&found))
            break;
    }
    if (matches.empty()) {
        // The error code and message depend on whether the entry has a wildcard; either way the
        // line copies nothing and checking stops.
        AddLine(line, Severity::Error, HasWildcard(entry) ? "no-match" : "missing-source",
                HasWildcard(entry)
                    ? "no file of the package matches " + Quoted(entry) +
                          ": this line copies nothing"
                    : "the package has no file " + Quoted(entry) + ": this line copies nothing");
        return;
    }
    // Checked once per line, before the matches are recorded.
    CheckDestinationFolder(line, subfolder, kind, true);
    std::vector<std::string> names;
    for (const std::string& match : matches) {
        // found.name has no folder part, so the subfolder is put back in front to key the package
        // file and its installed name.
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
    // A target or match placed directly in the install folder needs that folder itself, not a Make
    // Dir line.
    if (key == RootKey() || folder.empty()) {
        // The copy of a name or pattern makes the install folder when it is missing, wherever
        // the line acts: a "File Copy x64: " line on 64-bit Windows only, and a
        // "File Copy ind: " line only where Windows lacks the module.
        if (copiesMatches) {
            // The "== 0" checks keep the first line only; later copies do not move it.
            if (kind == Kind::Copy && installFolderMadeAt_ == 0)
                installFolderMadeAt_ = line.number;
            if (kind != Kind::CopyInd && installFolderMadeOn64At_ == 0)
                installFolderMadeOn64At_ = line.number;
            return;
        }
        if (installFolderMadeAt_ == 0 && !(kind == Kind::CopyX64 && installFolderMadeOn64At_ != 0))
            ReportNoInstallFolder(line, false);
        return;
    }
    // A Make Dir line for this folder above this line is enough.
    if (madeFolders_.count(key) != 0)
        return;
    // allMade_ separates a folder made only further down from one that is never made.
    auto later = allMade_.find(key);
    AddLine(line, Severity::Error, "no-make-dir",
            later != allMade_.end()
                ? "the folder " + Quoted(folder) + " is made only by line " +
                      std::to_string(later->second) + ", after this one: this line copies nothing"
                : "no earlier \"Make Dir: " + folder + "\" line makes the folder " +
                      Quoted(folder) + ": at a new install this line copies nothing");
}

void Linter::ReportNoInstallFolder(const ManifestLine& line, bool makesFolder) {
    // CheckMakeDir passes true, which adds that the folder cannot be made either.
    const std::string what = makesFolder ? ", and the folder cannot be made in it" : "";
    // When a 64-bit-only line made the folder, the message names it, because only 32-bit Windows
    // lacks the folder then.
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
    // A Make Dir line above the first plain copy without a target runs before the install folder
    // exists.
    if (installFolderMadeAt_ == 0)
        ReportNoInstallFolder(line, true);
    const std::string key = FolderKey(folder);
    const std::size_t cut = common::FindLastChar(key, '\\');
    // A folder whose parent key equals RootKey() sits directly in the install folder and needs no
    // parent Make Dir line.
    const std::string parentKey = cut == std::string::npos ? RootKey() : key.substr(0, cut);
    if (parentKey != RootKey() && madeFolders_.count(parentKey) == 0) {
        // The parent is named for the message: "a\\b\\" is trimmed to "a\\b", giving "a".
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
    // The folder counts as made from this line on, even after warnings; emplace keeps the first
    // such line.
    madeFolders_.emplace(key, line.number);
}

void Linter::RecordInstall(const ManifestLine& line, Kind kind, const std::string& target) {
    // The length is counted in code-page characters, measured under the default install folder.
    const std::size_t installed =
        CharacterCount(std::string(kDefaultInstallFolder) + "\\" + target);
    if (installed > contract::kMaxPathLength)
        AddLine(line, Severity::Warning, "path-too-long",
                "installed under the default folder, " + Quoted(target) + " has a path of " +
                    std::to_string(installed) + " characters; Windows takes at most " +
                    std::to_string(contract::kMaxPathLength));
    // operator[] creates an empty list the first time a target key is seen.
    std::vector<Install>& earlier = installs_[FolderKey(target)];
    for (const Install& other : earlier) {
        // Other installs recorded by this same line are not compared with it.
        if (other.line == line.number)
            continue;
        // The 64-bit variant of a file replaces the plain one: that is what it is for.
        if (other.kind == Kind::Copy && kind == Kind::CopyX64)
            continue;
        // Here the earlier line is a 64-bit copy and this one is not, so on 64-bit Windows this
        // line overwrites the 64-bit file.
        const bool replaces64 = other.kind == Kind::CopyX64 && kind != Kind::CopyX64;
        AddLine(line, Severity::Warning, "same-target",
                replaces64 ? "on 64-bit Windows this line installs " + Quoted(target) +
                                 " over the 64-bit file of line " + std::to_string(other.line)
                           : "line " + std::to_string(other.line) + " installs " + Quoted(target) +
                                 " already: this line replaces it");
        // At most one same-target warning per install, naming the first conflicting line.
        break;
    }
    // Each install is recorded, even when warned about, so later lines are compared with all of
    // them.
    earlier.push_back({line.number, kind, target});
}

void Linter::CheckDeletions() {
    // Every file the copy lines install, laid out where a pattern can be matched against it. A
    // target no Windows can hold (a name with '|', a file where another line needs a folder) is
    // found by its own checks and matches no pattern.
    for (const auto& [key, installs] : installs_) {
        try {
            // Each target key is laid out once, under the name its first install gives it.
            machine_.AddFile(std::string(kInstalledImage) + "\\" + installs.front().target, "");
        } catch (const std::invalid_argument&) {
        }
    }
    for (const auto& [line, pattern] : deletions_) {
        platform::FoundEntry found;
        platform::FileSearch search =
            platform::FileSearch::Start(std::string(kInstalledImage) + "\\" + pattern, &found);
        for (; search;) {
            const std::size_t end = common::FindLastChar(pattern, '\\');
            // found.name has no folder part, so the pattern's part up to its last backslash is
            // added to key it like installs_.
            const std::string name =
                end == std::string::npos ? found.name : pattern.substr(0, end + 1) + found.name;
            auto installed = installs_.find(FolderKey(name));
            if (found.name != "." && found.name != ".." &&
                !(found.attributes & platform::kAttrDirectory) && installed != installs_.end()) {
                AddLine(*line, Severity::Warning, "deletes-installed",
                        "line " + std::to_string(installed->second.front().line) + " installs " +
                            Quoted(name) +
                            ": deleting it before an upgrade only makes way for the new copy");
                // One warning per deletion line, for the first installed file it matches.
                break;
            }
            if (!search.Next(&found))
                break;
        }
    }
}

} // namespace pvpack
