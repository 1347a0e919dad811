// The one place where every Windows call of this build reports, for the recorder the program
// registered (platform/call_recorder.h), the trace of a run: each wrapper makes its call, then
// hands its name, arguments and result here in one statement. Nothing is formatted unless
// the recorder records, and the thread's last error is left as the call left it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/call_recorder.h"
#include "platform/win32/windows_api.h"

namespace platform::trace {

// One argument of a call, as the trace shows it. It only points at what it shows, so it
// must not outlive the statement that builds it.
class Arg {
  public:
    Arg(const std::string& text) : kind_(Kind::Text), text_(text.data()), size_(text.size()) {}
    Arg(const char* text)
        : kind_(text != nullptr ? Kind::Text : Kind::Null), text_(text), size_(SIZE_MAX) {}
    Arg(std::nullptr_t) : kind_(Kind::Null) {}

    static Arg Wide(const wchar_t* text);
    static Arg Number(long long value);
    static Arg Hex(unsigned long long value);
    // A word written as it is: a flag's or a constant's name such as FALSE or SW_SHOW.
    static Arg Symbol(const char* word);
    // A handle: a predefined registry key by its name, a handle the trace has been told
    // the name of (a key by its path, a file by its name), else its value.
    static Arg Handle(const void* handle);
    // Registry data: the text of a string value, else its type and size.
    static Arg Data(DWORD type, const void* data, DWORD size);
    // A registry value type by its name (REG_SZ...).
    static Arg ValueType(DWORD type);

    std::string Text() const;

  private:
    enum class Kind { Null, Text, Wide, Number, Hex, Symbol, Handle, Data };
    Arg() = default;

    Kind kind_ = Kind::Null;
    const char* text_ = nullptr;
    std::size_t size_ = 0; // SIZE_MAX: up to the terminating zero
    const wchar_t* wide_ = nullptr;
    long long number_ = 0;
    const void* pointer_ = nullptr;
};

// What a call returned, and the error code when it failed. Each factory reads the error
// where the call leaves it, so it is built right after the call.
class Result {
  public:
    // TRUE, or FALSE and GetLastError().
    static Result Bool(BOOL ok);
    // A registry status: 0, or the error code it is.
    static Result Status(LONG status);
    // A handle, or a failure and GetLastError().
    static Result Handle(const void* handle, bool failed);
    // S_OK and the other successes by value; a failure is its own code.
    static Result Hr(HRESULT result);
    // A number; when failed, GetLastError().
    static Result Number(long long value, bool failed = false);
    // A C runtime call's result; when failed, errno.
    static Result Runtime(long long value, bool failed);
    static Result RuntimePointer(const void* pointer);
    // A text the call gave back (a line read, a name found).
    static Result Text(const char* text);
    // Nothing to show (the call returns nothing).
    static Result None();

    // The call asks whether something is there (a file, a key, a value, the next entry), so
    // a failure that says it is not is an answer, marked apart from real failures.
    Result& AsLookup() {
        lookup_ = true;
        return *this;
    }

    // The call makes something that may be there already (a folder of a chain), so a failure
    // that says it is there is an answer too.
    Result& AsMaking() {
        making_ = true;
        return *this;
    }

  private:
    std::string text_;
    bool failed_ = false;
    unsigned long error_ = 0;
    bool lookup_ = false;
    bool making_ = false;
    friend void Call(const char*, std::initializer_list<Arg>, const Result&);
};

// True when calls are recorded: a recorder registered that records, or, before the first is
// registered, while the calls made until then are kept for it.
bool On();

// Records one call.
void Call(const char* name, std::initializer_list<Arg> arguments, const Result& result);

// Records a call that does not return when it succeeds (the process ends or is replaced),
// before it is made.
void Leaving(const char* name, std::initializer_list<Arg> arguments);

// Tells the recorder that another program replaces the process now, which ends it with status
// 0 and none of its clean-up.
void Replaced();

// Tells the trace the name of a handle for the lines that follow: a key opened under parent
// (a key handle or predefined key) as child, or a file or search by its path.
void NameChild(const void* handle, const void* parent, const char* child);
void Name(const void* handle, const std::string& name);
void Forget(const void* handle);

} // namespace platform::trace
