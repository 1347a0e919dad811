// Copying, moving and deleting one file, as the Windows calls do it: no folder is created on
// the way, and a file held open by another process can be neither deleted nor moved.
#pragma once

#include <string>

namespace platform {

// CopyFileA(source, destination, FALSE): an existing destination is overwritten unless it
// is read-only or in use; the copy carries the source's attributes. A source link is read
// through; a destination link is written through: its target is overwritten, or made when
// missing, and the link stays.
bool CopyFileTo(const std::string& source, const std::string& destination);

// MoveFileA: renames a file or folder; fails when the new name exists already. A link is
// renamed itself, never its target.
bool MoveFileTo(const std::string& existing, const std::string& newName);

// MoveFileExA(existing, newName, MOVEFILE_REPLACE_EXISTING): renames a file, replacing the
// entry of the new name, which must be a file that is neither read-only nor in use (never a
// folder or a folder link). A link of that name is replaced itself and its target stays
// untouched: a copy to a temporary name in the same folder (CreateTempFile, CopyFileTo)
// moved onto a link's name puts a real file in its place without writing through it.
bool MoveFileReplacing(const std::string& existing, const std::string& newName);

// DeleteFileA: fails for folders (folder links too), read-only files and files in use. A
// file link is deleted itself, never its target.
bool RemoveFile(const std::string& path);

} // namespace platform
