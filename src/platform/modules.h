// Loading a module (DLL) the way Windows finds it by name: LoadLibraryA and FreeLibrary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

// FreeLibrary of a module that Load gave.
void ReleaseModule(std::uintptr_t handle);

// A loaded module, released (FreeLibrary) when the object goes.
class ScopedModule {
  public:
    ScopedModule() = default;

    // LoadLibraryA with the name as given: a bare name is looked for by Windows' own search.
    // In setup.exe that is the system folder alone where Windows offers the restriction (the
    // program sets it at its start), else the program's folder, the system folders and PATH.
    static ScopedModule Load(const std::string& name);

    bool IsLoaded() const { return static_cast<bool>(handle_); }
    explicit operator bool() const { return IsLoaded(); }

    void Release() { handle_.Reset(); }

  private:
    explicit ScopedModule(std::uintptr_t handle) : handle_(handle) {}
    ScopedHandle<ClosedBy<std::uintptr_t, ReleaseModule>> handle_;
};

} // namespace platform
