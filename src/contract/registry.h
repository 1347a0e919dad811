// Where the product lives in the registry and in the shell folders (whose key is in
// common/registry_strings.h): the names that the install writes, the next run reads back,
// the uninstall removes, the health check reads and a management tool's detection rule
// looks for.
#pragma once

#include <string_view>

#include "contract/package_files.h"

namespace contract {

// The maker's and the product's key names; the product's key is SOFTWARE\maker\product.
inline constexpr char kMakerKeyName[] = "Quillmark";
inline constexpr char kProductKeyName[] = "Pictorva 6";
inline constexpr char kMakerKey[] = "SOFTWARE\\Quillmark";
inline constexpr char kProductKey[] = "SOFTWARE\\Quillmark\\Pictorva 6";
inline constexpr char kAllUsersValue[] = "AllUsers"; // "B" all users, "A" the current user
inline constexpr char kPathValue[] = "Path";         // the install folder

// Windows' application path of the product: the key's default value is the executable's path.
inline constexpr char kAppPathsRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
inline constexpr char kAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Pictrv6.exe";
static_assert(std::string_view(kAppPathsKey).substr(sizeof kAppPathsRoot) ==
              kProductExecutableName);

// Windows' uninstall entry of the product, under its own sub-key "Pictorva 6".
inline constexpr char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictorva 6";
inline constexpr char kPublisher[] = "Quillmark Technology LLC";
inline constexpr char kSupportContact[] = "Support";

// The install folder's name under the Program Files folder for a new installation.
inline constexpr char kDefaultFolderName[] = "Pictorva 6";

// The product's document type under HKEY_CLASSES_ROOT.
inline constexpr char kDocumentType[] = "PV6.Document";

// The image types the product takes over: under the user's FileExts key the value
// "Application" names the program that opens each; the product keeps the one it replaced in
// "PictrvOld".
inline constexpr char kFileExtsKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts";
inline constexpr char kKeptAssociation[] = "PictrvOld";
inline constexpr const char* kImageExtensions[] = {".bmp",  ".dib", ".gif", ".jpg", ".jpeg", ".tif",
                                                   ".tiff", ".png", ".cmp", ".tga", ".wpg"};

} // namespace contract
