#include "app/program.h"

#include "common/process_start.h"

void StartProcessState() {
    for (const ProcessStart* value = ProcessStart::first_; value != nullptr; value = value->next_)
        value->start_();
}
