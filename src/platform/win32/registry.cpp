// Registry calls of the Windows build: the ANSI registry functions, without a view flag.
#include "platform/registry.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

// RegKey carries the HKEY value itself, so a cast converts it both ways.
HKEY ToHkey(RegKey key) {
    return reinterpret_cast<HKEY>(key);
}

} // namespace

// On success *result gets the opened key, otherwise 0, and the returned value is the Windows
// status, where ERROR_SUCCESS is 0. NameChild runs even after a failed open, with opened still
// null.
long OpenKey(RegKey key, const char* subKey, std::uint32_t access, RegKey* result) {
    HKEY opened = nullptr;
    LONG error = RegOpenKeyExA(ToHkey(key), subKey, 0, access, &opened);
    *result = error == ERROR_SUCCESS ? reinterpret_cast<RegKey>(opened) : 0;
    trace::NameChild(opened, ToHkey(key), subKey);
    trace::Call(
        "RegOpenKeyExA",
        {trace::Arg::Handle(ToHkey(key)), subKey, trace::Arg::Number(0), trace::Arg::Hex(access)},
        trace::Result::Status(error).AsLookup());
    return error;
}

// RegCreateKeyA opens subKey if it exists and creates it otherwise. *result follows the same
// convention as in OpenKey.
long CreateKey(RegKey key, const char* subKey, RegKey* result) {
    HKEY opened = nullptr;
    LONG error = RegCreateKeyA(ToHkey(key), subKey, &opened);
    *result = error == ERROR_SUCCESS ? reinterpret_cast<RegKey>(opened) : 0;
    trace::NameChild(opened, ToHkey(key), subKey);
    trace::Call("RegCreateKeyA", {trace::Arg::Handle(ToHkey(key)), subKey},
                trace::Result::Status(error));
    return error;
}

// size is in and out: it goes in as the capacity of data and comes back as the byte count of the
// value, for example 3 for the string "ab" with its zero. type and size may be null, and a null
// size passes no count to Windows.
long QueryValue(RegKey key, const char* name, std::uint32_t* type, void* data,
                std::uint32_t* size) {
    DWORD valueType = 0;
    DWORD valueSize = size ? *size : 0;
    LONG error = RegQueryValueExA(ToHkey(key), name, nullptr, &valueType, static_cast<BYTE*>(data),
                                  size ? &valueSize : nullptr);
    if (type)
        *type = valueType;
    if (size)
        *size = valueSize;
    trace::Call("RegQueryValueExA",
                {trace::Arg::Handle(ToHkey(key)), name,
                 error == ERROR_SUCCESS ? trace::Arg::Data(valueType, data, valueSize)
                                        : trace::Arg(nullptr)},
                trace::Result::Status(error).AsLookup());
    return error;
}

long SetValue(RegKey key, const char* name, std::uint32_t type, const void* data,
              std::uint32_t size) {
    const LONG error =
        RegSetValueExA(ToHkey(key), name, 0, type, static_cast<const BYTE*>(data), size);
    trace::Call("RegSetValueExA",
                {trace::Arg::Handle(ToHkey(key)), name, trace::Arg::ValueType(type),
                 trace::Arg::Data(type, data, size)},
                trace::Result::Status(error));
    return error;
}

// After closing, Forget drops the handle from the trace's records, since Windows may give the same
// value to a later key.
long CloseKey(RegKey key) {
    const LONG error = RegCloseKey(ToHkey(key));
    trace::Call("RegCloseKey", {trace::Arg::Handle(ToHkey(key))}, trace::Result::Status(error));
    trace::Forget(ToHkey(key));
    return error;
}

// Writes the name of the subkey at index into name, with size as its capacity. ERROR_NO_MORE_ITEMS
// marks the end, so a caller counts index up from 0 until that status comes back.
long EnumKey(RegKey key, std::uint32_t index, char* name, std::uint32_t size) {
    const LONG error = RegEnumKeyA(ToHkey(key), index, name, size);
    trace::Call("RegEnumKeyA",
                {trace::Arg::Handle(ToHkey(key)), trace::Arg::Number(index),
                 error == ERROR_SUCCESS ? trace::Arg(name) : trace::Arg(nullptr)},
                trace::Result::Status(error).AsLookup());
    return error;
}

// RegDeleteKeyA removes only a key that has no subkeys.
long DeleteKey(RegKey key, const char* subKey) {
    const LONG error = RegDeleteKeyA(ToHkey(key), subKey);
    trace::Call("RegDeleteKeyA", {trace::Arg::Handle(ToHkey(key)), subKey},
                trace::Result::Status(error).AsLookup());
    return error;
}

long DeleteValue(RegKey key, const char* name) {
    const LONG error = RegDeleteValueA(ToHkey(key), name);
    trace::Call("RegDeleteValueA", {trace::Arg::Handle(ToHkey(key)), name},
                trace::Result::Status(error).AsLookup());
    return error;
}

} // namespace platform
