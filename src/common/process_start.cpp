#include "common/process_start.h"

const ProcessStart* ProcessStart::first_ = nullptr;

ProcessStart::ProcessStart(void (*start)()) : start_(start), next_(first_) {
    first_ = this;
}
