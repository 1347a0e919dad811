// A file's bytes read at any offset, and a file written anew from bytes: the Windows file
// handle calls, for files that are read and written in pieces rather than copied whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

struct ByteFileImpl;
// CloseHandle of a file's handle.
void EndByteFile(ByteFileImpl* file);

// One file handle, closed when the object goes.
class ByteFile {
  public:
    ByteFile() = default;

    // CreateFileA(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING): others may read the file
    // while it is open, and no one may write, move or delete it.
    static ByteFile OpenToRead(const std::string& path);
    // CreateFileA(GENERIC_WRITE, no sharing, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL): a new file,
    // or an existing one emptied; refused, as a copy is, where the file is read-only, hidden or
    // in use, or a folder. A link at the path is written through.
    static ByteFile Create(const std::string& path);
    // CreateFileA(GENERIC_WRITE, no sharing, CREATE_NEW, FILE_ATTRIBUTE_NORMAL): a new file only;
    // refused where anything of that name is there already (a link too, dangling or not).
    static ByteFile CreateNew(const std::string& path);

    explicit operator bool() const { return static_cast<bool>(impl_); }

    // GetFileSize: false when it cannot tell.
    bool Size(std::uint64_t* size);
    // SetFilePointer and ReadFile: true only when all size bytes at offset were read.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
    // WriteFile: true only when all size bytes were written.
    bool Write(const void* data, std::size_t size);
    // SetFileTime of the last write (a FILETIME: 100-nanosecond steps since 1601).
    bool SetLastWriteTime(std::uint64_t fileTime);
    // CloseHandle now: true when the file's bytes were all accepted.
    bool Close();

  private:
    explicit ByteFile(ByteFileImpl* impl) : impl_(impl) {}
    ScopedHandle<ClosedBy<ByteFileImpl*, EndByteFile>> impl_;
};

} // namespace platform
