// The scenarios' machine and the runs of the program on it, through simrun's runner.
#include "sweep.h"

#include "common/setup_state.h"

namespace sweep {

std::uint32_t World::StartProductCopy() {
    copyIds_.push_back(simrun::StartProductCopy(machine));
    return copyIds_.back();
}

RunEnd World::RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    return NoteInstallFolder(simrun::RunProgram(machine, {program, arguments, "", nullptr}));
}

RunEnd World::RunOverlaidProgram() {
    return NoteInstallFolder(simrun::RunOverlaidProgram(machine));
}

RunEnd World::NoteInstallFolder(const RunEnd& end) {
    if (end.kind != RunEnd::Kind::NotStarted && !theSetupState.sourceDir.empty())
        installFolders_.insert(machine.Lower(theSetupState.installDir));
    return end;
}

} // namespace sweep
