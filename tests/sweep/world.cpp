// The scenarios' machine and the runs of the program on it, through simrun's runner.
#include "tests/sweep/sweep.h"

#include <cstring>

#include "common/setup_state.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "platform/profile.h"
#include "records/deferred_operations.h"

namespace sweep {

// Keeps the id that simrun gives the new copy, so ProductCopies lists the copies in the order they
// started.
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
    // A folder is noted only when the process started and the setup state holds a source folder.
    // It is stored lowered, so paths that differ only in case count once, and UserFilesDeleted
    // compares lowered paths against this set.
    if (end.kind != RunEnd::Kind::NotStarted && !common::theSetupState.sourceDir.empty()) {
        lastInstallFolder_ = machine.Lower(common::theSetupState.installDir);
        installFolders_.insert(lastInstallFolder_);
    }
    return end;
}

void World::Arm(Sabotage sabotage) {
    sim::Machine& m = machine;
    switch (sabotage) {
    case Sabotage::None:
        // Assigning an empty observer removes the hooks of any sabotage armed before.
        m.callObserver = {};
        return;
    case Sabotage::ImageTypeNotGivenBack:
        // As the kept name is deleted, the type still names the product.
        m.callObserver.entered = [&m](const sim::Machine::PlatformCall& call) {
            // The hook runs on entry, before the kept name is deleted. Every image extension whose
            // key still holds that name gets its Application set to a path under C:\Gone.
            if (std::strcmp(call.name, "DeleteValue") != 0 ||
                *call.argument != contract::kKeptAssociation)
                return;
            for (const char* extension : contract::kImageExtensions) {
                const std::string key = std::string(contract::kFileExtsKey) + "\\" + extension;
                if (m.GetRegString(platform::kCurrentUser, key, contract::kKeptAssociation))
                    m.SetRegString(platform::kCurrentUser, key, "Application",
                                   std::string("C:\\Gone\\") + contract::kProductExecutableName);
            }
        };
        return;
    case Sabotage::WinInitEntriesDropped:
        m.callObserver.returned = [&m](const sim::FileCall& call) {
            // The hook runs only after a WriteIniSection that succeeded. It then rewrites the
            // rename section with that call's block alone, ended by two NULs as a profile
            // section's block must be.
            if (call.call != "WriteIniSection" || !call.ok)
                return;
            sim::Machine::InnerCalls inner(m);
            const std::string block = call.other + std::string(2, '\0');
            platform::WriteIniSection(records::kRenameSection, block.data(), call.path.c_str());
        };
        return;
    case Sabotage::UserFilesDeleted:
        // The hook captures this, so it depends on the World staying at its address. On entry to
        // RemoveFolder for any folder that a run chose, it clears the folder's children before the
        // removal goes ahead.
        m.callObserver.entered = [this, &m](const sim::Machine::PlatformCall& call) {
            const auto resolved = m.Resolve(*call.argument);
            if (std::strcmp(call.name, "RemoveFolder") != 0 || !resolved ||
                installFolders_.count(m.Lower(resolved->Text())) == 0)
                return;
            if (sim::FsNode* folder = m.Find(*call.argument))
                folder->children.clear();
        };
        return;
    }
}

} // namespace sweep
