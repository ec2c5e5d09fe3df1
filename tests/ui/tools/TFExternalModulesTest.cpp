// The expansion-modules window: choosing modules for slots of an 8- and a 16-slot rack, the questions
// it asks on the way, what the panels show and what closing keeps.

#include "ui/tools/TFExternalModules.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "support/DialogAnswer.h"

namespace {
// Drives the expansion-modules window through its public calls and checks the rack, slot panels,
// bottom bar and log against short text patterns. Place writes a pattern such as "..B-" into the
// rack, a choice follows, and Pattern turns the rack back into the same letters, while Caption
// gives the panel text expected for a letter. The list from Modules ties these together: its order
// fixes the entry numbers, its ids the letters. The fixture builds a new window for every test and
// collects its log lines in m_log. Answers to questions are queued before the call that asks them.
constexpr int kEnglish = 1;

STModuleInfo Info(const char* name, const char* commercial, uint16_t size, uint32_t id)
{
    STModuleInfo info;
    info.Name = QString::fromLatin1(name);
    info.ComercialName = QString::fromLatin1(commercial);
    info.ModuleSize = size;
    info.ModuleId = id;
    info.Version = 11;
    return info;
}

// Module-list entries 1, 2 and 3; a rack pattern names them by letter: A one slot, B two, D four.
std::vector<STModuleInfo> Modules()
{
    // The ids come back out of the rack in Pattern, so a change here needs the same change there;
    // 14 is not compared by value but falls to the last branch, D.
    return {Info("IO-1", "One input", 1, 11), Info("IO-2", "Two inputs", 2, 12),
            Info("IO-4", "Four inputs", 4, 14)};
}

// Entries count from 1 because 0 means "none", so list lookups subtract 1: B is entry 2 at index
// 1. Any character besides A and B gives 3, so callers must handle '.' and '-' first.
int EntryOf(QChar letter) { return letter == QLatin1Char('A') ? 1 : (letter == QLatin1Char('B') ? 2 : 3); }

// '.' empty, a letter a module's first slot, '-' a slot the module before covers.
QString Pattern(const CSlots& rack)
{
    QString pattern;
    for (int s = 0; s < static_cast<int>(rack.GetSlotCount()); ++s) {
        const CSlot slot = rack.GetSlot(s);
        if (slot.IsEmpty()) {
            pattern += QLatin1Char('.');
        } else if (slot.IsContinuation()) {
            pattern += QLatin1Char('-');
        } else {
            // The id is read only at a module's first slot, so a two-slot module comes out as "B-"
            // and not "BB".
            const uint32_t id = slot.GetModule().GetId();
            pattern += id == 11 ? QLatin1Char('A') : (id == 12 ? QLatin1Char('B') : QLatin1Char('D'));
        }
    }
    return pattern;
}

// Builds the expected panel text from a letter and a 0-based slot: B at slot 2 gives "3: IO-2". A
// covered slot gets dashes without a number.
QString Caption(QChar letter, int slot)
{
    const QString number = QString::number(slot + 1) + QStringLiteral(": ");
    if (letter == QLatin1Char('.')) {
        return number + CTranslationController::GetText(TFExternalModules::kTextEmptySlot);
    }
    if (letter == QLatin1Char('-')) {
        return QStringLiteral("- - - - -");
    }
    return number + Modules().at(EntryOf(letter) - 1).Name;
}

class TFExternalModulesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        m_window = std::make_unique<TFExternalModules>();
        // The callback writes into the fixture, so the window must not outlive m_log.
        m_window->logLine = [this](const QString& line) { m_log.append(line); };
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        // Members are destroyed in reverse order, which would end m_log before m_window; the reset
        // here ends the window while the log its callback uses still exists.
        m_window.reset();
        CConfigurationController::ResetState();
    }

    // Places the modules of a pattern straight into the rack, as a device read or a file does.
    void Place(const QString& pattern)
    {
        // The position in the pattern is the slot number. A '-' is skipped because inserting the
        // wide module before it already covers that slot.
        for (int s = 0; s < pattern.size(); ++s) {
            const QChar letter = pattern.at(s);
            if (letter == QLatin1Char('.') || letter == QLatin1Char('-')) {
                continue;
            }
            const STModuleInfo info = Modules().at(EntryOf(letter) - 1);
            CModule module;
            (void)module.SetName(info.Name);
            (void)module.SetDescription(info.ComercialName);
            (void)module.SetSize(info.ModuleSize);
            (void)module.SetId(info.ModuleId);
            (void)module.SetVersion(info.Version);
            // A failed assertion leaves only this helper, before the refresh; the calling test
            // carries on.
            ASSERT_EQ(m_window->Rack().InsertModule(module, s), CSlots::kModuleInserted) << s;
        }
        m_window->RefreshSlots();
    }

    // Picks the update results out of the log in the order they were written. The prefix is 15
    // characters long, so " nUpdateSlots: -5" yields "-5".
    QStringList UpdateResults() const
    {
        QStringList results;
        for (const QString& line : m_log) {
            if (line.startsWith(QStringLiteral(" nUpdateSlots: "))) {
                results.append(line.mid(15));
            }
        }
        return results;
    }

    std::unique_ptr<TFExternalModules> m_window;
    QStringList m_log;
};

struct TChoiceCase
{
    const char* name;
    int slotCount;       // 8 or 16: the rack
    const char* before;  // the rack before, first slots (the rest empty)
    int slot;            // 0-based
    int entry;           // in the module list, 0 "none"
    const char* answers; // the questions' answers in order: 'y' positive, 'n' negative
    // Must spell out every slot, 8 or 16 characters, because the test reads one letter per panel;
    // the pattern before may stop early.
    const char* after;   // the rack after
    const char* results; // both logged results
};

// GoogleTest finds this by argument type and prints the row's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const TChoiceCase& row, std::ostream* os) { *os << row.name; }

// A module starts at a multiple of its size: four slots chosen at slot 5 take 4 to 7, since 5 - 5
// % 4 = 4. With an A at slot 7 in the way the first result is -5, and the answer 'y' clears it for
// a final 7. With 'n' the second result stays -5 and the rack is as before, even if replacing the
// old module was already agreed.
const TChoiceCase kChoiceCases[] = {
    {"NoneForAnEmptySlotChangesNothing8", 8, "", 2, 0, "", "........", "0 0"},
    {"NoneForAModuleAsksAndEmptiesItsPair8", 8, "..B-A", 3, 0, "y", "....A...", "0 0"},
    {"NoneForAModuleDeclinedKeepsIt8", 8, "..B-A", 3, 0, "n", "..B-A...", "0 0"},
    {"TwoSlotModuleAtSlotFourStartsAtThree8", 8, "", 3, 2, "", "..B-....", "7 7"},
    {"TwoSlotModuleMakesRoomWhenAgreed8", 8, ".A", 0, 2, "y", "B-......", "-5 7"},
    {"TwoSlotModuleDeclinedLeavesTheRack8", 8, ".A", 0, 2, "n", ".A......", "-5 -5"},
    {"ReplacingThenDecliningRoomKeepsTheOldModule8", 8, "AA", 0, 2, "yn", "AA......", "-5 -5"},
    {"ReplacingThenMakingRoomPlacesTheNewModule8", 8, "AA", 0, 2, "yy", "B-......", "-5 7"},
    {"FourSlotModuleAtSlotSixTakesItsBlock8", 8, ".......A", 5, 3, "y", "....D---", "-5 7"},
    {"SameModuleOnItsContinuationChangesNothing8", 8, "..B-", 3, 2, "", "..B-....", "0 0"},
    {"NoneForAnEmptySlotChangesNothing16", 16, "", 12, 0, "", "................", "0 0"},
    {"TwoSlotModuleAtSlotFourStartsAtThree16", 16, "", 3, 2, "", "..B-............", "7 7"},
    {"TwoSlotModuleInTheUpperHalf16", 16, "", 9, 2, "", "........B-......", "7 7"},
    {"FourSlotModuleInTheUpperHalfMakesRoom16", 16, "...............A", 13, 3, "y", "............D---",
     "-5 7"},
    {"ReplacingThenDecliningRoomKeepsTheOldModule16", 16, "..........AA", 10, 2, "yn", "..........AA....",
     "-5 -5"},
    {"NoneForAModuleAsksAndEmptiesItsBlock16", 16, "........D---", 10, 0, "y", "................", "0 0"},
};

class TFExternalModulesChoiceTest : public TFExternalModulesFixture,
                                    public ::testing::WithParamInterface<TChoiceCase>
{
};

TEST_P(TFExternalModulesChoiceTest, ChoosingAModuleChangesTheRackAndPanels)
{
    const TChoiceCase& row = GetParam();
    ASSERT_EQ(m_window->Rack().SetSlotCount(row.slotCount), CSlots::kSlotCountSet);
    m_window->LoadCompatibleModules(Modules());
    // Called for an empty pattern too, because it ends in a refresh and the panel count is checked
    // right after.
    Place(QString::fromLatin1(row.before));
    ASSERT_EQ(m_window->SlotPanelCount(), row.slotCount);

    std::vector<std::shared_ptr<const TestSupport::DialogAnswer>> answers;
    for (const char* a = row.answers; *a != '\0'; ++a) {
        // Queued ahead because the questions come up while ChooseModule is still running. For "yn"
        // the first question gets the positive button and the second the negative one.
        answers.push_back(TestSupport::AnswerNextDialog(
            {TestSupport::Press(QString::fromLatin1(*a == 'y' ? "ButtonPositive" : "ButtonNegative"))}));
    }
    m_window->ChooseModule(row.slot, row.entry);

    for (const auto& answer : answers) {
        EXPECT_TRUE(answer->Finished());
    }
    // Together with the loop above this shows that the choice asked as many questions as the row
    // has answers.
    EXPECT_EQ(TestSupport::PendingDialogAnswers(), 0);
    const QString after = QString::fromLatin1(row.after);
    EXPECT_EQ(Pattern(m_window->Rack()), after);
    EXPECT_EQ(UpdateResults().join(QLatin1Char(' ')), QString::fromLatin1(row.results));
    for (int s = 0; s < row.slotCount; ++s) {
        EXPECT_EQ(m_window->SlotPanel(s)->text(), Caption(after.at(s), s)) << "slot " << s;
    }
    // A choice that did not fail shows in the bottom bar.
    if (!UpdateResults().last().startsWith(QLatin1Char('-'))) {
        // The bar repeats the panel of the slot that was chosen, not the one where the module
        // starts: two slots chosen at slot 3 start at 2, so both texts are the dashes.
        EXPECT_EQ(m_window->lblBottom->text(), m_window->SlotPanel(row.slot)->text());
    } else {
        EXPECT_TRUE(m_window->lblBottom->text().isEmpty());
    }
    // Every choice logs the rack after it: one line per slot and the closing line.
    EXPECT_EQ(m_log.filter(QRegularExpression(QStringLiteral("^Slot: \\d+ Name: "))).size(), row.slotCount);
    EXPECT_EQ(m_log.last(), QStringLiteral("------------------"));
}

// Test names must be unique, so rows that repeat a case for the other rack size differ by their
// ending, 8 or 16.
INSTANTIATE_TEST_SUITE_P(Racks, TFExternalModulesChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The order matters as well as the text: the position of a menu item is the entry number, with
// "none" at 0. Only modules wider than one slot carry a width.
TEST_F(TFExternalModulesFixture, MenuListsNoneThenEachModuleWithItsWidth)
{
    m_window->LoadCompatibleModules(Modules());
    QStringList captions;
    for (QAction* item : m_window->PopupMenu->actions()) {
        captions.append(item->text());
    }
    EXPECT_EQ(captions,
              QStringList({CTranslationController::GetText(TFExternalModules::kTextNone),
                           QStringLiteral("IO-1 - One input"), QStringLiteral("IO-2 - Two inputs (2x slots)"),
                           QStringLiteral("IO-4 - Four inputs (4x slots)")}));
}

TEST_F(TFExternalModulesFixture, ClickingAPanelOpensTheMenuAndAnItemPlacesItsModule)
{
    m_window->LoadCompatibleModules(Modules());
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    QTest::mouseClick(m_window->SlotPanel(5), Qt::LeftButton);
    EXPECT_EQ(m_window->SelectedSlot(), 5);
    // The menu may open after the click has returned, so the test lets events run for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->PopupMenu->isVisible(); }, 5000));
    // Item 2 is the two-slot module; chosen for slot 5 it starts at slot 4, where the next checks
    // look for it.
    m_window->PopupMenu->actions().at(2)->trigger();
    EXPECT_EQ(Pattern(m_window->Rack()), QStringLiteral("....B-.."));
    EXPECT_EQ(m_window->ChosenIndex(4), 2);
    EXPECT_EQ(m_window->SlotPanel(0)->toolTip(), QStringLiteral("Slot 1"));
}

TEST_F(TFExternalModulesFixture, EitherButtonClosesKeepingEveryChoiceAndEndsTheBusyOverlay)
{
    int overlayEnded = 0;
    m_window->endBusyOverlay = [&overlayEnded] { ++overlayEnded; };
    m_window->LoadCompatibleModules(Modules());
    for (const char* button : {"btnCancel", "btnProceed"}) {
        // ShowModal returns only after the window closes, so both the choice and the button press
        // are queued to run inside it.
        const auto answer = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([this](QWidget*) { m_window->ChooseModule(0, 1); }),
             TestSupport::Press(QString::fromLatin1(button))});
        const int result = m_window->ShowModal();
        EXPECT_TRUE(answer->Finished());
        EXPECT_EQ(result, QString::fromLatin1(button) == QStringLiteral("btnProceed") ? QDialog::Accepted
                                                                                      : QDialog::Rejected);
        // Holds after btnCancel too: closing that way does not undo the choice. The second round
        // then chooses the same module for a slot that already has it.
        EXPECT_EQ(Pattern(m_window->Rack()), QStringLiteral("A......."));
    }
    EXPECT_EQ(overlayEnded, 2);
    EXPECT_EQ(m_window->btnProceed->text(),
              CTranslationController::GetText(TFExternalModules::kTextProceed).toUpper());
}

TEST_F(TFExternalModulesFixture, PanelsFollowTheRackSizeAndLoadingForgetsTheChoices)
{
    m_window->LoadCompatibleModules(Modules());
    Place(QStringLiteral("..B-"));
    EXPECT_EQ(m_window->ChosenIndex(2), 2);
    // A covered slot reports the same entry as the module's first slot.
    EXPECT_EQ(m_window->ChosenIndex(3), 2);
    m_window->LoadCompatibleModules(Modules());
    // Loading a list, even an equal one, sets the chosen entry back to 0.
    EXPECT_EQ(m_window->ChosenIndex(2), 0);
    ASSERT_EQ(m_window->Rack().SetSlotCount(16), CSlots::kSlotCountSet);
    m_window->RefreshSlots();
    EXPECT_EQ(m_window->SlotPanelCount(), 16);
    EXPECT_EQ(m_window->SlotPanel(15)->text(), Caption(QLatin1Char('.'), 15));
}
} // namespace
