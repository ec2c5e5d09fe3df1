// End to end: a sample device served by the simulated device over loopback TCP and a pseudo-terminal
// is read, values are changed on two list pages as a user types them, a value out of limits is
// refused, and the send writes exactly the changed registers in one configuration session; a new read
// of the device shows them. The password gate refuses a wrong typed password and writes with a right
// one.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/editor/TFrameFavorite.h"
#include "ui/editor/TFrameFavoriteConfiguration.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
// The file is read only to learn its product name; the tests work on the catalogue's device of
// that name.
const QString kSample = QStringLiteral("KC480.kdd");

/// The registers a write record names, one per written word, in order.
QList<QPair<int, int>> WrittenWords(const QList<SimWrite>& writes)
{
    QList<QPair<int, int>> words;
    for (const SimWrite& write : writes) {
        // A write of several registers is taken apart by address: values {7, 8} written at 100
        // give (100, 7) and (101, 8). Tests can so compare contents without caring how the
        // registers were grouped into requests.
        for (int i = 0; i < write.values.size(); ++i) {
            words.append({write.address + i, write.values.at(i)});
        }
    }
    return words;
}

/// The message a TDialog shows.
class SendEndToEndTest : public ConfigurationFixture, public ::testing::WithParamInterface<SimLink::Medium>
{
protected:
    // The order matters: the simulator must be serving before the line is pointed at it, and the
    // device must be current before it is read. A fatal failure in any step makes gtest skip the
    // test body.
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        UseEnglish();
        Device description;
        QString error;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(ShippedFolder() + QLatin1Char('/') + kSample,
                                                       description, &error))
            << error.toStdString();
        m_device = CatalogueDevice(description.GetAbout().GetProductName());
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        // The simulated device gets the default password, the same value the first test expects in
        // the write that opens the session.
        options.password = DescriptionDevice::DefaultPassword();
        m_link = ServeOnLink(*m_device, options, m_simulator, GetParam(), &error);
        ASSERT_TRUE(m_link) << error.toStdString();
        UseLine(*m_link, GetParam());
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
        ReadDevice();
    }

    // Unused answers are dropped first so they cannot act on a dialog of a later test. The
    // program's connection is then closed before the link it talks to is destroyed.
    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        CC::CloseTcp();
        m_link.reset();
        ConfigurationFixture::TearDown();
    }

    // An ASSERT here leaves only this helper, not the test that called it. From SetUp a failure
    // still keeps the test body from running.
    void ReadDevice() { ASSERT_TRUE(ReadEveryRegister(*m_device)); }

    std::unique_ptr<TFrameConfigurationScreen> OpenScreen()
    {
        // The caller holds the screen in a local, so it is destroyed at the end of the test body,
        // before TearDown takes the line away.
        auto screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), false);
        EXPECT_TRUE(ShowBuilt(*screen));
        return screen;
    }

    /// A favourite of the registers, made on the Favorites page as a user does; its rows are shown.
    TFrameFavorite* MakeFavorite(TFrameConfigurationScreen& screen, const QStringList& ids)
    {
        screen.LoadFavorites();
        screen.SelectConfigPage(TFrameConfigurationScreen::kFavoritesPage);
        TFrameFavoriteConfiguration* page = screen.FavoritesPage();
        if (page == nullptr) {
            ADD_FAILURE() << "no Favorites page";
            return nullptr;
        }
        QTest::mouseClick(screen.btnPlus, Qt::LeftButton);
        // The click on the plus button has just added an editor, and it is the last in the list.
        TFrameFavorite* editor = page->Editors().last();
        for (const QString& id : ids) {
            // The mnemonic is searched with its brackets because the search matches any part of a
            // text: "(PB)" does not match an entry ending in "(PB2)", while a bare "PB" would.
            const QString mnemonic =
                QLatin1Char('(') + RL::FindRegister(id)->GetInformation()->GetMnemonic() + QLatin1Char(')');
            bool picked = false;
            // The register may be in either tree, so both are tried until one offers it. The
            // tree's number doubles as the index of its tab.
            for (int tree = 0; tree < 2 && !picked; ++tree) {
                QTreeWidget* widget = tree == 0 ? editor->treeRegistersRecursos : editor->treeRegistersCiclos;
                const auto found = widget->findItems(mnemonic, Qt::MatchContains | Qt::MatchRecursive);
                if (!found.isEmpty()) {
                    editor->tabPagerRegisters->setCurrentIndex(tree);
                    // The item is made current before imgRightClick, which gets no argument and so
                    // has to work from the selection.
                    widget->setCurrentItem(found.first());
                    editor->imgRightClick();
                    picked = true;
                }
            }
            EXPECT_TRUE(picked) << "no tree offers " << mnemonic.toStdString();
        }
        editor->edtName->setText(QStringLiteral("Tuning"));
        // The name and the picked registers are applied together at the end; the editor's rows are
        // looked up only after this.
        editor->ApplyFavorite();
        return editor;
    }

    /// The favourite's row of the register; null when it shows none.
    static TFrameRegisterList* FavoriteRow(const TFrameFavorite& editor, const QString& id)
    {
        // An editor that has no list page yet is treated like one with no rows: the loop does not
        // start and the result is null.
        for (int i = 0; editor.listPage != nullptr && i < editor.listPage->RowCount(); ++i) {
            if (editor.listPage->RowRegisterId(i) == id) {
                return editor.listPage->Row(i);
            }
        }
        return nullptr;
    }

    std::shared_ptr<Device> m_device;
    // TearDown releases the link explicitly. Members are destroyed in reverse order, so the
    // simulator below would otherwise go while the link still serves it.
    std::unique_ptr<SimLink> m_link;
    DeviceSimulator m_simulator{1};
};
} // namespace

// Follows values all the way: typed into rows, held in the cache, written to the device and read
// back from it. A refused entry in the middle shows that it neither reaches the cache nor disturbs
// the value typed before it.
TEST_P(SendEndToEndTest, ChangedValuesOfTwoPagesAreWrittenInOneSessionAndReadBack)
{
    auto screen = OpenScreen();
    // Two registers on different pages, one of them with a decimal: "12" means 12.0.
    TFrameRegisterList* filter = ShowRow(*screen, QStringLiteral("HR_FILTER"));
    ASSERT_NE(filter, nullptr);
    // Kept only to be compared with the page shown for the second register.
    TFrameListConfiguration* firstPage = screen->CurrentListPage();
    TypeValue(*filter, QStringLiteral("7"));
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_FILTER")), 7);
    TFrameRegisterList* band = ShowRow(*screen, QStringLiteral("HR_PB"));
    ASSERT_NE(band, nullptr);
    EXPECT_NE(screen->CurrentListPage(), firstPage) << "the two registers should sit on two pages";
    TypeValue(*band, QStringLiteral("12"));
    // The register has one decimal place, so the typed 12 is held as 120.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PB")), 120);
    EXPECT_TRUE(screen->GetValuesChanged());

    // Out of limits: the message names the parameter, nothing is stored, the row shows the old value.
    QString shown;
    auto refused = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) { shown = MessageOf(dialog); }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    // ShowRow is called again before the row is used, so the test works with the row now on show
    // and not with one from before the last entry.
    band = ShowRow(*screen, QStringLiteral("HR_PB"));
    // 600 with one decimal is 6000 in the register, which is past the limit; the message shows it
    // as 600.0 %.
    TypeValue(*band, QStringLiteral("600"));
    EXPECT_TRUE(refused->Finished());
    EXPECT_EQ(shown,
              QStringLiteral("The value 600.0 % of \"Proportional band\" (PB) is outside its limits."));
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PB")), 120);
    band = ShowRow(*screen, QStringLiteral("HR_PB"));
    EXPECT_EQ(band->edtValue->text(), RL::GetDisplayText(QStringLiteral("HR_PB"), false, false));

    // Drops what reading the device left in the record, so the writes examined below belong to
    // this send alone.
    m_simulator.ClearRequests();
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SendToDevice();
    EXPECT_TRUE(written->Finished());
    EXPECT_TRUE(screen->GetWrittenToDevice());
    EXPECT_FALSE(screen->GetValuesChanged());

    const QString openSession =
        m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    const QList<SimWrite> writes = m_simulator.Writes();
    // Opening, at least one configuration write, and closing. The fatal check also protects
    // first(), last() and the slices below from a list that is too short.
    ASSERT_GE(writes.size(), 3);
    // Opened with the password, the two changed registers inside the session, then closed.
    EXPECT_EQ(writes.first().address, AddressOf(openSession));
    EXPECT_EQ(writes.first().values, QList<uint16_t>({DescriptionDevice::DefaultPassword()}));
    EXPECT_EQ(writes.last().address, AddressOf(openSession));
    // Leaves out the first and the last write, which are the session's. Of four writes this keeps
    // the two at positions 1 and 2.
    QList<QPair<int, int>> inside = WrittenWords(writes.mid(1, writes.size() - 2));
    // Both lists are sorted because the order of the two registers is not what is tested.
    // Comparing the whole lists also shows that no unchanged register was written.
    std::sort(inside.begin(), inside.end());
    QList<QPair<int, int>> expected = {{AddressOf(QStringLiteral("HR_FILTER")), 7},
                                       {AddressOf(QStringLiteral("HR_PB")), 120}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inside, expected);
    for (const SimWrite& write : writes.mid(1, writes.size() - 2)) {
        EXPECT_TRUE(write.sessionOpen) << DeviceSimulator::DescribeWrite(write).toStdString();
    }
    EXPECT_FALSE(m_simulator.IsSessionOpen());

    // Reading again replaces the cached values with the device's, so the last two checks do not
    // merely see what was typed.
    ReadDevice();
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_FILTER")), 7);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PB")), 120);
}

TEST_P(SendEndToEndTest, ChoosingAnOptionStoresItsValue)
{
    auto screen = OpenScreen();
    const QString id = QStringLiteral("HR_ACTION");
    TFrameRegisterList* row = ShowRow(*screen, id);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->cbbTeste->isVisibleTo(row));
    const int before = row->cbbTeste->currentIndex();
    // An option other than the current one is needed, because a combo box reports no change when
    // it is set to the index it already has.
    const int chosen = before == 0 ? 1 : 0;
    row->cbbTeste->setCurrentIndex(chosen);
    // The position in the list and the value stored for it need not be equal, so the expected
    // value is asked for by position.
    EXPECT_EQ(RL::GetValue(id), CEditApplication::ValueOfOption(id, chosen));
    row = ShowRow(*screen, id);
    EXPECT_EQ(row->cbbTeste->currentIndex(), chosen);
    // The row keeps its own record of the option last applied, which must follow the one
    // displayed.
    EXPECT_EQ(row->appliedIndex, chosen);
}

TEST_P(SendEndToEndTest, NothingChangedWritesNoRegister)
{
    auto screen = OpenScreen();
    ASSERT_NE(ShowRow(*screen, QStringLiteral("HR_FILTER")), nullptr);
    m_simulator.ClearRequests();
    QString shown;
    auto empty = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) { shown = MessageOf(dialog); }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SendToDevice();
    EXPECT_TRUE(empty->Finished());
    EXPECT_EQ(shown, CTranslationController::GetText(227));
    const QString openSession =
        m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    // Writes to the session register are allowed, whether or not there are any; a write to another
    // address fails and is described in the message.
    for (const SimWrite& write : m_simulator.Writes()) {
        EXPECT_EQ(write.address, AddressOf(openSession))
            << DeviceSimulator::DescribeWrite(write).toStdString();
    }
    EXPECT_FALSE(screen->GetWrittenToDevice());
}

// A device whose session does not open takes nothing; the user is told so, not only the log.
TEST_P(SendEndToEndTest, ASessionThatDoesNotOpenIsToldAndNothingIsWritten)
{
    auto screen = OpenScreen();
    ASSERT_NE(ShowRow(*screen, QStringLiteral("HR_FILTER")), nullptr);
    // Picks a value that differs from the cached one, 5 if that is 4 and 4 otherwise. With no
    // change there would be nothing to send and a different message.
    RL::SetValue(QStringLiteral("HR_FILTER"), RL::GetValue(QStringLiteral("HR_FILTER")) == 4 ? 5 : 4);
    const QString openSession =
        m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    // A copy of the device's registers is changed and put back as a whole. Without the session
    // register the device has nothing to take the opening write, so the session cannot start.
    RegisterMap registers = m_simulator.Registers();
    registers.RemoveHolding(static_cast<uint16_t>(AddressOf(openSession)));
    m_simulator.SetRegisters(registers);
    m_simulator.ClearRequests();

    QString shown;
    auto told = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) { shown = MessageOf(dialog); }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SendToDevice();
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(shown.toStdString(), CTranslationController::GetText(2118).toStdString());
    // Stricter than when nothing was changed: here not even a write to the session register may
    // have been taken.
    EXPECT_TRUE(m_simulator.Writes().isEmpty());
    EXPECT_FALSE(screen->GetWrittenToDevice());
}

// A configuration holding a value out of its limits (as a file kept from an older description does)
// is refused before anything reaches the device: neither the registers the device takes alone (its
// bus settings among them) nor the bus address, written alone after the rest, go out ahead of the
// refusal, and no session is opened.
struct TRefusedSendCase
{
    // Put into the trace of a failure, since all the cases run inside one test.
    const char* name;
    std::vector<std::pair<const char*, int64_t>> values; // set over what was read
    const char* refused;                                 // the parameter the message names
};

// The first case pairs a valid baud rate with a bad offset, the second has only a bad bus address,
// the third a valid filter beside one. The addresses 300 and 0 lie on either side of the range
// Modbus gives to single devices, 1 to 247.
const TRefusedSendCase kRefusedSendCases[] = {
    {"OffsetBesideABaudRate", {{"HR_BAUD", 3}, {"HR_OFFSET", 5000}}, "\"Process value offset\" (OFFS)"},
    {"BusAddressAlone", {{"HR_ADDR", 300}}, "\"Modbus address\" (ADDR)"},
    {"BusAddressBesideAValidValue", {{"HR_FILTER", 9}, {"HR_ADDR", 0}}, "\"Modbus address\" (ADDR)"},
};

TEST_P(SendEndToEndTest, AValueOutOfLimitsWritesNothing)
{
    for (const TRefusedSendCase& row : kRefusedSendCases) {
        SCOPED_TRACE(row.name);
        // Brings the cache back to what the device holds. Values refused in one case were not
        // written and would otherwise still be waiting in the next.
        ReadDevice();
        auto screen = OpenScreen();
        ASSERT_NE(ShowRow(*screen, QStringLiteral("HR_FILTER")), nullptr);
        for (const auto& [id, value] : row.values) {
            // Set directly in the cache, because typing into a row would have the value refused
            // there and the check made by the send would not be reached.
            RL::SetValue(QLatin1String(id), value);
        }
        m_simulator.ClearRequests();

        QString shown;
        auto refused = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&](QWidget* dialog) { shown = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        screen->SendToDevice();
        EXPECT_TRUE(refused->Finished());
        EXPECT_TRUE(shown.contains(QLatin1String(row.refused))) << shown.toStdString();
        // One failure for each write found, so the output tells which registers went out and not
        // only that some did.
        for (const SimWrite& write : m_simulator.Writes()) {
            ADD_FAILURE() << "written: " << DeviceSimulator::DescribeWrite(write).toStdString();
        }
        EXPECT_FALSE(screen->GetWrittenToDevice());
        // An answer left over from a case that showed no message would otherwise be used up by the
        // next case's dialog.
        TestSupport::CancelDialogAnswers();
    }
}

// The new password travels as an ordinary changed register beside another one. Afterwards the
// device and the program must agree on it, or the next session could not be opened with the stored
// password.
TEST_P(SendEndToEndTest, ANewPasswordSentWithTheConfigurationChangesTheDevicesAndTheStoredOne)
{
    constexpr int kNewPassword = 2468;
    auto screen = OpenScreen();
    ASSERT_NE(ShowRow(*screen, QStringLiteral("HR_FILTER")), nullptr);
    const QString passwordRegister =
        m_device->GetDeviceRegisters().GetProtectionRegisters().GetPersonalization();
    // Without this register in the description the new password would have nowhere to go, so the
    // test stops here.
    ASSERT_FALSE(passwordRegister.isEmpty());
    RL::SetValue(passwordRegister, kNewPassword);
    RL::SetValue(QStringLiteral("HR_FILTER"), 3);
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SendToDevice();
    EXPECT_TRUE(written->Finished());
    EXPECT_TRUE(screen->GetWrittenToDevice());
    // The simulator reports the password as a number, the program keeps it as text, hence the
    // conversion in the next check.
    EXPECT_EQ(m_simulator.Password(), kNewPassword);
    EXPECT_EQ(CConfigurationController::GetPassword(), QString::number(kNewPassword));
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(QStringLiteral("HR_FILTER")))),
              3);
}

// The user changes a favourite's values and sends without leaving the edit: the send takes what the
// rows show, in the form they show it (with the unit, on a register with a decimal).
TEST_P(SendEndToEndTest, ValuesShownOnAFavoriteAreSent)
{
    auto screen = OpenScreen();
    const QString filter = QStringLiteral("HR_FILTER");
    const QString band = QStringLiteral("HR_PB");
    TFrameFavorite* editor = MakeFavorite(*screen, {filter, band});
    ASSERT_NE(editor, nullptr);
    // The send has to start from the Favorites page. ShowRow is not used here for that reason, as
    // it would bring up a list page.
    ASSERT_EQ(screen->CurrentConfigPage(), TFrameConfigurationScreen::kFavoritesPage);
    TFrameRegisterList* filterRow = FavoriteRow(*editor, filter);
    TFrameRegisterList* bandRow = FavoriteRow(*editor, band);
    ASSERT_NE(filterRow, nullptr);
    ASSERT_NE(bandRow, nullptr);
    const int64_t oldFilter = RL::GetValue(filter);
    // Both new values are chosen to differ from what is held, 5 or 6 for the filter and 150 or 160
    // for the band, so that there is a change to send.
    const int64_t newFilter = oldFilter == 5 ? 6 : 5;
    const int64_t newBand = RL::GetValue(band) == 150 ? 160 : 150;
    filterRow->edtValue->setText(QString::number(newFilter));
    const int64_t oldBand = RL::GetValue(band);
    // The cache is borrowed to obtain the text of the new value: set, formatted, then put back.
    // Left in place, the value would be sent from the cache and the test would pass without the
    // row being read. For 150 the number shown is 15.0.
    RL::SetValue(band, newBand);
    const QString bandText = RL::GetDisplayText(band, false, false);
    RL::SetValue(band, oldBand);
    // Setting the text from code does not count as finishing an edit in a line edit, so the value
    // stands in the row alone until the send collects it.
    bandRow->edtValue->setText(bandText);
    // Makes sure the text does carry the unit; the case would otherwise shrink to reading a plain
    // number.
    ASSERT_TRUE(bandRow->edtValue->text().contains(QLatin1Char('%')))
        << bandRow->edtValue->text().toStdString();

    m_simulator.ClearRequests();
    auto written = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SendToDevice();
    EXPECT_TRUE(written->Finished());
    EXPECT_TRUE(screen->GetWrittenToDevice());
    const QList<QPair<int, int>> words = WrittenWords(m_simulator.Writes());
    // Only the presence of the two words is asked for, as the record also holds the session's
    // writes.
    EXPECT_TRUE(words.contains({AddressOf(filter), static_cast<int>(newFilter)}));
    EXPECT_TRUE(words.contains({AddressOf(band), static_cast<int>(newBand)}));
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(filter))), newFilter);
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(band))), newBand);
}

// Saving from the Favorites page writes the shown values; a shown value outside the limits is not
// taken and the file keeps the cached one.
TEST_P(SendEndToEndTest, SavingFromAFavoriteWritesItsShownValues)
{
    auto screen = OpenScreen();
    const QString filter = QStringLiteral("HR_FILTER");
    const QString band = QStringLiteral("HR_PB");
    TFrameFavorite* editor = MakeFavorite(*screen, {filter, band});
    ASSERT_NE(editor, nullptr);
    TFrameRegisterList* filterRow = FavoriteRow(*editor, filter);
    TFrameRegisterList* bandRow = FavoriteRow(*editor, band);
    ASSERT_NE(filterRow, nullptr);
    ASSERT_NE(bandRow, nullptr);
    const int64_t newFilter = RL::GetValue(filter) == 5 ? 6 : 5;
    const int64_t oldBand = RL::GetValue(band);
    filterRow->edtValue->setText(QString::number(newFilter));
    // Read with one decimal this is 6000, which the next check confirms to be outside the limits.
    // The filter beside it is valid and must still be taken.
    bandRow->edtValue->setText(QStringLiteral("600"));
    ASSERT_FALSE(RL::IsWithinLimits(band, 6000));

    const QString path = m_folder.filePath(QStringLiteral("favourite.orvc"));
    // Two dialogs follow one another, so two answers are queued in that order: first the choice of
    // the file, then the confirmation.
    auto chosen = TestSupport::AnswerNextDialog(
        {TestSupport::Type(path, QStringLiteral("fileNameEdit")), TestSupport::Accept()});
    auto confirmed = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))});
    screen->SaveConfiguration(false, false);
    EXPECT_TRUE(chosen->Finished());
    EXPECT_TRUE(confirmed->Finished());
    const IniFile file(path);
    // A missing key yields the empty default, which differs from any number, so an entry that was
    // not written fails here.
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_WRITABLE"), filter, {}), QString::number(newFilter));
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_WRITABLE"), band, {}), QString::number(oldBand));
    // The rejected text must not have changed the cache either, only been left out of the file.
    EXPECT_EQ(RL::GetValue(band), oldBand);
}

// Runs every test of the class once over Modbus TCP and once over the pseudo-terminal.
INSTANTIATE_TEST_SUITE_P(Lines, SendEndToEndTest,
                         ::testing::Values(SimLink::Medium::ModbusTcp, SimLink::Medium::Pty),
                         [](const auto& row) {
                             // Any medium other than Pty is called Tcp. A further one needs a name
                             // of its own here, because gtest does not accept two instances with
                             // the same name.
                             return std::string(row.param == SimLink::Medium::Pty ? "Pty" : "Tcp");
                         });
