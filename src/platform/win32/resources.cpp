// The program's resources in the Windows build: those linked into the running module.
#include "platform/resources.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

std::string LoadResourceString(unsigned id) {
    // A string-table entry holds at most 4097 characters; ours are far shorter.
    char buffer[4100];
    HMODULE module = GetModuleHandleA(nullptr);
    trace::Call("GetModuleHandleA", {nullptr}, trace::Result::Handle(module, module == nullptr));
    int length = LoadStringA(module, id, buffer, sizeof buffer);
    trace::Call("LoadStringA",
                {trace::Arg::Handle(module), trace::Arg::Number(id),
                 length > 0 ? trace::Arg(buffer) : trace::Arg(nullptr),
                 trace::Arg::Number(sizeof buffer)},
                trace::Result::Number(length, length <= 0));
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

} // namespace platform
