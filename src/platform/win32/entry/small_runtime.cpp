// The few pieces of the C++ runtime that the Windows programs link in place of the library's
// own. The library's versions report errors by throwing, and with them come its exception
// machinery, its prebuilt string classes and its message printer: most of a program's size.
// The programs throw and catch nothing, so every one of these errors ends the program at
// once, as an uncaught exception would, but with a status of its own and without the C
// runtime's "abnormal program termination" box, which would stop an unattended run.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "contract/exit_status.h"
#include "platform/internal_error.h"
#include "platform/win32/entry/small_format.h"

namespace {

constexpr int kInternalErrorStatus = contract::StatusCode(contract::ExitStatus::InternalError);

void (*lastStep)(int) = nullptr;

[[noreturn]] void EndOnInternalError() {
    // Taken before it runs: an internal error within it ends the program at once.
    void (*last)(int) = lastStep;
    lastStep = nullptr;
    if (last != nullptr)
        last(kInternalErrorStatus);
    std::_Exit(kInternalErrorStatus);
}

} // namespace

void platform::SetInternalErrorEnd(void (*last)(int status)) {
    lastStep = last;
}

// Replaceable allocation functions: memory from the C runtime; no memory ends the program.
void* operator new(std::size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        EndOnInternalError();
    return memory;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete[](void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

// What the library's templates call when a check fails (a position out of range, a length
// too great, a failed assertion).
namespace std {

void __glibcxx_assert_fail(const char*, int, const char*, const char*) noexcept {
    EndOnInternalError();
}

void __throw_length_error(const char*) {
    EndOnInternalError();
}

void __throw_logic_error(const char*) {
    EndOnInternalError();
}

void __throw_out_of_range(const char*) {
    EndOnInternalError();
}

void __throw_out_of_range_fmt(const char*, ...) {
    EndOnInternalError();
}

void __throw_invalid_argument(const char*) {
    EndOnInternalError();
}

void __throw_bad_alloc() {
    EndOnInternalError();
}

void __throw_bad_array_new_length() {
    EndOnInternalError();
}

// A call through an empty std::function. The library's own version would bring in its whole
// exception machinery, and with it thread calls that Windows 95, 98 and Me lack.
void __throw_bad_function_call() {
    EndOnInternalError();
}

} // namespace std

// The one copy of the string class that the programs' files call (entry/shared_string.h),
// compiled with the library's assertions, which end the program as above.
template class std::basic_string<char>;

// What snprintf and its kin call: the C++ library's headers point them at mingw-w64's own C99
// formatting, which carries its floating-point conversions whole (28 KB of every program) where
// the programs format integers and strings alone (small_format.h).
extern "C" int __mingw_vsnprintf(char* out, std::size_t size, const char* format,
                                 std::va_list args) {
    return platform::win32::FormatText(out, size, format, args);
}
