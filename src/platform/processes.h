// Processes: the identity of the running process and what another process runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// GetCurrentProcessId.
std::uint32_t CurrentProcessId();

// The program file a process runs, as Windows tells it (never as a process says of itself):
// QueryFullProcessImageNameA on the process opened with PROCESS_QUERY_LIMITED_INFORMATION
// (looked up at run time: Vista on), else the entry of a process snapshot
// (CreateToolhelp32Snapshot, looked up too: 95 on, 2000 on), whose name is the full path on 95,
// 98 and Me and the file name alone on NT. None when the process is gone or neither can tell.
std::optional<std::string> ProcessImagePath(std::uint32_t processId);

} // namespace platform
