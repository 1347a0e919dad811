#include "uninstall/self_removal.h"

#include <vector>

#include "common/app_message_box.h"
#include "common/folder_names.h"
#include "common/product_registry.h"
#include "common/registry_strings.h"
#include "common/run_result.h"
#include "common/setup_state.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "platform/program_info.h"
#include "platform/resources.h"
#include "platform/temp_folder.h"
#include "platform/trace.h"
#include "records/deferred_operations.h"
#include "records/log_format.h"
#include "uninstall/uninstall_driver.h"

namespace {

constexpr unsigned kUninstalledMessage = 20;
// The starting uninstaller must have ended before its file is touched.
constexpr std::uint32_t kHandOverWait = 1000;

// The path in double quotes when it holds a blank or a tab; false when that does not fit
// (kMaxPathLength counts the quotes).
bool QuoteIfNeeded(const std::string& path, std::string* quoted) {
    *quoted = path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
    return !path.empty() && quoted->size() <= kMaxPathLength;
}

} // namespace

int RelaunchFromTemp() {
    const std::string tempFile = platform::CreateTempFile(platform::TempFolder(), "uni");
    const std::string ownPath = platform::ModuleFileName();
    std::string program;
    std::string uninstaller;
    // A copy that cannot be made would leave nothing sound to start.
    if (tempFile.empty() || ownPath.empty() || !platform::CopyFileTo(ownPath, tempFile) ||
        !QuoteIfNeeded(tempFile, &program) || !QuoteIfNeeded(ownPath, &uninstaller))
        return -1;
    std::vector<std::string> arguments = {program, "-delself", uninstaller};
    if (theSetupState.silent)
        arguments.push_back("-s");
    // The copy continues this run's trace; a trace file it cannot be given is passed over.
    std::string trace;
    if (QuoteIfNeeded(platform::TraceFile(), &trace)) {
        arguments.push_back(platform::kTraceSwitch);
        arguments.push_back(trace);
    }
    // The copy writes the run's result when the uninstall is done.
    std::string result;
    if (QuoteIfNeeded(theRunRecord.resultFile, &result)) {
        arguments.push_back(kResultSwitch);
        arguments.push_back(result);
    }
    return platform::ExecOverlay(tempFile, arguments);
}

void RunSelfRemoval(const std::string& uninstallerPath) {
    platform::Wait(kHandOverWait);
    DeleteFileAtRestart(platform::ModuleFileName());
    const std::string folder = DriveAndFolder(uninstallerPath);
    // What the result tells of the installation, read before the uninstall removes it.
    RunRecord& record = theRunRecord;
    record.folder = folder;
    record.version = ReadRegistryString(platform::kLocalMachine, kUninstallKey, "DisplayVersion");
    record.allUsers =
        ReadRegistryString(platform::kLocalMachine, kProductKey, kAllUsersValue) == "B";
    if (!platform::RemoveFile(uninstallerPath) && platform::PathExists(uninstallerPath))
        RecordNotRemoved(uninstallerPath);
    PerformUninstall(folder);
    if (!theSetupState.silent)
        AfxMessageBox(platform::LoadResourceString(kUninstalledMessage), platform::kMbOk);
    EndRun(0);
    platform::ExitProgram(0);
}
