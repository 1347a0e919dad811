/*
 * Shapes a fresh simulated machine into the Windows a preset describes and reports where each
 * thing was put. ShapeWindows records the family, width, Windows and system folders and loadable
 * modules on the machine. It then makes the setup's keys, Program Files, the shell folders, the
 * temporary folder, the environment and, on NT, the administrators' folders. UserProfile and
 * AllUsersFolders choose the folder layout, and SetShellFolders writes the registry values and
 * makes the folders. LogOnUser takes the Windows folder from machine.system, which ShapeWindows
 * fills in, so it belongs after ShapeWindows.
 */
#include "simrun/windows_presets.h"

#include <vector>

#include "common/registry_strings.h"
#include "contract/registry.h"
#include "platform/delayed_move.h"
#include "platform/registry.h"

namespace simrun {
namespace {

// Modules that every Windows of the presets can load by name.
const char* const kSystemModules[] = {
    "kernel32.dll", "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "msvcrt.dll",   "shlwapi.dll", "version.dll",
    "winmm.dll",    "ws2_32.dll",   "wininet.dll",  "winspool.drv", "mpr.dll",     "imm32.dll"};

// Machine key under which ProgramFilesDir is written.
constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A start menu's Programs and Startup folders below it, and the desktop beside it.
ShellFolders ShellFoldersIn(const std::string& startMenu, const std::string& desktop,
                            const char* startupName) {
    // The braced values follow ShellFolders' member order (startMenu, programs, startup, desktop).
    // For example, "C:\Users\User\Start Menu" with "Startup" gives programs "C:\Users\User\Start
    // Menu\Programs" and startup "C:\Users\User\Start Menu\Programs\Startup".
    return {startMenu, startMenu + "\\Programs", startMenu + "\\Programs\\" + startupName, desktop};
}

// A user's profile and shell folders in the preset's layout; the Windows folder holds them on
// 95, 98 and Me.
struct Profile {
    std::string folder;
    ShellFolders shellFolders;
};

// The family test comes before the switch, so on 95, 98 and Me preset.profiles is never consulted
// and the profile folder is the Windows folder itself.
Profile UserProfile(const WindowsPreset& preset, const std::string& windows,
                    const std::string& userName) {
    if (preset.family == sim::WindowsFamily::Win9x)
        return {windows,
                ShellFoldersIn(windows + "\\Start Menu", windows + "\\Desktop", "StartUp")};
    // Compact breaks out of the switch to the shared layout after it, and so does any value the
    // cases do not name.
    switch (preset.profiles) {
    case Profiles::Users: {
        const std::string folder = "C:\\Users\\" + userName;
        return {folder,
                ShellFoldersIn(folder + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
                               folder + "\\Desktop", "Startup")};
    }
    case Profiles::DocumentsAndSettings: {
        const std::string folder = "C:\\Documents and Settings\\" + userName;
        return {folder, ShellFoldersIn(folder + "\\Start Menu", folder + "\\Desktop", "Startup")};
    }
    case Profiles::Compact:
        break;
    }
    // Compact layout, for example C:\Users\User with "C:\Users\User\Start Menu" and
    // "C:\Users\User\Desktop".
    const std::string folder = "C:\\Users\\" + userName;
    return {folder, ShellFoldersIn(folder + "\\Start Menu", folder + "\\Desktop", "Startup")};
}

// Follows the same family-then-profiles order as UserProfile, so on 95, 98 and Me the all-users
// folders sit under the Windows folder's "All Users".
ShellFolders AllUsersFolders(const WindowsPreset& preset, const std::string& windows) {
    if (preset.family == sim::WindowsFamily::Win9x)
        return ShellFoldersIn(windows + "\\All Users\\Start Menu", windows + "\\All Users\\Desktop",
                              "StartUp");
    switch (preset.profiles) {
    case Profiles::Users:
        return ShellFoldersIn("C:\\ProgramData\\Microsoft\\Windows\\Start Menu",
                              "C:\\Users\\Public\\Desktop", "Startup");
    case Profiles::DocumentsAndSettings:
        return ShellFoldersIn("C:\\Documents and Settings\\All Users\\Start Menu",
                              "C:\\Documents and Settings\\All Users\\Desktop", "Startup");
    case Profiles::Compact:
        break;
    }
    return ShellFoldersIn("C:\\ProgramData\\Start Menu", "C:\\Users\\Public\\Desktop", "Startup");
}

// Names the folders under key (the values of all users when common) and makes them.
void SetShellFolders(sim::Machine& machine, platform::RegKey root, const std::string& key,
                     const ShellFolders& folders, bool common, bool namesStartMenu) {
    // The prefix turns "Programs" into "Common Programs" for the all-users values.
    const std::string prefix = common ? "Common " : "";
    // Each entry holds a reference into folders, so the table is only valid during this call.
    const struct {
        const char* value;
        const std::string& path;
    } kValues[] = {{"Programs", folders.programs},
                   {"Startup", folders.startup},
                   {"Desktop", folders.desktop},
                   {"Start Menu", folders.startMenu}};
    for (const auto& value : kValues) {
        // The start menu entry is recognised by the address of the string it refers to. When the
        // preset does not name start menus, this entry gets neither a value nor an AddFolder call.
        if (&value.path == &folders.startMenu && !namesStartMenu)
            continue;
        machine.SetRegString(root, key, (prefix + value.value).c_str(), value.path);
        machine.AddFolder(value.path);
    }
}

} // namespace

// Fills the machine in a fixed order. The Windows folder is settled first because the system,
// temporary, profile and 9x shell folders are all built from it.
WindowsPlaces ShapeWindows(sim::Machine& machine, const WindowsPreset& preset) {
    const bool nt = preset.family == sim::WindowsFamily::NT;
    auto& system = machine.system;
    system.family = preset.family;
    system.is64Bit = preset.is64Bit;
    // Only NT machines get IsWow64Process.
    system.hasIsWow64Process = nt;

    WindowsPlaces places;
    // The spelling differs by family: "C:\Windows" on NT, "C:\WINDOWS" on 95, 98 and Me.
    places.windowsFolder = nt ? "C:\\Windows" : "C:\\WINDOWS";
    system.windowsFolder = places.windowsFolder;
    // On 64-bit this is, for example, C:\Windows\SysWOW64; on 32-bit it is C:\Windows\System32.
    places.systemFolder = places.windowsFolder + (preset.is64Bit ? "\\SysWOW64" : "\\System32");
    machine.AddFolder(places.systemFolder);
    for (const char* module : kSystemModules)
        system.loadableModules.insert(module);

    // Keys every Windows has, under which the setup writes.
    for (const char* key :
         {contract::kAppPathsRoot, contract::kUninstallRoot, platform::kSessionManagerKey})
        machine.MakeKey(platform::kLocalMachine, key);

    // A preset's own folder wins. Otherwise 64-bit gets "C:\Program Files (x86)" and 32-bit gets
    // "C:\Program Files".
    places.programFiles = !preset.programFiles.empty() ? preset.programFiles
                          : preset.is64Bit             ? "C:\\Program Files (x86)"
                                                       : "C:\\Program Files";
    // C:\Program Files is made even when ProgramFilesDir points elsewhere, so a 64-bit machine has
    // both folders.
    machine.AddFolder("C:\\Program Files");
    machine.AddFolder(places.programFiles);
    machine.SetRegString(platform::kLocalMachine, kCurrentVersionKey, "ProgramFilesDir",
                         places.programFiles);

    // Computed once; its folder is reused below for the temporary folder and APPDATA.
    const Profile profile = UserProfile(preset, places.windowsFolder, preset.userName);
    places.profile = profile.folder;
    places.user = profile.shellFolders;
    places.allUsers = AllUsersFolders(preset, places.windowsFolder);
    // All users' values go to the machine hive with the "Common " prefix; the current user's go to
    // HKEY_CURRENT_USER without it.
    SetShellFolders(machine, platform::kLocalMachine, common::kShellFoldersKey, places.allUsers,
                    true, preset.namesStartMenus);
    SetShellFolders(machine, platform::kCurrentUser, common::kShellFoldersKey, places.user, false,
                    preset.namesStartMenus);

    // On 95, 98 and Me this is C:\WINDOWS\TEMP. On NT with Users it is the profile's temp, for
    // example C:\Users\User\AppData\Local\Temp. Otherwise it is C:\Windows\Temp.
    places.tempFolder = !nt ? places.windowsFolder + "\\TEMP"
                        : preset.profiles == Profiles::Users
                            ? profile.folder + "\\AppData\\Local\\Temp"
                            : places.windowsFolder + "\\Temp";
    machine.AddFolder(places.tempFolder);
    // The assignment replaces every variable the machine held before.
    system.environment = {
        {"windir", places.windowsFolder}, {"TEMP", places.tempFolder}, {"TMP", places.tempFolder}};
    // DocumentsAndSettings gives "...\Application Data"; Users and Compact give
    // "...\AppData\Roaming".
    if (nt)
        system.environment["APPDATA"] =
            profile.folder + (preset.profiles == Profiles::DocumentsAndSettings
                                  ? "\\Application Data"
                                  : "\\AppData\\Roaming");

    // AddFolder returns the folder's entry, whose writers are narrowed to administrators. The
    // user's rights are set only on NT and are left as the machine has them on 95, 98 and Me.
    if (nt) {
        // What Windows keeps for administrators: Program Files, its own folder, all users'
        // start menu and desktop.
        for (const std::string& folder :
             {std::string("C:\\Program Files"), places.programFiles, places.windowsFolder,
              places.allUsers.startMenu, places.allUsers.desktop})
            machine.AddFolder(folder).writers = sim::Writers::Administrators;
        machine.userIsAdministrator = preset.administrator;
    }
    return places;
}

// Loads the hive before writing into it. Its values go under "sid\" plus the Shell Folders key in
// HKEY_USERS, never common and never naming the start menu.
ShellFolders LogOnUser(sim::Machine& machine, const WindowsPreset& preset, const std::string& sid,
                       const std::string& userName) {
    machine.LoadUserHive(sid);
    const ShellFolders folders =
        UserProfile(preset, machine.system.windowsFolder, userName).shellFolders;
    SetShellFolders(machine, platform::kUsers, sid + "\\" + common::kShellFoldersKey, folders,
                    false, false);
    return folders;
}

} // namespace simrun
