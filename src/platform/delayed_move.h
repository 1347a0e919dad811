// Operations that Windows NT carries out at its next start (MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT alone). Windows keeps them, in call order, as the REG_MULTI_SZ
// value below: pairs of "\??\" + full path and the new name in the same form, an empty new
// name meaning deletion. Windows 95, 98 and Me do not have the call.
#pragma once

#include <string>
#include <vector>

namespace platform {

inline constexpr char kSessionManagerKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr char kPendingRenamesValue[] = "PendingFileRenameOperations";

// The strings of such a value's data, each ended by a zero byte, in order, the empty ones
// included (the list ends with one).
inline std::vector<std::string> SplitMultiString(const std::string& data) {
    std::vector<std::string> strings;
    for (std::size_t start = 0; start < data.size();) {
        std::size_t end = data.find('\0', start);
        if (end == std::string::npos)
            end = data.size();
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

// Schedules the rename of existing to newName at the next start of Windows, or its deletion
// when newName is null. An existing file of the new name is replaced then only when replace
// is set (MOVEFILE_REPLACE_EXISTING, kept as "!" before the new name).
bool ScheduleDelayedMove(const std::string& existing, const char* newName, bool replace = false);

} // namespace platform
