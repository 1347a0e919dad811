// The shell's link object through COM (CLSID_ShellLink with IShellLinkA and IPersistFile):
// writing shortcut (.lnk) files and reading their targets back. Results are HRESULTs:
// negative on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using HResult = std::int32_t;
inline constexpr HResult kSOk = 0;
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057u);

inline bool Succeeded(HResult result) {
    return result >= 0;
}

// CoInitialize(NULL) on the calling thread.
HResult InitializeCom();

// One link object with its IPersistFile, both released when the object goes.
class ShellLink {
  public:
    ShellLink() = default;
    ShellLink(const ShellLink&) = delete;
    ShellLink& operator=(const ShellLink&) = delete;
    ~ShellLink();

    // CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA).
    HResult Create();
    // QueryInterface(IID_IPersistFile) on the created link.
    HResult QueryPersistFile();

    HResult SetPath(const std::string& target);
    HResult SetDescription(const std::string& description);
    HResult SetWorkingDirectory(const std::string& folder);
    // IPersistFile::Save of the link to path (UTF-16, zero-terminated as AnsiToWide made it).
    HResult Save(const std::wstring& path, bool remember);

    // IPersistFile::Load of the shortcut file at path, for reading (STGM_READ); the file is
    // left as it is.
    HResult Load(const std::wstring& path);
    // IShellLinkA::GetPath with SLGP_RAWPATH into a 260-character buffer: the target as
    // stored, environment references unexpanded.
    HResult GetPath(std::string* target);

    struct Impl;

  private:
    Impl* impl_ = nullptr;
};

} // namespace platform
