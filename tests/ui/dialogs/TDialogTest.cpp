/*
 * Builds TDialog with different constructor arguments and checks what the user sees and what exec
 * returns. The layout suite reads child widgets found by object name, while the tests below it
 * play answers inside the dialog's own event loop. Because exec blocks, an answer has to be
 * registered with AnswerNextDialog before the call. The plug suite drives timerUSB with scripted
 * port counts; the counter behind it is static, so TDialogTest clears it after a test.
 */
#include "ui/dialogs/TDialog.h"

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include "DialogsFixture.h"
#include "support/ProgramLook.h"

namespace {
struct TLayoutCase
{
    const char* name;
    bool hidePositive;
    int buttonMode;
    int editMode;
    bool positiveShown;
    bool negativeShown;
    bool inputShown;
    bool inputEnabled;
    int height;
    // The two left edges are compared for hidden buttons too, so a row must give the position a
    // hidden button was moved to.
    int positiveLeft;
    int negativeLeft;
    // The two texts are compared only while their button is shown; an empty string marks a hidden
    // button, not an empty caption.
    const char* positiveText;
    const char* negativeText;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name on a
// failure instead of its raw bytes.
void PrintTo(const TLayoutCase& row, std::ostream* os) { *os << row.name; }

// The steps add up. Button mode 3 hides the negative button and moves the positive one from 225 to
// 129; hidePositive hides the positive one and moves the negative one from 40 to 129. With both,
// nothing is left to press and both edges read 129. Edit mode 1 hides the input row, yet only
// button mode 0 disables it, hence the rows where it is hidden but enabled.
const TLayoutCase kLayoutCases[] = {
    {"YesNoWithoutInput", false, 0, 1, true, true, false, false, 167, 225, 40, "YES", "NO"},
    {"ApplyCancelWithInput", false, 1, 0, true, true, true, true, 191, 225, 40, "APPLY", "CANCEL"},
    {"NoButtonsKeepsInput", false, 2, 0, false, false, true, true, 191, 225, 40, "", ""},
    {"ApplyAloneCentred", false, 3, 0, true, false, true, true, 191, 129, 40, "APPLY", ""},
    {"HiddenPositiveCentresNegative", true, 1, 1, false, true, false, true, 167, 225, 129, "", "CANCEL"},
    {"HiddenPositiveAndApplyAloneShowNothing", true, 3, 1, false, false, false, true, 167, 129, 129, "", ""},
    {"UnknownModeKeepsDesignTexts", false, 7, 0, true, true, true, true, 191, 225, 40, "APLICAR", "CANCELAR"},
};

class TDialogLayoutTest : public DialogsFixture, public ::testing::WithParamInterface<TLayoutCase>
{
};

TEST_P(TDialogLayoutTest, ConstructorStepsOverrideEachOtherInOrder)
{
    const TLayoutCase& row = GetParam();
    TDialog dialog(nullptr, row.hidePositive, row.buttonMode, row.editMode);
    // Needed before the checks below, since a child's isVisible stays false until its window is
    // shown.
    dialog.show();
    auto* positive = dialog.findChild<QPushButton*>(QStringLiteral("ButtonPositive"));
    auto* negative = dialog.findChild<QPushButton*>(QStringLiteral("ButtonNegative"));
    auto* panel = dialog.findChild<QWidget*>(QStringLiteral("pnlAuxedt"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("LabelEdit"));
    EXPECT_EQ(positive->isVisible(), row.positiveShown);
    EXPECT_EQ(negative->isVisible(), row.negativeShown);
    EXPECT_EQ(panel->isVisible(), row.inputShown);
    EXPECT_EQ(label->isVisible(), row.inputShown);
    EXPECT_EQ(panel->isEnabled(), row.inputEnabled);
    EXPECT_EQ(dialog.height(), row.height);
    EXPECT_EQ(positive->x(), row.positiveLeft);
    EXPECT_EQ(negative->x(), row.negativeLeft);
    EXPECT_EQ(positive->y(), negative->y());
    // Hiding the input row lifts the buttons by 43, from 140 to 97, while the dialog loses only 24
    // in height, from 191 to 167.
    EXPECT_EQ(positive->y(), row.editMode == 1 ? 97 : 140);
    if (row.positiveShown) {
        EXPECT_EQ(positive->text(), QString::fromUtf8(row.positiveText));
    }
    if (row.negativeShown) {
        EXPECT_EQ(negative->text(), QString::fromUtf8(row.negativeText));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TDialogLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

class TDialogTest : public DialogsFixture
{
protected:
    void TearDown() override
    {
        // The plug tests install a lambda that refers to locals of the test body. Those are gone
        // by now, so the counter must not outlive the test.
        TDialog::SetPortCounter({});
        DialogsFixture::TearDown();
    }
};

TEST_F(TDialogTest, AnsweredThroughItsButtonsAndCloseBox)
{
    TDialog typed(nullptr, false, 1, 0);
    typed.SetTextIds(2022, 2027, 40);
    // A preset text shows that typing replaces the content: the result is 0815, not 10815. The
    // leading zero survives because the input is handled as text.
    typed.SetInputText(QStringLiteral("1"));
    TestSupport::AnswerNextDialog(
        {TestSupport::Type(QStringLiteral("0815")), TestSupport::Press(QStringLiteral("APPLY"))});
    EXPECT_EQ(typed.exec(), TDialog::kResultPositive);
    EXPECT_EQ(typed.GetInputText(), QStringLiteral("0815"));
    EXPECT_EQ(typed.windowTitle(), QStringLiteral("Device password"));
    EXPECT_EQ(typed.findChild<QLabel*>(QStringLiteral("LabelEdit"))->text(), QStringLiteral("Password:"));

    TDialog declined(nullptr, false, 0, 1);
    // Press is given an object name here and a caption above.
    TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))});
    EXPECT_EQ(declined.exec(), TDialog::kResultNegative);

    TDialog closed(nullptr, true, 3, 1); // no button at all: only the close box ends it
    TestSupport::AnswerNextDialog({TestSupport::CloseWindow()});
    EXPECT_EQ(closed.exec(), TDialog::kResultNegative);
}

TEST_F(TDialogTest, AnOwnerInADisabledAreaLeavesTheDialogUsable)
{
    // A screen that disables itself while it fills and reports a failed read from there.
    QWidget window;
    auto* screen = new QWidget(&window);
    window.show();
    screen->setEnabled(false);
    TDialog notice(screen, false, 3, 1);
    // The dialog is attached to the top-level window instead of the screen it was given, so the
    // screen's disabled state cannot pass down to it.
    EXPECT_EQ(notice.parentWidget(), &window);
    bool enabled = false;
    const auto answer = TestSupport::AnswerNextDialog({TestSupport::Inspect([&](QWidget* dialog) {
        enabled = dialog->isEnabled();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ButtonPositive")), Qt::LeftButton);
        // If the click was dropped, the dialog is still open and exec would block; done lets the
        // test fail instead of hang.
        if (dialog->isVisible()) {
            static_cast<QDialog*>(dialog)->done(0);
        }
    })});
    EXPECT_EQ(notice.exec(), TDialog::kResultPositive);
    EXPECT_TRUE(answer->Finished());
    EXPECT_TRUE(enabled);
}

TEST_F(TDialogTest, LiteralTextsAreTranslatedButLinesAreNot)
{
    TDialog dialog(nullptr, false, 1, 0);
    auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
    // SetTexts looks the Portuguese literals up and shows their English texts, while SetTextLines
    // joins its lines with a newline and leaves Cancelar as it is.
    dialog.SetTexts(QStringLiteral("Atenção"), QStringLiteral("Cancelar"), QStringLiteral("Senha:"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Warning"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Cancel"));
    dialog.SetTextLines(QStringLiteral("Atenção"), {QStringLiteral("Cancelar"), QStringLiteral("two")}, {});
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Cancelar\ntwo"));
}

TEST_F(TDialogTest, TheMessageReadsAsTextNotAsAnInputField)
{
    const TestSupport::ProgramLook look;
    ASSERT_TRUE(look.Loaded());
    TDialog dialog(nullptr, false, 0, 0);
    dialog.SetTextIds(1431, 1439, 0);
    dialog.show();
    // Handles the events posted by showing the dialog before its geometry is read.
    QCoreApplication::processEvents();
    auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
    ASSERT_NE(memo, nullptr);
    // A field's border and padding would frame the message: the text stands on the dialog itself.
    EXPECT_EQ(memo->contentsRect(), memo->rect());
}

TEST_F(TDialogTest, ALongMessageIsShownWholeAndPushesTheButtonsDown)
{
    // Six lines where the memo has room for three: without growing it shows a scroll bar.
    TDialog dialog(nullptr, false, 1, 0);
    dialog.SetTextLines(QStringLiteral("Orvalis"),
                        {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                         QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six")},
                        QStringLiteral("Password:"));
    dialog.show();
    QCoreApplication::processEvents();
    auto* memo = dialog.findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
    auto* positive = dialog.findChild<QPushButton*>(QStringLiteral("ButtonPositive"));
    auto* panel = dialog.findChild<QWidget*>(QStringLiteral("pnlAuxedt"));
    // A maximum of 0 means that there is nothing to scroll, so the whole text fits into the memo.
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
    EXPECT_GT(panel->y(), memo->geometry().bottom());
    EXPECT_GT(positive->y(), panel->geometry().bottom());
    EXPECT_GE(dialog.height(), positive->geometry().bottom());

    // Shown again, the fitted dialog keeps its size.
    const int height = dialog.height();
    // A fit that added the missing height at each show would make the dialog taller the second
    // time.
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.height(), height);
}

// The USB wait: the port counts the timer sees, one step per count.
struct TPlugCase
{
    const char* name;
    QList<int> counts; // after the count at creation (2)
    bool closes;
};

void PrintTo(const TPlugCase& row, std::ostream* os) { *os << row.name; }

// The wait starts from a count of 2 and needs to see 1 and then 2 again. In 3, 3, 2, 3 the count
// drops by one but never below the starting value; in 1, 0, 1 it comes back only to 1. Both leave
// the dialog open.
const TPlugCase kPlugCases[] = {
    {"UnplugAndReplug", {2, 1, 1, 2}, true},
    {"AnotherDeviceFirst", {3, 3, 2, 3}, false},
    {"UnplugTwoAndReplugOne", {1, 0, 1}, false},
    {"NothingHappens", {2, 2, 2}, false},
};

class TDialogPlugTest : public TDialogTest, public ::testing::WithParamInterface<TPlugCase>
{
};

TEST_P(TDialogPlugTest, WaitEndsOnlyWhenTheCountIsBackAfterOneFewer)
{
    QList<int> counts = GetParam().counts;
    int calls = 0;
    TDialog::SetPortCounter([&] {
        ++calls;
        if (calls == 1) {
            return 2; // at creation
        }
        // The last count is never removed, so it repeats for as long as the timer asks and the
        // list cannot run empty.
        return counts.size() > 1 ? counts.takeFirst() : counts.constFirst();
    });
    TDialog dialog(nullptr, true, 2, 1);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    // The wait below ends when the dialog finishes or after enough calls. With four counts that is
    // 15 calls: one at creation, four from the list and ten repeats of the last.
    dialog.timerUSB->start();
    // Long enough for the timer to have seen every count several times.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return calls > GetParam().counts.size() + 10 || !finished.isEmpty(); }, 30000));
    if (GetParam().closes) {
        ASSERT_EQ(finished.size(), 1);
        // The spy keeps the signal's arguments: the first index picks the emission, the second its
        // result code.
        EXPECT_EQ(finished.at(0).at(0).toInt(), TDialog::kResultPositive);
        EXPECT_FALSE(dialog.timerUSB->isActive());
    } else {
        // Has to be checked before close, which finishes the dialog itself.
        EXPECT_TRUE(finished.isEmpty());
        dialog.close(); // the close box ends the wait
        EXPECT_FALSE(dialog.timerUSB->isActive());
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, TDialogPlugTest, ::testing::ValuesIn(kPlugCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
