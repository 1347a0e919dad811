// A window that shows how far a long piece of work has come, for a program that has no
// window of its own while it works (the bundle's extractor unpacking): a line of text above a
// bar, in a small captioned window centred on the screen and over the other windows, with
// the wait cursor and no buttons. It cannot be closed: the work cannot stop half-way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/scoped_handle.h"

namespace platform {

struct ProgressWindowImpl;
// DestroyWindow of the window.
void EndProgressWindow(ProgressWindowImpl* window);

// One window, destroyed when the object goes.
class ProgressWindow {
  public:
    ProgressWindow() = default;

    // RegisterClassA and CreateWindowExA (WS_EX_TOPMOST, a captioned pop-up), then ShowWindow
    // and UpdateWindow: the window shown with caption as its title and text above an empty
    // bar. An empty object when it cannot be made (no display).
    static ProgressWindow Show(const std::string& caption, const std::string& text);

    explicit operator bool() const { return static_cast<bool>(impl_); }

    // The bar filled to done of total (all of it when done passes total), drawn now: the
    // messages waiting for this thread's windows are dispatched (PeekMessageA).
    void SetProgress(std::uint64_t done, std::uint64_t total);

  private:
    explicit ProgressWindow(ProgressWindowImpl* impl) : impl_(impl) {}
    ScopedHandle<ClosedBy<ProgressWindowImpl*, EndProgressWindow>> impl_;
};

} // namespace platform
