// Texts and conditions of the shipped descriptions as the main window shows them beside a simulated
// device: KG100's Wi-Fi security row follows its display condition, a UTF-8 text is typed only as far
// as its registers hold it in bytes, an 8-bit text of odd length shows no character 0, and the Device
// information page shows an address typed on another page.
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "MainWindowFixture.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "logic/CRegisterLookup.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "session/CConfigurationFileWriter.h"
#include "support/DialogAnswer.h"
#include "ui/dialogs/TDialogAbout.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/TFrameBasicConfiguration.h"
#include "ui/pages/TFrameEdit.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
constexpr int kTextWritten = 229;
const QString kWifiEnable = QStringLiteral("HR_WIFI_ENABLE");
const QString kWifiSecurity = QStringLiteral("HR_WIFI_SECURITY");
const QString kBroker = QStringLiteral("VR_BROKER");
// The values of the Wi-Fi options.
constexpr int64_t kOff = 0;
constexpr int64_t kOn = 1;
constexpr int64_t kOpen = 0;
constexpr int64_t kWpa2 = 2;

using TSeeds = QList<QPair<QString, QString>>;

class TextsAndConditionsEndToEndTest : public DeviceWindowFixture
{
protected:
    /// The shipped model served over loopback TCP, holding what the seeds give.
    void Serve(const QString& product, const TSeeds& seeds)
    {
        m_device = CatalogueDevice(product);
        ASSERT_TRUE(m_device);
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        options.seeds = seeds;
        QString error;
        m_link = ServeOnLink(*m_device, options, m_simulator, SimLink::Medium::ModbusTcp, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
    }

    /// The main window, its descriptions loaded; false on failure (reported).
    bool MainWindow()
    {
        if (!m_form) {
            m_form = std::make_unique<TFormMain>();
            m_form->show();
            if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
                !UseDevice(m_device->GetAbout().GetProductName())) {
                ADD_FAILURE() << "the description was not loaded";
                return false;
            }
        }
        return true;
    }

    /// Reads the device onto the configuration screen as a click on its tile does.
    TFrameConfigurationScreen* ReadOntoScreen()
    {
        if (!MainWindow()) {
            return nullptr;
        }
        UseLine(*m_link, SimLink::Medium::ModbusTcp);
        m_form->SetCurrentDeviceCopy(*m_device);
        m_form->ShowConfigurationScreen(false, false, 0, QString());
        return BuiltScreen();
    }

    TFrameConfigurationScreen* BuiltScreen() const
    {
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt() && screen->IsBasicPageBuilt(); },
                             kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    /// Sends from the screen, the message it ends with answered; false when it did not say written.
    bool Send(TFrameConfigurationScreen& screen)
    {
        QString message;
        auto told = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&](QWidget* dialog) { message = MessageOf(dialog); }),
             TestSupport::Press(QStringLiteral("ButtonPositive"))});
        screen.SendToDevice();
        EXPECT_TRUE(told->Finished()) << "the send showed no message";
        return message == CTranslationController::GetText(kTextWritten);
    }

    /// The bytes the device holds in the components of a composed text, two a register, low byte first.
    QByteArray DeviceBytes(const QString& id) const
    {
        auto single = MakeSharedList<RegisterIdentification>();
        single->append(std::make_shared<RegisterIdentification>(id));
        const RegisterMap registers = m_simulator.Registers();
        QByteArray bytes;
        const SharedList<RegisterIdentification> components = RL::GetCompositionRegisters(single);
        for (const auto& component : std::as_const(*components)) {
            const auto address = static_cast<uint16_t>(
                RL::FindRegister(component->GetUniqueIdentifier())->GetInformation()->GetAddress());
            const uint16_t word = registers.Holding(address).value_or(0);
            bytes.append(static_cast<char>(word & 0xFF));
            bytes.append(static_cast<char>(word >> 8));
        }
        return bytes;
    }

    /// Whether the list page that shows the register shows its row (its condition holds).
    static bool ShowsRow(TFrameConfigurationScreen& screen, const QString& id)
    {
        return ShowRow(screen, id) != nullptr;
    }

    /// Chooses the option of the register's row that stands for the value, as a pick from its list does.
    static void Choose(TFrameConfigurationScreen& screen, const QString& id, int64_t value)
    {
        TFrameRegisterList* row = ShowRow(screen, id);
        ASSERT_NE(row, nullptr) << id.toStdString();
        ASSERT_TRUE(row->cbbTeste->isVisibleTo(row));
        int index = -1;
        for (int i = 0; i < row->cbbTeste->count() && index < 0; ++i) {
            index = CEditApplication::ValueOfOption(id, i) == value ? i : -1;
        }
        ASSERT_GE(index, 0) << id.toStdString() << " offers no " << value;
        row->cbbTeste->setCurrentIndex(index);
        EXPECT_EQ(RL::GetValue(id), value);
    }

    std::shared_ptr<Device> m_device;
};

// The Wi-Fi page shows on the Wi-Fi variant; its security row only while Wi-Fi is on, whatever the
// security chosen. Its condition "HR_WIFI_ENABLE=1" names a register whose name holds the letters "IF".
struct TWifiCase
{
    const char* name;
    const char* wifi;
    const char* security;
};

void PrintTo(const TWifiCase& row, std::ostream* os) { *os << row.name; }

const TWifiCase kWifiCases[] = {
    {"OffWithWpa2", "0", "2"},
    {"OffWithOpenNetwork", "0", "0"},
    {"OnWithOpenNetwork", "1", "0"},
    {"OnWithWpa", "1", "1"},
};

class WifiSecurityRowTest : public TextsAndConditionsEndToEndTest,
                            public ::testing::WithParamInterface<TWifiCase>
{
};

TEST_P(WifiSecurityRowTest, FollowsWifiEnableWhateverTheSecurityChosen)
{
    Serve(QStringLiteral("KG100"), {{QStringLiteral("HR_HTYP"), QStringLiteral("1")},
                                    {QStringLiteral("WIFI"), QLatin1String(GetParam().wifi)},
                                    {QStringLiteral("WSEC"), QLatin1String(GetParam().security)}});
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(ShowsRow(*screen, kWifiEnable)) << "the Wi-Fi page is not shown";
    const bool on = QLatin1String(GetParam().wifi) == QLatin1String("1");
    EXPECT_EQ(ShowsRow(*screen, kWifiSecurity), on);

    Choose(*screen, kWifiEnable, on ? kOff : kOn);
    EXPECT_EQ(ShowsRow(*screen, kWifiSecurity), !on);
    if (on) {
        Choose(*screen, kWifiEnable, kOn);
        ASSERT_TRUE(ShowsRow(*screen, kWifiSecurity));
    }
    for (const int64_t security : {kOpen, kWpa2, kOpen}) {
        Choose(*screen, kWifiSecurity, security);
        EXPECT_TRUE(ShowsRow(*screen, kWifiSecurity)) << "gone once security " << security << " was chosen";
    }
    Choose(*screen, kWifiEnable, kOff);
    EXPECT_FALSE(ShowsRow(*screen, kWifiSecurity));
}

INSTANTIATE_TEST_SUITE_P(StartStates, WifiSecurityRowTest, ::testing::ValuesIn(kWifiCases),
                         [](const auto& row) { return std::string(row.param.name); });

// KG100's broker name has 16 registers: 32 bytes, fewer characters once one takes two bytes in UTF-8.
enum class TField
{
    List,  ///< the MQTT broker page's row
    Basic, ///< the Basic page's edit
};

struct TBrokerCase
{
    const char* name;
    TField field;
    const char* typed;    ///< UTF-8, typed key by key
    const char* expected; ///< UTF-8, what the edit holds, the device gets and shows again
};

void PrintTo(const TBrokerCase& row, std::ostream* os) { *os << row.name; }

const TBrokerCase kBrokerCases[] = {
    // 31 letters and a "u" with umlaut: 33 bytes, the umlaut does not fit.
    {"LastCharacterWouldNotFitList", TField::List, "broker-3.halle-7.werk-nord.grue\xC3\xBC",
     "broker-3.halle-7.werk-nord.grue"},
    {"LastCharacterWouldNotFitBasic", TField::Basic, "broker-3.halle-7.werk-nord.grue\xC3\xBC",
     "broker-3.halle-7.werk-nord.grue"},
    // 31 characters in exactly 32 bytes: all of them, and nothing after.
    {"FillsTheRegistersList", TField::List, "broker-3.halle-7.werk-nord.gr\xC3\xBCne",
     "broker-3.halle-7.werk-nord.gr\xC3\xBCn"},
    {"FillsTheRegistersBasic", TField::Basic, "broker-3.halle-7.werk-nord.gr\xC3\xBCne",
     "broker-3.halle-7.werk-nord.gr\xC3\xBCn"},
};

class BrokerNameLimitTest : public TextsAndConditionsEndToEndTest,
                            public ::testing::WithParamInterface<TBrokerCase>
{
};

TEST_P(BrokerNameLimitTest, TypingStopsAtTheBytesTheRegistersHoldAndNoCharacterIsCut)
{
    Serve(QStringLiteral("KG100"), {{QStringLiteral("DHCP"), QStringLiteral("0")}});
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    const QString typed = QString::fromUtf8(GetParam().typed);
    const QString expected = QString::fromUtf8(GetParam().expected);
    QLineEdit* edit = nullptr;
    if (GetParam().field == TField::List) {
        TFrameRegisterList* row = ShowRow(*screen, kBroker);
        ASSERT_NE(row, nullptr);
        edit = row->edtValue;
    } else {
        screen->SelectConfigPage(TFrameConfigurationScreen::kBasicPage);
        for (auto* row : screen->BasicPage()->findChildren<TFrameEdit*>()) {
            if (row->Row()->GetUniqueIdentifier() == kBroker) {
                edit = row->edtValue;
            }
        }
        ASSERT_NE(edit, nullptr) << "no Basic row of the broker";
    }
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar key : typed) {
        // Key by key with its text: QTest's own typing knows no letters beyond ASCII.
        QTest::sendKeyEvent(QTest::Click, edit, static_cast<Qt::Key>(key.toUpper().unicode()), QString(key),
                            Qt::NoModifier);
    }
    EXPECT_EQ(edit->text(), expected);
    QTest::keyClick(edit, Qt::Key_Return);

    ASSERT_TRUE(Send(*screen));
    const QByteArray held = DeviceBytes(kBroker);
    EXPECT_EQ(held.left(held.indexOf('\0') < 0 ? held.size() : held.indexOf('\0')), expected.toUtf8());
    screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TFrameRegisterList* row = ShowRow(*screen, kBroker);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->edtValue->text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, BrokerNameLimitTest, ::testing::ValuesIn(kBrokerCases),
                         [](const auto& row) { return std::string(row.param.name); });

// KT210's tag has four registers of 8-bit text: seven characters leave a zero byte in the last one.
TEST_F(TextsAndConditionsEndToEndTest, AnOddLengthTagShowsNoCharacterZeroReadOrOffline)
{
    const QString tag = QStringLiteral("PT-2024");
    Serve(QStringLiteral("KT210"), {{QStringLiteral("VR_TAG"), tag}});
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    TFrameRegisterList* row = ShowRow(*screen, QStringLiteral("VR_TAG"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->edtValue->text(), tag);

    // Saved and opened again without the device.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tag.orvc"));
    const Device device = CConfigurationController::GetCurrentDevice();
    ASSERT_EQ(CConfigurationFileWriter::WriteConfigurationFile(path, device, AllRegisters(device), QString(),
                                                               TDialogAbout::GetVersionText(), nullptr),
              CConfigurationFileWriter::kWriteOk);
    m_form.reset();
    ASSERT_TRUE(MainWindow());
    ASSERT_TRUE(m_form->LoadConfigurationFile(path));
    screen = BuiltScreen();
    ASSERT_NE(screen, nullptr);
    row = ShowRow(*screen, QStringLiteral("VR_TAG"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->edtValue->text(), tag);
    EXPECT_EQ(RL::GetDisplayText(QStringLiteral("VR_TAG"), false, false), tag);
}

// The Device information page names the device's address in its custom information.
TEST_F(TextsAndConditionsEndToEndTest, DeviceInformationShowsAnAddressTypedOnAnotherPage)
{
    Serve(QStringLiteral("KG100"), {{QStringLiteral("DHCP"), QStringLiteral("0")},
                                    {QStringLiteral("VR_IP"), QStringLiteral("192.168.1.10")}});
    TFrameConfigurationScreen* screen = ReadOntoScreen();
    ASSERT_NE(screen, nullptr);
    const auto informationPage = [&]() -> TFrameListConfiguration* {
        TFrameListConfiguration* found = nullptr;
        ForEachShownPage(*screen, [&](TFrameListConfiguration& page) {
            found = page.pnlCustomInfo->isVisibleTo(&page) ? &page : nullptr;
            return found == nullptr;
        });
        return found;
    };
    TFrameListConfiguration* page = informationPage();
    ASSERT_NE(page, nullptr) << "no page shows custom information";
    EXPECT_EQ(page->lblCustomInfo2->text(), QStringLiteral("192.168.1.10"));

    TFrameRegisterList* row = ShowRow(*screen, QStringLiteral("VR_IP"));
    ASSERT_NE(row, nullptr);
    TypeValue(*row, QStringLiteral("192.168.1.20"));
    page = informationPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->lblCustomInfo2->text(), QStringLiteral("192.168.1.20"));
}
} // namespace
