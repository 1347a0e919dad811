// The program's message box: caption, icons, and the user's answers.
#include <gtest/gtest.h>

#include "common/app_message_box.h"
#include "platform/message_box.h"
#include "platform/sim/machine.h"

using namespace platform;

TEST(AppMessageBox, AnIconIsAddedOnlyWhereTheTypeNamesNone) {
    sim::Machine machine;
    // Each pair is the type passed and the type expected on the box; the last two are expected
    // unchanged.
    const std::vector<std::pair<unsigned, unsigned>> cases = {
        {kMbOk, kMbOk | kMbIconExclamation},    {kMbOkCancel, kMbOkCancel | kMbIconExclamation},
        {kMbYesNo, kMbYesNo | kMbIconQuestion}, {kMbYesNoCancel, kMbYesNoCancel | kMbIconQuestion},
        {kMbYesNo | 0x40, kMbYesNo | 0x40},     {kMbOk | 0x10, kMbOk | 0x10},
    };
    for (const auto& [given, shown] : cases) {
        common::AfxMessageBox("text", given);
        EXPECT_EQ(machine.system.messageBoxes.back().type, shown) << given;
        // Every box carries the program's caption, whatever its type.
        EXPECT_EQ(machine.system.messageBoxes.back().caption, "Pictorva Setup");
    }
}

TEST(AppMessageBox, AnswersComeFromTheUserInOrderThenTheFirstButton) {
    sim::Machine machine;
    // Queued answers are used one per box in order; once they run out, a box returns its first
    // button.
    machine.system.messageBoxAnswers = {kIdNo, kIdCancel};
    EXPECT_EQ(common::AfxMessageBox("a", kMbYesNo), kIdNo);
    EXPECT_EQ(common::AfxMessageBox("b", kMbOkCancel), kIdCancel);
    // The queue is empty here, so YesNo yields Yes and OK yields OK.
    EXPECT_EQ(common::AfxMessageBox("c", kMbYesNo), kIdYes);
    EXPECT_EQ(common::AfxMessageBox("d", kMbOk), kIdOk);
    // Every box shown is recorded, answered from the queue or not.
    ASSERT_EQ(machine.system.messageBoxes.size(), 4u);
    EXPECT_EQ(machine.system.messageBoxes[2].text, "c");
}
