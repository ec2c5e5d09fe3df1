// The Basic page of an offline KC480 (its unit shown only for input types below 7): a value that hides
// or shows a row rebuilds the rows under the same names, any other change refreshes them in place, and
// a refused value stores nothing.
#include <set>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "logic/CComposedRegisters.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "support/DialogAnswer.h"
#include "support/ProgramLook.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/pages/CBasicRows.h"
#include "ui/pages/TFrameBasicConfiguration.h"
#include "ui/pages/TFrameCbb.h"
#include "ui/pages/TFrameEdit.h"
#include "ui/pages/TFrameRadioButton.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
// This is only an upper limit: the wait ends as soon as both page flags are true.
constexpr int kBuildTimeoutMs = 60000;

class TFrameConfigurationScreenBasicTest : public ConfigurationFixture
{
protected:
    // The order matters: the device must be current before the screen loads it. The pages are not
    // taken as ready when LoadDevice() returns, so the wait runs the event loop until both flags
    // are set, and the tests can then look for rows.
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        ASSERT_TRUE(UseDevice(Model()));
        m_screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
        m_screen->LoadDevice();
        m_screen->SetPageEventsEnabled(true);
        m_screen->resize(1135, 600);
        m_screen->show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_screen->AreListPagesBuilt() && m_screen->IsBasicPageBuilt(); }, kBuildTimeoutMs));
    }
    // An armed answer that no dialog used would otherwise press a button in a later test. The
    // screen goes before the base fixture, while the configuration it was built on is still there.
    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_screen.reset();
        ConfigurationFixture::TearDown();
    }

    /// The rows shown, by name from index 0, as (name, register).
    QList<std::pair<QFrame*, QString>> Rows() const
    {
        QList<std::pair<QFrame*, QString>> rows;
        // The loop has no upper bound and stops at the first missing number, so it relies on names
        // without gaps: a row named after a gap would not be seen.
        for (int i = 0;; ++i) {
            auto* row = m_screen->BasicPage()->findChild<QFrame*>(QStringLiteral("Frame_Basic_%1").arg(i));
            if (row == nullptr) {
                return rows;
            }
            // Stays empty for a frame that is none of the three row types, so such a row is still
            // listed but matches no register.
            QString id;
            if (auto* edit = qobject_cast<TFrameEdit*>(row)) {
                id = edit->Row()->GetUniqueIdentifier();
            } else if (auto* group = qobject_cast<TFrameRadioButton*>(row)) {
                id = group->Row()->GetUniqueIdentifier();
            } else if (auto* combo = qobject_cast<TFrameCbb*>(row)) {
                id = combo->Row()->GetUniqueIdentifier();
            }
            rows.append({row, id});
        }
    }

    // Looked up afresh on each call, because a rebuild replaces the row widgets and a stored
    // pointer would not survive it.
    TFrameCbb* InputType() const
    {
        for (const auto& [row, id] : Rows()) {
            if (id == QLatin1String("HR_INPUT_TYPE")) {
                return qobject_cast<TFrameCbb*>(row);
            }
        }
        return nullptr;
    }

    /// Picks the first input type for which the unit is (or is not) shown.
    void PickInputType(bool unitShown)
    {
        TFrameCbb* combo = InputType();
        ASSERT_NE(combo, nullptr);
        for (int p = 0; p < combo->cbbOptions->count(); ++p) {
            const std::optional<int64_t> value = CBasicRows::OptionValue(QStringLiteral("HR_INPUT_TYPE"), p);
            // A position without a value is skipped. The limit is 7: input type 6 counts as
            // showing the unit, and 7 as hiding it.
            if (value && (*value < 7) == unitShown) {
                // The signal is emitted by hand because setCurrentIndex() does not emit
                // activated(), which Qt keeps for a choice made by the user.
                emit combo->cbbOptions->activated(p);
                ASSERT_EQ(RL::GetValue(QStringLiteral("HR_INPUT_TYPE")), *value);
                // Returns at once: the choice may have rebuilt the rows, so the combo must not be
                // used again.
                return;
            }
        }
        FAIL() << "no such input type";
    }

    // SetUp() calls this, not the constructor, so the override of a derived fixture decides which
    // device is loaded.
    virtual QString Model() const { return QStringLiteral("KC480"); }

    std::unique_ptr<TFrameConfigurationScreen> m_screen;
};

/// A KG100, whose basic page holds addresses composed of several registers.
class TFrameConfigurationScreenBasicTextTest : public TFrameConfigurationScreenBasicTest
{
protected:
    QString Model() const override { return QStringLiteral("KG100"); }
};

// Drops the widgets and keeps the registers in order, so that rows can be compared across a
// rebuild. Comparing Rows() directly also compares the widget pointers.
QStringList Ids(const QList<std::pair<QFrame*, QString>>& rows)
{
    QStringList ids;
    for (const auto& row : rows) {
        ids << row.second;
    }
    return ids;
}
} // namespace

TEST_F(TFrameConfigurationScreenBasicTest, RowsAreRebuiltOnlyWhenOtherRegistersAreShown)
{
    // Starts from a known state, whatever input type the device has by default, so that the unit's
    // row is there to be removed later.
    PickInputType(true);
    const auto before = Rows();
    ASSERT_TRUE(Ids(before).contains(QStringLiteral("HR_UNIT")));

    // A value that shows the same registers: the same rows, refreshed.
    const auto* group = qobject_cast<TFrameRadioButton*>(
        before.at(Ids(before).indexOf(QStringLiteral("HR_CTRL_MODE"))).first);
    ASSERT_NE(group, nullptr);
    const int other = group->ItemIndex() == 0 ? 1 : 0;
    group->Options->findChild<QAbstractButton*>(QStringLiteral("Option%1").arg(other))->click();
    // Equal pairs mean the same widget pointers, which proves a refresh and not a rebuild. It also
    // keeps the group pointer valid for the next check.
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(group->ItemIndex(), other);
    EXPECT_TRUE(m_screen->GetValuesChanged());

    // An input type without a unit: the unit's row goes, the others are named again from 0.
    PickInputType(false);
    QStringList expected = Ids(before);
    expected.removeAll(QStringLiteral("HR_UNIT"));
    EXPECT_EQ(Ids(Rows()), expected);

    PickInputType(true);
    // Only the registers are compared here, since the rows have been rebuilt since the first list
    // was taken.
    EXPECT_EQ(Ids(Rows()), Ids(before));
}

TEST_F(TFrameConfigurationScreenBasicTest, ValueOutsideTheLimitsIsRefusedWithTheParameterNamed)
{
    TFrameEdit* setPoint = nullptr;
    for (const auto& [row, id] : Rows()) {
        if (id == QLatin1String("HR_SP")) {
            setPoint = qobject_cast<TFrameEdit*>(row);
        }
    }
    ASSERT_NE(setPoint, nullptr);
    const int64_t kept = RL::GetValue(QStringLiteral("HR_SP"));
    const QString typed = QStringLiteral("99999999");
    const std::optional<int64_t> value = CBasicRows::TypedValue(QStringLiteral("HR_SP"), typed);
    // Checks the premise: the text must parse to a number and lie outside the limits, or the
    // refusal below would prove nothing.
    ASSERT_TRUE(value && !RL::IsWithinLimits(QStringLiteral("HR_SP"), *value));
    QString message;
    // Armed before Return is pressed, because a modal message would hold up the key press until
    // something answers it.
    auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&message](QWidget* dialog) {
             message = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"))->toPlainText();
         }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    setPoint->edtValue->setFocus();
    setPoint->edtValue->selectAll();
    QTest::keyClicks(setPoint->edtValue, typed);
    QTest::keyClick(setPoint->edtValue, Qt::Key_Return);
    EXPECT_TRUE(answer->Finished());
    EXPECT_EQ(message, CBasicRows::RefusalMessage(QStringLiteral("HR_SP"), *value));
    // The old value must survive and the screen must not count as changed, so a refusal leaves
    // nothing to save.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), kept);
    EXPECT_FALSE(m_screen->GetValuesChanged());
    EXPECT_EQ(m_screen->CurrentConfigPage(), TFrameConfigurationScreen::kBasicPage) << "the user stays here";
}

TEST_F(TFrameConfigurationScreenBasicTextTest, ComposedTextIsSplitIntoItsRegistersWhenLeft)
{
    TFrameEdit* address = nullptr;
    for (const auto& [row, id] : Rows()) {
        if (id == QLatin1String("VR_IP")) {
            address = qobject_cast<TFrameEdit*>(row);
        }
    }
    ASSERT_NE(address, nullptr);
    ASSERT_TRUE(address->TextMode());
    // The address is the device's own only with a fixed address: DHCP is turned off first.
    for (const auto& [row, id] : Rows()) {
        if (id == QLatin1String("HR_DHCP")) {
            auto* dhcp = qobject_cast<TFrameRadioButton*>(row);
            ASSERT_NE(dhcp, nullptr);
            dhcp->Options->findChild<QAbstractButton*>(QStringLiteral("Option0"))->click();
        }
    }
    ASSERT_EQ(RL::GetValue(QStringLiteral("HR_DHCP")), 0);
    // The address row is looked up again, because turning DHCP off may have rebuilt the rows and
    // replaced the widget found above.
    for (const auto& [row, id] : Rows()) {
        if (id == QLatin1String("VR_IP")) {
            address = qobject_cast<TFrameEdit*>(row);
        }
    }
    ASSERT_NE(address, nullptr);
    ASSERT_FALSE(address->edtValue->isReadOnly());
    address->edtValue->setFocus();
    address->edtValue->selectAll();
    QTest::keyClicks(address->edtValue, QStringLiteral("10.1.2.3"));
    QTest::keyClick(address->edtValue, Qt::Key_Return);
    // Composes the text again from the registers it is made of, so the match below shows that the
    // typed address was split into them and not merely kept as text.
    RL::ComposeValue(QStringLiteral("VR_IP"));
    EXPECT_EQ(RL::GetDisplayText(QStringLiteral("VR_IP"), false, false), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(address->edtValue->text(), QStringLiteral("10.1.2.3"));
    EXPECT_TRUE(m_screen->GetValuesChanged());
}

namespace {
struct TBasicLookCase
{
    const char* name;
    const char* model;
    int language;
};

void PrintTo(const TBasicLookCase& row, std::ostream* out) { *out << row.name; }

// KC480: four option groups of different widths, a combo and edits; KM4AI: combos and edits; KG100:
// an option group and edits, some read only.
const TBasicLookCase kBasicLookCases[] = {
    {"Kc480Portuguese", "KC480", 0}, {"Kc480French", "KC480", 3}, {"Km4aiEnglish", "KM4AI", 1},
    {"Km4aiSpanish", "KM4AI", 2},    {"Kg100French", "KG100", 3},
};

/// The Basic page under the program's style sheet and font, as a user sees it.
class TFrameConfigurationScreenBasicLookTest : public TFrameConfigurationScreenBasicTest,
                                               public ::testing::WithParamInterface<TBasicLookCase>
{
protected:
    // The language is chosen before the base SetUp() builds the screen, since the width of the
    // texts affects where the columns fall. The events are processed last so that pending layout
    // work is done before anything is measured.
    void SetUp() override
    {
        ASSERT_TRUE(m_look.Loaded());
        CConfigurationController::SetLanguage(GetParam().language);
        TFrameConfigurationScreenBasicTest::SetUp();
        QCoreApplication::processEvents();
    }
    QString Model() const override { return QString::fromLatin1(GetParam().model); }

    // Measured from the page and not from the widget's own parent, so that edges of widgets nested
    // at different depths can be compared.
    int Left(const QWidget* widget) const { return widget->mapTo(m_screen->BasicPage(), QPoint()).x(); }

    // As a member it is created before SetUp() and destroyed after TearDown(), so it is there for
    // the whole life of the screen.
    TestSupport::ProgramLook m_look;
};
} // namespace

TEST_P(TFrameConfigurationScreenBasicLookTest, EachColumnHasOneLeftEdge)
{
    // A set keeps each position once, so its size is the number of different left edges: 1 means
    // that all the widgets measured line up.
    std::set<int> optionLefts;
    std::set<int> valueLefts;
    int optionGroups = 0;
    for (const auto& [row, id] : Rows()) {
        // Hidden rows are left out, because their positions need not have been laid out.
        if (!row->isVisibleTo(m_screen->BasicPage())) {
            continue;
        }
        if (auto* group = qobject_cast<TFrameRadioButton*>(row)) {
            ++optionGroups;
            for (QAbstractButton* option : group->Options->findChildren<QAbstractButton*>()) {
                optionLefts.insert(Left(option));
            }
        } else if (auto* edit = qobject_cast<TFrameEdit*>(row)) {
            valueLefts.insert(Left(edit->pnlValue));
        } else if (auto* combo = qobject_cast<TFrameCbb*>(row)) {
            valueLefts.insert(Left(combo->pnlValue));
        }
    }
    // At most one, because a model without option groups leaves this set empty. The value column
    // must have exactly one edge, so a page without any value row fails too.
    EXPECT_LE(optionLefts.size(), 1U) << optionGroups << " option groups";
    EXPECT_EQ(valueLefts.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Models, TFrameConfigurationScreenBasicLookTest, ::testing::ValuesIn(kBasicLookCases),
                         [](const auto& row) { return std::string(row.param.name); });
