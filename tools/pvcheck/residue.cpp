/*
 * Looks for what is left of the product after an uninstall, and changes nothing. FindResidue
 * settles the install folder and reads the pending operations once into FilesAfterRestart. It then
 * runs one ResidueSearch over the folder's contents, the shortcuts and program group of the
 * machine and of each loaded user hive, the product's registry keys, image-type associations that
 * still name its executable, and the uninstaller's temporary copies. Each find is added once,
 * keyed by kind and subject with case ignored, and is flagged when the next start of Windows
 * deletes or moves it.
 */
#include "pvcheck/residue.h"

#include <set>

#include "common/ansi_text.h"
#include "common/registry_strings.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/shortcuts.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/path_identity.h"
#include "platform/registry.h"
#include "platform/temp_folder.h"
#include "records/discovery.h"
#include "records/pending_operations.h"

namespace pvcheck {

namespace {

// Key names are read through a buffer of this size, as the uninstall reads them.
constexpr std::uint32_t kKeyNameBufferSize = 512;
constexpr char kTempCopyPrefix[] = "uni";
constexpr char kTempCopyExtension[] = ".tmp";
// A temporary file's number has at most four hexadecimal digits.
constexpr std::size_t kMostTempDigits = 4;

// Only checks that the key opens with read access.
bool KeyExists(platform::RegKey root, const std::string& path) {
    platform::ScopedKey key;
    return platform::OpenKey(root, path.c_str(), platform::kKeyRead, key.out()) ==
           platform::kErrorSuccess;
}

// A key has subkeys when enumerating index 0 succeeds; values in the key are not looked at.
bool HasSubkeys(platform::RegKey root, const std::string& path) {
    platform::ScopedKey key;
    if (platform::OpenKey(root, path.c_str(), platform::kKeyRead, key.out()) !=
        platform::kErrorSuccess)
        return false;
    char name[kKeyNameBufferSize];
    return platform::EnumKey(key.get(), 0, name, sizeof name) == platform::kErrorSuccess;
}

// The loaded user hives under HKEY_USERS, by name.
std::vector<std::string> LoadedHives() {
    std::vector<std::string> hives;
    char name[kKeyNameBufferSize];
    for (std::uint32_t index = 0;
         platform::EnumKey(platform::kUsers, index, name, sizeof name) == platform::kErrorSuccess;
         ++index)
        hives.push_back(name);
    return hives;
}

// Accepts "uni", then one to four hexadecimal digits, then ".tmp", with prefix and extension in
// any case. "UNI1a2F.TMP" (11 characters) passes; "uni.tmp" (7) and "uni12345.tmp" (12) fail on
// length, and "unixy.tmp" fails on its digits.
bool IsTempCopyName(const std::string& name) {
    const std::size_t prefix = sizeof kTempCopyPrefix - 1;
    const std::size_t extension = sizeof kTempCopyExtension - 1;
    if (name.size() <= prefix + extension || name.size() > prefix + kMostTempDigits + extension)
        return false;
    if (platform::LowerCase(name.substr(0, prefix)) != kTempCopyPrefix ||
        platform::LowerCase(name.substr(name.size() - extension)) != kTempCopyExtension)
        return false;
    const std::string digits = name.substr(prefix, name.size() - prefix - extension);
    return digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

class ResidueSearch {
  public:
    ResidueSearch(ResidueReport& report, const records::FilesAfterRestart& files)
        : report_(report), files_(files) {}

    // Any existing path counts, file or folder, but only a folder is walked; the folder's own
    // entry is never flagged as going at restart.
    void InstallFolder(const std::string& folder) {
        const std::uint32_t attributes = platform::GetFileAttrs(folder);
        if (attributes == platform::kInvalidAttributes)
            return;
        Add("install folder", folder, false);
        if (attributes & platform::kAttrDirectory)
            FilesIn(folder);
    }

    // The fixed-name shortcuts and the product group in one set of shell folders.
    void ShellFolders(platform::RegKey root, const std::string& key, const char* startup,
                      const char* desktop, const char* programs) {
        // A missing or empty startup or desktop value skips that folder's shortcut.
        for (const char* name : {startup, desktop}) {
            const std::string folder = common::ReadRegistryString(root, key.c_str(), name);
            if (!folder.empty())
                Path("shortcut", folder + contract::kProductShortcut);
        }
        const std::string folder = common::ReadRegistryString(root, key.c_str(), programs);
        if (folder.empty())
            return;
        std::string group = folder + contract::kProductGroup;
        group.pop_back();
        Path("program group", group);
    }

    void Key(platform::RegKey root, const std::string& rootName, const std::string& path) {
        if (KeyExists(root, path))
            Add("registry key", rootName + "\\" + path, false);
    }

    // The maker's key is the product's to remove only when nothing else is left in it.
    void MakerKey(platform::RegKey root, const std::string& rootName, const std::string& path) {
        // A maker key that still holds any subkey is not reported.
        if (KeyExists(root, path) && !HasSubkeys(root, path))
            Add("empty maker key", rootName + "\\" + path, false);
    }

    // Image types whose association still names the product's executable.
    void Associations(platform::RegKey root, const std::string& rootName,
                      const std::string& keyPrefix, const char* valueName) {
        // A null valueName reads the key's default value and is shown as "(default)". The HKCR
        // pass has an empty prefix, so its keys are the extensions themselves.
        for (const char* extension : contract::kImageExtensions) {
            const std::string key = keyPrefix + extension;
            const std::string program = common::ReadRegistryString(root, key.c_str(), valueName);
            if (common::FindText(program, contract::kProductExecutableName) != std::string::npos)
                Add("image type",
                    rootName + "\\" + key + "\\" + (valueName != nullptr ? valueName : "(default)"),
                    false);
        }
    }

    void TemporaryCopies(const std::string& tempFolder) {
        platform::FoundEntry found;
        platform::FileSearch search = platform::FileSearch::Start(
            tempFolder + kTempCopyPrefix + "*" + kTempCopyExtension, &found);
        // The pattern "uni*.tmp" matches more than the real names, so each match is checked again
        // by IsTempCopyName. tempFolder is joined by plain concatenation, so it must end with a
        // backslash.
        for (bool more = search.IsValid(); more; more = search.Next(&found)) {
            if (!(found.attributes & platform::kAttrDirectory) && IsTempCopyName(found.name)) {
                const std::string path = tempFolder + found.name;
                Add("uninstaller's temporary copy", path, files_.Goes(path));
            }
        }
    }

  private:
    void Add(const std::string& kind, const std::string& subject, bool goesAtRestart) {
        // Duplicates are dropped by kind and subject in lower case, so a path reached from two
        // hives, or spelled in another case, is listed once.
        if (seen_.insert(platform::LowerCase(kind + "|" + subject)).second)
            report_.items.push_back({kind, subject, goesAtRestart});
    }

    void Path(const char* kind, const std::string& path) {
        // Anything at the path counts, whether file or folder.
        if (platform::GetFileAttrs(path) != platform::kInvalidAttributes)
            Add(kind, path, files_.Goes(path));
    }

    void FilesIn(const std::string& folder) {
        platform::FoundEntry found;
        std::vector<std::string> subfolders;
        platform::FileSearch search = platform::FileSearch::Start(folder + "\\*.*", &found);
        for (bool more = search.IsValid(); more; more = search.Next(&found)) {
            if (found.name == "." || found.name == "..")
                continue;
            const std::string path = folder + "\\" + found.name;
            // A link is named as one and never followed: what it names is not the product's,
            // and links that name their own folder would make the walk endless.
            const bool isFolder = (found.attributes & platform::kAttrDirectory) != 0;
            // Reparse points, folders among them, and link files are reported as links and are not
            // descended into.
            if ((found.attributes & platform::kAttrReparsePoint) ||
                (!isFolder && platform::IsLink(path)))
                Add("link", path, files_.Goes(path));
            else if (isFolder)
                subfolders.push_back(path);
            else
                Add("file", path, files_.Goes(path));
        }
        // The search is closed before the recursion, so only one search is open at a time; each
        // folder is listed before its contents.
        search.Close();
        for (const std::string& subfolder : subfolders) {
            Add("folder", subfolder, false);
            FilesIn(subfolder);
        }
    }

    ResidueReport& report_;
    const records::FilesAfterRestart& files_;
    std::set<std::string> seen_;
};

} // namespace

ResidueReport FindResidue(const std::string& folder) {
    ResidueReport report;
    report.folder = folder;
    // The folder falls back from the argument to the one the registry names, then to the default
    // folder under Program Files.
    if (report.folder.empty())
        report.folder = records::FindInstalledFolder();
    if (report.folder.empty())
        report.folder = records::DefaultProgramFilesFolder() + "\\" + contract::kDefaultFolderName;
    // Trailing backslashes are stripped while at least one character remains: "C:\P\\" becomes
    // "C:\P".
    while (report.folder.size() > 1 && common::EndsWithChar(report.folder, '\\'))
        report.folder.pop_back();

    // The pending operations are read once, before any search, so every goesAtRestart flag rests
    // on the same reading.
    const records::FilesAfterRestart files(records::ReadPendingOperations().operations);
    ResidueSearch search(report, files);
    search.InstallFolder(report.folder);

    // Only hives listed under HKEY_USERS are searched; each one gets the per-user shell folders,
    // product and maker keys, and associations.
    const std::vector<std::string> hives = LoadedHives();
    search.ShellFolders(platform::kLocalMachine, common::kShellFoldersKey, "Common Startup",
                        "Common Desktop", "Common Programs");
    for (const std::string& hive : hives)
        search.ShellFolders(platform::kUsers, hive + "\\" + common::kShellFoldersKey, "Startup",
                            "Desktop", "Programs");

    search.Key(platform::kLocalMachine, "HKLM", contract::kProductKey);
    search.MakerKey(platform::kLocalMachine, "HKLM", contract::kMakerKey);
    for (const std::string& hive : hives) {
        search.Key(platform::kUsers, "HKU", hive + "\\" + contract::kProductKey);
        search.MakerKey(platform::kUsers, "HKU", hive + "\\" + contract::kMakerKey);
    }
    search.Key(platform::kLocalMachine, "HKLM", contract::kUninstallKey);
    search.Key(platform::kLocalMachine, "HKLM", contract::kAppPathsKey);
    search.Key(platform::kClassesRoot, "HKCR", contract::kDocumentType);

    // Per-user associations come from the Application value of each FileExts key, and machine-wide
    // ones from the default value of the extension's key in HKCR.
    for (const std::string& hive : hives)
        search.Associations(platform::kUsers, "HKU", hive + "\\" + contract::kFileExtsKey + "\\",
                            "Application");
    search.Associations(platform::kClassesRoot, "HKCR", "", nullptr);

    search.TemporaryCopies(platform::TempFolder());
    return report;
}

} // namespace pvcheck
