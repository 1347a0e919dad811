// Folder names typed by a user or read from a file: cleaned, joined, split and created,
// always by characters of the ANSI code page.
#pragma once

#include <optional>
#include <string>

namespace common {

// Turns '/' into '\' and strips blanks, tabs, CR, LF and backslashes from both ends:
// " /Group/Sub\ " becomes "Group\Sub"; a name of those characters alone becomes empty.
void NormalizeFolderName(std::string& name);

// Appends '\' unless the last character is '\' or '/'; empty text becomes "\".
void AppendSeparator(std::string& folder);

// The folder above path: one trailing '\' is dropped, then everything before the last '\'
// when that stands at position 1 or later; else (and for null) the empty text.
// "C:\A\B\" and "C:\A\B" give "C:\A"; "C:\A" gives "C:"; "C:\" and "name" give "".
std::string ParentFolder(const char* path);
inline std::string ParentFolder(const std::string& path) {
    return ParentFolder(path.c_str());
}

// The drive and folder parts of a path joined, as the C runtime's path splitting gives them:
// "C:\Program Files\Pictorva 6\PictrvUnInst.exe" gives "C:\Program Files\Pictorva 6\";
// a bare file name gives the empty text.
std::string DriveAndFolder(const std::string& path);

// The last part of a path: the file's name ("C:\Apps\Pictrv6.exe" gives "Pictrv6.exe"), or
// the whole text when it holds no backslash.
std::string FileNameOf(const std::string& path);

// What a path is, to be compared with another: the final path of what it reaches (every
// link followed); for a path that does not exist, the final path of its longest part that
// does with the rest of its full long name added; where Windows cannot tell final paths, its
// full long name (8.3 aliases expanded, "\\?\" and "\\.\" taken off). Lower case, no trailing
// separator. None for a path no ordinary name reaches.
std::optional<std::string> RealIdentity(const std::string& path);

// Whether identity lies below folder (both RealIdentity's), or is it when that counts too.
bool IdentityInside(const std::string& identity, const std::string& folder, bool orSame = false);

// Whether a folder or file on the way from folder to folder\relative (folder itself aside,
// the last component included) is a link: what lies there is not the product's own.
bool LinkOnTheWay(const std::string& folder, const std::string& relative);

// Creates prefix + path up to every '\' at position 1 or later, from left to right, then
// prefix + path itself. Failures (folders that exist, a bare drive) are passed over.
void CreateFolderChain(const std::string& prefix, const std::string& path);

} // namespace common
