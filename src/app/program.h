// setup.exe as a process runs it: its process-wide values at their start, then its objects in
// the order the program builds them, then the application's run on the C runtime's argument
// vector (CWinApp::Run), after which CSetupApp::ExitStatus is the process's exit status.
// setup.exe's main (app/setup_main.cpp) and a simulated run (simrun/program_run.h) go the
// same way.
#pragma once

#include "app/setup_app.h"
#include "common/work_lock.h"
#include "instances/instance_manager.h"

namespace app {

// Gives every process-wide value of the program the value it has when a process of the
// program starts (common/process_start.h). Made before the program's objects are built.
void StartProcessState();

// The program's objects, built in this order: the instance list's member first, so that the
// setup is a listed member before anything else runs and leaves the list only at the
// program's normal end; then the application; then the hold on the work, which is let go of
// first at the normal end.
struct ProgramObjects {
    instances::COXInstanceManager instances;
    CSetupApp app{instances};
    common::WorkHeldUntilTheEnd work;
};

} // namespace app
