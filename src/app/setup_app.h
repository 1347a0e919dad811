// The application: its start-up routine reads the command line, chooses the run (install,
// uninstall, or the temporary copy's self-removal), asks what must be asked, ends the running
// copies of the product and hands over.
#pragma once

#include <cstdint>
#include <vector>

#include "instances/instance_manager.h"
#include "ui/win_app.h"

namespace app {

class CSetupApp : public CWinApp {
  public:
    // instances is the program's one instance list member, built before the application.
    explicit CSetupApp(instances::COXInstanceManager& instances) : instances_(instances) {}

    // Runs the program (Dispatch), then ends the run's record: its result file and trace.
    int InitInstance() override;

    // The process exit status once InitInstance has returned: 0 when the run went to its end,
    // 2 when the user declined or cancelled, 3 when the uninstaller could not hand over to
    // its temporary copy, 5 when another run was at work for the whole wait, 6 when the
    // uninstaller's folder is no installation, 7 when the installation ran to its end but a
    // product file could be neither put in place nor staged; with "-wait", the temporary copy's
    // status. (Damaged setup files end the program with 1, the temporary copy's run with 0,
    // before this is asked.)
    int ExitStatus() const { return exitStatus_; }

  private:
    int Dispatch();
    std::vector<std::uint32_t> ListedProductCopies();
    void EndRunningCopies(const std::vector<std::uint32_t>& copies);

    instances::COXInstanceManager& instances_;
    int exitStatus_ = 0;
};

} // namespace app
