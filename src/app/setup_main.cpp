// setup.exe's main, which the C runtime calls once it has started (in setup.exe only; the
// process itself starts at the platform's WindowsProgramStart, which restricts the library
// search first).
#include <cstdlib>

#include "app/program.h"
#include "common/run_end.h"
#include "platform/internal_error.h"
#include "run_report/trace.h"

namespace {

void EndOnInternalError(int status) {
    common::EndRun(status);
    run_report::FinishTrace();
}

} // namespace

int main(int argc, char** argv) {
    // The trace of "-log" first: every call the program makes is in it, those its static
    // objects made before main included.
    run_report::BeginProgramTrace(argc, argv);
    app::StartProcessState();
    platform::SetInternalErrorEnd(EndOnInternalError);
    // Registered before the program's objects are built, so it runs after they have gone:
    // the trace's last line follows their clean-up.
    std::atexit(run_report::FinishTrace);
    // Built now, after the values have started, and destroyed at the program's end as static
    // objects are, also when the program ends itself with exit: the setup then leaves the
    // instance list.
    static app::ProgramObjects program;
    program.app.Run(argc, argv);
    return program.app.ExitStatus();
}
