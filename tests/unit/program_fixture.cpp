/*
 * Builds a small package, places it, runs setup.exe on the simulated machine through
 * simrun::RunProgram, and queues the presses that walk the wizard. RunOn fills only the Outcome
 * fields that belong to the kind of end it got. A run that returned sets initResult and
 * exitStatus. A run that ended itself sets endedItself, exitStatus and replaced. A wizard the user
 * left sets wizardShown. The other fields keep their defaults, so a caller can tell the three
 * kinds of end apart.
 */
#include "tests/unit/program_fixture.h"

#include <gtest/gtest.h>

#include "platform/sim/program_image.h"
#include "res/resource.h"
#include "simrun/program_run.h"
#include "ui/wnd.h"

simrun::Package SmallPackage(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    simrun::Package package;
    package.files["setup.exe"] = simrun::SetupProgramImage();
    package.files["Pictrv6.exe"] = sim::ProgramImage(a, b, c, d);
    package.files["readme.txt"] = "read me";
    package.files["PictrvUnInst.log"] = "File Copy: Pictrv6.exe\r\nFile Copy: readme.txt\r\n";
    return package;
}

void PlaceSmallPackage(sim::Machine& machine, const simrun::Package& package) {
    simrun::PlacePackage(machine, kPackageFolder, package);
}

Outcome RunOn(sim::Machine& machine, const std::string& program, std::vector<std::string> arguments,
              const std::function<void()>& onceListed) {
    const simrun::RunEnd end = simrun::RunProgram(
        machine, {program, std::move(arguments), machine.currentDirectory, onceListed});
    Outcome outcome;
    switch (end.kind) {
    case simrun::RunEnd::Kind::Returned:
        outcome.initResult = end.initResult;
        outcome.exitStatus = end.status;
        break;
    case simrun::RunEnd::Kind::Exited:
        outcome.endedItself = true;
        outcome.exitStatus = end.status;
        outcome.replaced = end.replaced;
        break;
    case simrun::RunEnd::Kind::UserLeft:
        outcome.wizardShown = true;
        break;
    // Any other kind of end is recorded as a test failure, and the caller still gets an Outcome
    // with every field at its default.
    default:
        ADD_FAILURE() << program << ": " << end.Describe();
    }
    return outcome;
}

void WalkTheWizardToFinish(sim::UiModel& ui, AtTheFolderPage atTheFolderPage) {
    ui.Press(IDOK); // welcome
    ui.Press(IDOK); // agreement
    // The browser's answer is queued before IDC_BROWSE is pressed, so it is waiting when the
    // browser opens. The user stays on the folder page afterwards, and the next IDOK leaves that
    // page.
    if (atTheFolderPage == AtTheFolderPage::BrowseAndCancel) {
        ui.browserChoices.push_back(sim::BrowserChoice{{}, std::nullopt, false, false});
        ui.Press(IDC_BROWSE);
    }
    ui.Press(IDOK); // folder
    ui.Press(IDOK); // group
    ui.Press(IDOK); // ready: the installation runs on this page
    ui.Press(IDOK); // Finish
}
