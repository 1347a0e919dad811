/*
 * Keeps every ProcessStart in a list linked through next_, each new one at its head, so StartEvery
 * runs them newest first.
 */
#include "common/process_start.h"

namespace common {

const ProcessStart* ProcessStart::first_ = nullptr;

ProcessStart::ProcessStart(void (*start)()) : start_(start), next_(first_) {
    first_ = this;
}

void ProcessStart::StartEvery() {
    for (const ProcessStart* value = first_; value != nullptr; value = value->next_)
        value->start_();
}

} // namespace common
