// End to end: a rack head with a block module in slots 2 and 5 (each with a write session of its own),
// served by the simulated device, is read by the main window onto the configuration screen; the
// modules' pages are there, values typed on them are sent, and the device's write record shows the
// sessions opened, the device's write, each module's block through the tunnel with the group of its
// slot, and the sessions closed. Over a serial line only the device's own session is opened. The
// shipped rack head with its shipped modules takes a value typed on a module page inside the device's
// session on a serial line, and inside the module sessions as well over TCP.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>

#include "support/TextPrinter.h"

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "ShownRows.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "comm/ModbusFrame.h"
#include "logic/CConstraintChecks.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"
#include "session/CDevicePassword.h"
#include "session/CBatchSend.h"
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
constexpr int kTextWritten = 229;
constexpr int kTextModulesNotRead = 3719;
constexpr int kTextNothingToSend = 227;

QString SlotName(const char* identifier, int slot)
{
    return QString::fromLatin1(identifier) + CModuleRack::kModuleSuffix + QString::number(slot);
}

TRegisterList One(const QString& identifier)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(identifier));
    return list;
}

QString Record(const DeviceSimulator& simulator)
{
    QStringList lines;
    for (const SimWrite& write : simulator.Writes()) {
        lines.append(DeviceSimulator::DescribeWrite(write));
    }
    return lines.join(u'\n');
}

/// A rack head served with modules plugged in: the description files (in the test's catalogue folder)
/// and the slots they sit in.
struct TRackSetup
{
    const char* productName;
    const char* rackFile;
    QList<QPair<int, const char*>> modules; // first slot, module description file
};

// The block-written head with its block module (each with a session of its own) in slots 2 and 5.
const TRackSetup kBlockRack = {"KRSESSION",
                               "session-block-rack.kdd",
                               {{2, "block-session-module.kdd"}, {5, "block-session-module.kdd"}}};
// The shipped head as the README serves it: analog inputs in slot 1, relays in slot 2.
const TRackSetup kShippedRack = {"KR800", "KR800.kdd", {{1, "KM4AI.kdd"}, {2, "KM4RO.kdd"}}};

class ModuleSendEndToEndTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        (void)Catalogue();
        TFrameConfigurationScreen::RegisterFactory();
        CDevicePassword::SetCountryProvider([] { return QStringLiteral("US"); });
        // The two rack heads and their modules, as the window's whole catalogue.
        m_descriptors = m_folder.path() + QStringLiteral("/descriptors");
        ASSERT_TRUE(QDir().mkpath(m_descriptors));
        QStringList paths;
        for (const char* name : {"devsim/session-block-rack.kdd", "devsim/session-block-rack.kid",
                                 "devsim/block-session-module.kdd", "devsim/block-session-module.kid"}) {
            paths.append(TestSupport::FixturePath(QString::fromLatin1(name)));
        }
        for (const char* name : {"KR800", "KM4AI", "KM4RO"}) {
            for (const char* extension : {".kdd", ".kid"}) {
                paths.append(ShippedFolder() + QLatin1Char('/') + QString::fromLatin1(name) +
                             QString::fromLatin1(extension));
            }
        }
        for (const QString& path : std::as_const(paths)) {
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
        TScreenFrames::SetConfigurationFactory({});
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        // The main window made the rack folder the program's catalogue: later tests want the shipped one.
        RestoreShippedCatalogue();
        ConfigurationFixture::TearDown();
    }

    /// The rack head served on the medium with its modules, read by the main window onto its
    /// configuration screen.
    TFrameConfigurationScreen* Open(SimLink::Medium medium, const TRackSetup& setup = kBlockRack)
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
        UseEnglish();
        const SharedList<Device> catalogue = CDescriptionsController::GetDeviceList(); // a new list
        for (const auto& device : std::as_const(*catalogue)) {
            if (device->GetAbout().GetProductName() == QLatin1String(setup.productName)) {
                m_rack = device;
            }
        }
        if (!m_rack) {
            ADD_FAILURE() << "no " << setup.productName;
            return nullptr;
        }
        Serve(medium, setup);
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

    void Serve(SimLink::Medium medium, const TRackSetup& setup)
    {
        QString error;
        DescriptionDevice::TOptions options;
        options.password = DescriptionDevice::DefaultPassword();
        for (const auto& [slot, file] : setup.modules) {
            DescriptionDevice::TPluggedModule plugged{
                slot, {}, m_descriptors + QLatin1Char('/') + QString::fromLatin1(file)};
            ASSERT_TRUE(DescriptionDevice::LoadDescription(plugged.source, plugged.description, &error))
                << error.toStdString();
            options.modules.append(plugged);
        }
        // The served rack is a description of its own: the program's gets its module registers later.
        Device rack;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(
            m_descriptors + QLatin1Char('/') + QString::fromLatin1(setup.rackFile), rack, &error))
            << error.toStdString();
        DescriptionDevice::TServedDevice served;
        ASSERT_TRUE(DescriptionDevice::Build(rack, options, &served, &error)) << error.toStdString();
        DescriptionDevice::Serve(m_simulator, served);
        m_link = SimLink::Start(m_simulator, medium, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
        UseLine(*m_link, medium, kLineReplyTimeoutMs);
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
    // The head's block holds its modules' registers: its session lets them be written.
    EXPECT_EQ(Send(*screen).toStdString(), CTranslationController::GetText(kTextWritten).toStdString())
        << Record(m_simulator).toStdString();

    const int open2 = AddressOf(SlotName("HR_OPEN_SESSION", 2));
    const int open5 = AddressOf(SlotName("HR_OPEN_SESSION", 5));
    const QList<int> modulePasswords = {AddressOf(SlotName("HR_PASSWORD_AUTH", 2)),
                                        AddressOf(SlotName("HR_PASSWORD_AUTH", 5))};
    const int deviceOpen = AddressOf(QStringLiteral("HR_OPEN_SESSION"));
    const QList<SimWrite> writes = m_simulator.Writes();
    ASSERT_GE(writes.size(), 2);
    // The device's session write opens the send and ends it; no module session is opened: their
    // passwords are not read, and their session registers go only with the head's block, inside the
    // device's session.
    EXPECT_EQ(writes.first().address, deviceOpen) << Record(m_simulator).toStdString();
    EXPECT_FALSE(writes.first().sessionOpen);
    EXPECT_EQ(writes.last().address, deviceOpen) << Record(m_simulator).toStdString();
    for (const SimWrite& write : writes) {
        if (write.address == open2 || write.address == open5) {
            EXPECT_TRUE(write.sessionOpen) << DeviceSimulator::DescribeWrite(write).toStdString();
        }
    }
    for (const QByteArray& frame : m_simulator.Requests()) {
        ASSERT_GE(frame.size(), 4);
        const int function = static_cast<uint8_t>(frame.at(1));
        const int address = (static_cast<uint8_t>(frame.at(2)) << 8) | static_cast<uint8_t>(frame.at(3));
        EXPECT_FALSE(function == ModbusFrame::kMakerRead && modulePasswords.contains(address))
            << frame.toHex().toStdString();
    }
    EXPECT_EQ(m_simulator.Module({43, 5, CModuleBlocks::kSecondSlotGroup}).Holding(6010), 17);
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

// A device written through its register fields holding a value out of its limits (as a file kept
// from an older description does), or one its register's word cannot hold, is refused before anything
// reaches it, as every other device is; by the single send and by the batch alike.
struct TFieldsRefusalCase
{
    const char* name;
    const char* id;
    int slot; ///< of a module register; 0 for the head's own
    int64_t value;
    const char* refused; ///< the parameter the message names
};

void PrintTo(const TFieldsRefusalCase& row, std::ostream* os) { *os << row.name; }

const TFieldsRefusalCase kFieldsRefusalCases[] = {
    {"HeadRegister", "HR_SETPOINT", 0, 5000, "\"Set point\" (SP)"},
    {"ModuleRegisterInItsBlock", "HR_FILTER", 2, 500, "\"Input filter\" (FILT)"},
    // Without limits: its low 16 bits (4464) would be written in its place.
    {"HeadRegisterBeyondItsWord", "HR_COUNT", 0, 70000, "\"Pulse count\" (CNT)"},
};

class FieldsRefusalTest : public ModuleSendEndToEndTest,
                          public ::testing::WithParamInterface<TFieldsRefusalCase>
{
};

TEST_P(FieldsRefusalTest, AValueOutOfItsLimitsWritesNothing)
{
    const TFieldsRefusalCase& row = GetParam();
    TFrameConfigurationScreen* screen = Open(SimLink::Medium::ModbusTcp);
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(m_rack->GetRegisterFields().GetFields()->isEmpty());
    const QString id = row.slot == 0 ? QString::fromLatin1(row.id) : SlotName(row.id, row.slot);
    ASSERT_FALSE(RL::IsWithinLimits(id, row.value) && RL::FitsItsWord(id, row.value));
    RL::SetValue(id, row.value);
    m_simulator.ClearRequests();

    const QString message = Send(*screen);
    EXPECT_TRUE(message.contains(QLatin1String(row.refused))) << message.toStdString();
    EXPECT_TRUE(m_simulator.Writes().isEmpty()) << Record(m_simulator).toStdString();
    EXPECT_FALSE(screen->GetWrittenToDevice());
}

// The batch checks everything the device is sent, its modules' blocks included, before its first
// write: no session of the device or its modules is opened for a configuration the write refuses.
TEST_P(FieldsRefusalTest, ABatchWritesNothingToTheDevice)
{
    const TFieldsRefusalCase& row = GetParam();
    TFrameConfigurationScreen* screen = Open(SimLink::Medium::ModbusTcp);
    ASSERT_NE(screen, nullptr);
    const QString id = row.slot == 0 ? QString::fromLatin1(row.id) : SlotName(row.id, row.slot);
    RL::SetValue(id, row.value);
    m_simulator.ClearRequests();

    QString refusal;
    const auto refused = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&refusal](QWidget* dialog) { refusal = MessageOf(dialog); }),
         TestSupport::Accept()},
        kTimeoutMs);
    QString notWritten;
    const auto told = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&notWritten](QWidget* dialog) { notWritten = MessageOf(dialog); }),
         TestSupport::Accept()},
        kTimeoutMs);
    EXPECT_EQ(screen->SendToDevices(CBatchSend::kModeNoAddress, false,
                                    CBatchSend::PasswordText(DescriptionDevice::DefaultPassword()), {}),
              CBatchSend::End::WriteFailed);
    EXPECT_TRUE(refused->Finished());
    EXPECT_TRUE(refusal.contains(QLatin1String(row.refused))) << refusal.toStdString();
    EXPECT_TRUE(told->Finished());
    EXPECT_EQ(notWritten, CTranslationController::GetText(CBatchSend::kTextNotWritten));
    EXPECT_TRUE(m_simulator.Writes().isEmpty()) << Record(m_simulator).toStdString();
    EXPECT_FALSE(m_simulator.IsSessionOpen());
}

INSTANTIATE_TEST_SUITE_P(Values, FieldsRefusalTest, ::testing::ValuesIn(kFieldsRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A register without limits holds what its one word holds: a value beyond it typed in its row is
// refused with that range and nothing is stored; the word's last value is taken and written as typed.
TEST_F(ModuleSendEndToEndTest, AValueBeyondTheWordOfARegisterWithoutLimitsIsRefusedWhereItIsTyped)
{
    TFrameConfigurationScreen* screen = Open(SimLink::Medium::ModbusTcp);
    ASSERT_NE(screen, nullptr);
    const QString count = QStringLiteral("HR_COUNT");
    const int64_t held = RL::GetValue(count);
    QString shown;
    const auto refused = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&shown](QWidget* dialog) { shown = MessageOf(dialog); }),
         TestSupport::Accept()},
        kTimeoutMs);
    TFrameRegisterList* row = ShowRow(*screen, count);
    ASSERT_NE(row, nullptr);
    TypeValue(*row, QStringLiteral("70000"));
    EXPECT_TRUE(refused->Finished());
    EXPECT_EQ(shown.toStdString(), "The value 70000 of \"Pulse count\" (CNT) does not fit the device's register, "
                                   "which holds from 0 to 65535. Nothing was changed.");
    EXPECT_EQ(RL::GetValue(count), held);
    row = ShowRow(*screen, count);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->edtValue->text(), RL::GetDisplayText(count, false, false));

    TypeValue(*row, QStringLiteral("65535"));
    ASSERT_EQ(RL::GetValue(count), 65535);
    m_simulator.ClearRequests();
    EXPECT_EQ(Send(*screen).toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(AddressOf(count))), 65535)
        << Record(m_simulator).toStdString();
}

struct TMediumCase
{
    const char* name;
    SimLink::Medium medium;
    bool moduleSessions; // the program opens the modules' own sessions on this medium
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TMediumCase& row, std::ostream* os) { *os << row.name; }

const TMediumCase kMediumCases[] = {
    {"SerialLine", SimLink::Medium::Pty, false},
    {"ModbusTcp", SimLink::Medium::ModbusTcp, true},
};

class ShippedRackSendTest : public ModuleSendEndToEndTest, public ::testing::WithParamInterface<TMediumCase>
{
protected:
    /// The shipped rack read onto its screen over the row's medium, with 62.5 typed as the high limit of
    /// the analog module's first input; null on a failure, which is recorded.
    TFrameConfigurationScreen* OpenWithTypedModuleValue()
    {
        TFrameConfigurationScreen* screen = Open(GetParam().medium, kShippedRack);
        TFrameRegisterList* edit = screen != nullptr ? ShowRow(*screen, SlotName("HR_AI1_HIGH", 1)) : nullptr;
        if (edit == nullptr) {
            ADD_FAILURE() << "the module row was not shown";
            return nullptr;
        }
        TypeValue(*edit, QStringLiteral("62.5"));
        return screen;
    }
};

TEST_P(ShippedRackSendTest, AValueTypedOnAModulePageIsWrittenInsideTheSessionsAndReadBack)
{
    const TMediumCase& row = GetParam();
    TFrameConfigurationScreen* screen = Open(row.medium, kShippedRack);
    ASSERT_NE(screen, nullptr);
    const QString high = SlotName("HR_AI1_HIGH", 1);
    TFrameRegisterList* edit = ShowRow(*screen, high);
    ASSERT_NE(edit, nullptr);
    TypeValue(*edit, QStringLiteral("62.5"));
    const int64_t typed = RL::GetValue(high);
    ASSERT_EQ(typed, 625);

    EXPECT_EQ(Send(*screen).toStdString(), CTranslationController::GetText(kTextWritten).toStdString())
        << Record(m_simulator).toStdString();

    const int highAddress = AddressOf(high);
    const int deviceOpen = AddressOf(QStringLiteral("HR_OPEN_SESSION"));
    const QList<int> moduleOpen = {AddressOf(SlotName("HR_OPEN_SESSION", 1)),
                                   AddressOf(SlotName("HR_OPEN_SESSION", 2))};
    const QList<SimWrite> writes = m_simulator.Writes();
    const QString record = Record(m_simulator);
    // Exactly one write holds the module register: the typed value, inside the device's session.
    QList<qsizetype> holding;
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const SimWrite& write = writes.at(i);
        if (write.address <= highAddress && highAddress < write.address + write.values.size()) {
            holding.append(i);
        }
    }
    ASSERT_EQ(holding.size(), 1) << record.toStdString();
    const qsizetype at = holding.first();
    const SimWrite& written = writes.at(at);
    EXPECT_EQ(written.address, highAddress) << record.toStdString();
    EXPECT_EQ(written.values, QList<uint16_t>({static_cast<uint16_t>(typed)})) << record.toStdString();
    EXPECT_TRUE(written.sessionOpen) << record.toStdString();
    EXPECT_FALSE(written.module);
    EXPECT_EQ(written.rackModule, QStringLiteral("KM4AI"));
    EXPECT_EQ(written.slot, 1);
    EXPECT_TRUE(DeviceSimulator::DescribeWrite(written).contains(QStringLiteral(" (KM4AI slot 1) ")))
        << DeviceSimulator::DescribeWrite(written).toStdString();

    // The sessions: each module's in slot order over TCP, then the device's; none of the modules'
    // over the serial line.
    QList<int> before;
    for (qsizetype i = 0; i < at; ++i) {
        if (writes.at(i).function != ModbusFrame::kMakerPasswordWrite) {
            before.append(writes.at(i).address);
        }
    }
    const QList<int> opened =
        row.moduleSessions ? moduleOpen + QList<int>{deviceOpen} : QList<int>{deviceOpen};
    EXPECT_EQ(before, opened) << record.toStdString();
    EXPECT_EQ(writes.last().address, deviceOpen) << record.toStdString();
    for (const int address : moduleOpen) {
        EXPECT_FALSE(m_simulator.IsModuleSessionOpen(static_cast<uint16_t>(address)));
    }
    EXPECT_FALSE(m_simulator.IsSessionOpen());

    // A new read from the device shows the value.
    EXPECT_EQ(m_simulator.Registers().Holding(static_cast<uint16_t>(highAddress)), typed);
    RL::SetValue(high, 0);
    ASSERT_EQ(CC::ReadRegisterList(One(high), 0, 65535, false), 0);
    EXPECT_EQ(RL::GetValue(high), typed);
}

// The device may take its configuration only when its sessions end: "written" is told once they have
// ended, not while the message waits for the user with the sessions still open.
TEST_P(ShippedRackSendTest, TheWrittenMessageComesOnceEverySessionHasEnded)
{
    TFrameConfigurationScreen* screen = OpenWithTypedModuleValue();
    ASSERT_NE(screen, nullptr);
    const QList<int> moduleOpen = {AddressOf(SlotName("HR_OPEN_SESSION", 1)),
                                   AddressOf(SlotName("HR_OPEN_SESSION", 2))};

    QString message;
    QStringList openAtMessage;
    const auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) {
             message = MessageOf(dialog);
             if (m_simulator.IsSessionOpen()) {
                 openAtMessage.append(QStringLiteral("device"));
             }
             for (const int address : moduleOpen) {
                 if (m_simulator.IsModuleSessionOpen(static_cast<uint16_t>(address))) {
                     openAtMessage.append(QString::number(address));
                 }
             }
         }),
         TestSupport::Accept()});
    screen->SendToDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Finished(); }, kTimeoutMs));

    EXPECT_EQ(message.toStdString(), CTranslationController::GetText(kTextWritten).toStdString());
    EXPECT_EQ(openAtMessage, QStringList()) << Record(m_simulator).toStdString();
}

// A send with nothing changed has nothing to write: that is told once the sessions it opened have
// ended, not while the message waits for the user with them still open.
TEST_P(ShippedRackSendTest, NothingToSendIsToldOnceEverySessionHasEnded)
{
    TFrameConfigurationScreen* screen = Open(GetParam().medium, kShippedRack);
    ASSERT_NE(screen, nullptr);
    const QList<int> moduleOpen = {AddressOf(SlotName("HR_OPEN_SESSION", 1)),
                                   AddressOf(SlotName("HR_OPEN_SESSION", 2))};

    QString message;
    QStringList openAtMessage;
    const auto answer = TestSupport::AnswerNextDialog(
        {TestSupport::Inspect([&](QWidget* dialog) {
             message = MessageOf(dialog);
             if (m_simulator.IsSessionOpen()) {
                 openAtMessage.append(QStringLiteral("device"));
             }
             for (const int address : moduleOpen) {
                 if (m_simulator.IsModuleSessionOpen(static_cast<uint16_t>(address))) {
                     openAtMessage.append(QString::number(address));
                 }
             }
         }),
         TestSupport::Accept()});
    screen->SendToDevice();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->Finished(); }, kTimeoutMs));

    EXPECT_EQ(message.toStdString(), CTranslationController::GetText(kTextNothingToSend).toStdString());
    EXPECT_EQ(openAtMessage, QStringList()) << Record(m_simulator).toStdString();
}

// A device gone silent after the read cannot give its fitted modules: the user is told it did not
// answer, not that its modules differ from the configured ones (they do not), and nothing is written.
TEST_P(ShippedRackSendTest, ADeviceGoneSilentIsToldAsNotAnsweringNotAsOtherModules)
{
    TFrameConfigurationScreen* screen = OpenWithTypedModuleValue();
    ASSERT_NE(screen, nullptr);
    m_simulator.SetFault({SimFault::NoReply});

    EXPECT_EQ(Send(*screen).toStdString(), CTranslationController::GetText(kTextModulesNotRead).toStdString());
    EXPECT_TRUE(m_simulator.Writes().isEmpty()) << Record(m_simulator).toStdString();

    // Answering again, the same send goes through.
    m_simulator.SetFault({});
    EXPECT_EQ(Send(*screen).toStdString(), CTranslationController::GetText(kTextWritten).toStdString())
        << Record(m_simulator).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Media, ShippedRackSendTest, ::testing::ValuesIn(kMediumCases),
                         [](const auto& row) { return std::string(row.param.name); });
