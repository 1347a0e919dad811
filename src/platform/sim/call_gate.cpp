// The gate every platform call of the sim build passes: the failures a test names, the
// countdown over the calls that can fail, and the observer told of each call.
#include "platform/sim/machine.h"
#include "platform/sim/recorded_calls.h"

#include <string>

namespace sim {

// ---- Injected failures ----

std::string Machine::FailureKey(const std::string& argument) const {
    // An empty argument gives an empty key, and a failure stored with an empty key matches every
    // argument of its call (see FailureOf).
    if (argument.empty())
        return std::string();
    // A path that resolves is keyed by its canonical text, so two spellings of one file share a
    // key; any other argument is keyed by its own lowered text.
    auto resolved = Resolve(argument);
    return Lower(resolved ? resolved->Text() : argument);
}

void Machine::FailCalls(const std::string& call, const std::string& path, int passFirst,
                        FailureMode mode) {
    // The key is resolved now, from the folder current at this call; passFirst matching calls pass
    // before the failures start.
    failures_.emplace(call, NamedFailure{FailureKey(path), Lower(path), passFirst, mode});
}

void Machine::StopFailing(const std::string& call) {
    // Drops every failure named for this call.
    failures_.erase(call);
}

void Machine::FileCallReturned(const FileCall& call) {
    // Only calls at the outermost level reach the observer; the machine's inner calls do not.
    if (innerDepth_ == 0 && callObserver.returned)
        callObserver.returned(call);
}

// This is not a pure query: like FailureOf, it spends a pass of each matching entry.
bool Machine::ShouldFail(const std::string& call, const std::string& path) const {
    return FailureOf(call, path).has_value();
}

std::optional<FailureMode> Machine::FailureOf(const std::string& call,
                                              const std::string& path) const {
    auto range = failures_.equal_range(call);
    if (range.first == range.second)
        return std::nullopt;
    // A path is matched as the file it names, from whatever folder is current; any other
    // argument (a value's name, an object's) as its text.
    const std::string key = FailureKey(path);
    const std::string text = Lower(path);
    // Each matching entry spends one pass until it has none left, and from then on it fails this
    // call and every later match. With passFirst 2, the first two matching calls pass and the
    // third fails.
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.key.empty() || it->second.key == key || it->second.text == text) {
            if (it->second.passesLeft == 0)
                return it->second.mode;
            --it->second.passesLeft;
        }
    }
    return std::nullopt;
}

// ---- The gate ----

bool Machine::CallFails(const char* call, const std::string& argument, const std::string& second) {
    return Enter(call, argument, second, true);
}

void Machine::CallPasses(const char* call, const std::string& argument) {
    Enter(call, argument, std::string(), false);
}

bool Machine::Enter(const char* call, const std::string& argument, const std::string& second,
                    bool mayFail) {
    std::optional<FailureMode> namedMode;
    if (mayFail) {
        // Checking the second argument after the first can spend two passes in one call. An entry
        // with one pass left that both arguments match fails this very call.
        namedMode = FailureOf(call, argument);
        if (!namedMode && !second.empty())
            namedMode = FailureOf(call, second);
    }
    const bool named = namedMode.has_value();
    // Set anew on each call, so it tells only of the call just made.
    halfWritten_ = named && *namedMode == FailureMode::HalfWritten;
    // Inner calls answer from named failures alone: they get no sequence number, call limit,
    // countdown, observer or recorder.
    if (innerDepth_ > 0)
        return named;

    PlatformCall seen;
    seen.sequence = ++sequence_;
    seen.name = call;
    seen.argument = &argument;
    seen.second = &second;
    // A call limit of 0 means no limit; the count runs from the last SetCountdown.
    if (++sinceSet_ > callLimit && callLimit != 0)
        throw RunawayProgram(std::string("still calling after ") + std::to_string(callLimit) +
                             " platform calls, at " + call + " " + argument);
    bool countdown = false;
    if (mayFail) {
        seen.countdown = ++counted_;
        // Only calls that may fail are counted, and a failAt_ of 0 turns the countdown off. With k
        // 3, the third such call fails, and with persistent set every such call from the third on
        // fails.
        countdown = failAt_ != 0 && (counted_ == failAt_ || (persistent_ && counted_ > failAt_));
    }
    seen.failed = named || countdown;
    halfWritten_ = halfWritten_ || (countdown && mode_ == FailureMode::HalfWritten);
    if (callObserver.entered)
        callObserver.entered(seen);
    HandToRecorder(*this, seen);
    return seen.failed;
}

// Restarts both counts, so k counts from this call.
void Machine::SetCountdown(std::uint64_t k, bool persistent, FailureMode mode) {
    counted_ = 0;
    sinceSet_ = 0;
    failAt_ = k;
    persistent_ = persistent;
    mode_ = mode;
}

// Leaves the counts as they are; only a later SetCountdown restarts them.
void Machine::StopCountdown() {
    failAt_ = 0;
    persistent_ = false;
    mode_ = FailureMode::Clean;
}

} // namespace sim
