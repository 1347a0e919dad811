// The places of the sweep's machine: the packages, the install folders, the group the wizard's
// user types, the other user logged on and the user's own files, shared by the scenarios and
// the checks. The product's own names come from the program's headers.
#pragma once

#include <string>

#include "tests/sweep/sweep.h"

namespace sweep {

inline constexpr char kPackage[] = "C:\\Package";
inline constexpr char kOldPackage[] = "C:\\Old";
inline constexpr char kInstall[] = "C:\\Program Files\\Pictorva 6";
inline constexpr char kBrowsed[] = "C:\\Apps";
inline constexpr char kBrowsedInstall[] = "C:\\Apps\\Pictorva 6";
inline constexpr char kTypedGroup[] = "Imaging Tools";
inline constexpr char kUninstaller[] = "C:\\Program Files\\Pictorva 6\\PictrvUnInst.exe";
inline constexpr char kOtherUser[] = "S-1-5-21-1004336348-1177238915-682003330-1002";
// The user's own files in the install folder, which no line of any manifest names.
inline constexpr const char* kUserFiles[] = {"My notes.txt", "Palettes\\Mine.pal"};
// Another program's operations waiting for the next start of Windows, in the record that
// Windows carries out: a file to delete and one to take its new name.
inline constexpr char kOtherStaleFile[] = "C:\\Other Tools\\stale.tmp";
inline constexpr char kOtherUpdatedFile[] = "C:\\Other Tools\\update.dat";
inline constexpr char kOtherUpdate[] = "update 2";

// A Windows machine of the world's kind with two users logged on, other programs' files, registry
// entries and operations for the next start of Windows around the places the product uses,
// and the package in kPackage.
void BaseMachine(World& world);

// The unattended installation from kPackage, with the start-up shortcut.
RunEnd UnattendedInstall(World& world);

// The uninstaller of the installation in folder, confirmed, and its temporary copy.
RunEnd UninstallFrom(World& world, const std::string& folder);

} // namespace sweep
