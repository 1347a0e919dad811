/*
 * Judges a simulated setup or uninstall run against the machine as it was before the run. The
 * constructor takes one snapshot and reads the package manifest. From them it derives what the
 * product owns and what bytes each installed file may hold. It also records which files,
 * shortcuts, rename entries, pending moves, program groups and image-type settings must survive.
 * The other methods only read that state. AfterRun and Healed, which calls AfterRun with restarted
 * set, compare a later machine. Reported checks the run's own record of failures, and PvcheckTells
 * checks that the checker tool names what the oracle finds. Each finding carries a rule text and a
 * detail.
 */
#include "tests/sweep/oracle.h"

#include <sstream>

#include "common/registry_strings.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/delayed_move.h"
#include "pvcheck/health.h"
#include "pvcheck/residue.h"
#include "records/log_format.h"
#include "run_report/run_record.h"
#include "tests/sweep/places.h"

namespace sweep {
namespace {

using platform::kCurrentUser;

bool StartsWith(const std::string& text, const std::string& prefix) {
    // Returns true only when text begins with prefix. A text shorter than the prefix always
    // compares unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Trimmed(std::string text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // Cuts spaces, tabs, CR and LF from both ends. " a b \r" gives "a b", and an all-blank text
    // becomes empty.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "*" and "?" over one name, letter case already folded.
bool Matches(const std::string& pattern, const std::string& name) {
    if (pattern.empty())
        return name.empty();
    // A "*" either matches nothing, so it is dropped, or takes one character of name and is tried
    // again. For "*.dll" against "a.dll", the star takes "a" and ".dll" then matches character by
    // character.
    if (pattern[0] == '*')
        return Matches(pattern.substr(1), name) ||
               (!name.empty() && Matches(pattern, name.substr(1)));
    // A "?" takes any one character, and any other character must match exactly. An exhausted name
    // fails against any pattern that is not empty.
    return !name.empty() && (pattern[0] == '?' || pattern[0] == name[0]) &&
           Matches(pattern.substr(1), name.substr(1));
}

// The files of a package folder on the machine, by folded name relative to it.
std::map<std::string, std::string> PackageFiles(const sim::Snapshot& snapshot,
                                                const std::string& foldedFolder) {
    std::map<std::string, std::string> files;
    const std::string prefix = foldedFolder + "\\";
    for (const auto& [path, file] : snapshot.files) {
        // Folders are skipped, and keys are relative to the folder: "<pkg>\\sub\\a.dll" gives
        // "sub\\a.dll". The prefix match is case-sensitive, so it finds only paths folded the same
        // way as foldedFolder.
        if (!file.folder && StartsWith(path, prefix))
            files[path.substr(prefix.size())] = file.data;
    }
    return files;
}

// The entries of WININIT.INI's "rename" section as the file (or its copy of that name in the
// Windows folder) holds them, trimmed.
std::vector<std::string> RenameEntries(const sim::Machine& machine,
                                       const char* name = "WININIT.INI") {
    std::vector<std::string> entries;
    std::istringstream text(machine.FileText(machine.system.windowsFolder + "\\" + name));
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        // Anything after an embedded NUL is dropped before trimming. Section headers are compared
        // with case folded. Lines before any header, or under another header, are ignored.
        line = Trimmed(line.substr(0, line.find('\0')));
        if (!line.empty() && line[0] == '[') {
            // Each header decides the section, so a later "[rename]" reopens it and any other
            // header closes it.
            inSection = machine.Lower(line) == "[rename]";
            continue;
        }
        if (inSection && !line.empty())
            entries.push_back(line);
    }
    return entries;
}

bool IsLnk(const std::string& folded) {
    // At least one character must come before ".lnk". The suffix is compared as given, so the name
    // must already be folded.
    return folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".lnk") == 0;
}

std::string Join(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : " | ") + item;
    // {a, b} gives "[a | b]", and an empty list gives "[]".
    return "[" + text + "]";
}

} // namespace

Oracle::Oracle(const Scenario& scenario, const World& world) {
    const sim::Machine& machine = world.machine;
    // This single snapshot is the "before" state that every later comparison uses.
    const sim::Snapshot start = sim::Snapshot::Of(machine);
    install_ = !scenario.uninstall;
    for (const char* folder : {kInstall, kBrowsedInstall})
        folders_.insert(machine.Lower(folder));

    // What the product owns: every file of the new package and of an earlier one, what the
    // manifests name, its logs and settings, and their copies staged beside them.
    std::set<std::string> names;
    // package keeps the bytes of the new package only, to match manifest lines against. names
    // gathers names from both packages.
    const auto package = PackageFiles(start, machine.Lower(kPackage));
    for (const char* folder : {kPackage, kOldPackage}) {
        for (const auto& [name, bytes] : PackageFiles(start, machine.Lower(folder)))
            names.insert(name);
    }
    for (const char* name :
         {contract::kInstallLogName, contract::kEarlierLogName, "pictrv6.ini", "pictrv6.reg"})
        names.insert(machine.Lower(name));

    std::istringstream manifest(
        machine.FileText(std::string(kPackage) + "\\" + contract::kInstallLogName));
    for (std::string line; std::getline(manifest, line);) {
        const bool x64 = records::HasPrefix(line, contract::kFileCopyX64Prefix);
        // The prefixes are tested in this order and the first match wins. Lines with none of them
        // are skipped.
        const char* prefix =
            x64                                                      ? contract::kFileCopyX64Prefix
            : records::HasPrefix(line, contract::kFileCopyIndPrefix) ? contract::kFileCopyIndPrefix
            : records::HasPrefix(line, contract::kFileCopyPrefix)    ? contract::kFileCopyPrefix
                                                                     : nullptr;
        if (prefix == nullptr)
            continue;
        // After the prefix comes a folded, trimmed source pattern, optionally followed by " > "
        // and a target name.
        std::string entry = machine.Lower(Trimmed(line.substr(std::string(prefix).size())));
        std::string source = entry, target;
        if (const std::size_t arrow = entry.find(" > "); arrow != std::string::npos) {
            source = Trimmed(entry.substr(0, arrow));
            target = Trimmed(entry.substr(arrow + 3));
        }
        const std::size_t slash = source.rfind('\\');
        // The folder part keeps its trailing backslash, and only the file part after it is matched
        // as a pattern. "bin\\*.dll" gives the folder "bin\\" and the pattern "*.dll".
        const std::string folder = slash == std::string::npos ? "" : source.substr(0, slash + 1);
        for (const auto& [name, bytes] : package) {
            if (!StartsWith(name, folder) ||
                !Matches(source.substr(folder.size()), name.substr(folder.size())))
                continue;
            // With a target, every matched file is installed under that target name. Without one,
            // it keeps its name relative to the package.
            const std::string installed = target.empty() ? name : target;
            names.insert(installed);
            // versions_ collects every content a name may receive, including from x64 lines on a
            // 32-bit machine. expected_ takes only what this machine gets, and a later line for
            // the same name overwrites it.
            versions_[installed].insert(bytes);
            if (!x64 || machine.system.is64Bit) {
                expected_[installed] = bytes;
                // named_ holds only files that a line names literally, without "*" or "?".
                if (source.find_first_of("*?") == std::string::npos)
                    named_.insert(installed);
            }
        }
    }
    for (const auto& name : names) {
        productNames_.insert(name);
        // Each owned name also covers its staged copies: "a.dll" adds "a.dll.old", "a.dll.old2",
        // "a.dll.new" and "a.dll.toinst".
        for (const char* staged : {".old", ".old2", ".new", ".toinst"})
            productNames_.insert(name + staged);
    }

    // The user's files in and beside the install folders, and other programs' there.
    for (const auto& [path, file] : start.files) {
        for (const auto& folder : folders_) {
            // Only files are recorded, keyed by their full folded path.
            if (StartsWith(path, folder + "\\") && !file.folder)
                before_[path] = file.data;
        }
        // Shortcuts are recorded from the whole machine, not only from the install folders.
        if (IsLnk(path) && !file.folder)
            shortcuts_[path] = file.data;
        const bool guarded = StartsWith(path, machine.Lower("C:\\Program Files\\")) ||
                             StartsWith(path, machine.Lower(kBrowsed) + "\\");
        // Files under Program Files or the browsed folder that the product does not own must
        // survive every run unchanged.
        if (guarded && !file.folder && !ProductOwned(path))
            bystanders_[path] = file.data;
    }
    // A file held open can only be staged, and a user without administrator rights on NT may
    // write neither the pending operations nor WININIT.INI: no run replaces it.
    const bool staging =
        machine.system.family != sim::WindowsFamily::NT || machine.userIsAdministrator;
    for (const auto& [path, bytes] : before_) {
        const sim::FsNode* node = machine.Find(path);
        for (const auto& folder : folders_) {
            // A held file of that kind, which an install expects to replace, can be neither
            // replaced nor staged. expected_ is keyed by the name below the folder, hence the
            // substr. An uninstall marks no file.
            if (!staging && install_ && node != nullptr && node->hold != sim::Hold::None &&
                StartsWith(path, folder + "\\") &&
                expected_.count(path.substr(folder.size() + 1)) != 0)
                unreplaceable_.insert(path);
        }
    }
    for (const auto& [root, value] : {std::make_pair(platform::kLocalMachine, "Common Programs"),
                                      std::make_pair(kCurrentUser, "Programs")}) {
        // Reads the all-users and the current user's Programs folders from the shell-folders key.
        // A value that is missing adds nothing.
        if (auto folder = machine.GetRegString(root, common::kShellFoldersKey, value))
            programsFolders_.insert(machine.Lower(*folder));
    }
    // The empty entry is skipped wherever groups are built from these folders.
    programsFolders_.insert("");
    for (const auto& programs : programsFolders_) {
        for (const char* name : {contract::kProductKeyName, kTypedGroup}) {
            const std::string group = programs + "\\" + machine.Lower(name);
            if (!programs.empty() && machine.IsFolder(group))
                groupsAtStart_.insert(group);
        }
    }
    // Only entries that are not the product's are kept, so the run may change its own entries
    // freely.
    renameEntries_ = OthersRenameEntries(machine);
    delayedMoves_ = OthersDelayedMoves(machine);
    for (const char* extension : contract::kImageExtensions)
        imageTypes_[extension] = ReadImageType(machine, extension);
}

bool Oracle::ProductOwned(const std::string& folded) const {
    for (const auto& folder : folders_) {
        // A path is the product's when, below some install folder, the rest of the path is a
        // product name. With "a.dll" owned, "<install>\\a.dll.new" matches.
        if (StartsWith(folded, folder + "\\") &&
            productNames_.count(folded.substr(folder.size() + 1)) != 0)
            return true;
    }
    return false;
}

bool Oracle::WinInitKeptWhole(const sim::Machine& machine) const {
    const std::string folder = machine.system.windowsFolder + "\\";
    // True when WININIT.INI is gone, WININIT.PVO is present in the Windows folder, and PVO's
    // foreign entries equal those recorded at start.
    return !machine.IsFile(folder + "WININIT.INI") && machine.IsFile(folder + "WININIT.PVO") &&
           OthersRenameEntries(machine, "WININIT.PVO") == renameEntries_;
}

// Entries that name neither an install folder nor the uninstaller's temporary copy.
std::vector<std::string> Oracle::OthersRenameEntries(const sim::Machine& machine,
                                                     const char* name) const {
    std::vector<std::string> others;
    const std::string temp = machine.Lower(machine.system.TempFolder());
    for (const auto& entry : RenameEntries(machine, name)) {
        const std::string folded = machine.Lower(entry);
        // An entry counts as the product's if it contains the temp folder followed by "uni", or
        // any install folder followed by a backslash.
        bool product = folded.find(temp + "uni") != std::string::npos;
        for (const auto& folder : folders_)
            product = product || folded.find(folder + "\\") != std::string::npos;
        if (!product)
            others.push_back(entry);
    }
    return others;
}

std::vector<std::string> Oracle::OthersDelayedMoves(const sim::Machine& machine) const {
    std::vector<std::string> others;
    const auto value = machine.GetRegValue(platform::kLocalMachine, platform::kSessionManagerKey,
                                           platform::kPendingRenamesValue);
    if (!value)
        return others;
    const std::vector<std::string> strings = platform::SplitMultiString(value->data);
    const std::string temp = machine.Lower(machine.system.TempFolder());
    // The value is read as source and target pairs. Reading stops at the first empty source or
    // when no full pair remains. Each pair is joined with "|" only for the ownership test and is
    // listed as "source -> target".
    for (std::size_t i = 0; i + 1 < strings.size() && !strings[i].empty(); i += 2) {
        const std::string folded = machine.Lower(strings[i] + "|" + strings[i + 1]);
        bool product = folded.find(temp + "uni") != std::string::npos;
        for (const auto& folder : folders_)
            product = product || folded.find(folder + "\\") != std::string::npos;
        if (!product)
            others.push_back(strings[i] + " -> " + strings[i + 1]);
    }
    return others;
}

Oracle::ImageType Oracle::ReadImageType(const sim::Machine& machine, const char* extension) const {
    ImageType type;
    const std::string key = std::string(contract::kFileExtsKey) + "\\" + extension;
    // A missing value leaves its flag false and its text empty, so absent and present-but-empty
    // stay distinguishable.
    if (auto value = machine.GetRegString(kCurrentUser, key, "Application")) {
        type.hasApplication = true;
        type.application = *value;
    }
    if (auto value = machine.GetRegString(kCurrentUser, key, contract::kKeptAssociation)) {
        type.hasKept = true;
        type.kept = *value;
    }
    return type;
}

Oracle::Findings Oracle::AfterRun(const World& world, bool restarted) const {
    const sim::Machine& machine = world.machine;
    const sim::Snapshot now = sim::Snapshot::Of(machine);
    Findings findings;
    for (const auto& [path, bytes] : bystanders_) {
        auto file = now.files.find(path);
        // A bystander that is missing, or whose bytes differ, is a finding. New files are not
        // checked here.
        if (file == now.files.end() || file->second.data != bytes)
            findings.emplace_back("the user's and other programs' files stay",
                                  path + (file == now.files.end() ? ": missing" : ": changed"));
    }
    // After a restart, these listings are not compared. Healed instead checks that other programs'
    // operations took effect.
    if (!restarted) {
        const auto entries = OthersRenameEntries(machine);
        if (entries != renameEntries_)
            findings.emplace_back("other programs' WININIT.INI entries stay",
                                  Join(renameEntries_) + " became " + Join(entries));
        const auto moves = OthersDelayedMoves(machine);
        if (moves != delayedMoves_)
            findings.emplace_back("other programs' pending operations stay",
                                  Join(delayedMoves_) + " became " + Join(moves));
    }

    // Image types: an install touches none; an uninstall never loses the program a type
    // had before the product, and leaves a type that was never the product's alone.
    for (const auto& [extension, was] : imageTypes_) {
        const ImageType is = ReadImageType(machine, extension.c_str());
        const bool same = is.hasApplication == was.hasApplication &&
                          is.application == was.application && is.hasKept == was.hasKept &&
                          is.kept == was.kept;
        // The type belonged to the product if its earlier application contained the product
        // executable's name, with case folded.
        const bool products =
            was.hasApplication &&
            machine.Lower(was.application).find(machine.Lower(contract::kProductExecutableName)) !=
                std::string::npos;
        if (same)
            continue;
        // An install may change no type, and an uninstall may change no type that was not the
        // product's. For a product's type, kept "viewer.exe" passes if the application or the kept
        // value still names "viewer.exe".
        if (install_ || !products)
            findings.emplace_back("image types that are not the product's to change stay",
                                  extension);
        else if (was.hasKept && !(is.hasApplication && is.application == was.kept) &&
                 !(is.hasKept && is.kept == was.kept))
            findings.emplace_back("the program an image type had before the product is kept",
                                  extension);
    }

    // Every file the manifest installs is there in its old version (or still missing) or in
    // one the manifest gives it, or before a restart is missing only until the next start puts
    // it in place; an uninstall leaves the installed one or nothing.
    const records::PendingList pending = [&] {
        // The pending operations are read inside an InnerCalls scope over the machine. That scope
        // needs a non-const reference and ends with the lambda.
        sim::Machine::InnerCalls inner(const_cast<sim::Machine&>(machine));
        return records::ReadPendingOperations();
    }();
    const records::FilesAfterRestart nextStart(pending.operations);
    for (const auto& folder : folders_) {
        for (const auto& [name, bytes] : versions_) {
            // Every version-tracked name is checked in every install folder, not only in the
            // chosen one.
            const std::string path = folder + "\\" + name;
            auto file = now.files.find(path);
            auto old = before_.find(path);
            const bool present = file != now.files.end() && !file->second.folder;
            // Old means unchanged if the file existed at start, or still absent if it did not. New
            // means present with one of the manifest's contents on an install, or absent on an
            // uninstall.
            const bool isOld =
                old == before_.end() ? !present : present && file->second.data == old->second;
            const bool isNew = install_ ? present && bytes.count(file->second.data) != 0 : !present;
            // Before a restart, an install may leave a file missing when the pending operations
            // put it there at the next start.
            const bool comes = !restarted && install_ && !present && nextStart.ThereAfter(path);
            if (!isOld && !isNew && !comes)
                findings.emplace_back(restarted
                                          ? "after the restart every installed file is old or new"
                                          : "every installed file is old or new",
                                      path + (present ? ": other bytes" : ": missing"));
        }
    }
    return findings;
}

Oracle::Findings Oracle::Healed(const World& world) const {
    const sim::Machine& machine = world.machine;
    const sim::Snapshot now = sim::Snapshot::Of(machine);
    // Every AfterRun check applies with restarted set. Bystanders, image types and file versions
    // are checked, but rename listings are not.
    Findings findings = AfterRun(world, true);

    // Other programs' operations were carried out at the restart.
    if (machine.IsFile(kOtherStaleFile) || machine.FileText(kOtherUpdatedFile) != kOtherUpdate)
        findings.emplace_back("other programs' pending operations are carried out",
                              std::string(kOtherStaleFile) + ", " + kOtherUpdatedFile);

    if (install_) {
        // The product complete in the folder the last run chose.
        const std::string folder = world.LastInstallFolder();
        for (const auto& [name, bytes] : expected_) {
            auto file = now.files.find(folder + "\\" + name);
            // A file no run can replace stays in its earlier version, usable.
            const auto old = before_.find(folder + "\\" + name);
            // A file that no run can replace passes while it still has its bytes from before the
            // run.
            if (unreplaceable_.count(folder + "\\" + name) != 0 && file != now.files.end() &&
                old != before_.end() && file->second.data == old->second)
                continue;
            if (file == now.files.end() || file->second.data != bytes)
                findings.emplace_back(
                    "the healed installation is complete",
                    folder + "\\" + name +
                        (file == now.files.end() ? ": missing" : ": other bytes"));
        }
        return findings;
    }

    // Uninstalled: nothing of the product's in the install folders, each image type back with
    // the program it had before the product (or with none), and no note of the product left.
    for (const auto& [path, file] : now.files) {
        // Any owned file left in any install folder is a finding, staged copies included.
        if (!file.folder && ProductOwned(path))
            findings.emplace_back("the uninstall leaves nothing of the product", path);
    }
    for (const auto& [extension, was] : imageTypes_) {
        const bool products =
            was.hasApplication &&
            machine.Lower(was.application).find(machine.Lower(contract::kProductExecutableName)) !=
                std::string::npos;
        if (!products)
            continue;
        const ImageType is = ReadImageType(machine, extension.c_str());
        // If a non-empty kept program was recorded, the type must point at it again. Otherwise no
        // application may remain. In either case, the kept value must be gone.
        const bool givenBack = was.hasKept && !was.kept.empty()
                                   ? is.hasApplication && is.application == was.kept
                                   : !is.hasApplication;
        if (!givenBack || is.hasKept)
            findings.emplace_back("the uninstall gives each image type back", extension);
    }
    return findings;
}

int Oracle::FaultFreeStatus(const World& world) const {
    for (const auto& path : unreplaceable_) {
        const sim::FsNode* node = world.machine.Find(path);
        // Returns 7 while any unreplaceable file is still held at the time of the call. Once every
        // such file is released, it returns 0.
        if (node != nullptr && node->hold != sim::Hold::None)
            return 7;
    }
    return 0;
}

Oracle::Findings Oracle::Reported(const World& world, const RunEnd& end) const {
    Findings findings;
    // Only an install that returned with status 0 or 7 is checked. Any other end yields no
    // findings.
    if (!install_ || end.kind != RunEnd::Kind::Returned || (end.status != 0 && end.status != 7))
        return findings;
    const sim::Machine& machine = world.machine;
    std::set<std::string> failed;
    for (const auto& path : run_report::theRunRecord.failed)
        failed.insert(machine.Lower(path));
    const std::string folder = world.LastInstallFolder();
    // If the run listed its install log as failed and no log exists, the run has already said so,
    // and nothing more is required.
    if (failed.count(folder + "\\" + machine.Lower(contract::kInstallLogName)) != 0 &&
        !machine.IsFile(folder + "\\" + contract::kInstallLogName))
        return findings; // nothing names the installation, and it says so
    const records::PendingList pending = [&] {
        sim::Machine::InnerCalls inner(const_cast<sim::Machine&>(machine));
        return records::ReadPendingOperations();
    }();
    // Staged: the next start of Windows gives the file a new one's name.
    std::set<std::string> staged;
    for (const auto& operation : pending.operations) {
        // Only renames whose source still exists count. newPath will take the file at the next
        // start, so it counts as installed.
        if (!operation.IsDeletion() && machine.IsFile(operation.path))
            staged.insert(machine.Lower(operation.newPath));
    }
    // If the package manifest itself is listed as failed, every missing product file is excused.
    const bool manifestUnread = failed.count(machine.Lower(kPackage) + "\\" +
                                             machine.Lower(contract::kInstallLogName)) != 0;
    for (const auto& [name, bytes] : expected_) {
        const std::string path = folder + "\\" + name;
        const auto versions = versions_.find(name);
        const sim::FsNode* node = machine.Find(path);
        const bool isNew = node != nullptr && !node->folder && versions != versions_.end() &&
                           versions->second.count(*node->data) != 0;
        // A wildcard line whose search failed is listed by its pattern.
        bool pattern = false;
        for (const auto& listed : failed) {
            const std::size_t slash = listed.rfind('\\');
            // A failed entry with a wildcard covers the path when both share everything up to the
            // entry's last backslash and the file part matches. "<install>\\*.dll" covers
            // "<install>\\a.dll".
            pattern = pattern || (listed.find_first_of("*?") != std::string::npos &&
                                  slash != std::string::npos && path.size() > slash &&
                                  path.compare(0, slash + 1, listed, 0, slash + 1) == 0 &&
                                  Matches(listed.substr(slash + 1), path.substr(slash + 1)));
        }
        // A product file passes if it is new, staged, listed as failed, or covered by a failed
        // pattern, or if the manifest went unread.
        if (isNew || staged.count(path) != 0 || failed.count(path) != 0 || manifestUnread ||
            pattern)
            continue;
        findings.emplace_back("every product file not installed is listed as failed",
                              path + ", status " + std::to_string(end.status));
    }

    // The group the run chose, as its install log names it for the uninstaller (a log the run
    // could not write is an earlier one, and says so).
    if (failed.count(folder + "\\" + machine.Lower(contract::kInstallLogName)) != 0)
        return findings;
    const std::string group = LoggedGroup(world);
    const std::size_t slash = group.rfind('\\');
    const std::string name = slash == std::string::npos ? "" : group.substr(slash + 1);
    // A logged group must lie directly inside one of the recorded Programs folders and bear one of
    // the two expected names.
    if (!group.empty() &&
        (programsFolders_.count(group.substr(0, slash)) == 0 ||
         (name != machine.Lower(contract::kProductKeyName) && name != machine.Lower(kTypedGroup))))
        findings.emplace_back("the program group is all users' or the user's", group);
    std::set<std::string> notMade;
    for (const auto& path : run_report::theRunRecord.shortcutsNotMade)
        notMade.insert(machine.Lower(path));
    struct Shortcut {
        const char *name, *target;
    };
    const Shortcut shortcuts[] = {{"pictorva 6.lnk", "pictrv6.exe"},
                                  {"pictorva 6 help.lnk", "pictrv6man.chm"},
                                  {"read about pictorva 6.lnk", "readme.txt"},
                                  {"uninstall pictorva 6.lnk", "pictrvuninst.exe"}};
    for (const Shortcut& shortcut : shortcuts) {
        const std::string target = folder + "\\" + shortcut.target;
        const std::string path = group + "\\" + shortcut.name;
        // A shortcut to a file the run reports as not installed may be missing with it.
        if (!group.empty() && (machine.IsFile(target) || staged.count(target) != 0) &&
            !machine.IsFile(path) && notMade.count(path) == 0 && failed.count(target) == 0 &&
            !manifestUnread)
            findings.emplace_back("the program group is complete or its missing shortcuts listed",
                                  path + ", status " + std::to_string(end.status));
    }
    // When an unreplaceable file is still held, the run must have reported status 7.
    if (FaultFreeStatus(world) == 7 && end.status != 7)
        findings.emplace_back("a file in use that cannot be staged makes the status 7",
                              "status " + std::to_string(end.status));
    return findings;
}

std::string Oracle::LoggedGroup(const World& world) const {
    const sim::Machine& machine = world.machine;
    std::string group;
    std::istringstream log(
        machine.FileText(world.LastInstallFolder() + "\\" + contract::kInstallLogName));
    for (std::string line; std::getline(log, line);) {
        // The last made-dir line wins. With no log, or no such line, the group is empty and the
        // group checks are skipped.
        if (records::HasPrefix(line, contract::kMadeDirPrefix))
            group =
                machine.Lower(Trimmed(line.substr(std::string(contract::kMadeDirPrefix).size())));
    }
    return group;
}

std::vector<std::string> Oracle::GroupsLeft(const World& world) const {
    std::vector<std::string> left;
    for (const auto& programs : programsFolders_) {
        for (const char* name : {contract::kProductKeyName, kTypedGroup}) {
            const std::string group = programs + "\\" + world.machine.Lower(name);
            // Reports each group that exists now in a Programs folder but did not exist at start.
            if (!programs.empty() && world.machine.IsFolder(group) &&
                groupsAtStart_.count(group) == 0)
                left.push_back(group);
        }
    }
    return left;
}

Oracle::Findings Oracle::PvcheckTells(World& world) const {
    sim::Machine& machine = world.machine;
    Findings findings;
    // pvcheck is started from a folder of its own, not from the package.
    const std::string program = machine.programPath;
    // The program path is swapped while pvcheck runs. Restore's destructor puts it back on every
    // return, using the copy kept in program.
    machine.programPath = "C:\\Tools\\pvcheck.exe";
    struct Restore {
        sim::Machine& machine;
        const std::string& program;
        ~Restore() { machine.programPath = program; }
    } restore{machine, program};
    if (install_) {
        // If no run chose a folder, the default install folder is checked.
        const std::string folder =
            world.LastInstallFolder().empty() ? machine.Lower(kInstall) : world.LastInstallFolder();
        const pvcheck::HealthReport health = pvcheck::CheckInstallation(folder);
        // A file in use that stayed old while its new version waits beside it is named, where
        // the install log that pvcheck reads was written whole (else the run said it was not).
        const bool logWhole = !run_report::ListsPath(run_report::theRunRecord.failed,
                                                     folder + "\\" + contract::kInstallLogName);
        // No file is checked when the log is not whole. Every unreplaceable file is also in
        // before_, so old is always found. The path must appear, case-folded, as the subject of
        // some problem.
        for (const auto& path : logWhole ? unreplaceable_ : std::set<std::string>()) {
            const auto old = before_.find(path);
            bool named = false;
            for (const pvcheck::Problem& problem : health.problems)
                named = named || machine.Lower(problem.subject) == path;
            if (StartsWith(path, folder + "\\") && machine.IsFile(path + ".new") &&
                machine.FileText(path) == old->second && !named)
                findings.emplace_back("pvcheck names a file in use it could not replace", path);
        }
        // The remaining checks look only for problems that a healthy verdict missed. An unhealthy
        // report ends the checks here.
        if (!health.Healthy())
            return findings;
        std::set<std::string> pending;
        for (const auto& path : health.pendingReplacements)
            pending.insert(machine.Lower(path));
        // A file that a write cut short, neither the earlier version nor the new one.
        const sim::Snapshot now = sim::Snapshot::Of(machine);
        for (const auto& name : named_) {
            const std::string path = folder + "\\" + name;
            auto file = now.files.find(path);
            auto old = before_.find(path);
            auto versions = versions_.find(name);
            // A literally named file that is present, but holds neither its pre-run bytes nor any
            // manifest version, should have been reported.
            if (file != now.files.end() && !file->second.folder &&
                (old == before_.end() || old->second != file->second.data) &&
                (versions == versions_.end() || versions->second.count(file->second.data) == 0))
                findings.emplace_back("pvcheck names every problem", path + ": cut short, healthy");
        }
        // A shortcut file the run saved cut short, which no shell can follow.
        for (const auto& [path, file] : now.files) {
            auto was = shortcuts_.find(path);
            const bool saved = IsLnk(path) && !file.folder &&
                               (was == shortcuts_.end() || was->second != file.data);
            // Every shortcut that is new or changed since the start must begin with
            // "[shortcut]\r\ntarget=" and end with a newline.
            if (saved &&
                (!StartsWith(file.data, "[shortcut]\r\ntarget=") || file.data.back() != '\n'))
                findings.emplace_back("pvcheck names every problem",
                                      path + ": shortcut cut short, healthy");
        }
        // A wildcard line's matches are not in the log: pvcheck expects one of them.
        for (const auto& name : named_) {
            const std::string path = folder + "\\" + name;
            // A literally named file that is missing without a pending replacement should have
            // been reported.
            if (!machine.IsFile(path) && pending.count(path) == 0)
                findings.emplace_back("pvcheck names every problem", path + ": missing, healthy");
        }
        return findings;
    }
    // An uninstall is checked only in the default install folder. A report that is not clean ends
    // the checks.
    const pvcheck::ResidueReport residue = pvcheck::FindResidue(kInstall);
    if (!residue.Clean())
        return findings;
    const records::FilesAfterRestart restart(records::ReadPendingOperations().operations);
    for (const auto& [path, file] : sim::Snapshot::Of(machine).files) {
        // An owned file that is still present and that no pending operation removes at restart
        // should have been named as residue.
        if (!file.folder && ProductOwned(path) && !restart.Goes(path))
            findings.emplace_back("pvcheck names every leftover", path + ": left, clean");
    }
    return findings;
}

} // namespace sweep
