// A package's source folder, read from the Linux file system and laid on a simulated Windows
// machine, so that the program's own routines see it as setup.exe would on Windows: names
// byte for byte in the ANSI code page, letter case aside.
#pragma once

#include <string>
#include <vector>

namespace pvpack {

struct PackageFile {
    std::string name;     // relative, with backslashes: "Filters\Blur.pvf"
    std::string hostPath; // where it was read
};

struct PackageFolder {
    std::string hostFolder;
    std::vector<PackageFile> files;   // in name order, subfolders' files included
    std::vector<std::string> folders; // relative, with backslashes
    // Names Windows cannot hold in one folder: two that differ in letter case only, or one
    // with a character or form Windows refuses ("a:b", "CON", "name."). Left off the machine.
    std::vector<std::string> refusedNames;
    std::vector<std::string> refusalReasons; // one for each refused name
};

// Reads the folder and everything below it, its names judged as Windows of that ANSI code page
// (1252 or 932) holds them. False, with the reason in *error, when the folder cannot be read.
bool ReadPackageFolder(const std::string& hostFolder, PackageFolder* folder, std::string* error,
                       unsigned codePage = 1252);

// Creates the folder's files and subfolders under `at` (a Windows path) on the active machine.
// The files whose bytes the setup reads (IsReadBySetup) are placed whole; every other file,
// which the setup only copies, moves and deletes, stands there as its size and a digest of its
// bytes (StandInFor), read in pieces: a package is placed in the memory of its largest read
// file, whatever its size.
void PlacePackage(const PackageFolder& folder, const std::string& at);

// Whether the setup reads the bytes of the package file of that name (relative, with
// backslashes): the manifest, an earlier log, the product's version, the agreement and the
// Internet shortcut.
bool IsReadBySetup(const std::string& name);

// What a file of these bytes holds on the machine when the setup does not read it: equal
// bytes give equal stand-ins, other bytes (of any length) others.
std::string StandInFor(const std::string& bytes);

// Why Windows refuses a file or folder name ("" when it takes it).
// Why Windows of that ANSI code page refuses a file or folder name ("" when it takes it): in
// code page 932 the second byte of a two-byte character is no character of its own, even where
// it is the byte of a backslash.
std::string RefusedNameReason(const std::string& name, unsigned codePage = 1252);

} // namespace pvpack
