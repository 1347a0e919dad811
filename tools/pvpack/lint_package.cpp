// lint's checks of the package as a whole: the files the setup needs, the files no line
// installs, the shortcuts' targets, and the paths a bundle unpacks the files to.
#include <algorithm>
#include <cstring>
#include <set>

#include "common/setup_state.h"
#include "contract/install_log.h"
#include "contract/package_files.h"
#include "contract/shortcuts.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "pvpack/linter.h"
#include "records/discovery.h"

namespace pvpack {
namespace {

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

} // namespace

// refusedNames and refusalReasons are parallel lists: reason i explains name i.
void Linter::CheckPackageFiles() {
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
    // The home-page file is optional and is only checked when it is present.
    if (platform::PathExists(root_ + "\\" + contract::kHomePageFileName)) {
        auto file = platform::StreamFile::Open(root_ + "\\" + contract::kHomePageFileName, "r");
        bool found = false;
        char line[contract::kHomePageLineBufferSize];
        // The file is read line by line into a fixed buffer, and reading stops at the first line
        // that starts with kHomePageUrlStart.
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

// Needs installs_, so it runs after CheckManifest has read the lines.
void Linter::CheckShortcutTargets() {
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

// Needs usedSources_ from the manifest checks. A file passes if a copy line names it or the setup
// itself needs it.
void Linter::CheckUnusedFiles() {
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
    // The longest name that still fits: the limit, minus the assumed unpack folder, minus the one
    // backslash between them.
    const std::size_t longestName = contract::kMaxPathLength - kAssumedUnpackFolderLength - 1;
    const auto check = [&](const std::string& name) {
        // The folder, a backslash and the name in code-page characters. A path exactly at
        // kMaxPathLength still fits.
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
        // A file some line copies is reported on the first such line; lines_[number - 1] relies on
        // line numbers counting from 1 in lines_ order.
        auto use = usedSources_.find(FolderKey(name));
        if (use != usedSources_.end())
            AddLine(lines_[static_cast<std::size_t>(use->second) - 1], Severity::Error,
                    "unpack-path-too-long",
                    "the package's file " + Quoted(name) + ", which this line copies, " +
                        consequence);
        else
            Add(name, 0, Severity::Error, "unpack-path-too-long", "it " + consequence);
    };
    // Every package file is measured, copied or not.
    for (const PackageFile& file : folder_.files)
        check(file.name);
    // A folder is shorter than the files in it: only one that holds none is told apart.
    for (const std::string& folder : folder_.folders) {
        const bool holdsFiles =
            std::any_of(folder_.files.begin(), folder_.files.end(), [&](const PackageFile& f) {
                // A folder holds files when some file name begins with the folder and a backslash,
                // at any depth; the comparison is case-sensitive.
                return f.name.compare(0, folder.size() + 1, folder + "\\") == 0;
            });
        if (!holdsFiles)
            check(folder);
    }
}

} // namespace pvpack
