// setup.exe's main, which the C runtime calls once it has started (in setup.exe only; the
// process itself starts at the platform's WindowsProgramStart, which restricts the library
// search first).
#include "app/program.h"

int main(int argc, char** argv) {
    StartProcessState();
    // Built now, after the values have started, and destroyed at the program's end as static
    // objects are, also when the program ends itself with exit: the setup then leaves the
    // instance list.
    static ProgramObjects program;
    program.app.Run(argc, argv);
    return program.app.ExitStatus();
}
