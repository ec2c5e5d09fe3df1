// End to end: a rack head with a block module in slots 2 and 5 (each with a write session of its own),
// served by the simulated device, is read by the main window onto the configuration screen; the
// modules' pages are there, values typed on them are sent, and the device's write record shows the
// sessions opened, the device's write, each module's block through the tunnel with the group of its
// slot, and the sessions closed. Over a serial line only the device's own session is opened.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/ModbusFrame.h"
#include "logic/CRegisterLookup.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CDevicePassword.h"
#include "session/CModuleBlocks.h"
#include "session/CModuleRack.h"
#include "support/DialogAnswer.h"
#include "support/TestSupport.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameListConfiguration.h"
#include "ui/pages/TFrameRegisterList.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
constexpr int kReplyTimeoutMs = 1000;
constexpr int kEnglish = 1;
constexpr int kTextWritten = 229;

QString SlotName(const char* identifier, int slot)
{
    return QString::fromLatin1(identifier) + CModuleRack::kModuleSuffix + QString::number(slot);
}

int AddressOf(const QString& id) { return RL::FindRegister(id)->GetInformation()->GetAddress(); }

QString MessageOf(QWidget* dialog)
{
    const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("LabelText"));
    return text != nullptr ? text->toPlainText() : QString();
}

/// Shows the Cycles page that holds the register and returns its row; null when none shows it.
TFrameRegisterList* ShowRow(TFrameConfigurationScreen& screen, const QString& id)
{
    screen.SelectConfigPage(TFrameConfigurationScreen::kCyclesPage);
    TFrameCyclesConfiguration* pager = screen.CyclesPage();
    for (int k = 0; pager != nullptr && k < pager->listPages.size(); ++k) {
        screen.tabPagerButtons->setCurrentIndex(k);
        TFrameListConfiguration* page = screen.CurrentListPage();
        for (int i = 0; page != nullptr && i < page->RowCount(); ++i) {
            if (page->RowRegisterId(i) == id) {
                return page->Row(i);
            }
        }
    }
    return nullptr;
}

void TypeValue(TFrameRegisterList& row, const QString& text)
{
    row.edtValue->setFocus();
    row.edtValue->selectAll();
    QTest::keyClick(row.edtValue, Qt::Key_Backspace);
    QTest::keyClicks(row.edtValue, text);
    QTest::keyClick(row.edtValue, Qt::Key_Return);
}

QString Record(const DeviceSimulator& simulator)
{
    QStringList lines;
    for (const SimWrite& write : simulator.Writes()) {
        lines.append(DeviceSimulator::DescribeWrite(write));
    }
    return lines.join(u'\n');
}

class ModuleSendEndToEndTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        (void)Catalogue();
        TFrameConfigurationScreen::RegisterFactory();
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("US"); });
        // The rack head written in blocks and its block module, as the window's whole catalogue.
        m_descriptors = m_folder.path() + QStringLiteral("/descriptors");
        ASSERT_TRUE(QDir().mkpath(m_descriptors));
        for (const char* name : {"devsim/session-block-rack.kdd", "devsim/session-block-rack.kid",
                                 "devsim/block-session-module.kdd", "devsim/block-session-module.kid"}) {
            const QString path = TestSupport::FixturePath(QString::fromLatin1(name));
            ASSERT_TRUE(QFile::copy(path, m_descriptors + QLatin1Char('/') + QFileInfo(path).fileName()));
        }
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        m_form.reset();
        CC::CloseTcp();
        m_link.reset();
        if (m_rack) {
            m_rack->GetDeviceRegisters().RemoveModuleRegisters();
        }
        CDevicePassword::SetCountryProvider({});
        CTranslationController::ClearTranslations();
        TScreenFrames::SetConfigurationFactory({});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        ConfigurationFixture::TearDown();
    }

    /// The rack head served on the medium with the block module in slots 2 and 5, read by the main
    /// window onto its configuration screen.
    TFrameConfigurationScreen* Open(SimLink::Medium medium)
    {
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
        IniFile ini(CConfigurationController::GetPreferencesFileName());
        ini.WriteInteger(QStringLiteral("PREFERENCES"), QStringLiteral("MESSAGECLOUD"), 1);
        EXPECT_TRUE(ini.UpdateFile());
        CDeviceDescriptionController::SetDescriptorsFolder(m_descriptors);
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the descriptions were not loaded";
            return nullptr;
        }
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(kEnglish);
        const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList(); // a new list
        for (const auto& device : std::as_const(*catalogue)) {
            if (device->GetAbout().GetProductName() == QLatin1String("KRSESSION")) {
                m_rack = device;
            }
        }
        if (!m_rack) {
            ADD_FAILURE() << "no KRSESSION";
            return nullptr;
        }
        Serve(medium);
        if (::testing::Test::HasFailure()) {
            return nullptr;
        }
        EXPECT_EQ(CConfigurationController::SetCurrentDevice(*m_rack), CConfigurationController::kConfigOk);
        (void)m_form->LoadCompatibleModules(*m_rack);
        EXPECT_EQ(m_form->ReadExternalModules(*m_rack), CModuleRack::kModulesRead);
        // A failed read would be told in a message: recorded, and no hang.
        QString failure;
        const auto readFailure = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&failure](QWidget* dialog) { failure = MessageOf(dialog); }),
             TestSupport::Accept()},
            kTimeoutMs);
        m_form->ShowConfigurationScreen(false, false, 0, QString());
        if (readFailure->Found()) {
            ADD_FAILURE() << "the reading failed: " << failure.toStdString();
            return nullptr;
        }
        TestSupport::CancelDialogAnswers();
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        m_simulator.ClearRequests();
        return screen;
    }

    void Serve(SimLink::Medium medium)
    {
        QString error;
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        for (const int slot : {2, 5}) {
            DescriptionDevice::TPluggedModule plugged{slot, {}, m_descriptors + QStringLiteral("/block-session-module.kdd")};
            ASSERT_TRUE(DescriptionDevice::LoadDescription(plugged.source, plugged.description, &error))
                << error.toStdString();
            options.modules.append(plugged);
        }
        // The served rack is a description of its own: the program's gets its module registers later.
        Device rack;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(m_descriptors + QStringLiteral("/session-block-rack.kdd"), rack, &error))
            << error.toStdString();
        DescriptionDevice::TServedDevice served;
        ASSERT_TRUE(DescriptionDevice::Build(rack, options, &served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, served);
        m_link = SimLink::Start(m_simulator, medium, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
        CC::CloseTcp();
        CConfigurationController::SetPassword(QString());
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = kReplyTimeoutMs;
        parameters.BaudRateIndex = 7;
        parameters.Parity = 2;
        if (medium == SimLink::Medium::Pty) {
            parameters.ProtocolType = CC::kProtocolSerial;
            parameters.Port = m_link->PtyPath().toUtf8();
        } else {
            parameters.ProtocolType = CC::kProtocolTcp;
            parameters.IpUrl = QStringLiteral("127.0.0.1");
            parameters.IpUrlAnsi = "127.0.0.1";
            parameters.TcpPort = m_link->Port();
        }
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    /// Sends from the screen; the message shown at the end.
    QString Send(TFrameConfigurationScreen& screen)
    {
        QString message;
        const auto answer = TestSupport::AnswerNextDialog(
            {TestSupport::Inspect([&message](QWidget* dialog) { message = MessageOf(dialog); }),
             TestSupport::Accept()});
        screen.SendToDevice();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->Finished(); }, kTimeoutMs));
        return message;
    }

    QString m_descriptors;
    std::shared_ptr<Device> m_rack;
    std::unique_ptr<TFormMain> m_form;
    std::unique_ptr<SimLink> m_link;
    DeviceSimulator m_simulator{1};
};
} // namespace

TEST_F(ModuleSendEndToEndTest, TheModulePagesAreShownAndTheirEditsAreWrittenInsideTheSessions)
{
    TFrameConfigurationScreen* screen = Open(SimLink::Medium::ModbusTcp);
    ASSERT_NE(screen, nullptr);
    QStringList modulePages;
    for (const auto& page : std::as_const(screen->CyclesPage()->screens)) {
        const ScreenInformation information = page->GetScreenInformation();
        if (information.GetModuleNumber() != 0) {
            modulePages.append(information.GetUniqueIdentifier() + QLatin1Char('/') +
                               QString::number(information.GetModuleNumber()));
        }
    }
    EXPECT_EQ(modulePages, QStringList({QStringLiteral("SCR_KMBLOCK_SETTINGS/2"),
                                        QStringLiteral("SCR_KMBLOCK_SETTINGS/5")}));

    // A register of the module in slot 2 reached through its block, and one of the head.
    TFrameRegisterList* filter = ShowRow(*screen, SlotName("HR_FILTER", 2));
    ASSERT_NE(filter, nullptr);
    TypeValue(*filter, QStringLiteral("42"));
    TFrameRegisterList* setpoint = ShowRow(*screen, QStringLiteral("HR_SETPOINT"));
    ASSERT_NE(setpoint, nullptr);
    TypeValue(*setpoint, QStringLiteral("456"));
    ASSERT_EQ(RL::GetValue(SlotName("HR_FILTER", 2)), 42);
    ASSERT_EQ(RL::GetValue(QStringLiteral("HR_SETPOINT")), 456);

    EXPECT_EQ(Send(*screen).toStdString(), CTranslationController::GetText(kTextWritten).toStdString());

    const int open2 = AddressOf(SlotName("HR_OPEN_SESSION", 2));
    const int open5 = AddressOf(SlotName("HR_OPEN_SESSION", 5));
    const int deviceOpen = AddressOf(QStringLiteral("HR_OPEN_SESSION"));
    const int setpointAddress = AddressOf(QStringLiteral("HR_SETPOINT"));
    const QList<SimWrite> writes = m_simulator.Writes();
    const auto n = writes.size();
    ASSERT_GE(n, 8) << Record(m_simulator).toStdString();
    // Opened: each module in slot order, then the device; ended in the same order at the very end.
    const QList<int> sessions = {open2, open5, deviceOpen};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(writes.at(k).address, sessions.at(k)) << Record(m_simulator).toStdString();
        EXPECT_EQ(writes.at(n - 3 + k).address, sessions.at(k)) << Record(m_simulator).toStdString();
    }
    qsizetype setpointWrite = -1;
    qsizetype blockWrite = -1;
    for (qsizetype i = 3; i < n - 3; ++i) {
        const SimWrite& write = writes.at(i);
        EXPECT_TRUE(write.sessionOpen) << DeviceSimulator::DescribeWrite(write).toStdString();
        if (write.module) {
            EXPECT_EQ(blockWrite, -1) << "one module block only";
            blockWrite = i;
            EXPECT_EQ(write.tunnel, (std::array<uint8_t, 3>{43, 5, CModuleBlocks::kFirstSlotGroup}));
            EXPECT_EQ(write.address, 6010);
            EXPECT_EQ(write.values.value(0), 42);
        } else if (setpointWrite == -1 && write.address <= setpointAddress &&
                   setpointAddress < write.address + write.values.size()) {
            setpointWrite = i;
            EXPECT_EQ(write.values.at(setpointAddress - write.address), 456);
        }
    }
    // The device's registers first, then the modules' blocks.
    ASSERT_GT(setpointWrite, 0) << Record(m_simulator).toStdString();
    EXPECT_GT(blockWrite, setpointWrite) << Record(m_simulator).toStdString();
    EXPECT_EQ(m_simulator.Module({43, 5, CModuleBlocks::kFirstSlotGroup}).Holding(6010), 42);
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(setpointAddress)), 456);
    EXPECT_FALSE(m_simulator.IsModuleSessionOpen(static_cast<uint16_t>(open2)));
    EXPECT_FALSE(m_simulator.IsModuleSessionOpen(static_cast<uint16_t>(open5)));
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

TEST_F(ModuleSendEndToEndTest, OverASerialLineOnlyTheDeviceSessionIsOpenedAndEnded)
{
    TFrameConfigurationScreen* screen = Open(SimLink::Medium::Pty);
    ASSERT_NE(screen, nullptr);
    TFrameRegisterList* filter = ShowRow(*screen, SlotName("HR_FILTER", 5));
    ASSERT_NE(filter, nullptr);
    TypeValue(*filter, QStringLiteral("17"));
    (void)Send(*screen);

    const int open2 = AddressOf(SlotName("HR_OPEN_SESSION", 2));
    const int open5 = AddressOf(SlotName("HR_OPEN_SESSION", 5));
    const int deviceOpen = AddressOf(QStringLiteral("HR_OPEN_SESSION"));
    const QList<SimWrite> writes = m_simulator.Writes();
    ASSERT_GE(writes.size(), 2);
    // The device's session write opens the send and ends it; no module session is written.
    EXPECT_EQ(writes.first().address, deviceOpen) << Record(m_simulator).toStdString();
    EXPECT_FALSE(writes.first().sessionOpen);
    EXPECT_EQ(writes.last().address, deviceOpen) << Record(m_simulator).toStdString();
    for (const SimWrite& write : writes) {
        EXPECT_NE(write.address, open2) << DeviceSimulator::DescribeWrite(write).toStdString();
        EXPECT_NE(write.address, open5) << DeviceSimulator::DescribeWrite(write).toStdString();
    }
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}
