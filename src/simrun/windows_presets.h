// Windows computers as the harnesses that run the program want them: a preset shapes a fresh
// simulated machine into an NT or a 95, 98 or Me Windows, 32 or 64-bit, whose user is an
// administrator or not, with the shell folders of the current user and of all users, the
// temporary folder, the Program Files folder, the system folder and the keys every Windows
// has, and says where it put them.
#pragma once

#include <string>

#include "platform/sim/machine.h"

namespace simrun {

// Where an NT Windows keeps its users' profiles and their shell folders. Windows 95, 98 and
// Me keep theirs in the Windows folder, whatever is asked.
enum class Profiles {
    // Windows Vista on: C:\Users\NAME with its start menu under
    // AppData\Roaming\Microsoft\Windows; all users' start menu under
    // C:\ProgramData\Microsoft\Windows, their desktop C:\Users\Public\Desktop; the user's own
    // temporary folder.
    Users,
    // Windows 2000 and XP: C:\Documents and Settings\NAME and ...\All Users, each with its
    // Start Menu and Desktop; the Windows folder's Temp.
    DocumentsAndSettings,
    // Short paths for the unit tests: C:\Users\NAME\Start Menu and Desktop, all users'
    // C:\ProgramData\Start Menu and C:\Users\Public\Desktop; the Windows folder's Temp.
    Compact,
};

struct WindowsPreset {
    sim::WindowsFamily family = sim::WindowsFamily::NT;
    bool is64Bit = false;
    // Without administrator rights, machine keys and the machine-wide folders (Program Files,
    // the Windows folder, all users' start menu and desktop) are the administrators'. Windows
    // 95, 98 and Me know no user rights: there everyone is one.
    bool administrator = true;
    Profiles profiles = Profiles::Users;
    std::string userName = "User";
    // "Start Menu" and "Common Start Menu" named beside the other shell folders.
    bool namesStartMenus = false;
    // ProgramFilesDir as the 32-bit setup reads it; empty: that Windows' own (C:\Program Files
    // (x86) on 64-bit Windows, where the 32-bit program sees that folder).
    std::string programFiles;
};

// The shell folders of one user, or of all users, as the Shell Folders key names them
// ("Programs", or "Common Programs" for all users, and so on). startMenu is named only where
// the preset asks for it, but it is where the others lie.
struct ShellFolders {
    std::string startMenu;
    std::string programs;
    std::string startup;
    std::string desktop;
};

// Where a preset put things.
struct WindowsPlaces {
    std::string windowsFolder;
    std::string systemFolder; // the one the 32-bit program's system modules come from
    std::string programFiles;
    std::string tempFolder; // without its trailing backslash
    std::string profile;    // the current user's; the Windows folder on 95, 98 and Me
    ShellFolders allUsers;
    ShellFolders user;
};

// Shapes a fresh machine into the preset's Windows: its family and width, its folders (the
// Windows and system folders, Program Files, the shell folders, the temporary folder) and the
// keys under which the setup writes, the modules every such Windows can load by name, the
// environment (windir, TEMP, TMP, and APPDATA on NT) and the user's rights.
WindowsPlaces ShapeWindows(sim::Machine& machine, const WindowsPreset& preset);

// Another user logged on: a hive of their own under HKEY_USERS with their shell folders (not
// their start menu), laid out as the preset lays out the current user's.
ShellFolders LogOnUser(sim::Machine& machine, const WindowsPreset& preset, const std::string& sid,
                       const std::string& userName);

} // namespace simrun
