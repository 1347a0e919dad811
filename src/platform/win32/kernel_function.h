// Functions of KERNEL32 that older Windows lack, looked up by name at their first use.
// Must contain only Win32 specific code.
#pragma once

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

// A function of KERNEL32, looked up by name at its first use; null where Windows lacks it.
class KernelFunction {
  public:
    explicit KernelFunction(const char* name) : name_(name) {}

    template <typename Function>
    Function Get() {
        if (!lookedUp_) {
            lookedUp_ = true;
            HMODULE kernel = GetModuleHandleA("kernel32");
            trace::Call("GetModuleHandleA", {"kernel32"},
                        trace::Result::Handle(kernel, kernel == nullptr));
            address_ = kernel != nullptr ? GetProcAddress(kernel, name_) : nullptr;
            trace::Call("GetProcAddress", {trace::Arg::Handle(kernel), name_},
                        trace::Result::Handle(reinterpret_cast<const void*>(address_),
                                              address_ == nullptr));
        }
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address_));
    }

  private:
    const char* name_;
    bool lookedUp_ = false;
    FARPROC address_ = nullptr;
};

} // namespace platform
