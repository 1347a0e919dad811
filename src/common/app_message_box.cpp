/*
 * Shows the program's message boxes. It fills in a default icon, takes the caption from the string
 * table, and has the box owned by the window set with SetAppMessageBoxOwner when there is one.
 * Each text is recorded with its answer in the run record. The owner is process-wide state that a
 * ProcessStart resets to none at each process start.
 */
#include "common/app_message_box.h"

#include "common/process_start.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "run_report/run_record.h"

namespace common {

namespace {

constexpr unsigned kAppTitleString = 57344;

platform::WindowHandle owner = 0;
// Registers the owner's start value, so each process of a simulated run begins with no owner.
const ProcessStart noOwner([] { owner = 0; });

} // namespace

int AfxMessageBox(const std::string& text, unsigned type) {
    // Only a type with no icon bits gets one, and only for the four listed button sets; any other
    // set stays without an icon.
    if ((type & platform::kMbIconMask) == 0) {
        const unsigned buttons = type & platform::kMbTypeMask;
        if (buttons == platform::kMbOk || buttons == platform::kMbOkCancel)
            type |= platform::kMbIconExclamation;
        else if (buttons == platform::kMbYesNo || buttons == platform::kMbYesNoCancel)
            type |= platform::kMbIconQuestion;
    }
    const std::string caption = platform::LoadResourceString(kAppTitleString);
    const int answer = owner != 0 ? platform::ShowOwnedMessageBox(owner, text, caption, type)
                                  : platform::ShowMessageBox(text, caption, type);
    // The text is recorded after the box closes, together with the answer chosen.
    run_report::RecordMessage(text, answer);
    return answer;
}

int AfxMessageBox(unsigned stringId, unsigned type) {
    return AfxMessageBox(platform::LoadResourceString(stringId), type);
}

void SetAppMessageBoxOwner(platform::WindowHandle window) {
    owner = window;
}

platform::WindowHandle AppMessageBoxOwner() {
    return owner;
}

} // namespace common
