// The program's end on an internal error: memory exhausted, or a failed check of the C++
// library, which ends it with status 4 (on Windows in platform/win32/entry/small_runtime.cpp).
#pragma once

namespace platform {

// last runs once, as such an end begins, so that the run can still leave word of it (its
// result file, its trace's last line); an internal error inside last ends the program at once.
void SetInternalErrorEnd(void (*last)(int status));

} // namespace platform
