#include "uninstall/self_removal.h"

#include <vector>

#include "common/app_message_box.h"
#include "common/folder_names.h"
#include "common/registry_strings.h"
#include "common/run_end.h"
#include "common/setup_state.h"
#include "common/work_lock.h"
#include "contract/exit_status.h"
#include "contract/install_log.h"
#include "contract/registry.h"
#include "contract/switches.h"
#include "platform/file_ops.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "platform/program_info.h"
#include "platform/resources.h"
#include "platform/temp_folder.h"
#include "records/deferred_operations.h"
#include "records/log_format.h"
#include "run_report/run_record.h"
#include "run_report/trace.h"
#include "uninstall/installation_check.h"
#include "uninstall/uninstall_driver.h"

namespace uninstall {

namespace {

constexpr unsigned kUninstalledMessage = 20;
// The starting uninstaller must have ended before its file is touched.
constexpr std::uint32_t kHandOverWait = 1000;

// The path in double quotes when it holds a blank or a tab; false when that does not fit
// (kMaxPathLength counts the quotes).
bool QuoteIfNeeded(const std::string& path, std::string* quoted) {
    *quoted = path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
    return !path.empty() && quoted->size() <= contract::kMaxPathLength;
}

// The temporary copy made and its arguments (the first its own part of the command line);
// false when it cannot be made or a path does not fit.
bool MakeTemporaryCopy(bool waitedFor, std::string* copy, std::vector<std::string>* arguments) {
    *copy = platform::CreateTempFile(platform::TempFolder(), "uni");
    const std::string ownPath = platform::ModuleFileName();
    std::string program;
    std::string uninstaller;
    // A copy that cannot be made would leave nothing sound to start; the empty file made for
    // it goes again.
    if (copy->empty())
        return false;
    if (ownPath.empty() || !platform::CopyFileTo(ownPath, *copy) ||
        !QuoteIfNeeded(*copy, &program) || !QuoteIfNeeded(ownPath, &uninstaller)) {
        platform::RemoveFile(*copy);
        return false;
    }
    *arguments = {program, contract::kDeleteSelfSwitch, uninstaller};
    if (common::theSetupState.silent)
        arguments->push_back(contract::kSilentSwitch);
    if (waitedFor)
        arguments->push_back(contract::kWaitSwitch);
    // The copy continues this run's trace; a trace file it cannot be given is passed over.
    std::string trace;
    if (QuoteIfNeeded(run_report::TraceFile(), &trace)) {
        arguments->push_back(contract::kLogSwitch);
        arguments->push_back(trace);
    }
    // The copy writes the run's result when the uninstall is done.
    std::string result;
    if (QuoteIfNeeded(run_report::theRunRecord.resultFile, &result)) {
        arguments->push_back(contract::kResultSwitch);
        arguments->push_back(result);
    }
    return true;
}

// The uninstaller that waits for this copy still runs, so its file cannot be deleted; it can
// be moved into the temporary folder, from where it goes at the next start of Windows.
void MoveAsideUntilRestart(const std::string& uninstaller) {
    const std::string aside = platform::CreateTempFile(platform::TempFolder(), "uni");
    if (!aside.empty() && platform::MoveFileReplacing(uninstaller, aside)) {
        records::DeleteFileAtRestart(aside);
        return;
    }
    if (!aside.empty())
        platform::RemoveFile(aside);
    records::DeleteFileAtRestart(uninstaller);
}

} // namespace

int RelaunchFromTemp() {
    std::string copy;
    std::vector<std::string> arguments;
    if (!MakeTemporaryCopy(false, &copy, &arguments))
        return -1;
    common::HandOverWorkTo(copy);
    return platform::ExecOverlay(copy, arguments);
}

std::optional<int> RunTemporaryCopyToItsEnd() {
    std::string copy;
    std::vector<std::string> arguments;
    if (!MakeTemporaryCopy(true, &copy, &arguments))
        return std::nullopt;
    std::string commandLine;
    for (const auto& argument : arguments)
        commandLine += (commandLine.empty() ? "" : " ") + argument;
    common::HandOverWorkTo(copy);
    const auto status = platform::RunProcessToItsEnd(copy, commandLine, common::LetGoOfWork);
    if (!status)
        return std::nullopt;
    return static_cast<int>(*status);
}

void RunSelfRemoval(const std::string& uninstallerPath, bool waitedFor) {
    if (common::TakeWork(platform::ModuleFileName()) == common::WorkLock::StillTaken)
        platform::ExitProgram(contract::StatusCode(contract::ExitStatus::OtherRunAtWork));
    const std::string folder = common::DriveAndFolder(uninstallerPath);
    if (!IsRemovableInstallation(folder)) {
        TellNotAnInstallation(folder);
        platform::ExitProgram(contract::StatusCode(contract::ExitStatus::NotAnInstallation));
    }
    // What the result tells of the installation, read before the uninstall removes it.
    run_report::RunRecord& record = run_report::theRunRecord;
    record.folder = folder;
    record.version = common::ReadRegistryString(platform::kLocalMachine, contract::kUninstallKey,
                                                "DisplayVersion");
    record.allUsers = common::ReadRegistryString(platform::kLocalMachine, contract::kProductKey,
                                                 contract::kAllUsersValue) == "B";
    if (!waitedFor)
        platform::Wait(kHandOverWait);
    records::DeleteFileAtRestart(platform::ModuleFileName());
    if (!platform::RemoveFile(uninstallerPath) && platform::PathExists(uninstallerPath)) {
        if (waitedFor)
            MoveAsideUntilRestart(uninstallerPath);
        else
            run_report::RecordNotRemoved(uninstallerPath);
    }
    PerformUninstall(folder);
    if (!common::theSetupState.silent)
        common::AfxMessageBox(platform::LoadResourceString(kUninstalledMessage), platform::kMbOk);
    common::EndRun(0);
    platform::ExitProgram(contract::StatusCode(contract::ExitStatus::Done));
}

} // namespace uninstall
