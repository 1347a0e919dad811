/*
 * Gives the program's process-wide values their starting state by handing over to
 * common::ProcessStart.
 */
#include "app/program.h"

#include "common/process_start.h"

namespace app {

void StartProcessState() {
    common::ProcessStart::StartEvery();
}

} // namespace app
