// The shell's link object through COM: CLSID_ShellLink, IShellLinkA and IPersistFile.
#include "platform/shell_link.h"

#include <vector>

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

namespace platform {

// Returns CoInitialize's HRESULT unchanged. S_FALSE is a success code meaning COM was already set
// up on this thread, so test with SUCCEEDED rather than comparing with S_OK.
HResult InitializeCom() {
    const HRESULT result = CoInitialize(nullptr);
    trace::Call("CoInitialize", {nullptr}, trace::Result::Hr(result));
    return result;
}

// Created by the first Create call. Each pointer stays null until its own call succeeds, and the
// E_POINTER checks of the other methods rely on that.
struct ShellLink::Impl {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
};

// Releases the IPersistFile before the IShellLinkA it was queried from, then frees Impl. A
// ShellLink that never ran Create has no Impl, so this does nothing.
ShellLink::~ShellLink() {
    if (impl_ == nullptr)
        return;
    if (impl_->file != nullptr) {
        const ULONG count = impl_->file->Release();
        trace::Call("IPersistFile::Release", {}, trace::Result::Number(count));
    }
    if (impl_->link != nullptr) {
        const ULONG count = impl_->link->Release();
        trace::Call("IShellLinkA::Release", {}, trace::Result::Number(count));
    }
    delete impl_;
}

// Must run first: every other method returns E_POINTER until the link is stored. The link is set
// only when CoCreateInstance succeeds, which needs COM initialized on this thread.
HResult ShellLink::Create() {
    if (impl_ == nullptr)
        impl_ = new Impl;
    void* link = nullptr;
    HRESULT result =
        CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &link);
    trace::Call("CoCreateInstance",
                {trace::Arg::Symbol("CLSID_ShellLink"), nullptr,
                 trace::Arg::Symbol("CLSCTX_INPROC_SERVER"), trace::Arg::Symbol("IID_IShellLinkA")},
                trace::Result::Hr(result));
    if (SUCCEEDED(result))
        impl_->link = static_cast<IShellLinkA*>(link);
    return result;
}

// The IPersistFile is queried from the link object itself, so Save and Load work only after both
// Create and this call have succeeded.
HResult ShellLink::QueryPersistFile() {
    if (impl_ == nullptr || impl_->link == nullptr)
        return E_POINTER;
    void* file = nullptr;
    HRESULT result = impl_->link->QueryInterface(IID_IPersistFile, &file);
    trace::Call("IShellLinkA::QueryInterface", {trace::Arg::Symbol("IID_IPersistFile")},
                trace::Result::Hr(result));
    if (SUCCEEDED(result))
        impl_->file = static_cast<IPersistFile*>(file);
    return result;
}

HResult ShellLink::SetPath(const std::string& target) {
    if (impl_ == nullptr || impl_->link == nullptr)
        return E_POINTER;
    const HRESULT result = impl_->link->SetPath(target.c_str());
    trace::Call("IShellLinkA::SetPath", {target}, trace::Result::Hr(result));
    return result;
}

HResult ShellLink::SetDescription(const std::string& description) {
    if (impl_ == nullptr || impl_->link == nullptr)
        return E_POINTER;
    const HRESULT result = impl_->link->SetDescription(description.c_str());
    trace::Call("IShellLinkA::SetDescription", {description}, trace::Result::Hr(result));
    return result;
}

HResult ShellLink::SetWorkingDirectory(const std::string& folder) {
    if (impl_ == nullptr || impl_->link == nullptr)
        return E_POINTER;
    const HRESULT result = impl_->link->SetWorkingDirectory(folder.c_str());
    trace::Call("IShellLinkA::SetWorkingDirectory", {folder}, trace::Result::Hr(result));
    return result;
}

// The path is wide because IPersistFile takes only wide strings, unlike the A setters above.
// remember TRUE makes path the object's current file.
HResult ShellLink::Save(const std::wstring& path, bool remember) {
    if (impl_ == nullptr || impl_->file == nullptr)
        return E_POINTER;
    const HRESULT result = impl_->file->Save(path.c_str(), remember ? TRUE : FALSE);
    trace::Call("IPersistFile::Save",
                {trace::Arg::Wide(path.c_str()), trace::Arg::Symbol(remember ? "TRUE" : "FALSE")},
                trace::Result::Hr(result));
    return result;
}

HResult ShellLink::Load(const std::wstring& path) {
    if (impl_ == nullptr || impl_->file == nullptr)
        return E_POINTER;
    // STGM_READ opens the link file for reading only; the loaded target can then be read back with
    // GetPath.
    const HRESULT result = impl_->file->Load(path.c_str(), STGM_READ);
    trace::Call("IPersistFile::Load",
                {trace::Arg::Wide(path.c_str()), trace::Arg::Symbol("STGM_READ")},
                trace::Result::Hr(result));
    return result;
}

HResult ShellLink::GetPath(std::string* target) {
    if (impl_ == nullptr || impl_->link == nullptr)
        return E_POINTER;
    // Zeroed so the traced buffer is an empty string if GetPath fails without writing; target is
    // written only on success.
    char buffer[MAX_PATH] = {};
    // SLGP_RAWPATH asks for the path as stored, without expanding environment variables. The null
    // find-data pointer means no details of the target are wanted.
    HRESULT result = impl_->link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
    trace::Call("IShellLinkA::GetPath",
                {trace::Arg(buffer), trace::Arg::Number(MAX_PATH), nullptr,
                 trace::Arg::Symbol("SLGP_RAWPATH")},
                trace::Result::Hr(result));
    if (SUCCEEDED(result))
        *target = buffer;
    return result;
}

} // namespace platform
