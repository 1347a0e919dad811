// The one point where every call the program makes through this layer is recorded: each call,
// as it returns, is handed to the recorder the program registered (the trace of a run, in
// run_report), with its arguments, its result and how it ended. The layer itself writes
// nothing and knows no file: what is done with a call is the recorder's. Nothing is recorded
// while no recorder is registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// How a recorded call ended. A lookup that finds nothing and a folder made that is there
// already are answers, told apart from the failures; a call the simulated machine made fail
// has no error code to tell.
enum class CallEnd { Succeeded, NotThere, AlreadyThere, Failed, MadeToFail };

// One call as it passed: its name, its arguments and its result as the trace shows them
// (result empty: none shown), how it ended and, where it did not succeed, Windows' error code.
struct RecordedCall {
    const char* name = "";
    std::string arguments;
    std::string result;
    CallEnd end = CallEnd::Succeeded;
    unsigned long error = 0;
};

// A text as a recorded call shows it among its arguments or as its result: between double
// quotes, its line ends, tabs and other control bytes escaped as \r, \n, \t and \x1b;
// size is SIZE_MAX for text up to its terminating zero.
inline std::string QuotedText(const char* text, std::size_t size) {
    std::string quoted = "\"";
    for (std::size_t i = 0; size == SIZE_MAX ? text[i] != '\0' : i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c < 0x20) {
            quoted += "\\x";
            quoted += "0123456789abcdef"[c >> 4];
            quoted += "0123456789abcdef"[c & 0x0F];
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// What the program registers to be handed its calls. The thread's last error is kept for
// the program around every hand-over.
class CallRecorder {
  public:
    // False while calls would be passed over: the layer then builds no record of them.
    virtual bool Recording() = 0;
    // A call that returned.
    virtual void Returned(const RecordedCall& call) = 0;
    // A call about to be made that does not return when it succeeds (the process ends or is
    // replaced by another program).
    virtual void Leaving(const char* name, const std::string& arguments) = 0;
    // The process is replaced by another program now: it ends with status 0 and none of its
    // clean-up.
    virtual void Replaced() = 0;

  protected:
    ~CallRecorder() = default;
};

// Registers the recorder that the calls of this process are handed to from now on (null:
// none) and returns the one registered before. On the simulated machine the calls are those
// of the simulated process current at the registration. On Windows the calls made before the
// first recorder is registered (while the program's static objects are built, before its
// main) are kept, a few, and handed to that recorder as it is registered.
CallRecorder* SetCallRecorder(CallRecorder* recorder);

} // namespace platform
