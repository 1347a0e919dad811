// Text of the ANSI code page in UTF-16, in a file of its own: the programs that write a
// result file convert with it, the bundle's extractor among them, which takes none of the
// shell's calls.
#include <vector>

#include "platform/codepage.h"
#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

namespace platform {

bool AnsiToWide(const std::string& text, std::size_t maxUnits, std::wstring* wide) {
    std::vector<wchar_t> buffer(maxUnits == 0 ? 1 : maxUnits);
    int units =
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer.data(), static_cast<int>(maxUnits));
    trace::Call("MultiByteToWideChar",
                {trace::Arg::Symbol("CP_ACP"), trace::Arg::Number(0), text, trace::Arg::Number(-1),
                 trace::Arg::Number(static_cast<long long>(maxUnits))},
                trace::Result::Number(units, units <= 0));
    if (units <= 0)
        return false;
    wide->assign(buffer.data(), static_cast<std::size_t>(units - 1));
    return true;
}

} // namespace platform
