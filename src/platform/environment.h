// The process's environment variables: as the C runtime's getenv reads them, and as the
// programs it starts inherit them.
#pragma once

#include <optional>
#include <string>

namespace platform {

// getenv: the variable's value, or nullopt when it is not set. Names ignore letter case.
std::optional<std::string> GetEnvironmentValue(const std::string& name);

// SetEnvironmentVariableA: the variable set in the process's environment, which the programs
// it starts from now on inherit. The C runtime's copy, which getenv reads, stays as it was.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

} // namespace platform
