// The register row's wiring: one editor per kind, refused keys never reach the edit, the password eye,
// the option list closed to the keyboard, a choice that was not applied returning, and an option longer
// than the value column.
#include "ui/pages/TFrameRegisterList.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/pages/CRegisterRows.h"

namespace {
// Drives one register row, TFrameRegisterList, through its public widgets and handlers and checks
// what a user would see. The tests build a frame without a parent, attach its change handlers
// where typing or choosing must have an effect, and read the widgets back. Option lists are filled
// before the handlers are attached, and appliedIndex holds the option a choice falls back to, with
// -1 for none. The drawing tests show the frame first, render a widget to an image and look at its
// pixels. Translations and style sheets loaded for one test are undone by scope guards.
struct TEditorCase
{
    // Becomes the last part of the generated test name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    bool hasOptions;
    // In the table, 3 brings the time editor, 1 an address in the plain edit, and 0 the plain edit
    // or, with options, the list.
    int valueType;
    bool hideText;
    // Expected visibility of the three editors. Exactly one of combo, time and edit is true in
    // each row of the table.
    bool combo;
    bool time;
    bool edit;
    // Expected typing limit. The constructor is given 8 in each case, yet an address must allow
    // 15, the length of 255.255.255.255.
    int maxLength;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TEditorCase& row, std::ostream* os) { *os << row.name; }

// The password case is the plain kind with hideText set: it keeps the same edit and limit and adds
// the eye.
const TEditorCase kEditorCases[] = {
    {"Options", true, 0, false, true, false, false, 8},  {"Hour", false, 3, false, false, true, false, 8},
    {"Plain", false, 0, false, false, false, true, 8},   {"Ipv4", false, 1, false, false, false, true, 15},
    {"Password", false, 0, true, false, false, true, 8},
};

class RowEditorTest : public ::testing::TestWithParam<TEditorCase>
{
};
} // namespace

TEST_P(RowEditorTest, ShowsExactlyOneEditor)
{
    const TEditorCase& row = GetParam();
    // The 4 is the row's tag, read back below from the frame and from the edit's property; the
    // last argument is the typing limit.
    TFrameRegisterList frame(nullptr, row.hasOptions, 4, row.valueType == 1, row.valueType, row.hideText, 8);
    // The frame is not shown here, so isVisible() would be false for each editor. isVisibleTo()
    // tells what would appear once the frame is shown.
    EXPECT_EQ(frame.cbbTeste->isVisibleTo(&frame), row.combo);
    EXPECT_EQ(frame.edtTime->isVisibleTo(&frame), row.time);
    EXPECT_EQ(frame.edtValue->isVisibleTo(&frame), row.edit);
    EXPECT_EQ(frame.imgPassword->isVisibleTo(&frame), row.hideText);
    EXPECT_EQ(frame.TypingLimit(), row.maxLength);
    EXPECT_EQ(frame.appliedIndex, -1);
    EXPECT_EQ(frame.Tag(), 4);
    EXPECT_EQ(frame.edtValue->property("tag").toInt(), 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RowEditorTest, ::testing::ValuesIn(kEditorCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TFrameRegisterListTest, RefusedKeysDoNotReachTheEdit)
{
    TFrameRegisterList frame(nullptr, false, 0, false, 0, false, 8);
    frame.show();
    // The minus is removed by a change handler, so the handlers must be attached before the keys
    // are sent.
    frame.AttachChangeHandlers();
    QTest::keyClicks(frame.edtValue, QStringLiteral("5a-"));
    // The letter is refused; the minus typed after the digit is taken out by the change handler.
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("5"));
}

TEST(TFrameRegisterListTest, LimitStopsTypingButNotTheShownValue)
{
    TFrameRegisterList frame(nullptr, false, 0, false, 0, false, 8);
    frame.show();
    frame.AttachChangeHandlers();
    // Nine digits set by code pass the limit of 8 whole, so a long value held by a register is
    // displayed uncut.
    frame.edtValue->setText(QStringLiteral("305419896"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("305419896"));

    frame.edtValue->setFocus();
    // Puts the cursor behind the last digit without selecting anything. Typing over a selection
    // would free room and defeat the check.
    frame.edtValue->end(false);
    QTest::keyClicks(frame.edtValue, QStringLiteral("7"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("305419896")) << "no room left to type";
    // Two backspaces turn 305419896 into 3054198, seven digits. One place is left, so of "12" only
    // the 1 goes in.
    QTest::keyClick(frame.edtValue, Qt::Key_Backspace);
    QTest::keyClick(frame.edtValue, Qt::Key_Backspace);
    QTest::keyClicks(frame.edtValue, QStringLiteral("12"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("30541981"));

    // Typing replaces the selection, so all eight places are free again and the ninth and tenth
    // digits are dropped.
    frame.edtValue->selectAll();
    QTest::keyClicks(frame.edtValue, QStringLiteral("1234567890"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("12345678"));

    // Two digits leave six places, so of the ten pasted digits only 345678 is taken.
    frame.edtValue->setText(QStringLiteral("12"));
    frame.edtValue->end(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("3456789012"));
    QTest::keyClick(frame.edtValue, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("12345678")) << "a paste fills the room left";
}

TEST(TFrameRegisterListTest, EmptyEditsBecomeZeroOnLeaving)
{
    TFrameRegisterList number(nullptr, false, 0, false, 0, false, 8);
    number.edtValueExit();
    EXPECT_EQ(number.edtValue->text(), QStringLiteral("0"));
    TFrameRegisterList address(nullptr, false, 0, true, 1, false, 8);
    address.edtValueExit();
    EXPECT_EQ(address.edtValue->text(), QStringLiteral("0.0.0.0"));
    TFrameRegisterList time(nullptr, false, 0, false, 3, false, 8);
    // Cleared by hand so that the exit handler meets an empty text, whatever a new time editor
    // starts with.
    time.edtTime->clear();
    time.edtTimeExit();
    EXPECT_EQ(time.edtTime->text(), QStringLiteral("00:00"));
}

TEST(TFrameRegisterListTest, PasswordEyeTogglesTheMask)
{
    CAppearance::SetProgramFolder(QStringLiteral(ORVALIS_BIN_DIR));
    // The program folder and the translations are shared by the whole test program. The guard
    // resets them even when an ASSERT below returns early.
    const auto restore = qScopeGuard([] {
        CAppearance::SetProgramFolder(QString());
        CTranslationController::ClearTranslations();
    });
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // If both texts were the same, for example because neither was loaded, the name checks below
    // would pass without the eye changing anything.
    ASSERT_NE(CTranslationController::GetText(3625), CTranslationController::GetText(3626));
    TFrameRegisterList frame(nullptr, false, 0, true, 0, true, 8);
    EXPECT_EQ(frame.edtValue->echoMode(), QLineEdit::Password);
    // A picture, never the picture's name, and what a click does in words.
    EXPECT_EQ(frame.imgPassword->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(frame.imgPassword->icon().isNull());
    EXPECT_EQ(frame.imgPassword->accessibleName(), CTranslationController::GetText(3625));
    QTest::mouseClick(frame.imgPassword, Qt::LeftButton);
    EXPECT_EQ(frame.edtValue->echoMode(), QLineEdit::Normal);
    // The button's text carries the name of its state, eyeClose while the password is readable and
    // eyeOpen while it is masked. The icon-only style checked above keeps that name from being
    // drawn.
    EXPECT_EQ(frame.imgPassword->text(), QStringLiteral("eyeClose"));
    EXPECT_EQ(frame.imgPassword->accessibleName(), CTranslationController::GetText(3626));
    QTest::mouseClick(frame.imgPassword, Qt::LeftButton);
    EXPECT_EQ(frame.edtValue->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame.imgPassword->text(), QStringLiteral("eyeOpen"));
    EXPECT_EQ(frame.imgPassword->toolTip(), CTranslationController::GetText(3625));
}

TEST(TFrameRegisterListTest, OptionListIgnoresTheKeyboardAndReturnsToTheAppliedOption)
{
    TFrameRegisterList frame(nullptr, true, 0, false, 0, false, 8);
    frame.cbbTeste->addItems({QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Auto")});
    frame.cbbTeste->setCurrentIndex(1);
    // The current and the applied option are both set before the handlers are attached, so setting
    // them up does not count as a choice.
    frame.appliedIndex = 1;
    frame.AttachChangeHandlers();
    frame.show();
    frame.cbbTeste->setFocus();
    // On an ordinary combo box the Down key would move from index 1 to index 2.
    QTest::keyClick(frame.cbbTeste, Qt::Key_Down);
    EXPECT_EQ(frame.cbbTeste->currentIndex(), 1);
    frame.cbbTeste->setCurrentIndex(2);
    EXPECT_EQ(frame.pnlCbb->text(), QStringLiteral("Auto"));
    // The label follows the choice at once, but the return to appliedIndex comes later. qWaitFor
    // keeps the event loop running, so the row can go back to 1 by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (frame.cbbTeste->currentIndex()) == (1); }, 5000));
}

namespace {
/// Whether any pixel of the image's columns [left, right) is darker than the label's white face.
bool HasInk(const QImage& image, int left, int right)
{
    // The range is clamped to the image, so a caller may pass columns beyond either edge. An empty
    // range finds no ink.
    for (int x = std::max(0, left); x < std::min(image.width(), right); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // Black text has a grey value near 0 and the white face 255. Pale smoothing pixels at
            // 160 or above do not count as ink.
            if (qGray(image.pixel(x, y)) < 160) {
                return true;
            }
        }
    }
    return false;
}
} // namespace

TEST(TFrameRegisterListTest, AnOptionWiderThanTheColumnEndsInAnEllipsisAndTheOpenListShowsItWhole)
{
    const QString longOption = QStringLiteral("Reprendre le segment au début du programme en cours");
    TFrameRegisterList frame(nullptr, true, 0, false, 0, false, 8);
    frame.cbbTeste->addItems({QStringLiteral("Arrêt"), longOption});
    // Keeps the value column narrow however wide the frame is, so the long option cannot fit.
    frame.pnlValue->setFixedWidth(220);
    frame.resize(700, TFrameRegisterList::kHeight);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Sizes the open list to its options. The width check at the end of the test depends on this
    // call.
    frame.FitOptionList();

    for (int index : {0, 1}) {
        frame.cbbTeste->setCurrentIndex(index);
        // No change handlers are attached in this test, so the label's text is set by hand.
        frame.pnlCbb->setText(frame.cbbTeste->currentText());
        QCoreApplication::processEvents();
        SCOPED_TRACE(index);
        // The label keeps the whole text; only its drawing is shortened.
        EXPECT_EQ(frame.pnlCbb->text(), frame.cbbTeste->itemText(index));
        const QImage drawn = frame.pnlCbb->grab().toImage();
        // A label no wider than its two indents has no room for text, and the pixel checks below
        // would then say nothing about the ellipsis.
        ASSERT_GT(drawn.width(), 2 * frame.pnlCbb->indent());
        EXPECT_TRUE(HasInk(drawn, 0, drawn.width()));
        // No letter is cut by the edge beside the arrow.
        EXPECT_FALSE(HasInk(drawn, drawn.width() - 2, drawn.width()));
    }
    EXPECT_GE(frame.cbbTeste->view()->minimumWidth(),
              frame.cbbTeste->view()->fontMetrics().horizontalAdvance(longOption));
}

TEST(TFrameRegisterListTest, ChosenOptionsOfAnyLengthShareOneAlignment)
{
    // One option shorter and one longer than twenty characters: the column reads the same for both.
    TFrameRegisterList frame(nullptr, true, 0, false, 0, false, 8);
    frame.cbbTeste->addItems({QStringLiteral("Off"), QStringLiteral("Resume the running segment")});
    // No option applied yet: each choice stands.
    frame.appliedIndex = -1;
    frame.AttachChangeHandlers();
    // The longer option goes first because filling an empty combo box already selects index 0.
    // Choosing 0 first would be no change, so the handler would not run and the label would stay
    // as it was.
    for (int index : {1, 0}) {
        frame.cbbTeste->setCurrentIndex(index);
        EXPECT_EQ(frame.pnlCbb->text(), frame.cbbTeste->itemText(index));
        EXPECT_EQ(frame.pnlCbb->alignment(), Qt::AlignCenter) << index;
    }
}

TEST(TFrameRegisterListTest, TheChosenOptionLeavesTheRoundedCornersOfTheComboUnderTheProgramsLook)
{
    QFile sheet(QStringLiteral(ORVALIS_BIN_DIR "/orvalis.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // The sheet applies to the whole application, so the guard on the next line takes it off again
    // for the tests that follow.
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    TFrameRegisterList frame(nullptr, true, 0, false, 0, false, 8);
    frame.cbbTeste->addItems({QStringLiteral("Thermocouple K")});
    frame.pnlCbb->setText(frame.cbbTeste->currentText());
    frame.pnlValue->setFixedWidth(220);
    frame.resize(700, TFrameRegisterList::kHeight);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();
    // Drawn on the value panel's face: the combo's corners outside its rounded edge are that face,
    // not the white of the label laid over the combo.
    const QImage drawn = frame.pnlValue->grab().toImage();
    // geometry() is in the coordinates of the combo's parent. It matches the image only while the
    // combo sits directly in pnlValue.
    const QPoint corner = frame.cbbTeste->geometry().topLeft();
    // Both points lie one pixel inside the combo's rectangle, near its upper and lower left
    // corners, where the rounded edge leaves the panel visible.
    for (const QPoint& point : {corner + QPoint(1, 1), corner + QPoint(1, frame.cbbTeste->height() - 2)}) {
        EXPECT_NE(drawn.pixel(point), qRgb(255, 255, 255)) << point.x() << "," << point.y();
    }
    // Inside the rounded edge the face is white.
    EXPECT_EQ(drawn.pixel(corner + QPoint(8, frame.cbbTeste->height() / 2 - 6)), qRgb(255, 255, 255));
}
