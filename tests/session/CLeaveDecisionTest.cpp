/*
 * Checks the decision whether a page with unsaved changes may be left, as plain functions on
 * values without any window. Runs looks at the page state first, Asks then tells whether the user
 * has to be questioned, ActionFor turns the answer into work to do, and Leaves judges the outcome
 * once that work is over. The tables walk through these stages in that order and stop where a real
 * caller would have nothing more to ask. A last test covers the steps that follow when the page is
 * left.
 */
#include "session/CLeaveDecision.h"

#include <gtest/gtest.h>

namespace {
using namespace CLeaveDecision;

// A row holds the input in its first columns and the expected results from runs onwards. When runs
// is false, action and leaves are not compared and just complete the row.
struct TLeaveCase
{
    const char* name;
    TLeaveState state;
    TAnswer answer;             ///< used when the question is asked
    bool stillUnsavedAfterward; ///< the answer's save or send did not take the changes away
    bool runs;
    bool asks;
    TAction action;
    bool leaves;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TLeaveCase& row, std::ostream* os) { *os << row.name; }

// The rows show how the four state flags work. Runs needs the first two true and the third false,
// and the fourth decides whether the question is asked. Discard leaves even though the changes are
// still there, while SaveFile and Send leave only when they are gone.
const TLeaveCase kLeaveCases[] = {
    {"RampSoakEditorOpen", {true, true, true, true}, TAnswer::Stay, true, false, false, TAction::None, false},
    {"ListPageBusy", {false, true, false, true}, TAnswer::Stay, true, false, false, TAction::None, false},
    {"ListPageSending", {true, false, false, true}, TAnswer::Stay, true, false, false, TAction::None, false},
    {"NothingChanged", {true, true, false, false}, TAnswer::Stay, false, true, false, TAction::None, true},
    {"ClosedBox", {true, true, false, true}, TAnswer::Stay, true, true, true, TAction::None, false},
    {"Discard", {true, true, false, true}, TAnswer::Discard, true, true, true, TAction::None, true},
    {"FileWritten", {true, true, false, true}, TAnswer::SaveFile, false, true, true, TAction::SaveFile, true},
    {"SaveCancelledOrFailed",
     {true, true, false, true},
     TAnswer::SaveFile,
     true,
     true,
     true,
     TAction::SaveFile,
     false},
    {"SendSucceeded", {true, true, false, true}, TAnswer::Send, false, true, true, TAction::Send, true},
    {"SendFailedOrOnlyScanning",
     {true, true, false, true},
     TAnswer::Send,
     true,
     true,
     true,
     TAction::Send,
     false},
};

class CLeaveDecisionTest : public ::testing::TestWithParam<TLeaveCase>
{
};

TEST_P(CLeaveDecisionTest, DecidesWhetherToAskAndWhetherToLeave)
{
    const TLeaveCase& row = GetParam();
    EXPECT_EQ(Runs(row.state), row.runs);
    EXPECT_EQ(Asks(row.state), row.asks);
    // No question is put in a blocked state, so the Stay in those rows is a filler and must not be
    // evaluated.
    if (!row.runs) {
        return;
    }
    // Without unsaved changes the page is left directly. Leaves is not called here, so this line
    // checks that the table agrees with itself.
    if (!row.asks) {
        EXPECT_EQ(row.leaves, true);
        return;
    }
    EXPECT_EQ(ActionFor(row.answer), row.action);
    EXPECT_EQ(Leaves(row.answer, row.stillUnsavedAfterward), row.leaves);
}

INSTANTIATE_TEST_SUITE_P(Table, CLeaveDecisionTest, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CLeaveDecisionStepsTest, AutomaticSaveAndUsageFollowTheWriteAndThePreferences)
{
    struct TRow
    {
        bool written, autoSave, usage, expectSave, expectUsage;
    };
    // Each preference controls its own step, but both need a successful write: the fourth row has
    // both preferences on and written false, and expects neither step.
    const TRow rows[] = {
        {true, true, true, true, true},      {true, true, false, true, false},
        {true, false, true, false, true},    {false, true, true, false, false},
        {false, false, false, false, false},
    };
    for (const TRow& row : rows) {
        const TLeaveSteps steps = StepsOnLeaving(row.written, row.autoSave, row.usage);
        EXPECT_EQ(steps.automaticSave, row.expectSave) << row.written << row.autoSave << row.usage;
        EXPECT_EQ(steps.queueUsage, row.expectUsage) << row.written << row.autoSave << row.usage;
    }
}
} // namespace
