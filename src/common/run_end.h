// The end of a run, however it ends: the result file of "-result" written from the run's
// record (run_report/run_record.h) with, for an installation, its settings; and the status
// noted for the trace's last line.
#pragma once

namespace common {

// Ends the record: the result file when one was asked for, and the trace's status. Called
// once where the run ends, however it ends; a second call changes nothing.
void EndRun(int status);

} // namespace common
