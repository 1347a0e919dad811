// Files and folders: existence, attributes, folder creation and removal, and the C runtime's
// stream files (text and binary mode) through which logs and manifests are read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

inline constexpr std::uint32_t kInvalidAttributes = 0xFFFFFFFFu;
inline constexpr std::uint32_t kAttrReadOnly = 0x01;
inline constexpr std::uint32_t kAttrHidden = 0x02;
inline constexpr std::uint32_t kAttrSystem = 0x04;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
// A junction or a symbolic link: with kAttrDirectory a folder link, without it a file link.
inline constexpr std::uint32_t kAttrReparsePoint = 0x400;

// Links on the way to a path's last component are followed by every call here; what each
// call does with a last component that is itself a link is said with it. Wine 8 differs
// there (tests/platform/links_test.cpp says how).

// _access(path, 0): true when a file or a folder of that name exists; a link counts
// itself, even when what it names is gone.
bool PathExists(const std::string& path);

// GetFileAttributesA: kInvalidAttributes when the path does not exist. A link shows itself,
// not its target: kAttrReparsePoint, with kAttrDirectory for a folder link.
std::uint32_t GetFileAttrs(const std::string& path);

// SetFileAttributesA: of a link, the link's own attributes.
bool SetFileAttrs(const std::string& path, std::uint32_t attributes);

// CreateDirectoryA without security attributes: creates one folder whose parent exists.
bool CreateFolder(const std::string& path);

// RemoveDirectoryA: removes an empty folder. A folder link is removed itself, whatever its
// target holds, and the target stays.
bool RemoveFolder(const std::string& path);

// GetFullPathNameA into a 260-character buffer: the path made full (the current folder
// applied, "." and ".." resolved, "/" read as "\\"), and in nameAt where its last component
// begins (the text's end when there is none); none when it does not fit.
std::optional<std::string> FullPathName(const std::string& path, std::size_t* nameAt);

// GetDiskFreeSpaceExA of the folder (looked up at its first use: Windows 95 before OSR2 lacks
// it): the bytes the caller may still write on the folder's drive. False when Windows cannot
// tell (the call is missing, or the folder is not there).
bool FreeSpaceFor(const std::string& folder, std::uint64_t* bytes);

// A stream file of the C runtime (fopen and friends), closed when the object goes.
class StreamFile {
  public:
    StreamFile() = default;

    // fopen with a C runtime mode: "r", "rb", "a", "w", "wb"...; text mode unless "b". A link
    // is opened through: its target is read, written, or made when missing.
    static StreamFile Open(const std::string& path, const char* mode);

    bool IsOpen() const { return static_cast<bool>(impl_); }
    explicit operator bool() const { return IsOpen(); }

    // fgets: reads at most size - 1 bytes up to and including a line feed and terminates
    // them with a zero byte. False at end of file or on error, with nothing read.
    bool GetLine(char* buffer, int size);

    // ferror: whether a read on the stream failed (a read error, not its end); rewind clears it.
    bool Failed() const;

    // fputs: writes the text (a text-mode stream turns each line feed into CR LF).
    bool PutText(const std::string& text);

    // fwrite: the count of bytes written (a text-mode stream turns line feeds into CR LF).
    std::size_t Write(const void* data, std::size_t size);

    // fread of up to size bytes; the count read.
    std::size_t Read(void* buffer, std::size_t size);

    // fseek from the start (origin 0) or the end (origin 2); ftell; rewind.
    bool Seek(long offset, int origin);
    long Tell();
    void Rewind();

    // fclose.
    void Close() { impl_.Reset(); }

    struct Impl;

  private:
    struct ImplTraits {
        using Handle = Impl*;
        static Handle Invalid() { return nullptr; }
        static bool IsValid(Handle impl) { return impl != nullptr; }
        static void Close(Handle impl);
    };
    explicit StreamFile(Impl* impl) : impl_(impl) {}
    Impl* impl() const { return impl_.get(); }
    ScopedHandle<ImplTraits> impl_;
};

} // namespace platform
