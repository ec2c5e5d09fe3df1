/*
 * Presses one button of TFSaveOrSend per row, or dismisses it, and compares both the exec result
 * and the choice left in the dialog.
 */
#include "ui/dialogs/TFSaveOrSend.h"

#include <QtWidgets/QPushButton>

#include "DialogsFixture.h"

namespace {
struct TChoiceCase
{
    const char* name;
    const char* button; // empty: the dialog is dismissed without a button
    int choice;
    int result;
};

void PrintTo(const TChoiceCase& row, std::ostream* os) { *os << row.name; }

// Save and Send both end with 1, so a caller has to read choice to tell them apart. Dismissing
// gives 0 and kChoiceNone, which differs from Exit with its 2.
const TChoiceCase kChoiceCases[] = {
    {"Exit", "btnExit", TFSaveOrSend::kChoiceExit, 2},
    {"Save", "btnSave", TFSaveOrSend::kChoiceSave, 1},
    {"Send", "btnSend", TFSaveOrSend::kChoiceSend, 1},
    {"Dismissed", "", TFSaveOrSend::kChoiceNone, 0},
};

class TFSaveOrSendTest : public DialogsFixture, public ::testing::WithParamInterface<TChoiceCase>
{
};

TEST_P(TFSaveOrSendTest, RecordsTheChoiceOfItsButton)
{
    TFSaveOrSend dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("btnSend"))->text(),
              QStringLiteral("Send to device..."));
    const QString button = QString::fromUtf8(GetParam().button);
    // Registered before exec, which blocks until the dialog ends.
    TestSupport::AnswerNextDialog({button.isEmpty() ? TestSupport::Reject() : TestSupport::Press(button)});
    EXPECT_EQ(dialog.exec(), GetParam().result);
    EXPECT_EQ(dialog.choice, GetParam().choice);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TFSaveOrSendTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
