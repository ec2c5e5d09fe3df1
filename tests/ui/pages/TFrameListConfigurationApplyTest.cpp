// A list page of the authored rack head with a decimal point (tests/fixtures/decimalpoint): choosing
// other decimals in the decimal point's option row keeps what the other rows show; a number typed into
// a row is read and shown with the user's decimal separator, whatever the program's language.
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/MemoryPasswordStore.h"
#include "support/LocaleScope.h"
#include "support/TestSupport.h"
#include "ui/pages/TConfigurationPagesHost.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"

namespace RL = CRegistersLogicController;

namespace {
/// The configuration screen as far as a list page's application of edits needs it: the refill.
class PageRefillHost : public TConfigurationPagesHost
{
public:
    // The host refers to the page and ShowBuilt hands the page the host's address, so a test
    // declares the two side by side, the page first.
    explicit PageRefillHost(TFrameListConfiguration& page)
        : m_page(page)
    {
    }

    void SetCurrentListPage(TFrameListConfiguration*, std::shared_ptr<InterfaceScreen>) override {}
    // A refill goes straight back into the page's BuildRows while the edit that asked for it is
    // still running. A row pointer taken before an edit is therefore looked up again after it.
    void FillRegisterList(const SharedList<RegisterIdentification>& registers, bool favorite) override
    {
        m_page.BuildRows(registers, favorite);
    }
    void ShowRampSoakButton(bool) override {}
    void ShowEditModulesButton(bool) override {}
    // These fixed answers describe a screen with a rack and no device connection. The tests read
    // what an edit did from the value cache and from the rows.
    bool HasRack() const override { return true; }
    bool IsOfflineScreen() const override { return true; }
    void SetApplying(bool) override {}
    // The message text is kept and the second argument dropped. An accepted edit must leave the
    // list empty, a refused one must add exactly one entry.
    void ShowPageMessage(const QString& text, const QString&) override { messages.append(text); }
    void SetPageBusy(bool, const QString&) override {}
    void ShowResultCode(int) override {}
    void UpdateTabs() override {}
    // The gate answers yes at once, so that no password question stands between an edit and its
    // result.
    bool PassPasswordGate() override { return true; }
    QString AcceptedPassword() const override { return {}; }
    int OpenModuleSessions() override { return 0; }
    int CloseModuleSessions() override { return 0; }
    void MarkValuesChanged() override {}
    void MarkWrittenToDevice() override {}
    void ReturnAfterSend() override {}

    QStringList messages;

private:
    TFrameListConfiguration& m_page;
};

// Makes the single device of the fixture current, fills the value cache with the registers'
// default values and finds the input screen. Each test thus starts with HR_SP at 125, which one
// decimal shows as 12.5. The parameterized fixtures below build on the same state.
class DecimalPointPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Configuration, descriptions and register values are static and outlive a test, so they
        // are reset here as well as in TearDown. A test that ran earlier in the same process
        // cannot then change the outcome.
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        DescriptionDevice::InstallProgramReaders();
        // The folder has to be set before BuildCatalogue, which fills the list GetDeviceList
        // returns. It is set anew right after, so that the fixture's folder does not stay in force
        // for other tests.
        CDeviceDescriptionController::SetDescriptorsFolder(
            TestSupport::FixturePath(QStringLiteral("decimalpoint")));
        CDescriptionsController::BuildCatalogue();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        // A fatal failure in SetUp keeps the test body from running, and it also ends SetUp before
        // first() is called on an empty list.
        ASSERT_EQ(devices->size(), 1);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*devices->first()),
                  CConfigurationController::kConfigOk);
        RL::ClearValues();
        for (const auto& reg : std::as_const(*devices->first()->GetDeviceRegisters().GetRegisters())) {
            // A default text that is no whole number, an empty one included, leaves ok false. Such
            // a register stays without a value instead of being given 0.
            bool ok = false;
            const qint64 value = reg->GetInformation()->GetDefaultValue().toLongLong(&ok);
            if (ok) {
                RL::SetValue(reg->GetInformation()->GetUniqueIdentifier(), value);
            }
        }
        // The list is held in a variable so that it stays alive for the whole walk; std::as_const
        // keeps the range loops from detaching the shared Qt lists.
        const auto categories =
            CDescriptionsController::GetInterfaceStructure(*devices->first()).GetCategories();
        for (const auto& category : std::as_const(*categories)) {
            for (const auto& screen : std::as_const(*category->GetScreens())) {
                if (screen->GetScreenInformation().GetUniqueIdentifier() == QLatin1String("SCR_INPUT")) {
                    // The loops go on after a match, so if two screens had this identifier the
                    // last one would be kept.
                    m_screen = screen;
                }
            }
        }
        // A fixture without that screen stops here, before a test could hand the page a null
        // screen.
        ASSERT_NE(m_screen, nullptr);
    }

    // GoogleTest calls this even after a failed SetUp, so the static state is cleared in that case
    // too.
    void TearDown() override
    {
        RL::ClearValues();
        CConfigurationController::ResetState();
    }

    // Finds a row by its register. RowRegisterId answers for rows that have no widget yet, so the
    // search itself makes none; Row then makes the matching row if it is still waiting. Returns
    // null when the page does not list the register.
    static TFrameRegisterList* RowOf(TFrameListConfiguration& page, const QString& id)
    {
        for (int i = 0; i < page.RowCount(); ++i) {
            if (page.RowRegisterId(i) == id) {
                return page.Row(i);
            }
        }
        return nullptr;
    }

    /// The page of the input screen hosted, shown and built, as the configuration screen builds it.
    void ShowBuilt(TFrameListConfiguration& page, PageRefillHost& host) const
    {
        // The host and the screen are given first, then the page is sized and shown, and BuildPage
        // comes last. Rows are made as they come into view, so a page built while hidden would
        // start without row widgets.
        page.SetConfigurationScreen(&host);
        page.interfaceScreen = m_screen;
        page.Setup();
        page.resize(1100, 700);
        page.show();
        page.BuildPage();
    }

    /// What the register's row shows; "(no row)" when the page has none.
    static std::string Shown(TFrameListConfiguration& page, const QString& id)
    {
        TFrameRegisterList* row = RowOf(page, id);
        return row == nullptr ? "(no row)" : row->edtValue->text().toStdString();
    }

    // Null until SetUp has found the screen; ShowBuilt hands it to the page.
    std::shared_ptr<InterfaceScreen> m_screen;
};
} // namespace

TEST_F(DecimalPointPageTest, ChoosingOtherDecimalsKeepsTheQuantitiesTheRowsShow)
{
    TFrameListConfiguration page(nullptr, 2);
    PageRefillHost host(page);
    ShowBuilt(page, host);
    // These are the quantities that have to survive the change. HR_SP holds 125, and one decimal
    // gives 125 / 10 = 12.5.
    ASSERT_EQ(Shown(page, QStringLiteral("HR_SP")), "12.5");
    ASSERT_EQ(Shown(page, QStringLiteral("HR_ALARM")), "50.0 %");
    ASSERT_EQ(Shown(page, QStringLiteral("HR_OFFSET")), "4.0");

    TFrameRegisterList* decimalPoint = RowOf(page, QStringLiteral("HR_INPUT_DPPO_1"));
    ASSERT_NE(decimalPoint, nullptr);
    // isVisibleTo asks whether the box would show if the row did, so the answer does not depend on
    // the window being on screen.
    ASSERT_TRUE(decimalPoint->cbbTeste->isVisibleTo(decimalPoint));
    ASSERT_EQ(decimalPoint->appliedIndex, 1);
    // Setting the index from code applies the choice at once: the register, the other rows and the
    // refill are all done when the call returns.
    decimalPoint->cbbTeste->setCurrentIndex(2);

    EXPECT_TRUE(host.messages.isEmpty());
    // The list index is also the number stored: the third entry, index 2, stands for two decimals.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_INPUT_DPPO_1")), 2);
    // The quantity stays and its stored number has to follow. With two decimals 12.50 is 1250, ten
    // times the former 125; had 125 been left alone, the row would read 1.25.
    EXPECT_EQ(Shown(page, QStringLiteral("HR_SP")), "12.50");
    EXPECT_EQ(Shown(page, QStringLiteral("HR_ALARM")), "50.00 %");
    EXPECT_EQ(Shown(page, QStringLiteral("HR_OFFSET")), "4.00");
    // This register does not follow the decimal point, so its text stays at one decimal.
    EXPECT_EQ(Shown(page, QStringLiteral("HR_HYST")), "1.5");
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_RULE_MARK")), 0) << "no after-write rule runs";
    // The refill has run since the pointer was taken, so the row is fetched again before its box
    // is read.
    decimalPoint = RowOf(page, QStringLiteral("HR_INPUT_DPPO_1"));
    ASSERT_NE(decimalPoint, nullptr);
    EXPECT_EQ(decimalPoint->cbbTeste->currentIndex(), 2);
    // appliedIndex has moved from 1 to 2 together with the box, so the rebuilt row starts from the
    // choice that was applied.
    EXPECT_EQ(decimalPoint->appliedIndex, 2);

    // Back to one decimal: the same quantities again.
    decimalPoint->cbbTeste->setCurrentIndex(1);
    EXPECT_EQ(Shown(page, QStringLiteral("HR_SP")), "12.5");
    // The stored number is checked besides the text: 125 went to 1250 and came back to 125 with
    // nothing lost on the way.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 125);
    EXPECT_EQ(Shown(page, QStringLiteral("HR_ALARM")), "50.0 %");
}

namespace {
// Each case pairs regional settings with a program language that writes the other separator. Code
// that took the separator from the program's language would fail all the cases.
struct TTypedNumberCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    QLocale::Language userLanguage; // the user's regional settings
    QLocale::Territory userTerritory;
    int programLanguage;
    const char* shownBefore; // HR_SP's 125 with one decimal
    // The separator must be the third character, because the test reads it as typed[2].
    const char* typed;       // the other separator typed last is refused
    const char* refused;
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const TTypedNumberCase& row, std::ostream* os) { *os << row.name; }

// Each number typed is twenty and a half, which a register with one decimal stores as 205.
const TTypedNumberCase kTypedNumberCases[] = {
    {"PortugueseProgramForAPointUser", QLocale::English, QLocale::UnitedStates, 0, "12.5", "20.5", ","},
    {"EnglishProgramForACommaUser", QLocale::Portuguese, QLocale::Brazil, 1, "12,5", "20,5", "."},
    {"FrenchProgramForAPointUser", QLocale::English, QLocale::UnitedKingdom, 3, "12.5", "20.5", ","},
};

class TypedNumberPageTest : public DecimalPointPageTest, public ::testing::WithParamInterface<TTypedNumberCase>
{
};
} // namespace

TEST_P(TypedNumberPageTest, ANumberIsReadAndShownWithTheUsersDecimalSeparator)
{
    const TTypedNumberCase& row = GetParam();
    // The locales are in force before the page is built and, being declared first, are put back
    // after the page is gone.
    const TestSupport::LocaleScope locales(QLocale(row.userLanguage, row.userTerritory), row.programLanguage);
    TFrameListConfiguration page(nullptr, 2);
    PageRefillHost host(page);
    ShowBuilt(page, host);
    ASSERT_EQ(Shown(page, QStringLiteral("HR_SP")), row.shownBefore);

    TFrameRegisterList* setPoint = RowOf(page, QStringLiteral("HR_SP"));
    ASSERT_NE(setPoint, nullptr);
    // Index 2 is the separator of "20.5" or "20,5", so the expected character comes from the case
    // itself.
    EXPECT_EQ(TFrameRegisterList::GetDecimalSeparator(), QLatin1Char(row.typed[2]));
    setPoint->edtValue->clear();
    // The keys arrive one at a time, as from a keyboard, so the field can turn down a single
    // character. The foreign separator comes last and must leave no trace in the text compared
    // below.
    QTest::keyClicks(setPoint->edtValue, QString::fromLatin1(row.typed) + QString::fromLatin1(row.refused));
    ASSERT_EQ(setPoint->edtValue->text().toStdString(), row.typed);
    // Called directly in place of moving the focus away; true means that the text was taken.
    EXPECT_TRUE(setPoint->edtValueExit());

    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'\n').toStdString();
    // 20.5 with one decimal is stored as 20.5 × 10 = 205, whichever separator was typed.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 205);
    EXPECT_EQ(Shown(page, QStringLiteral("HR_SP")), row.typed);
}

// The lambda names each test after its case, so a failure shows the language pair and not a bare
// index.
INSTANTIATE_TEST_SUITE_P(Locales, TypedNumberPageTest, ::testing::ValuesIn(kTypedNumberCases),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
/// A text put into a row whole, as a paste puts it.
struct TPastedNumberCase
{
    const char* name;
    int programLanguage; // the user's regional settings write a decimal point
    const char* pasted;
    // An accepted 20.5 is stored as 205; a refused text has to leave the default 125 alone.
    int64_t stored; // HR_SP with one decimal; 125 (12.5) when refused
    bool refused;
};

void PrintTo(const TPastedNumberCase& row, std::ostream* os) { *os << row.name; }

// Blanks at the ends are trimmed away, one inside is not. In US English the comma groups digits,
// so "20,5" must be refused and not read as 205 with the comma skipped.
const TPastedNumberCase kPastedNumberCases[] = {
    {"WithBlanksAround", 1, " 20.5 ", 205, false},
    {"WithTheOtherLanguagesSeparator", 1, "20,5", 125, true},
    {"WithABlankInside", 1, "2 0.5", 125, true},
    {"WithTwoSeparators", 1, "20.5.1", 125, true},
};

class PastedNumberPageTest : public DecimalPointPageTest, public ::testing::WithParamInterface<TPastedNumberCase>
{
};
} // namespace

// A text that is no number in the user's form is told and the row shows the value the register holds
// again: left there, it would show a number the device is never sent.
TEST_P(PastedNumberPageTest, WhatIsNoNumberIsToldAndTheRowShowsTheHeldValueAgain)
{
    const TPastedNumberCase& row = GetParam();
    const TestSupport::LocaleScope locales(QLocale(QLocale::English, QLocale::UnitedStates), row.programLanguage);
    // The message is compared word for word below, so the texts of the program's language must be
    // loaded before the page can report anything.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    // The guard clears the static translations on every way out, including the early return of a
    // failed ASSERT. It is declared before the page and so runs after the page is gone.
    const auto clear = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    TFrameListConfiguration page(nullptr, 2);
    PageRefillHost host(page);
    ShowBuilt(page, host);
    TFrameRegisterList* setPoint = RowOf(page, QStringLiteral("HR_SP"));
    ASSERT_NE(setPoint, nullptr);
    setPoint->edtValue->setFocus();
    // With the old text selected, insert replaces it in one step. Typing key by key would let the
    // field turn down single characters, and the faulty text would not reach edtValueExit whole.
    setPoint->edtValue->selectAll();
    setPoint->edtValue->insert(QString::fromLatin1(row.pasted));
    // The return value tells the caller whether the text was taken, so a refused one must give
    // false.
    EXPECT_EQ(setPoint->edtValueExit(), !row.refused);

    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), row.stored);
    if (row.refused) {
        // Exactly one message is expected, and the check also guards the call to first() below.
        ASSERT_EQ(host.messages.size(), 1);
        // The message quotes the text after trimming, names the register by its label and
        // mnemonic, and shows the separator the user has to write.
        EXPECT_EQ(host.messages.first().toStdString(),
                  "\"" + QString::fromLatin1(row.pasted).trimmed().toStdString() +
                      "\" is not a number \"Set point\" (SP) can take: write it with \".\" as the decimal "
                      "separator and no spaces inside. The value was not changed.");
        // The field is back at 12.5, the form of the 125 still held, and no longer shows the
        // refused text.
        EXPECT_EQ(Shown(page, QStringLiteral("HR_SP")), "12.5");
    } else {
        EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'\n').toStdString();
        EXPECT_EQ(Shown(page, QStringLiteral("HR_SP")), "20.5");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, PastedNumberPageTest, ::testing::ValuesIn(kPastedNumberCases),
                         [](const auto& row) { return std::string(row.param.name); });
