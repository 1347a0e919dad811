// setup.exe run as a process on the simulated machine, for the tests of the program from its
// command line: a small package for it to install, how a run ended, and the user's walk
// through the wizard to Finish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"
#include "platform/sim/ui_model.h"
#include "simrun/package.h"

// The folder the small package lies in; its setup.exe runs from there.
inline constexpr char kPackageFolder[] = "C:\\Source";

// A package of two files, Pictrv6.exe of version a.b.c.d and readme.txt, with its manifest
// naming both and setup.exe beside them.
simrun::Package SmallPackage(std::uint16_t a = 6, std::uint16_t b = 20, std::uint16_t c = 0,
                             std::uint16_t d = 0);

// Places the package (by default the small one) in kPackageFolder.
void PlaceSmallPackage(sim::Machine& machine, const simrun::Package& package = SmallPackage());

// How a run of the program ended.
struct Outcome {
    int initResult = -1; // -1: the program ended itself
    int exitStatus = -1;
    bool endedItself = false;
    bool replaced = false;    // the exec overlay ended it
    bool wizardShown = false; // reached the wizard, for which the user had nothing left to do
};

// Runs the program from its file as a process of its own on the machine, in the machine's
// current folder; onceListed acts right after the setup has joined the instance list. Any other
// end than a return, the program's own end or a wizard left by the user is a test failure.
Outcome RunOn(sim::Machine& machine, const std::string& program, std::vector<std::string> arguments,
              const std::function<void()>& onceListed = nullptr);

// What the user does on the wizard's folder page before pressing Next.
enum class AtTheFolderPage {
    Nothing,
    BrowseAndCancel, // opens the folder browser and closes it with Cancel
};

// Queues the user's walk through the wizard, the pages as they open: Next on the welcome,
// agreement, folder and group pages, Next on the ready page (which installs), then Finish, with
// "Run Pictorva" left unchecked.
void WalkTheWizardToFinish(sim::UiModel& ui,
                           AtTheFolderPage atTheFolderPage = AtTheFolderPage::Nothing);
