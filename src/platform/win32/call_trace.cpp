// The recording point of the Windows build: every wrapper's call, its arguments shown as the
// trace shows them (a registry key by its path, a file by its name), handed to the recorder
// the program registered; until the first one is, the calls made (by the static objects built
// before the program's main) are kept for it.
#include "platform/call_recorder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/win32/call_trace.h"

namespace platform {
namespace {

// At most this many calls are kept for the first recorder: the static objects make a few.
constexpr std::size_t kKeptCalls = 16;

// Shared by every function here: the registered recorder, whether one was ever registered, the
// calls kept until then and the names that handles are shown by.
struct RecordingState {
    // May be set back to null after a registration; On then answers false, because registered
    // stays true.
    CallRecorder* recorder = nullptr;
    bool registered = false; // a recorder has been registered: no call is kept any more
    // Calls recorded before the first recorder; On stops adding to it at kKeptCalls entries.
    std::vector<RecordedCall> kept;
    // A handle's text in place of its value, filled by NameChild and Name and erased by Forget.
    std::map<const void*, std::string> names;
};

// Made once and never destroyed: calls made while the program's static objects go must
// still find it.
RecordingState& State() {
    // Built on first use, whichever static object calls first, and never deleted.
    static RecordingState* state = new RecordingState;
    return *state;
}

std::string Quoted(const char* text, std::size_t size) {
    return QuotedText(text, size);
}

// "0x" and the value's hexadecimal digits, in small letters.
std::string HexText(unsigned long long value) {
    // Digits are put in front one nibble at a time; 255 gives "f", then "ff", so "0xff". The
    // do-while makes zero come out as "0x0".
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[value & 0x0F]);
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}

// Predefined keys come first, then a name given to the handle, else its value in hex; a key named
// by NameChild(h, HKEY_LOCAL_MACHINE, "Software") shows as HKLM\Software.
std::string HandleName(const void* handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == reinterpret_cast<std::uintptr_t>(HKEY_CLASSES_ROOT))
        return "HKCR";
    if (value == reinterpret_cast<std::uintptr_t>(HKEY_CURRENT_USER))
        return "HKCU";
    if (value == reinterpret_cast<std::uintptr_t>(HKEY_LOCAL_MACHINE))
        return "HKLM";
    if (value == reinterpret_cast<std::uintptr_t>(HKEY_USERS))
        return "HKU";
    const auto& names = State().names;
    const auto found = names.find(handle);
    return found != names.end() ? found->second : HexText(value);
}

std::string Joined(std::initializer_list<trace::Arg> arguments) {
    // Arguments joined by ", "; an empty list gives an empty text.
    std::string text;
    for (const trace::Arg& argument : arguments) {
        if (!text.empty())
            text += ", ";
        text += argument.Text();
    }
    return text;
}

// The errors with which a lookup says that what it looked for is not there: no such file,
// folder, key or value, no further entry, no such module or function.
bool NotThere(unsigned long error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_NO_MORE_FILES || error == ERROR_NO_MORE_ITEMS ||
           error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND;
}

} // namespace

// Returns the recorder set before. Only the first non-null registration receives the kept calls,
// in the order they were made; setting null before that keeps the keeping going. The thread's last
// error is saved and put back around the replay.
CallRecorder* SetCallRecorder(CallRecorder* recorder) {
    RecordingState& state = State();
    CallRecorder* before = state.recorder;
    state.recorder = recorder;
    if (recorder != nullptr && !state.registered) {
        state.registered = true;
        const DWORD error = GetLastError();
        std::vector<RecordedCall> kept;
        // Swapping empties the shared list before the replay, so nothing is kept twice and the
        // list's memory goes with the local copy.
        kept.swap(state.kept);
        for (const RecordedCall& call : kept)
            recorder->Returned(call);
        SetLastError(error);
    }
    return before;
}

namespace trace {

Arg Arg::Wide(const wchar_t* text) {
    Arg argument;
    // A null text becomes Null and is shown as NULL.
    argument.kind_ = text != nullptr ? Kind::Wide : Kind::Null;
    argument.wide_ = text;
    return argument;
}

Arg Arg::Number(long long value) {
    Arg argument;
    argument.kind_ = Kind::Number;
    argument.number_ = value;
    return argument;
}

Arg Arg::Hex(unsigned long long value) {
    Arg argument;
    argument.kind_ = Kind::Hex;
    // The cast is undone in Text, so values above LLONG_MAX come back whole.
    argument.number_ = static_cast<long long>(value);
    return argument;
}

Arg Arg::Symbol(const char* word) {
    Arg argument;
    argument.kind_ = Kind::Symbol;
    argument.text_ = word;
    return argument;
}

Arg Arg::Handle(const void* handle) {
    Arg argument;
    argument.kind_ = handle != nullptr ? Kind::Handle : Kind::Null;
    argument.pointer_ = handle;
    return argument;
}

Arg Arg::Data(DWORD type, const void* data, DWORD size) {
    Arg argument;
    argument.kind_ = data != nullptr ? Kind::Data : Kind::Null;
    argument.pointer_ = data;
    // Type in the upper 32 bits, size in the lower; Text splits them again, so type 4 with size 4
    // gives "<4 bytes of type 4>" when the type is not a string type.
    argument.number_ = static_cast<long long>(type) << 32 | size;
    return argument;
}

std::string Arg::Text() const {
    switch (kind_) {
    case Kind::Null:
        return "NULL";
    case Kind::Text:
        return Quoted(text_, size_);
    case Kind::Wide: {
        // Zero-filled and written with at most 1023 bytes, so a zero is left for Quoted, which
        // reads up to it.
        char ansi[1024] = {};
        WideCharToMultiByte(CP_ACP, 0, wide_, -1, ansi, sizeof ansi - 1, nullptr, nullptr);
        return "L" + Quoted(ansi, SIZE_MAX);
    }
    case Kind::Number:
        return std::to_string(number_);
    case Kind::Hex:
        return HexText(static_cast<unsigned long long>(number_));
    case Kind::Symbol:
        return text_;
    case Kind::Handle:
        return HandleName(pointer_);
    case Kind::Data: {
        const auto type = static_cast<DWORD>(number_ >> 32);
        const auto size = static_cast<DWORD>(number_ & 0xFFFFFFFF);
        const auto* text = static_cast<const char*>(pointer_);
        // A string value stops at its first zero or at size, whichever comes first, so a
        // terminating zero counted in size is not shown.
        if (type == REG_SZ || type == REG_EXPAND_SZ)
            return Quoted(text, strnlen(text, size));
        // Strings one after another, each ended by a zero byte, written as \x00.
        if (type == REG_MULTI_SZ)
            return Quoted(text, size);
        return "<" + std::to_string(size) + " bytes of type " + std::to_string(type) + ">";
    }
    }
    // Reached only by a kind the switch does not list.
    return std::string();
}

Arg Arg::ValueType(DWORD type) {
    switch (type) {
    case REG_SZ:
        return Symbol("REG_SZ");
    case REG_EXPAND_SZ:
        return Symbol("REG_EXPAND_SZ");
    case REG_BINARY:
        return Symbol("REG_BINARY");
    case REG_DWORD:
        return Symbol("REG_DWORD");
    case REG_MULTI_SZ:
        return Symbol("REG_MULTI_SZ");
    default:
        // A type without a name here is shown as its decimal number.
        return Number(type);
    }
}

Result Result::Bool(BOOL ok) {
    Result result;
    result.failed_ = ok == FALSE;
    // GetLastError is read only on failure, so it must come right after the call.
    result.error_ = result.failed_ ? GetLastError() : 0;
    result.text_ = ok ? "TRUE" : "FALSE";
    return result;
}

Result Result::Status(LONG status) {
    Result result;
    // Registry calls return their error code themselves, so the status is both the text and the
    // error; 2 shows as "2".
    result.failed_ = status != ERROR_SUCCESS;
    result.error_ = static_cast<unsigned long>(status);
    result.text_ = std::to_string(status);
    return result;
}

// The caller says whether it failed, since calls fail by NULL or by INVALID_HANDLE_VALUE.
Result Result::Handle(const void* handle, bool failed) {
    Result result;
    result.failed_ = failed;
    result.error_ = failed ? GetLastError() : 0;
    result.text_ = handle == nullptr ? "NULL"
                   : handle == INVALID_HANDLE_VALUE
                       ? "INVALID_HANDLE_VALUE"
                       : HexText(reinterpret_cast<std::uintptr_t>(handle));
    return result;
}

Result Result::Hr(HRESULT value) {
    Result result;
    // Success codes other than S_OK and S_FALSE, and all failures, are shown in hex; error_ stays
    // 0 here.
    result.text_ = value == S_OK      ? "S_OK"
                   : value == S_FALSE ? "S_FALSE"
                                      : HexText(static_cast<unsigned long>(value));
    result.failed_ = FAILED(value);
    return result;
}

Result Result::Number(long long value, bool failed) {
    Result result;
    result.failed_ = failed;
    result.error_ = failed ? GetLastError() : 0;
    result.text_ = std::to_string(value);
    return result;
}

Result Result::Runtime(long long value, bool failed) {
    Result result;
    result.failed_ = failed;
    // C runtime calls report through errno, not GetLastError.
    result.error_ = failed ? static_cast<unsigned long>(errno) : 0;
    result.text_ = std::to_string(value);
    return result;
}

Result Result::RuntimePointer(const void* pointer) {
    Result result;
    result.failed_ = pointer == nullptr;
    result.error_ = result.failed_ ? static_cast<unsigned long>(errno) : 0;
    result.text_ = pointer == nullptr ? "NULL" : HexText(reinterpret_cast<std::uintptr_t>(pointer));
    return result;
}

Result Result::Text(const char* text) {
    Result result;
    // Never a failure: only the text is shown.
    result.text_ = text != nullptr ? Quoted(text, SIZE_MAX) : "NULL";
    return result;
}

Result Result::None() {
    return Result();
}

// With a recorder, its Recording decides; with none, calls are kept only before any registration
// and until 16 are kept, so after a recorder is cleared nothing is recorded.
bool On() {
    RecordingState& state = State();
    if (state.recorder != nullptr)
        return state.recorder->Recording();
    return !state.registered && state.kept.size() < kKeptCalls;
}

void Call(const char* name, std::initializer_list<Arg> arguments, const Result& result) {
    // Returning first means no argument is formatted while recording is off.
    if (!On())
        return;
    // Formatting and the recorder may change the last error, so it is saved here and put back at
    // the end.
    const DWORD error = GetLastError();
    RecordedCall call;
    call.name = name;
    call.arguments = Joined(arguments);
    call.result = result.text_;
    call.error = result.error_;
    // A lookup failing with a not-there error is an answer, as is a making failing with
    // ERROR_ALREADY_EXISTS; any other failure is Failed, and a success keeps the default end. A
    // lookup failing with access denied counts as Failed.
    if (result.failed_ && result.lookup_ && NotThere(result.error_))
        call.end = CallEnd::NotThere;
    else if (result.failed_ && result.making_ && result.error_ == ERROR_ALREADY_EXISTS)
        call.end = CallEnd::AlreadyThere;
    else if (result.failed_)
        call.end = CallEnd::Failed;
    RecordingState& state = State();
    if (state.recorder != nullptr)
        state.recorder->Returned(call);
    else
        state.kept.push_back(std::move(call));
    SetLastError(error);
}

void Leaving(const char* name, std::initializer_list<Arg> arguments) {
    // Not kept before registration: only a registered recorder that records hears of it.
    CallRecorder* recorder = State().recorder;
    if (recorder == nullptr || !recorder->Recording())
        return;
    const DWORD error = GetLastError();
    recorder->Leaving(name, Joined(arguments));
    SetLastError(error);
}

void Replaced() {
    // Goes to any registered recorder, whether it records or not.
    CallRecorder* recorder = State().recorder;
    if (recorder == nullptr)
        return;
    const DWORD error = GetLastError();
    recorder->Replaced();
    SetLastError(error);
}

// The child's name is built from the parent's name as it stands now: parent HKLM\Software and
// child App give HKLM\Software\App, and an empty child gives the parent's name. Nothing is named
// while recording is off, so such a handle later shows as hex.
void NameChild(const void* handle, const void* parent, const char* child) {
    if (!On() || handle == nullptr)
        return;
    std::string name = HandleName(parent);
    if (child != nullptr && *child != '\0')
        name += std::string("\\") + child;
    State().names[handle] = name;
}

void Name(const void* handle, const std::string& name) {
    if (On() && handle != nullptr)
        State().names[handle] = name;
}

// Erasing keeps a later handle with the same value from showing the old name; while off, names are
// left as they are.
void Forget(const void* handle) {
    if (On())
        State().names.erase(handle);
}

} // namespace trace
} // namespace platform
