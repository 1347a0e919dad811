// The marks of the file manifest and of the install log, one format for both: the line
// prefixes every reader matches, and the limits a line and the paths built from it meet. The
// packager writes the manifest in them, the install appends its own lines in them, and the
// uninstall, the health check and the packager's tools read them.
#pragma once

#include <cstddef>

namespace contract {

// Line prefixes, matched byte for byte at the very start of a line, trailing blank included.
inline constexpr char kFileCopyPrefix[] = "File Copy: ";
inline constexpr char kFileCopyX64Prefix[] = "File Copy x64: ";
inline constexpr char kFileCopyIndPrefix[] = "File Copy ind: ";
inline constexpr char kFileOverwritePrefix[] = "File Overwrite: ";
inline constexpr char kFileDelPrefix[] = "File Del: ";
inline constexpr char kMakeDirPrefix[] = "Make Dir: ";
inline constexpr char kMadeDirPrefix[] = "Made Dir: ";
inline constexpr char kShellLinkPrefix[] = "Shell Link: ";

// The blanks trimmed from either side of a name or a target on a file line.
inline constexpr char kEntryWhiteSpace[] = " \t\r\n\v\f";

// The removal's reader ends a line at its first note mark; the copy takes it as part of the
// name.
inline constexpr char kNoteMark[] = " | ";

// Lines are read through a buffer of this size: a longer line arrives in pieces of
// kLogLineBufferSize - 1 bytes, each taken as a line of its own.
inline constexpr int kLogLineBufferSize = 512;

// Paths, those a log names and those built from its lines, pass through buffers of 260 bytes:
// a longer one is refused whole.
inline constexpr std::size_t kMaxPathLength = 259;

} // namespace contract
