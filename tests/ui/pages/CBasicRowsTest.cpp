// The basic page's rows: which row a register gets and how high, the combo's drop-down, the keys an
// edit takes, and what an edit reports when it is left.
#include "ui/pages/CBasicRows.h"

#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include "logic/ConversionFixture.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameCbb.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameRadioButton.h"

namespace {
using CBasicRows::TRowKind;

// One row of the kind table: an option count with the kind and the panel height expected for it.
struct TKindCase
{
    qsizetype options;
    TRowKind kind;
    // Height of the whole panel. For radio buttons it depends on the option count, for the other
    // two kinds it stays at 70.
    int panelHeight;
};

TEST(CBasicRowsTest, RowKindAndPanelHeightFollowTheOptionCount)
{
    // Covers both sides of the two boundaries: no options gives an edit, 1 to 4 a radio group, 5
    // and more a combo. The radio heights follow 30 + 30 per option, so 3 options give 120 and 4
    // give 150.
    const TKindCase cases[] = {{0, TRowKind::Edit, 70},         {1, TRowKind::RadioButton, 60},
                               {3, TRowKind::RadioButton, 120}, {4, TRowKind::RadioButton, 150},
                               {5, TRowKind::Cbb, 70},          {12, TRowKind::Cbb, 70}};
    for (const TKindCase& row : cases) {
        EXPECT_EQ(CBasicRows::KindForOptionCount(row.options), row.kind) << row.options;
        // The height is asked for the expected kind, not for the one just computed, so a wrong
        // kind does not also show up as a wrong height.
        EXPECT_EQ(CBasicRows::PanelHeight(row.kind, row.options), row.panelHeight) << row.options;
    }
}

TEST(CBasicRowsTest, DropDownGrowsByFiftyUpToThreeHundred)
{
    // Seven options would need 350 at 50 each, but growth ends at 300; five options stay below
    // that and get their full 250.
    EXPECT_EQ(CBasicRows::DropDownHeight(0, 7), 300);
    EXPECT_EQ(CBasicRows::DropDownHeight(0, 5), 250);
    // The limit is compared before a step is added, not after. 280 is below 300, so one step makes
    // 330; the second option then finds the limit passed and adds nothing. A result can therefore
    // lie above 300.
    EXPECT_EQ(CBasicRows::DropDownHeight(280, 2), 330); // one step from below the limit, then no more
}

struct TKeyCase
{
    const char* name;
    const char* text;
    char key;
    bool textMode;
    // True when the filter must hand the key back unchanged, false when it must return
    // kRefusedKey.
    bool passes;
    // Rows that leave this out are plain values; the address rows set it to get the point accepted
    // and letters refused.
    int valueType = CRegisterRows::kValuePlain;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TKeyCase& row, std::ostream* os) { *os << row.name; }

// Numeric mode refuses a second separator or a second minus wherever the first one stands. Text
// mode lets the minus repeat but still takes the separator once: "a,b" refuses another comma,
// "a-b" takes another minus.
const TKeyCase kKeyCases[] = {
    {"DigitNumeric", "12", '3', false, true},
    {"LetterNumeric", "12", 'a', false, false},
    {"BlankNumeric", "12", ' ', false, false},
    {"SeparatorNumeric", "12", ',', false, true},
    {"SecondSeparatorNumeric", "1,2", ',', false, false},
    {"MinusNumeric", "12", '-', false, true},
    {"SecondMinusAnywhereNumeric", "1-2", '-', false, false},
    {"LetterText", "ab", 'c', true, true},
    {"BlankText", "ab", ' ', true, true},
    {"PunctuationText", "ab", '?', true, false},
    {"SecondMinusText", "a-b", '-', true, true},
    {"SecondSeparatorText", "a,b", ',', true, false},
    {"AddressPointsText", "10.1.2", '.', true, true, CRegisterRows::kValueIpv4},
    {"AddressLetterText", "10.1.2", 'a', true, false, CRegisterRows::kValueIpv4},
};

class CBasicRowsKeyTest : public ::testing::TestWithParam<TKeyCase>
{
};

TEST_P(CBasicRowsKeyTest, FiltersTypedKeys)
{
    const TKeyCase& row = GetParam();
    const QChar key = QLatin1Char(row.key);
    // The separator is passed in as a comma, so the outcome does not depend on the locale of the
    // machine running the test.
    const QChar result =
        CBasicRows::FilterKey(key, QLatin1String(row.text), row.textMode, row.valueType, QLatin1Char(','));
    EXPECT_EQ(result, row.passes ? key : CRegisterRows::kRefusedKey);
}

// The name function turns the row's name into part of the test name. gtest requires these names to
// be unique within the suite and to hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Keys, CBasicRowsKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TFrameEditTest, TypedTextIsKeptToOneMinusInFrontAndReportedOnceWhenLeft)
{
    // Declared before the row, so it outlives it: locals are destroyed in reverse order, and the
    // sink writes into this list by reference.
    QList<int64_t> reported;
    CBasicRows::TRowSink sink;
    sink.value = [&reported](const std::shared_ptr<RegisterIdentification>&, int64_t value) {
        reported.append(value);
        return true;
    };
    TFrameEdit row(nullptr, std::make_shared<RegisterIdentification>(QStringLiteral("HR_PLAIN")), false,
                   sink);
    row.show();
    row.edtValue->setFocus();
    row.ShowText(QString());
    // Traced key by key: 1 is taken, x and the blank are refused, the minus passes the key filter
    // because the text has none yet but is removed again for standing behind a digit, and 2 is
    // appended, leaving "12".
    QTest::keyClicks(row.edtValue, QStringLiteral("1x -2"));
    EXPECT_EQ(row.edtValue->text(), QStringLiteral("12"))
        << "letters and blanks refused, the minus taken out";
    EXPECT_TRUE(reported.isEmpty()) << "nothing is reported while typing";
    // Return counts as leaving the edit, so the value is reported without moving the focus to
    // another widget.
    QTest::keyClick(row.edtValue, Qt::Key_Return);
    EXPECT_EQ(reported, QList<int64_t>{12});

    // Selecting everything lets a single Backspace empty the edit. Return then has to turn the
    // empty text into a shown 0 and report that 0 as a change from 12.
    row.edtValue->selectAll();
    QTest::keyClick(row.edtValue, Qt::Key_Backspace);
    QTest::keyClick(row.edtValue, Qt::Key_Return);
    EXPECT_EQ(row.edtValue->text(), QStringLiteral("0")) << "an emptied edit shows 0";
    EXPECT_EQ(reported, (QList<int64_t>{12, 0}));

    // Shown by the program: leaving reports nothing.
    row.ShowText(QStringLiteral("7"));
    QTest::keyClick(row.edtValue, Qt::Key_Return);
    EXPECT_EQ(reported.size(), 2);
}

TEST(TFrameEditTest, TextModeTakesLettersAndBlanksAndReportsTheText)
{
    QStringList texts;
    CBasicRows::TRowSink sink;
    // The text callback is the one set here, since a row in text mode reports its string and not a
    // number.
    sink.text = [&texts](const std::shared_ptr<RegisterIdentification>&, const QString& text) {
        texts << text;
        return true;
    };
    TFrameEdit row(nullptr, std::make_shared<RegisterIdentification>(QStringLiteral("VR_TAG")), true, sink);
    row.show();
    row.edtValue->setFocus();
    row.ShowText(QString());
    // The blank is kept in text mode while the question mark is refused, so seven typed keys give
    // the six characters of "Tank 1".
    QTest::keyClicks(row.edtValue, QStringLiteral("Tank 1?"));
    QTest::keyClick(row.edtValue, Qt::Key_Return);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Tank 1")});
}

TEST(TFrameCbbTest, TypingAndTheWheelChangeNothing)
{
    int reports = 0;
    CBasicRows::TRowSink sink;
    sink.value = [&reports](const std::shared_ptr<RegisterIdentification>&, int64_t) {
        ++reports;
        return true;
    };
    TFrameCbb row(nullptr, std::make_shared<RegisterIdentification>(QStringLiteral("HR_TYPE")), sink);
    // Five options are the smallest number for which KindForOptionCount chooses a combo.
    for (const char* option : {"a", "b", "c", "d", "e"}) {
        row.AddOption(QLatin1String(option));
    }
    // Starts on "b", away from both ends of the list, so a step in either direction would be
    // visible as another index.
    row.SetItemIndex(1);
    row.show();
    row.cbbOptions->setFocus();
    QTest::keyClicks(row.cbbOptions, QStringLiteral("dc"));
    // An angle delta of -120 is one wheel notch downwards, which would move an ordinary combo box
    // from index 1 to 2.
    QWheelEvent wheel(QPointF(5, 5), row.cbbOptions->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once and does not take ownership, so the event may live on the stack
    // and the checks below already see its effect.
    QCoreApplication::sendEvent(row.cbbOptions, &wheel);
    EXPECT_EQ(row.cbbOptions->currentIndex(), 1);
    EXPECT_EQ(reports, 0);
}

class CBasicRowsValueTest : public ConversionFixture::TConversionTest
{
};

TEST_F(CBasicRowsValueTest, OptionGroupsAndCombosReportTheOptionsValue)
{
    using namespace ConversionFixture;
    // The options are given as pairs of value and text. Their order sets the index, so index 1 is
    // "Mid" with the value 20.
    ConversionFixture::UseDevice(
        {Physical(QStringLiteral("HR_LEVEL"), WithOptions({"10", "Low", "20", "Mid", "30", "High"}))});
    EXPECT_EQ(CBasicRows::OptionValue(QStringLiteral("HR_LEVEL"), 0), 10);
    EXPECT_EQ(CBasicRows::OptionValue(QStringLiteral("HR_LEVEL"), 2), 30);
    // Index 3 is one past the last option. It gives no value at all, which a caller can tell from
    // a real option value of 0.
    EXPECT_FALSE(CBasicRows::OptionValue(QStringLiteral("HR_LEVEL"), 3).has_value());

    QList<int64_t> reported;
    CBasicRows::TRowSink sink;
    sink.value = [&reported](const std::shared_ptr<RegisterIdentification>&, int64_t value) {
        reported.append(value);
        return true;
    };
    TFrameRadioButton group(nullptr, std::make_shared<RegisterIdentification>(QStringLiteral("HR_LEVEL")),
                            sink);
    // Added in the order of the register's own options, because the button's index is what leads
    // back to the value.
    for (const char* option : {"Low", "Mid", "High"}) {
        group.AddOption(QLatin1String(option));
    }
    group.SetItemIndex(0);
    EXPECT_TRUE(reported.isEmpty()) << "a selection made by the program reports nothing";
    // Buttons are named by their index from 0, so Option1 is "Mid" and must report 20, the
    // option's value and not its index.
    group.Options->findChild<QAbstractButton*>(QStringLiteral("Option1"))->click();
    EXPECT_EQ(reported, QList<int64_t>{20});
}

TEST_F(CBasicRowsValueTest, TypedTextsAreReadWithTheRegistersDecimals)
{
    using namespace ConversionFixture;
    ConversionFixture::UseDevice({Physical(QStringLiteral("HR_SP"), WithDecimals("1"))});
    // With one decimal the register holds tenths: "12" becomes 120 and "12.5" becomes 125.
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("12")), 120);
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("12.5")), 125);
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("-3")), -30);
    // An empty text counts as 0, whereas a lone minus is not a number and gives no value.
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QString()), 0);
    EXPECT_FALSE(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("-")).has_value());
    // Replaces the device so that the same register now carries the unit " ms"; its one decimal
    // stays, so 5 is still read as 50.
    ConversionFixture::UseDevice(
        {Physical(QStringLiteral("HR_SP"), WithAffixes("", " ms", WithDecimals("1")))});
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("5 ms")), 50)
        << "digits typed into the shown text with its unit";
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("5")), 50)
        << "digits typed over the whole text";
    // Comes last because the cases above are read with a decimal point.
    UseDecimalComma();
    EXPECT_EQ(CBasicRows::TypedValue(QStringLiteral("HR_SP"), QStringLiteral("12,5")), 125);
}
} // namespace
