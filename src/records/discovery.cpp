/*
 * Finds what setup needs to know before it installs: where an earlier installation went, the
 * default destination, the folder the setup runs from, and the version a file carries. The sources
 * are the product's registry key and its App Paths entry, the Windows CurrentVersion key, the
 * Windows folder, the running module's path and a file's version resource. Each folder comes back
 * without a trailing backslash, or as empty text when nothing is found; ReadFileVersion splits the
 * two 32-bit halves of the fixed file version into four 16-bit parts, which PackedVersion folds
 * into one number.
 */
#include "records/discovery.h"

#include "common/ansi_text.h"
#include "common/registry_strings.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/program_info.h"
#include "platform/version_info.h"

namespace records {

namespace {

constexpr char kWindowsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

void DropTrailingBackslash(std::string& folder) {
    if (common::EndsWithChar(folder, '\\'))
        folder.pop_back();
}

} // namespace

std::string FindInstalledFolder() {
    std::string folder = common::ReadRegistryString(platform::kLocalMachine, contract::kProductKey,
                                                    contract::kPathValue);
    if (folder.empty()) {
        const std::string program =
            common::ReadRegistryString(platform::kLocalMachine, contract::kAppPathsKey, nullptr);
        // The App Paths default value names the executable itself. The folder is the text before
        // the first "\" that directly precedes the executable's name; when that is not found, the
        // folder is empty text.
        const std::size_t at =
            common::FindText(program, std::string("\\") + contract::kProductExecutableName);
        folder = at == std::string::npos ? std::string() : program.substr(0, at);
    }
    DropTrailingBackslash(folder);
    return folder;
}

std::string DefaultProgramFilesFolder() {
    std::string folder =
        common::ReadRegistryString(platform::kLocalMachine, kWindowsKey, "ProgramFilesDir");
    if (folder.empty()) {
        folder = platform::WindowsFolder();
        // The first backslash of the Windows folder ends its drive root: "C:\WINDOWS" gives "C:\"
        // and then "C:\Program Files". A folder without any backslash gets the name appended as it
        // stands.
        const std::size_t backslash = common::FindChar(folder, '\\');
        if (backslash != std::string::npos)
            folder.resize(backslash + 1);
        folder += "Program Files";
    }
    DropTrailingBackslash(folder);
    return folder;
}

std::string SetupProgramFolder() {
    const std::string program = platform::ModuleFileName();
    const std::size_t last = common::FindLastChar(program, '\\');
    // A module path without any backslash gives empty text, not the current folder.
    return last == std::string::npos ? std::string() : program.substr(0, last);
}

common::ProductVersion ReadFileVersion(const std::string& path) {
    common::ProductVersion version;
    std::uint32_t most = 0;
    std::uint32_t least = 0;
    // A file without a readable version keeps every part at zero.
    if (!platform::ReadFixedFileVersion(path, &most, &least))
        return version;
    version.major = most >> 16;
    version.minor = most & 0xFFFF;
    version.build = least >> 16;
    version.revision = least & 0xFFFF;
    return version;
}

std::uint32_t PackedVersion(const common::ProductVersion& version) {
    return version.major * 1000000u + version.minor * 10000u + version.build * 100u +
           version.revision;
}

} // namespace records
