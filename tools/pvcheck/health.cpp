/*
 * Checks an installed copy against what its install log and the registry say it should have, and
 * collects each disagreement as a problem in a HealthReport. CheckInstallation picks the folder,
 * reads the operations Windows will carry out at its next start, and decides whether anything is
 * installed at all. Only then does a HealthCheck walk the log line by line and then the registry
 * values, appending problems and counters to the same report. Each file is judged both as it is
 * now and as it will be after those pending renames and deletions, through one shared
 * FilesAfterRestart.
 */
#include "pvcheck/health.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "common/ansi_text.h"
#include "common/maker.h"
#include "common/registry_strings.h"
#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "install/copy_files.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/program_info.h"
#include "platform/registry.h"
#include "platform/shell_link.h"
#include "platform/version_info.h"
#include "records/discovery.h"
#include "records/log_format.h"
#include "run_report/run_record.h"

namespace pvcheck {

namespace {

// Whether Windows has a module of that name for every program: a file of it in the system
// folder, looked at and never loaded, so that no code of it runs. A name with a folder part
// or a drive is no module's name, and Windows is taken to lack it.
bool SystemFolderHolds(std::string name) {
    // Names made only of dots and spaces, such as "." or "..", would name the system folder itself
    // or its parent once joined, so they are turned away here too.
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos ||
        name.find_first_not_of(". ") == std::string::npos)
        return false;
    // A name without an extension is the module's name with ".dll", as LoadLibrary takes it.
    if (common::FindChar(name, '.') == std::string::npos)
        name += ".dll";
    // With no system folder to look in, the module counts as absent, so a missing copy of it is
    // then reported.
    const std::string folder = platform::SystemFolder();
    if (folder.empty())
        return false;
    // Only a plain file counts: "abc" is looked for as the system folder's abc.dll, and a folder
    // of that name does not count.
    const std::uint32_t attributes = platform::GetFileAttrs(folder + "\\" + name);
    return attributes != platform::kInvalidAttributes && !(attributes & platform::kAttrDirectory);
}

// Strips every trailing backslash but never empties the text: "C:\Pictorva\\" becomes
// "C:\Pictorva", and a lone "\" stays as it is.
std::string WithoutTrailingBackslash(std::string folder) {
    while (folder.size() > 1 && common::EndsWithChar(folder, '\\'))
        folder.pop_back();
    return folder;
}

// "C:\PICTORVA\" and "c:\pictorva" are the same folder here: letter case and trailing backslashes
// are set aside.
bool SameFolder(const std::string& a, const std::string& b) {
    return platform::LowerCase(WithoutTrailingBackslash(a)) ==
           platform::LowerCase(WithoutTrailingBackslash(b));
}

// Only letter case is set aside: a trailing backslash or a relative form makes two paths differ.
bool SamePath(const std::string& a, const std::string& b) {
    return platform::LowerCase(a) == platform::LowerCase(b);
}

// True when path lies inside folder (a full path without a trailing backslash), letter case
// aside.
bool IsInsideFolder(const std::string& path, const std::string& folder) {
    // The appended backslash keeps a sibling with a longer name outside: "C:\App2\x.exe" does not
    // start with "c:\app\", while "C:\App\x.exe" does. The folder itself is not inside itself.
    const std::string inside = platform::LowerCase(folder + "\\");
    return platform::LowerCase(path).compare(0, inside.size(), inside) == 0;
}

bool IsFolder(const std::string& path) {
    const std::uint32_t attributes = platform::GetFileAttrs(path);
    return attributes != platform::kInvalidAttributes && (attributes & platform::kAttrDirectory);
}

// A name with either wildcard is searched for rather than expected as one file.
bool HasWildcard(const std::string& name) {
    return common::FindChar(name, '*') != std::string::npos ||
           common::FindChar(name, '?') != std::string::npos;
}

// The version of a product executable as the uninstall entry shows it; empty without one.
std::string DisplayVersionOf(const std::string& path) {
    std::uint32_t most = 0;
    std::uint32_t least = 0;
    if (!platform::ReadFixedFileVersion(path, &most, &least))
        return std::string();
    common::ProductVersion version;
    // The high part of most holds major and minor, the high part of least holds the build, and
    // least's low part is dropped. For most 0x00060002 and least 0x00030005 the version is major
    // 6, minor 2, build 3.
    version.major = most >> 16;
    version.minor = most & 0xFFFF;
    version.build = least >> 16;
    return DisplayVersionText(version);
}

// The file that the next start of Windows renames to path (a staged replacement), or empty.
// A rename whose file is gone (already put in place) does nothing then.
std::string StagedReplacement(const std::vector<records::PendingOperation>& operations,
                              const records::FilesAfterRestart& files, const std::string& path) {
    std::string staged;
    // Every operation is looked at and the last one that fits wins, so of two renames onto the
    // same path, the later in the list is named.
    for (const records::PendingOperation& operation : operations) {
        if (!operation.IsDeletion() && SamePath(operation.newPath, path) &&
            files.ThereNow(operation.path))
            staged = operation.path;
    }
    return staged;
}

// The target of a shortcut file as stored; false when it cannot be read.
bool ReadShortcutTarget(const std::string& path, std::string* target) {
    // The chain stops at the first step that fails. Load takes a wide path, so the ANSI path is
    // converted first, and a path that cannot be converted counts as unreadable.
    platform::ShellLink link;
    std::wstring wide;
    return platform::Succeeded(link.Create()) && platform::Succeeded(link.QueryPersistFile()) &&
           platform::AnsiToWide(path, contract::kShortcutPathUnits, &wide) &&
           platform::Succeeded(link.Load(wide)) && platform::Succeeded(link.GetPath(target));
}

// Holds references to the report, its folder and the restart state, so all three must outlive it.
// Its checks only append to report_ and its counters, and none reads what another found.
class HealthCheck {
  public:
    HealthCheck(HealthReport& report, const records::FilesAfterRestart& files,
                const std::vector<records::PendingOperation>& operations)
        : report_(report), folder_(report.folder), files_(files), operations_(operations) {}

    void CheckLog(const std::string& logPath) {
        // Lines with the x64 copy prefix are checked only when this is true; otherwise they are
        // passed over without a problem.
        const bool wow64 = install::RunningUnderWow64();
        records::LogReader log(logPath);
        // Each line is matched against the prefixes in turn and only its first match is checked;
        // lines with none of them are ignored, and the text after the prefix is the entry.
        for (std::string line; log.Next(line);) {
            if (records::HasPrefix(line, contract::kFileCopyPrefix))
                CheckEntry(line.substr(std::strlen(contract::kFileCopyPrefix)));
            else if (records::HasPrefix(line, contract::kFileCopyX64Prefix)) {
                if (wow64)
                    CheckEntry(line.substr(std::strlen(contract::kFileCopyX64Prefix)));
            } else if (records::HasPrefix(line, contract::kFileCopyIndPrefix))
                CheckModuleEntry(line.substr(std::strlen(contract::kFileCopyIndPrefix)));
            else if (records::HasPrefix(line, contract::kMakeDirPrefix))
                CheckMadeFolder(line.substr(std::strlen(contract::kMakeDirPrefix)));
            else if (records::HasPrefix(line, contract::kMadeDirPrefix))
                CheckProgramGroup(line.substr(std::strlen(contract::kMadeDirPrefix)));
            else if (records::HasPrefix(line, contract::kShellLinkPrefix))
                CheckShortcut(line.substr(std::strlen(contract::kShellLinkPrefix)));
        }
    }

    void CheckRegistry() {
        const std::string allUsers = Value(contract::kProductKey, contract::kAllUsersValue);
        // An empty value was already reported missing inside Value, so only text other than "A" or
        // "B" is a problem here.
        if (!allUsers.empty() && allUsers != "A" && allUsers != "B")
            Problem("registry value disagrees",
                    Name(contract::kProductKey, contract::kAllUsersValue),
                    "\"" + allUsers + "\", expected \"A\" or \"B\"");
        ExpectFolder(contract::kProductKey, contract::kPathValue, folder_);
        // A null value name reads the key's default value, shown as "(default)" in problems.
        ExpectPath(contract::kAppPathsKey, nullptr,
                   folder_ + "\\" + contract::kProductExecutableName);
        ExpectText(contract::kUninstallKey, "Contact", contract::kSupportContact);
        // DisplayName only has to be there; its text is not compared.
        Value(contract::kUninstallKey, "DisplayName");
        // The version shown is the installed executable's, or that of the one staged to replace
        // it at the next start; without one (a missing executable is named above) the value is
        // only looked for.
        const std::string product = folder_ + "\\" + contract::kProductExecutableName;
        // When a staged file is to replace the executable at the next start, its version is the
        // one expected.
        const std::string staged = StagedReplacement(operations_, files_, product);
        const std::string version = DisplayVersionOf(staged.empty() ? product : staged);
        if (!version.empty())
            ExpectText(contract::kUninstallKey, "DisplayVersion", version);
        else if (!Value(contract::kUninstallKey, "DisplayVersion").empty() &&
                 files_.ThereNow(product))
            Problem("no product version", product, "its DisplayVersion cannot be checked");
        ExpectText(contract::kUninstallKey, "Publisher", contract::kPublisher);
        const std::string uninstaller = folder_ + "\\" + contract::kUninstallerName;
        // ExpectPath hands back the text it read, so even a value that disagrees with the expected
        // path is checked for an existing file.
        const std::string named =
            ExpectPath(contract::kUninstallKey, "UninstallString", uninstaller);
        // A file named by the value is missing only when it is absent now, whatever the next start
        // would bring.
        if (!named.empty() && !files_.ThereNow(named))
            Problem("uninstaller missing", Name(contract::kUninstallKey, "UninstallString"),
                    "names \"" + named + "\", which does not exist");
        ExpectText(contract::kUninstallKey, "URLInfoAbout", common::kMakerHomePage);
        // The quiet form is expected as the uninstaller's quoted path followed by -s, letter case
        // aside.
        ExpectPath(contract::kUninstallKey, "QuietUninstallString", "\"" + uninstaller + "\" -s");
        ExpectFolder(contract::kUninstallKey, "InstallLocation", folder_);
        ExpectPath(contract::kUninstallKey, "DisplayIcon", product);
        // With no expected number, EstimatedSize only has to be a REG_DWORD.
        ExpectNumber(contract::kUninstallKey, "EstimatedSize", std::nullopt);
        ExpectNumber(contract::kUninstallKey, "NoModify", 1);
        ExpectNumber(contract::kUninstallKey, "NoRepair", 1);
    }

  private:
    void Problem(const std::string& kind, const std::string& subject,
                 const std::string& detail = std::string()) {
        report_.problems.push_back({kind, subject, detail});
    }

    // A file the install puts in the folder: there now, or put there at the next start.
    void ExpectFile(const std::string& path) {
        // Counted whatever the outcome, so filesChecked includes files found missing.
        ++report_.filesChecked;
        const bool now = files_.ThereNow(path);
        const bool after = files_.ThereAfter(path);
        // There now and after: passes unless a staged .new file is left beside it. Now only: a
        // pending deletion. After only: a replacement arriving at the next start, listed rather
        // than flagged. Neither: missing.
        if (now && !after)
            Problem("deleted at the next start of Windows", path);
        else if (now && files_.ThereNow(path + contract::kStagedSuffix) &&
                 StagedReplacement(operations_, files_, path).empty())
            // The install staged its new version beside a file in use, and could not have
            // Windows put it in place (a user without the right to): the old one stays.
            Problem("not replaced", path,
                    "its new version waits beside it as .new, and nothing puts it in place");
        else if (!now && after)
            report_.pendingReplacements.push_back(path);
        else if (!now)
            Problem("missing file", path);
    }

    void CheckEntry(const std::string& entry) {
        // An entry whose name would lead outside the install folder is skipped, not reported.
        if (!records::FileEntryStaysInside(entry))
            return;
        const std::string name = records::EntryInstalledName(entry);
        // An entry holding '>' is always expected as one file, even if its installed name carries
        // '*' or '?'; only other entries with a wildcard are searched.
        if (common::FindChar(entry, '>') != std::string::npos || !HasWildcard(name)) {
            ExpectFile(folder_ + "\\" + name);
            return;
        }
        // A wildcard copied every match; at least one is expected in the folder.
        int matches = 0;
        platform::FoundEntry found;
        platform::FileSearch search = platform::FileSearch::Start(folder_ + "\\" + name, &found);
        // Matching folders are passed over, and a search that fails to start counts as no match.
        for (bool more = search.IsValid(); more; more = search.Next(&found)) {
            if (!(found.attributes & platform::kAttrDirectory))
                ++matches;
        }
        // Each match counts as one file checked, so a pattern that matched three files adds three.
        report_.filesChecked += matches;
        if (matches == 0)
            Problem("no installed file matches", folder_ + "\\" + name);
    }

    // A module the install copies only where Windows cannot load one of its name.
    void CheckModuleEntry(const std::string& entry) {
        if (!records::FileEntryStaysInside(entry))
            return;
        const std::string path = folder_ + "\\" + records::EntryInstalledName(entry);
        // A copy there now or after the next start is judged like any other file; only a module
        // absent both ways falls back to the system folder.
        if (files_.ThereNow(path) || files_.ThereAfter(path)) {
            ExpectFile(path);
            return;
        }
        ++report_.filesChecked;
        // The system folder is searched by the entry's source name, not by the name it would have
        // in the install folder.
        if (!SystemFolderHolds(records::EntrySourceName(entry)))
            Problem("missing file", path, "and Windows has no module of its name");
    }

    void CheckMadeFolder(const std::string& name) {
        if (!records::StaysInsideFolder(name))
            return;
        if (!IsFolder(folder_ + "\\" + name))
            Problem("missing folder", folder_ + "\\" + name);
    }

    void CheckProgramGroup(const std::string& path) {
        // Program groups are logged as full paths, so no install folder is put before them.
        if (!IsFolder(path))
            Problem("missing program group", path);
    }

    void CheckShortcut(const std::string& path) {
        // Lines that are not shortcut paths are skipped and not counted.
        if (!records::IsShortcutPath(path))
            return;
        ++report_.shortcutsChecked;
        std::string target;
        // Only a shortcut that exists is read, and only one that reads is checked for where it
        // points.
        if (!files_.ThereNow(path))
            Problem("missing shortcut", path);
        else if (!ReadShortcutTarget(path, &target))
            Problem("unreadable shortcut", path);
        else if (!IsInsideFolder(target, folder_))
            Problem("shortcut points outside the install folder", path, "to \"" + target + "\"");
    }

    // For example "HKLM\" + key + "\DisplayName", or "(default)" in place of a null value name.
    static std::string Name(const char* key, const char* value) {
        return std::string("HKLM\\") + key + "\\" + (value != nullptr ? value : "(default)");
    }

    // The value's text; a missing or empty value is a problem of its own.
    std::string Value(const char* key, const char* name) {
        // Each call counts one value checked, and each Expect helper calls it once, so every value
        // counts once.
        ++report_.valuesChecked;
        const std::string text = common::ReadRegistryString(platform::kLocalMachine, key, name);
        // Empty text is reported as missing, so callers compare only non-empty text and each value
        // yields at most one problem.
        if (text.empty())
            Problem("missing registry value", Name(key, name));
        return text;
    }

    void ExpectText(const char* key, const char* name, const std::string& expected) {
        const std::string text = Value(key, name);
        if (!text.empty() && text != expected)
            Problem("registry value disagrees", Name(key, name),
                    "\"" + text + "\", expected \"" + expected + "\"");
    }

    void ExpectFolder(const char* key, const char* name, const std::string& expected) {
        const std::string text = Value(key, name);
        if (!text.empty() && !SameFolder(text, expected))
            Problem("registry value disagrees", Name(key, name),
                    "\"" + text + "\", expected \"" + expected + "\"");
    }

    // A REG_DWORD value: there, and when expected is given, that number.
    void ExpectNumber(const char* key, const char* name, std::optional<std::uint32_t> expected) {
        ++report_.valuesChecked;
        platform::ScopedKey opened;
        std::uint32_t type = 0;
        std::uint32_t number = 0;
        // size goes in as the buffer's four bytes and comes back as the value's length; any length
        // but four, like any type but REG_DWORD, counts as disagreeing.
        std::uint32_t size = sizeof number;
        // A key that cannot be opened and a value that cannot be read both count as missing.
        if (platform::OpenKey(platform::kLocalMachine, key, platform::kKeyQueryValue,
                              opened.out()) != platform::kErrorSuccess ||
            platform::QueryValue(opened.get(), name, &type, &number, &size) !=
                platform::kErrorSuccess) {
            Problem("missing registry value", Name(key, name));
        } else if (type != platform::kRegDword || size != sizeof number) {
            Problem("registry value disagrees", Name(key, name), "not a REG_DWORD");
        } else if (expected && number != *expected) {
            Problem("registry value disagrees", Name(key, name),
                    std::to_string(number) + ", expected " + std::to_string(*expected));
        }
    }

    std::string ExpectPath(const char* key, const char* name, const std::string& expected) {
        const std::string text = Value(key, name);
        if (!text.empty() && !SamePath(text, expected))
            Problem("registry value disagrees", Name(key, name),
                    "\"" + text + "\", expected \"" + expected + "\"");
        return text;
    }

    HealthReport& report_;
    // Refers to report_.folder itself, which CheckInstallation sets before building the check, so
    // every path is built on that folder.
    const std::string& folder_;
    const records::FilesAfterRestart& files_;
    const std::vector<records::PendingOperation>& operations_;
};

} // namespace

HealthReport CheckInstallation(const std::string& folder) {
    HealthReport report;
    // The found folder is read even when a folder is given, since it decides below whether a
    // folder without a log still counts as installed.
    const std::string named = records::FindInstalledFolder();
    // Given "D:\Apps\Pictorva\\", the report's folder is "D:\Apps\Pictorva"; with neither a given
    // nor a found folder it is empty and nothing is checked.
    report.folder = WithoutTrailingBackslash(folder.empty() ? named : folder);
    if (report.folder.empty())
        return report;

    const std::string log = report.folder + "\\" + contract::kInstallLogName;
    const std::vector<records::PendingOperation> operations =
        records::ReadPendingOperations().operations;
    // Built once from the pending operations and shared by every check, so the now and
    // after-restart answers agree throughout.
    const records::FilesAfterRestart files(operations);
    const bool registryNamesIt = !named.empty() && SameFolder(named, report.folder);
    // With no log there now and no found folder matching, the report stays not installed and holds
    // no problems.
    if (!files.ThereNow(log) && !registryNamesIt)
        return report;
    report.installed = true;

    // Shortcut targets are read through COM objects, so COM is set up before any check runs.
    platform::InitializeCom();
    HealthCheck check(report, files, operations);
    // Without a log the registry is still checked, after the missing log is reported.
    if (files.ThereNow(log))
        check.CheckLog(log);
    else
        report.problems.push_back({"missing install log", log, ""});
    check.CheckRegistry();

    // staged lists each destination once: a rename whose file exists now, onto a file that exists
    // now and will still exist after the next start.
    for (const records::PendingOperation& operation : operations) {
        // A deletion has only a source, so its newPath is not looked at; any other operation is
        // kept when either end lies in the folder.
        if (IsInsideFolder(operation.path, report.folder) ||
            (!operation.IsDeletion() && IsInsideFolder(operation.newPath, report.folder)))
            report.pending.push_back(operation);
        // A file of the installation staged to replace the one there now.
        if (!operation.IsDeletion() && IsInsideFolder(operation.newPath, report.folder) &&
            files.ThereNow(operation.path) && files.ThereNow(operation.newPath) &&
            files.ThereAfter(operation.newPath) &&
            !run_report::ListsPath(report.staged, operation.newPath))
            report.staged.push_back(operation.newPath);
    }
    return report;
}

} // namespace pvcheck
