/*
 * Finds the main window of a process by walking the top-level windows and stopping at the first
 * one that passes every test in TestWindow.
 */
#include "instances/window_search.h"

#include <cstring>

namespace instances {

namespace {

constexpr char kProductTitlePrefix[] = "Pictorva";

bool IsPlatformHiddenWindow(const char* title) {
    return std::strcmp(title, "DDE Server Window") == 0 ||
           std::strcmp(title, "OleMainThreadWndName") == 0;
}

// Stores the window and stops the enumeration once it qualifies.
bool TestWindow(platform::WindowHandle window, void* context) {
    auto* search = static_cast<WindowSearch*>(context);
    // Returning true moves the enumeration on to the next window.
    if (platform::WindowProcessId(window) != search->processId)
        return true;
    // Owned windows, such as dialogs, are passed over.
    if (platform::WindowOwner(window) != 0)
        return true;
    if ((platform::WindowExStyle(window) & platform::kWsExToolWindow) != 0)
        return true;
    char title[kWindowTitleBufferSize];
    // A title that cannot be read stays empty, and an empty title never matches the prefix.
    title[0] = '\0';
    platform::ReadWindowTitle(window, title, kWindowTitleBufferSize);
    // Forces a terminator in case the read filled the whole buffer without one.
    title[kWindowTitleBufferSize - 1] = '\0';
    if (IsPlatformHiddenWindow(title))
        return true;
    // Compares the eight letters of the prefix, without its terminating zero, at the start of the
    // title.
    if (std::strncmp(title, kProductTitlePrefix, sizeof kProductTitlePrefix - 1) != 0)
        return true;
    search->window = window;
    return false;
}

} // namespace

platform::WindowHandle FindInstanceWindow(std::uint32_t processId) {
    WindowSearch search;
    search.processId = processId;
    search.window = 0;
    platform::EnumTopWindows(TestWindow, &search);
    // Stays 0 when no window qualifies.
    return search.window;
}

} // namespace instances
