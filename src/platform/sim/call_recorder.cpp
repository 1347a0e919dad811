// The recording point on the simulated machine. Every call of the program enters the
// machine's gate once, as it begins; the gate hands it to the recorder that the simulated
// process registered, with its name and arguments, "made to fail" when the machine makes it
// fail. Calls of other simulated processes, and the machine's own inner calls, are not handed.
#include "platform/call_recorder.h"

#include <vector>

#include "platform/sim/processes.h"
#include "platform/sim/recorded_calls.h"

namespace platform {
namespace {

// A recorder and the simulated process whose calls it is handed.
struct Registration {
    CallRecorder* recorder = nullptr;
    std::uint32_t process = 0;
};

// The registrations in force, the latest last: registrations nest (a program run inside
// another's wait registers its own and gives the caller's back), so giving back the one below
// the latest also gives back its process.
std::vector<Registration>& Registrations() {
    static std::vector<Registration> registrations(1);
    return registrations;
}

// The code page's character tests, made for every character of every name, are left out,
// as on Windows.
bool LeftOut(const std::string& call) {
    return call == "AnsiCodePage" || call == "IsLeadByte" || call == "LowerCase";
}

} // namespace

CallRecorder* SetCallRecorder(CallRecorder* recorder) {
    std::vector<Registration>& registrations = Registrations();
    CallRecorder* before = registrations.back().recorder;
    if (registrations.size() > 1 && registrations[registrations.size() - 2].recorder == recorder) {
        registrations.pop_back();
    } else {
        const bool machine = sim::Machine::HasActive();
        registrations.push_back(
            {recorder, machine ? sim::Machine::Active().Processes().current : 0});
    }
    return before;
}

} // namespace platform

namespace sim {

void HandToRecorder(Machine& machine, const Machine::PlatformCall& call) {
    const platform::Registration& registered = platform::Registrations().back();
    platform::CallRecorder* recorder = registered.recorder;
    if (recorder == nullptr || machine.Processes().current != registered.process ||
        platform::LeftOut(call.name) || !recorder->Recording())
        return;
    platform::RecordedCall recorded;
    recorded.name = call.name;
    recorded.arguments = "\"" + *call.argument + "\"";
    if (!call.second->empty())
        recorded.arguments += ", \"" + *call.second + "\"";
    recorded.end = call.failed ? platform::CallEnd::MadeToFail : platform::CallEnd::Succeeded;
    recorder->Returned(recorded);
}

void TellRecorderReplaced(Machine& machine) {
    const platform::Registration& registered = platform::Registrations().back();
    if (registered.recorder != nullptr && machine.Processes().current == registered.process)
        registered.recorder->Replaced();
}

} // namespace sim
