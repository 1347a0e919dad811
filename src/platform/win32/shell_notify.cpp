// Shell notifications of the Windows build.
#include "platform/shell_notify.h"

#include "platform/win32/call_trace.h"
#include "platform/win32/windows_api.h"

#include <shlobj.h>

namespace platform {

// SHCNE_ASSOCCHANGED with both item pointers null tells the shell that file associations changed,
// so it refreshes their icons. SHChangeNotify returns nothing, hence Result::None.
void NotifyAssociationsChanged() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    trace::Call("SHChangeNotify",
                {trace::Arg::Symbol("SHCNE_ASSOCCHANGED"), trace::Arg::Symbol("SHCNF_IDLIST"),
                 nullptr, nullptr},
                trace::Result::None());
}

} // namespace platform
