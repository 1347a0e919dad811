// One owner for every kind of handle the platform gives out: the handle is closed when its
// owner goes, on every way out of a scope, so an early return can never leak a key, a search,
// a view or a mutex. A kind of handle is named by a traits type:
//
//   struct Traits {
//       using Handle = ...;                   // the handle's own type
//       static Handle Invalid();              // the value that holds nothing
//       static bool IsValid(Handle handle);   // whether a value holds something to close
//       static void Close(Handle handle);     // the call that gives it back
//   };
#pragma once

namespace platform {

template <typename Traits>
class ScopedHandle {
  public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~ScopedHandle() { Reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return Traits::IsValid(handle_); }

    // For a call that hands its handle out through a pointer: whatever was held is closed
    // first.
    Handle* out() {
        Reset();
        return &handle_;
    }

    // Closes what is held, then holds handle.
    void Reset(Handle handle = Traits::Invalid()) {
        if (Traits::IsValid(handle_))
            Traits::Close(handle_);
        handle_ = handle;
    }

    // Gives up ownership without closing.
    Handle Release() {
        const Handle handle = handle_;
        handle_ = Traits::Invalid();
        return handle;
    }

  private:
    Handle handle_ = Traits::Invalid();
};

// The traits of the common kind: a handle whose empty value is its type's zero (0 or null)
// and that one call gives back, as ScopedHandle<ClosedBy<RegKey, CloseKey>>.
template <typename HandleType, auto CloseCall>
struct ClosedBy {
    using Handle = HandleType;
    static Handle Invalid() { return Handle{}; }
    static bool IsValid(Handle handle) { return handle != Handle{}; }
    static void Close(Handle handle) { CloseCall(handle); }
};

} // namespace platform
