// The small Windows services: environment variables, the WOW64 answer, loading modules by
// name, message boxes and the texts of error codes.
#include <cstdlib>
#include <string>

#include "platform/environment.h"
#include "platform/error_text.h"
#include "platform/message_box.h"
#include "platform/modules.h"
#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"
#include "platform/wow64.h"

namespace platform {

std::optional<std::string> GetEnvironmentValue(const std::string& name) {
    // getenv's pointer refers to the runtime's environment, so it is copied into a std::string at
    // once. An unset name gives null and becomes nullopt; a variable set to an empty value gives
    // an empty string.
    const char* value = std::getenv(name.c_str());
    trace::Call("getenv", {name}, trace::Result::Text(value));
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
    // Changes this process's environment block; true when Windows accepts the change.
    const BOOL ok = SetEnvironmentVariableA(name.c_str(), value.c_str());
    trace::Call("SetEnvironmentVariableA", {name, value}, trace::Result::Bool(ok));
    return ok != FALSE;
}

namespace {

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);

// Looked up once, at program start; null on Windows versions without the function.
IsWow64ProcessFunction LookUpIsWow64Process() {
    // kernel32 is loaded in every Win32 process, and GetModuleHandleA adds no reference, so
    // nothing here needs freeing.
    HMODULE kernel = GetModuleHandleA("kernel32");
    trace::Call("GetModuleHandleA", {"kernel32"}, trace::Result::Handle(kernel, kernel == nullptr));
    FARPROC function = GetProcAddress(kernel, "IsWow64Process");
    trace::Call(
        "GetProcAddress", {trace::Arg::Handle(kernel), "IsWow64Process"},
        trace::Result::Handle(reinterpret_cast<const void*>(function), function == nullptr));
    return reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void (*)()>(function));
}

// A namespace-scope constant with a dynamic initializer, so the lookup and its two trace lines run
// once, during static initialization before main.
const IsWow64ProcessFunction isWow64Process = LookUpIsWow64Process();

} // namespace

bool HasIsWow64Process() {
    return isWow64Process != nullptr;
}

// Returns false and leaves *wow64 untouched when the function is missing or fails. Only a true
// result means *wow64 holds the answer.
bool AskIsWow64Process(bool* wow64) {
    BOOL answer = FALSE;
    if (isWow64Process == nullptr)
        return false;
    const BOOL ok = isWow64Process(GetCurrentProcess(), &answer);
    trace::Call(
        "IsWow64Process",
        {trace::Arg::Symbol("GetCurrentProcess()"), trace::Arg::Symbol(answer ? "TRUE" : "FALSE")},
        trace::Result::Bool(ok));
    if (!ok)
        return false;
    *wow64 = answer != FALSE;
    return true;
}

ScopedModule ScopedModule::Load(const std::string& name) {
    HMODULE module = LoadLibraryA(name.c_str());
    trace::Call("LoadLibraryA", {name},
                trace::Result::Handle(module, module == nullptr).AsLookup());
    // A failed load gives a null module, so the returned ScopedModule then holds 0.
    return ScopedModule(reinterpret_cast<std::uintptr_t>(module));
}

void ReleaseModule(std::uintptr_t handle) {
    // FreeLibrary drops one reference; the module is unloaded only when its count reaches zero.
    const BOOL ok = FreeLibrary(reinterpret_cast<HMODULE>(handle));
    trace::Call("FreeLibrary", {trace::Arg::Hex(handle)}, trace::Result::Bool(ok));
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
    // The null owner leaves the box unowned. answer is the ID of the button pressed, or 0 when the
    // box could not be shown.
    const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
    trace::Call("MessageBoxA", {nullptr, text, caption, trace::Arg::Hex(type)},
                trace::Result::Number(answer, answer <= 0));
    return answer;
}

std::string SystemErrorText(std::uint32_t error) {
    char text[512] = "";
    // Language 0 lets the system choose the language. At most sizeof text bytes, terminator
    // included, are written.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    trace::Call("FormatMessageA",
                {trace::Arg::Symbol("FORMAT_MESSAGE_FROM_SYSTEM|FORMAT_MESSAGE_IGNORE_INSERTS"),
                 nullptr, trace::Arg::Number(error)},
                trace::Result::Number(length, length == 0));
    // The length is used only when it fits the buffer, and a failure (length 0) gives an empty
    // string. System messages end with a line break, so for example "text\r\n" becomes "text"
    // after the loop.
    std::string result(text, length < sizeof text ? length : 0);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

} // namespace platform
