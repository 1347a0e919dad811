// Text for pvpack's --json output, which is UTF-8. A package's texts (its names, its manifest's
// lines, the paths the setup makes of them) are bytes of the Windows code page the package is
// for, and are written as the characters they stand for there; paths of this computer are its
// own bytes.
#pragma once

#include <string>

namespace pvpack {

// A JSON string literal, quotes included, of a package's text in codePage (1252 or 932). A
// byte or pair that stands for no character there becomes U+FFFD.
std::string JsonString(const std::string& text, unsigned codePage);

// A JSON string literal of a path of this computer: as it is when it is UTF-8, as Linux names
// usually are; else read in codePage, as a package's name copied from Windows is.
std::string JsonHostPath(const std::string& path, unsigned codePage);

} // namespace pvpack
