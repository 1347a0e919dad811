#include "common/setup_state.h"

#include "common/process_start.h"

SetupState theSetupState;

namespace {

const ProcessStart freshSettings([] { theSetupState = SetupState(); });

} // namespace
