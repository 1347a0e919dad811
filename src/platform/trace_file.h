// The trace's file as the system keeps it: appended to a whole line at a time, each line
// stamped with its process (on Windows with the local time too), and shared for writing, so
// that a program the run hands over to writes on in the same file. What the lines say is
// run_report's. Writing it is no call of the program's: it is never recorded
// (platform/call_recorder.h), never counted nor failed by the simulated machine's countdown,
// and it leaves the thread's last error as it was.
#pragma once

#include <string>
#include <utility>

#include "platform/scoped_handle.h"

namespace platform {

struct TraceFileImpl;
// Closes the file (on Windows its handle, CloseHandle).
void EndTraceFile(TraceFileImpl* file);

class TraceFile {
  public:
    TraceFile() = default;

    // The file at path, made full (GetFullPathNameA where it fits), opened for appending
    // (CreateFileA with FILE_APPEND_DATA, sharing reading, writing and deletion, OPEN_ALWAYS)
    // and its first line written; an empty object when it cannot be opened. The simulated
    // machine opens the file for every line: there it counts as opened when its first line is
    // written.
    static TraceFile Open(const std::string& path, const std::string& firstLine);

    explicit operator bool() const { return static_cast<bool>(impl_); }

    // The full path the file was opened by.
    const std::string& Path() const { return path_; }

    // Writes the line stamped (Windows: "hh:mm:ss.mmm [process id] ", the local time; the
    // simulated machine: "[process id] ") and ended by CR LF. A line that cannot be written is
    // passed over.
    void WriteLine(const std::string& text);

  private:
    TraceFile(TraceFileImpl* impl, std::string path) : impl_(impl), path_(std::move(path)) {}
    ScopedHandle<ClosedBy<TraceFileImpl*, EndTraceFile>> impl_;
    std::string path_;
};

} // namespace platform
