// The switches of setup.exe and of the uninstaller, as a user, a management tool or the
// program itself (the uninstaller starting its temporary copy) types them. Each is a whole
// argument; where it is looked for and in which letter case is the reader's (app/setup_app,
// app/main_flow, the trace and the result file).
#pragma once

namespace contract {

// Unattended, in any argument and any letter case; "/s" from the second argument on, in
// install mode, ends running copies without asking.
inline constexpr char kSilentSwitch[] = "-s";
inline constexpr char kSilentSlashSwitch[] = "/s";
// Install mode, as the first argument, whatever the program is called.
inline constexpr char kInstallSwitch[] = "-install";
// Install switches, in any argument (-instdir exactly, the others in any letter case).
inline constexpr char kInstallDirSwitch[] = "-instdir";
inline constexpr char kAllUsersSwitch[] = "-allusers";
inline constexpr char kCurrentUserSwitch[] = "-currentuser";
inline constexpr char kAutoStartSwitch[] = "-autostart";
inline constexpr char kNoDesktopIconSwitch[] = "-nodeskico";
inline constexpr char kRunAfterSwitch[] = "-runafter";
// Switches with a value, exactly as written: the next argument is theirs and never a switch.
inline constexpr char kLogSwitch[] = "-log";
inline constexpr char kResultSwitch[] = "-result";
// The uninstaller's temporary copy at work on the installation beside PATH: "-delself PATH",
// as the first argument, exactly.
inline constexpr char kDeleteSelfSwitch[] = "-delself";
// The uninstaller returns only when its temporary copy has ended, with its status.
inline constexpr char kWaitSwitch[] = "-wait";

} // namespace contract
