// The exit statuses of setup.exe, of the uninstaller and its temporary copy, and of the
// bundle's extractor: what a management tool acts on. Each number means one thing whichever
// program ends with it; the README's table of exit statuses states them.
#pragma once

namespace contract {

enum class ExitStatus : int {
    // Installed; the uninstaller handed over to its temporary copy; the copy uninstalled.
    Done = 0,
    // The package or the bundle is damaged: nothing more was installed.
    DamagedPackage = 1,
    // Someone said no (to the uninstall, to running copies being ended, to installing over
    // the same or a newer version), or the wizard ended other than with Finish.
    Declined = 2,
    // No temporary copy could be made and started: the uninstaller's copy of itself, or the
    // bundle's unpacked setup for want of a temporary folder. Nothing was done.
    NoTemporaryCopy = 3,
    // An internal error (memory exhausted, a check of the C++ library failed).
    InternalError = 4,
    // Another setup, uninstaller or temporary copy was at work and did not end in time.
    OtherRunAtWork = 5,
    // The uninstall was refused: the folder is not an installation of the product.
    NotAnInstallation = 6,
    // Installed in part: a product file could be neither put in place nor staged.
    InstalledInPart = 7,
    // The bundle's setup.exe could not be started.
    SetupNotStarted = 8,
};

// The number a process ends with.
constexpr int StatusCode(ExitStatus status) {
    return static_cast<int>(status);
}

} // namespace contract
