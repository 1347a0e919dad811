#include "app/setup_app.h"

#include <algorithm>
#include <cstdio>

#include "app/command_line.h"
#include "app/main_flow.h"
#include "common/ansi_text.h"
#include "common/folder_names.h"
#include "common/run_end.h"
#include "common/setup_state.h"
#include "common/work_lock.h"
#include "contract/exit_status.h"
#include "contract/package_files.h"
#include "contract/registry.h"
#include "contract/switches.h"
#include "instances/window_search.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/process_control.h"
#include "platform/processes.h"
#include "platform/program_info.h"
#include "platform/resources.h"
#include "platform/top_windows.h"
#include "records/deferred_operations.h"
#include "res/resource.h"
#include "run_report/run_record.h"
#include "uninstall/installation_check.h"
#include "uninstall/self_removal.h"

namespace app {

namespace {

constexpr unsigned kYesNoExclamation = platform::kMbYesNo | platform::kMbIconExclamation;
constexpr unsigned kOkInformation = platform::kMbOk | platform::kMbIconInformation;

// The close request's wParam marks it as the setup's.
constexpr std::uintptr_t kCloseFromSetup = 1001;
constexpr std::uint32_t kCloseWait = 10;

// The caption buffer holds 128 characters with its terminating zero.
constexpr std::size_t kCaptionLength = 127;

// A box of the start-up routine, recorded for the run's result.
int AskUser(const std::string& text, const std::string& caption, unsigned type) {
    const int answer = platform::ShowMessageBox(text, caption, type);
    run_report::RecordMessage(text, answer);
    return answer;
}

// "-wait", a whole argument anywhere, exactly as written.
bool HasWaitSwitch(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (argument == contract::kWaitSwitch)
            return true;
    }
    return false;
}

// Whether the process runs the product, by the program file Windows names for it: only the
// product's copies are counted and ended, whatever else the shared list names.
bool RunsTheProduct(std::uint32_t processId) {
    const auto image = platform::ProcessImagePath(processId);
    if (!image)
        return false;
    return common::EqualsIgnoringCase(common::FileNameOf(*image), contract::kProductExecutableName);
}

bool Silenced(const std::vector<std::string>& arguments, std::size_t from) {
    for (std::size_t i = from; i < arguments.size(); ++i) {
        if (SwitchEquals(arguments[i], contract::kSilentSwitch) ||
            (from > 0 && SwitchEquals(arguments[i], contract::kSilentSlashSwitch)))
            return true;
    }
    return false;
}

} // namespace

int CSetupApp::InitInstance() {
    SetProgramArguments(m_argc, m_argv);
    const int result = Dispatch();
    common::EndRun(exitStatus_);
    return result;
}

int CSetupApp::Dispatch() {
    const std::vector<std::string>& arguments = ProgramArguments();

    common::theSetupState.silent = Silenced(arguments, 0) ? 1 : 0;
    const bool waitForCopy = HasWaitSwitch(arguments);
    if (arguments.size() >= 2 && arguments[0] == contract::kDeleteSelfSwitch) {
        run_report::theRunRecord.run = "uninstall";
        uninstall::RunSelfRemoval(arguments[1], waitForCopy);
    }

    std::string caption = platform::LoadResourceString(IDS_SETUP_CAPTION);
    if (caption.size() > kCaptionLength)
        caption.resize(kCaptionLength);

    bool installMode = !arguments.empty() && SwitchEquals(arguments[0], contract::kInstallSwitch);
    if (!installMode) {
        const std::string program = platform::LowerCase(platform::ModuleFileName());
        installMode = common::FindText(program, contract::kSetupProgramName) != std::string::npos;
    }
    run_report::theRunRecord.run = installMode ? "install" : "uninstall";

    // Nothing is shown or changed before the work is this run's.
    if (common::TakeWork() == common::WorkLock::StillTaken) {
        exitStatus_ = contract::StatusCode(contract::ExitStatus::OtherRunAtWork);
        return 0;
    }
    if (!installMode) {
        const std::string folder = common::DriveAndFolder(platform::ModuleFileName());
        if (!uninstall::IsRemovableInstallation(folder)) {
            uninstall::TellNotAnInstallation(folder);
            exitStatus_ = contract::StatusCode(contract::ExitStatus::NotAnInstallation);
            return 0;
        }
    }

    if (!installMode && !common::theSetupState.silent &&
        AskUser(platform::LoadResourceString(IDS_CONFIRM_UNINSTALL), caption,
                kYesNoExclamation | platform::kMbDefButton2) != platform::kIdYes) {
        exitStatus_ = contract::StatusCode(contract::ExitStatus::Declined);
        return 0;
    }

    // A run stopped while it rewrote WININIT.INI kept the file whole beside it, where the next
    // start of Windows does not look.
    records::TidyWinInit();

    const std::vector<std::uint32_t> copies = ListedProductCopies();
    const int otherCopies = static_cast<int>(copies.size());
    if (otherCopies > 0) {
        if (installMode && !Silenced(arguments, 1)) {
            std::string question;
            if (otherCopies == 1) {
                question = platform::LoadResourceString(IDS_ONE_INSTANCE_OPEN);
            } else {
                char text[512];
                std::snprintf(text, sizeof text,
                              platform::LoadResourceString(IDS_INSTANCES_OPEN).c_str(),
                              otherCopies);
                question = text;
            }
            if (AskUser(question, caption, kYesNoExclamation) != platform::kIdYes) {
                AskUser(platform::LoadResourceString(IDS_SETUP_ABORTED), caption, kOkInformation);
                exitStatus_ = contract::StatusCode(contract::ExitStatus::Declined);
                return 1;
            }
        }
        EndRunningCopies(copies);
    }

    if (installMode) {
        const int result = RunInstallMainFlow();
        // A product file neither put in place nor staged makes the installation a partial one.
        exitStatus_ = StatusCode(result != 0 ? contract::ExitStatus::Declined
                                 : run_report::theRunRecord.failed.empty()
                                     ? contract::ExitStatus::Done
                                     : contract::ExitStatus::InstalledInPart);
        return result;
    }
    if (waitForCopy) {
        const auto status = uninstall::RunTemporaryCopyToItsEnd();
        exitStatus_ =
            status ? *status : contract::StatusCode(contract::ExitStatus::NoTemporaryCopy);
        return 0;
    }
    uninstall::RelaunchFromTemp();
    exitStatus_ = contract::StatusCode(
        contract::ExitStatus::NoTemporaryCopy); // the copy would have replaced this process
    return 0;
}

// The listed processes other than this one that run the product, each once, in list order.
std::vector<std::uint32_t> CSetupApp::ListedProductCopies() {
    std::vector<std::uint32_t> listed;
    std::vector<std::uint32_t> copies;
    if (!instances_.GetInstanceList(listed))
        return copies;
    const std::uint32_t self = platform::CurrentProcessId();
    for (std::uint32_t processId : listed) {
        if (processId != self &&
            std::find(copies.begin(), copies.end(), processId) == copies.end() &&
            RunsTheProduct(processId))
            copies.push_back(processId);
    }
    return copies;
}

// Asks each copy's main window to close, then ends the process.
void CSetupApp::EndRunningCopies(const std::vector<std::uint32_t>& copies) {
    for (std::uint32_t processId : copies) {
        const platform::WindowHandle window = instances::FindInstanceWindow(processId);
        if (window != 0)
            platform::PostWindowMessage(window, platform::kWmClose, kCloseFromSetup, 0);
        platform::Wait(kCloseWait);
        platform::TerminateProcessById(processId);
    }
}

} // namespace app
