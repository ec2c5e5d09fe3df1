// The register row's wiring: one editor per kind, refused keys never reach the edit, the password eye,
// the option list closed to the keyboard and a choice that was not applied returning.
#include "ui/pages/TFrameRegisterList.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include "ui/pages/CRegisterRows.h"

namespace {
struct TEditorCase
{
    const char* name;
    bool hasOptions;
    int valueType;
    bool hideText;
    bool combo;
    bool time;
    bool edit;
    int maxLength;
};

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
    TFrameRegisterList frame(nullptr, row.hasOptions, 4, row.valueType == 1, row.valueType, row.hideText, 8);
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
    frame.edtValue->setText(QStringLiteral("305419896"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("305419896"));

    frame.edtValue->setFocus();
    frame.edtValue->end(false);
    QTest::keyClicks(frame.edtValue, QStringLiteral("7"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("305419896")) << "no room left to type";
    QTest::keyClick(frame.edtValue, Qt::Key_Backspace);
    QTest::keyClick(frame.edtValue, Qt::Key_Backspace);
    QTest::keyClicks(frame.edtValue, QStringLiteral("12"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("30541981"));

    frame.edtValue->selectAll();
    QTest::keyClicks(frame.edtValue, QStringLiteral("1234567890"));
    EXPECT_EQ(frame.edtValue->text(), QStringLiteral("12345678"));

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
    time.edtTime->clear();
    time.edtTimeExit();
    EXPECT_EQ(time.edtTime->text(), QStringLiteral("00:00"));
}

TEST(TFrameRegisterListTest, PasswordEyeTogglesTheMask)
{
    TFrameRegisterList frame(nullptr, false, 0, true, 0, true, 8);
    EXPECT_EQ(frame.edtValue->echoMode(), QLineEdit::Password);
    QTest::mouseClick(frame.imgPassword, Qt::LeftButton);
    EXPECT_EQ(frame.edtValue->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(frame.imgPassword->text(), QStringLiteral("eyeClose"));
    QTest::mouseClick(frame.imgPassword, Qt::LeftButton);
    EXPECT_EQ(frame.edtValue->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame.imgPassword->text(), QStringLiteral("eyeOpen"));
}

TEST(TFrameRegisterListTest, OptionListIgnoresTheKeyboardAndReturnsToTheAppliedOption)
{
    TFrameRegisterList frame(nullptr, true, 0, false, 0, false, 8);
    frame.cbbTeste->addItems({QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Auto")});
    frame.cbbTeste->setCurrentIndex(1);
    frame.appliedIndex = 1;
    frame.AttachChangeHandlers();
    frame.show();
    frame.cbbTeste->setFocus();
    QTest::keyClick(frame.cbbTeste, Qt::Key_Down);
    EXPECT_EQ(frame.cbbTeste->currentIndex(), 1);
    frame.cbbTeste->setCurrentIndex(2);
    EXPECT_EQ(frame.pnlCbb->text(), QStringLiteral("Auto"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return (frame.cbbTeste->currentIndex()) == (1); }, 5000));
}
