// End to end: the configuration read from a sample device is sent to a batch of simulated devices that
// are put behind the same line one after the other (a pseudo-terminal or loopback TCP), as an operator
// plugs them in turn. What each device took is read back from its own registers and write record; the
// dialogs are answered as an operator answers them and the serial-port count is scripted.
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "SimulatedLine.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "logic/CRegisterLookup.h"
#include "services/CTranslationController.h"
#include "session/CBatchSend.h"
#include "ui/pages/CSendList.h"
#include "support/DialogAnswer.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/editor/TFrameBatchConfiguration.h"
#include "ui/editor/TFrameConfigurationScreen.h"

using namespace ConfigurationTest;
namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;
using End = CBatchSend::End;

namespace {
constexpr uint16_t kBatchPassword = 1234;
constexpr uint16_t kOtherPassword = 4321;
constexpr int kDevicesWrittenEntry = 99;
// A whole configuration over a serial line takes half a minute per device (RTS is held after each of
// its frames): the answers armed at the start wait that long for the dialogs of the later devices.
constexpr int kAnswerTimeoutMs = 400000;

QString Text(int number) { return CTranslationController::GetText(number); }

/// A message dialog that must show the text; confirmed.
std::shared_ptr<const TestSupport::DialogAnswer> ExpectMessage(const QString& text)
{
    return TestSupport::AnswerNextDialog(
        {TestSupport::Inspect(
             [text](QWidget* dialog) { EXPECT_EQ(MessageOf(dialog).toStdString(), text.toStdString()); }),
         TestSupport::Press(QStringLiteral("ButtonPositive"))},
        kAnswerTimeoutMs);
}

std::shared_ptr<const TestSupport::DialogAnswer> ExpectMessage(int textNumber)
{
    return ExpectMessage(Text(textNumber));
}

/// One device the batch meets: what it is served with.
struct TBatchDevice
{
    QString model = QStringLiteral("KC480");
    uint16_t password = kBatchPassword;
    bool passwordUnreadable = false;
    bool sessionRefused = false;    // its open-session register takes no write
    /// When it answers at a written bus address; nullopt: it keeps answering at its old one.
    std::optional<SimAddressTaking> addressTaking = SimAddressTaking::AtOnce;
};

class BatchSendFixture : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        UseEnglish();
        CConfigurationController::SetFeedback(0);
        m_device = CatalogueDevice(QStringLiteral("KC480"));
        ASSERT_TRUE(m_device);
        // The batch must not end by a port that seems to come and go on this machine.
        TDialog::SetPortCounter([] { return 1; });
    }

    void TearDown() override
    {
        TestSupport::CancelDialogAnswers();
        TDialog::SetPortCounter({});
        CC::CloseTcp();
        m_link.reset();
        m_simulators.clear();
        ConfigurationFixture::TearDown();
    }

    /// Serves the devices (the first one behind the line), reads the first into the configuration and
    /// opens the configuration screen on it.
    void Serve(const QList<TBatchDevice>& devices, SimLink::Medium medium)
    {
        // The simulated devices are built before the program's own state: building borrows it.
        for (const TBatchDevice& wanted : devices) {
            const std::shared_ptr<Device> description = CatalogueDevice(wanted.model);
            ASSERT_TRUE(description) << wanted.model.toStdString();
            DescriptionDevice::TOptions options;
            options.password = wanted.password;
            DescriptionDevice::TServedDevice served;
            QString error;
            ASSERT_TRUE(DescriptionDevice::Build(*description, options, &served, &error))
                << error.toStdString();
            if (wanted.passwordUnreadable) {
                served.registers.RemoveHolding(static_cast<uint16_t>(served.authenticationAddress));
            }
            if (wanted.sessionRefused) {
                served.registers.RemoveHolding(static_cast<uint16_t>(served.openSessionAddress));
            }
            m_simulators.push_back(std::make_unique<DeviceSimulator>(1));
            DescriptionDevice::Serve(*m_simulators.back(), served);
        }
        QString error;
        m_link = SimLink::Start(*m_simulators.front(), medium, 0, &error);
        ASSERT_TRUE(m_link) << error.toStdString();
        UseLine(*m_link, medium);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
        const QString addressRegister =
            m_device->GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
        for (qsizetype i = 0; i < devices.size(); ++i) {
            if (const auto taking = devices.at(i).addressTaking) {
                m_simulators.at(static_cast<size_t>(i))
                    ->SetAddressRegister(static_cast<uint16_t>(AddressOf(addressRegister)), *taking);
            }
        }
        ASSERT_TRUE(ReadEveryRegister(*m_device));
        m_screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), false);
        ASSERT_TRUE(ShowBuilt(*m_screen));
        for (const auto& simulator : m_simulators) {
            simulator->ClearRequests();
        }
        m_next = 1;
    }

    /// The next device goes behind the line in place of the one there.
    void SwapToNext()
    {
        ASSERT_LT(m_next, static_cast<int>(m_simulators.size()));
        m_link->SwapDevices({m_simulators.at(static_cast<size_t>(m_next++)).get()});
    }

    /// The between-devices dialog: the next device is plugged in and the operator confirms.
    std::shared_ptr<const TestSupport::DialogAnswer> NextDeviceConfirmed()
    {
        return TestSupport::AnswerNextDialog({TestSupport::Inspect([this](QWidget* dialog) {
                                                  EXPECT_EQ(MessageOf(dialog), Text(246));
                                                  SwapToNext();
                                              }),
                                              TestSupport::Press(QStringLiteral("ButtonPositive"))},
                                             kAnswerTimeoutMs);
    }

    /// The between-devices dialog: the operator ends the batch.
    static std::shared_ptr<const TestSupport::DialogAnswer> BatchEndedAtNext()
    {
        return TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))},
                                             kAnswerTimeoutMs);
    }

    End Send(int mode, bool validatePassword, const QList<uint8_t>& addresses = {})
    {
        return m_screen->SendToDevices(mode, validatePassword, CBatchSend::PasswordText(kBatchPassword),
                                       addresses);
    }

    int AddressOf(const QString& id) const { return RL::FindRegister(id)->GetInformation()->GetAddress(); }

    /// The bus address the device holds now.
    int BusAddressOf(int device) const
    {
        const QString id = m_device->GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
        return m_simulators.at(static_cast<size_t>(device))
            ->Registers()
            .Holding(static_cast<uint16_t>(AddressOf(id)))
            .value_or(0);
    }

    QList<SimWrite> WritesOf(int device) const
    {
        return m_simulators.at(static_cast<size_t>(device))->Writes();
    }

    bool SessionOpen(int device) const
    {
        return m_simulators.at(static_cast<size_t>(device))->IsSessionOpen();
    }

    std::shared_ptr<Device> m_device;
    std::vector<std::unique_ptr<DeviceSimulator>> m_simulators;
    std::unique_ptr<SimLink> m_link;
    std::unique_ptr<TFrameConfigurationScreen> m_screen;
    int m_next = 1;
};

const QList<TBatchDevice> kThreeDevices = {TBatchDevice(), TBatchDevice(), TBatchDevice()};

class BatchSendEndToEndTest : public BatchSendFixture, public ::testing::WithParamInterface<SimLink::Medium>
{
};

class BatchSendUsbTest : public BatchSendFixture
{
};
} // namespace

// The address mode 2 gives the n-th device the address n; every device gets the whole configuration in
// its session, which is closed again afterwards.
TEST_P(BatchSendEndToEndTest, ThreeDevicesInTurnGetAddressesOneTwoThree)
{
    Serve(kThreeDevices, GetParam());
    const qint64 filter = RL::GetValue(QStringLiteral("HR_FILTER"));
    RL::SetValue(QStringLiteral("HR_FILTER"), filter == 7 ? 8 : 7);
    auto second = NextDeviceConfirmed();
    auto third = NextDeviceConfirmed();
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::NextCancelled);
    EXPECT_TRUE(second->Finished());
    EXPECT_TRUE(third->Finished());
    EXPECT_TRUE(end->Finished());
    const uint16_t filterAddress = static_cast<uint16_t>(AddressOf(QStringLiteral("HR_FILTER")));
    for (int device = 0; device < 3; ++device) {
        SCOPED_TRACE(device);
        EXPECT_EQ(BusAddressOf(device), device + 1);
        EXPECT_EQ(m_simulators.at(static_cast<size_t>(device))->Registers().Holding(filterAddress),
                  RL::GetValue(QStringLiteral("HR_FILTER")));
        EXPECT_FALSE(WritesOf(device).isEmpty());
        EXPECT_FALSE(SessionOpen(device));
    }
    // Each device's sessions opened with the batch password.
    const QString openSession =
        m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    for (int device = 0; device < 3; ++device) {
        const QList<SimWrite> writes = WritesOf(device);
        ASSERT_FALSE(writes.isEmpty());
        EXPECT_EQ(writes.first().address, AddressOf(openSession));
        EXPECT_EQ(writes.first().values, QList<uint16_t>({kBatchPassword}));
    }
}

// A USB adapter swapped on the port (one port fewer, then as many as before) confirms by itself.
TEST_F(BatchSendUsbTest, AUsbDeviceSwappedOnThePortStartsTheNextSendByItself)
{
    Serve({TBatchDevice(), TBatchDevice()}, SimLink::Medium::Pty);
    // The first between-devices dialog closes by itself once the next device is on the port.
    const TestSupport::ScopedOwnDialogAnswers ownAnswers;
    int calls = 0;
    bool swapped = false;
    std::shared_ptr<const TestSupport::DialogAnswer> end;
    TDialog::SetPortCounter([&] {
        ++calls;
        // The count the first dialog is made with, then its device unplugged, then the next plugged in;
        // from then on the ports stay.
        if (!swapped && calls == 2) {
            swapped = true;
            SwapToNext();
            return 2;
        }
        if (swapped && calls == 4) {
            // The second between-devices dialog is being made (the first closed by itself): the
            // operator ends the batch there.
            end = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))},
                                                kAnswerTimeoutMs);
        }
        return 3;
    });
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::NextCancelled);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    EXPECT_EQ(BusAddressOf(1), 2);
}

INSTANTIATE_TEST_SUITE_P(Media, BatchSendEndToEndTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::ModbusTcp,
                                           SimLink::Medium::RtuOverTcp),
                         [](const auto& info) {
                             return info.param == SimLink::Medium::Pty         ? std::string("Pty")
                                    : info.param == SimLink::Medium::ModbusTcp ? std::string("Tcp")
                                                                               : std::string("RtuOverTcp");
                         });

namespace {
// The cases below over loopback TCP, where a whole configuration takes a second per device (a serial
// line holds RTS after each of its frames).
class BatchSendOverTcpTest : public BatchSendFixture
{
};
} // namespace

// Every device is compared with the configured model: another model ends the batch untouched.
TEST_F(BatchSendOverTcpTest, AnotherModelInTheMiddleIsLeftUntouchedAndEndsTheBatch)
{
    Serve({TBatchDevice(), TBatchDevice{QStringLiteral("KG100")}, TBatchDevice()},
          SimLink::Medium::ModbusTcp);
    auto next = NextDeviceConfirmed();
    auto other = ExpectMessage(250);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::OtherDevice);
    EXPECT_TRUE(next->Finished());
    EXPECT_TRUE(other->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    EXPECT_TRUE(WritesOf(1).isEmpty());
    EXPECT_TRUE(WritesOf(2).isEmpty());
}

// A device that does not answer is no device of another model: the operator hears that it was not
// reached, and the batch ends with it untouched.
TEST_F(BatchSendOverTcpTest, ADeadDeviceInTheMiddleIsSaidNotReachedAndEndsTheBatch)
{
    Serve(kThreeDevices, SimLink::Medium::ModbusTcp);
    m_simulators.at(1)->SetFault({SimFault::NoReply});
    auto next = NextDeviceConfirmed();
    auto unreached = ExpectMessage(249);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::NotIdentified);
    EXPECT_TRUE(next->Finished());
    EXPECT_TRUE(unreached->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    EXPECT_FALSE(SessionOpen(0));
    EXPECT_TRUE(WritesOf(1).isEmpty());
    EXPECT_TRUE(WritesOf(2).isEmpty());
}

// The second device's firmware refuses one parameter: the user learns which, the batch ends there with
// that device's session ended, and the third device is not touched.
TEST_F(BatchSendOverTcpTest, ADeviceThatRefusesAParameterIsToldByNameAndEndsTheBatch)
{
    Serve(kThreeDevices, SimLink::Medium::ModbusTcp);
    const auto refusedAddress = static_cast<uint16_t>(AddressOf(QStringLiteral("HR_PB")));
    m_simulators.at(1)->RefuseWrites({refusedAddress, refusedAddress, 3});
    auto next = NextDeviceConfirmed();
    auto refused = ExpectMessage(
        Text(3655).replace(QStringLiteral("[PARAM]"), QStringLiteral("\"Proportional band\" (PB)")));
    auto notWritten = ExpectMessage(1412);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::WriteFailed);
    EXPECT_TRUE(next->Finished());
    EXPECT_TRUE(refused->Finished());
    EXPECT_TRUE(notWritten->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    EXPECT_EQ(m_simulators.at(1)->RefusedWrites().size(), 3) << "asked three times, as every request";
    EXPECT_FALSE(SessionOpen(1));
    EXPECT_TRUE(WritesOf(2).isEmpty());
}

TEST_F(BatchSendOverTcpTest, AFirstDeviceOfAnotherModelEndsBeforeAnythingIsWritten)
{
    Serve({TBatchDevice(), TBatchDevice{QStringLiteral("KG100")}}, SimLink::Medium::ModbusTcp);
    // The configuration is the first device's; the device behind the line is now another model.
    SwapToNext();
    auto other = ExpectMessage(250);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::FirstOtherDevice);
    EXPECT_TRUE(other->Finished());
    EXPECT_TRUE(WritesOf(0).isEmpty());
    EXPECT_TRUE(WritesOf(1).isEmpty());
}

// A device whose password differs: Skip passes over it, the next one is written with the next address.
TEST_F(BatchSendOverTcpTest, SkipInThePasswordPromptWritesNothingToThatDevice)
{
    Serve({TBatchDevice(), TBatchDevice{QStringLiteral("KC480"), kOtherPassword}, TBatchDevice()},
          SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto skip = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("AdvSmoothButton1"))},
                                              kAnswerTimeoutMs);
    auto third = NextDeviceConfirmed();
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::NextCancelled);
    EXPECT_TRUE(skip->Finished());
    EXPECT_TRUE(end->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    EXPECT_TRUE(WritesOf(1).isEmpty());
    EXPECT_EQ(BusAddressOf(2), 3) << "the skipped device used up its address";
}

// The right password typed for a device opens its sessions with it; Cancel in the prompt ends the batch.
TEST_F(BatchSendOverTcpTest, TheTypedPasswordOpensTheSessionsAndCancelEnds)
{
    Serve({TBatchDevice{QStringLiteral("KC480"), kOtherPassword},
           TBatchDevice{QStringLiteral("KC480"), kOtherPassword}},
          SimLink::Medium::ModbusTcp);
    auto typed = TestSupport::AnswerNextDialog({TestSupport::Type(QString::number(kOtherPassword)),
                                                TestSupport::Press(QStringLiteral("ButtonPositive"))},
                                               kAnswerTimeoutMs);
    auto second = NextDeviceConfirmed();
    auto cancel = TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonNegative"))},
                                                kAnswerTimeoutMs);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::PasswordCancelled);
    EXPECT_TRUE(typed->Finished());
    EXPECT_TRUE(cancel->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    const QString openSession =
        m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    const QList<SimWrite> writes = WritesOf(0);
    ASSERT_FALSE(writes.isEmpty());
    EXPECT_EQ(writes.first().address, AddressOf(openSession));
    EXPECT_EQ(writes.first().values, QList<uint16_t>({kOtherPassword}));
    EXPECT_FALSE(SessionOpen(0));
    EXPECT_TRUE(WritesOf(1).isEmpty());
}

// After the list's last device the batch ends with a word: no dialog offers to write that device again.
TEST_F(BatchSendOverTcpTest, AListOfTwoAddressesWritesThemInOrderAndEndsBeforeAThird)
{
    Serve(kThreeDevices, SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto given = ExpectMessage(CBatchSend::kTextAddressesGiven);
    EXPECT_EQ(Send(CBatchSend::kModeRange, true, {5, 7}), End::AddressesUsedUp);
    EXPECT_TRUE(given->Finished());
    EXPECT_EQ(BusAddressOf(0), 5);
    EXPECT_EQ(BusAddressOf(1), 7);
    EXPECT_TRUE(WritesOf(2).isEmpty());
}

// Devices that take their new address at once: each one's sessions end at that address, after the
// configuration and the address were written, so that none is left in its session.
TEST_F(BatchSendOverTcpTest, EveryDeviceGivenANewAddressEndsItsSessionThere)
{
    const QList<uint8_t> addresses = {5, 7, 9};
    Serve(kThreeDevices, SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto third = NextDeviceConfirmed();
    auto given = ExpectMessage(CBatchSend::kTextAddressesGiven);
    EXPECT_EQ(Send(CBatchSend::kModeRange, true, addresses), End::AddressesUsedUp);
    EXPECT_TRUE(given->Finished());
    const int openSession =
        AddressOf(m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier());
    const int addressRegister =
        AddressOf(m_device->GetDeviceRegisters().GetCommunicationRegisters().GetAddress());
    for (int device = 0; device < 3; ++device) {
        SCOPED_TRACE(device);
        const int address = addresses.at(device);
        EXPECT_EQ(BusAddressOf(device), address);
        EXPECT_FALSE(SessionOpen(device));
        const QList<SimWrite> writes = WritesOf(device);
        ASSERT_GE(writes.size(), 3);
        EXPECT_EQ(writes.first().address, openSession);
        EXPECT_EQ(writes.first().values, QList<uint16_t>({kBatchPassword}));
        qsizetype addressWrite = -1;
        for (qsizetype i = 0; i < writes.size(); ++i) {
            if (writes.at(i).address == addressRegister &&
                writes.at(i).values == QList<uint16_t>({static_cast<uint16_t>(address)})) {
                addressWrite = i;
            }
        }
        ASSERT_GE(addressWrite, 1) << "no write of the new address";
        EXPECT_TRUE(writes.at(addressWrite).sessionOpen);
        // The end is the last write, at the new address.
        EXPECT_GT(writes.size() - 1, addressWrite);
        EXPECT_EQ(writes.last().address, openSession);
        EXPECT_NE(writes.last().values, QList<uint16_t>({kBatchPassword}));
        EXPECT_EQ(writes.last().unit, address);
    }
}

// The prompt offers the last address + 1; an answer that is no number ends the batch.
TEST_F(BatchSendOverTcpTest, AskedAddressesOfferTheNextAndANonNumberEnds)
{
    Serve(kThreeDevices, SimLink::Medium::ModbusTcp);
    QStringList offered;
    const auto offeredText = [&](QWidget* dialog) {
        const auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("EditInput"));
        offered.append(input->text());
        // The address is read and typed in clear, not masked like a password.
        EXPECT_EQ(input->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(MessageOf(dialog), Text(214));
    };
    auto first =
        TestSupport::AnswerNextDialog({TestSupport::Inspect(offeredText),
                                       TestSupport::Type(QStringLiteral("40"), QStringLiteral("EditInput")),
                                       TestSupport::Press(QStringLiteral("ButtonPositive"))},
                                      kAnswerTimeoutMs);
    auto second = NextDeviceConfirmed();
    auto notNumber =
        TestSupport::AnswerNextDialog({TestSupport::Inspect(offeredText),
                                       TestSupport::Type(QStringLiteral("4x"), QStringLiteral("EditInput")),
                                       TestSupport::Press(QStringLiteral("ButtonPositive"))},
                                      kAnswerTimeoutMs);
    EXPECT_EQ(Send(CBatchSend::kModeAsk, true), End::AddressNotNumber);
    EXPECT_TRUE(notNumber->Finished());
    EXPECT_EQ(offered, QStringList({QStringLiteral("1"), QStringLiteral("41")}));
    EXPECT_EQ(BusAddressOf(0), 40);
    EXPECT_TRUE(WritesOf(1).isEmpty());
}

// Without address options the configuration's own bus address is what the device keeps.
TEST_F(BatchSendOverTcpTest, ModeTenWritesNoAddress)
{
    // The configuration's own address goes out among its other registers: a device that took it at
    // once would miss the rest of the write.
    TBatchDevice device;
    device.addressTaking = std::nullopt;
    Serve({device}, SimLink::Medium::ModbusTcp);
    const QString addressRegister = m_device->GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
    RL::SetValue(addressRegister, 9);
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(CBatchSend::kModeNoAddress, true), End::NextCancelled);
    EXPECT_TRUE(end->Finished());
    EXPECT_EQ(BusAddressOf(0), 9);
    for (const SimWrite& write : WritesOf(0)) {
        EXPECT_FALSE(write.address == AddressOf(addressRegister) && write.values == QList<uint16_t>({1}));
    }
}

// A device whose password cannot be read is passed over with a message; the batch goes on.
TEST_F(BatchSendOverTcpTest, AnUnreadablePasswordSkipsTheDeviceWithAMessage)
{
    Serve({TBatchDevice(), TBatchDevice{QStringLiteral("KC480"), kBatchPassword, true}, TBatchDevice()},
          SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto notRead = ExpectMessage(252);
    auto third = NextDeviceConfirmed();
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::NextCancelled);
    EXPECT_TRUE(notRead->Finished());
    EXPECT_TRUE(end->Finished());
    EXPECT_TRUE(WritesOf(1).isEmpty());
    EXPECT_EQ(BusAddressOf(2), 3);
}

// A device that refuses its session: the batch ends with nothing written to it; the first device's
// session was closed after its write.
TEST_F(BatchSendOverTcpTest, AFailedSessionOpeningEndsTheBatch)
{
    TBatchDevice refusing;
    refusing.sessionRefused = true;
    Serve({TBatchDevice(), refusing}, SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto notWritten = ExpectMessage(1412);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::SessionNotOpened);
    EXPECT_TRUE(notWritten->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    EXPECT_FALSE(SessionOpen(0));
    EXPECT_TRUE(WritesOf(1).isEmpty());
}

// Without password validation the batch password is taken as the device's: a device that knows
// another one refuses the configuration from its first register on, and the user is told the password
// was refused; the batch ends and the device's session is closed again.
TEST_F(BatchSendOverTcpTest, AFailedWriteEndsTheBatchWithTheSessionClosed)
{
    Serve({TBatchDevice(), TBatchDevice{QStringLiteral("KC480"), kOtherPassword}},
          SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto refused = ExpectMessage(3695);
    auto notWritten = ExpectMessage(1412);
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, false), End::WriteFailed);
    EXPECT_TRUE(refused->Finished());
    EXPECT_TRUE(notWritten->Finished());
    EXPECT_EQ(BusAddressOf(0), 1);
    const QString openSession =
        m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    const QList<SimWrite> writes = WritesOf(1);
    ASSERT_FALSE(writes.isEmpty());
    for (const SimWrite& write : writes) {
        EXPECT_EQ(write.address, AddressOf(openSession)) << "only the session register took a write";
    }
    EXPECT_NE(writes.last().values, QList<uint16_t>({kBatchPassword})) << "the session was ended last";
    EXPECT_FALSE(SessionOpen(1));
}

// The set-up frame goes into the pop-up host; a configuration read from a device offers no address
// options, and opening the frame leaves the connection's port as it was.
TEST_F(BatchSendOverTcpTest, TheSetUpFrameIsHostedWithoutAddressOptionsForADeviceRead)
{
    Serve({TBatchDevice()}, SimLink::Medium::ModbusTcp);
    const QByteArray port = CConfigurationController::GetCommunicationParameters().Port;
    TFormAux host(m_screen.get());
    FormAux = &host;
    EXPECT_TRUE(m_screen->ShowBatchConfiguration());
    const auto* frame = qobject_cast<TFrameBatchConfiguration*>(host.HostedFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->pnlOptions->isHidden());
    EXPECT_TRUE(m_screen->IsBatchShown());
    EXPECT_EQ(CConfigurationController::GetCommunicationParameters().Port, port);
    TFormAux::CloseAuxForm();
    EXPECT_EQ(FormAux, nullptr);
}

struct TUsageCase
{
    const char* name;
    int feedback;
    int64_t devicesCounted;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TUsageCase& row, std::ostream* os) { *os << row.name; }

class BatchSendUsageTest : public BatchSendFixture, public ::testing::WithParamInterface<TUsageCase>
{
protected:
    static SimLink::Medium Medium() { return SimLink::Medium::ModbusTcp; }
};

TEST_P(BatchSendUsageTest, DevicesWrittenAreCountedOnlyWithFeedbackOn)
{
    const TUsageCase& row = GetParam();
    Serve(kThreeDevices, Medium());
    CConfigurationController::SetFeedback(row.feedback);
    const CParameterSummary::Record before = m_screen->UsageCounters();
    auto second = NextDeviceConfirmed();
    auto third = NextDeviceConfirmed();
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(CBatchSend::kModeAutoSet, true), End::NextCancelled);
    EXPECT_TRUE(end->Finished());
    if (row.devicesCounted == 0) {
        EXPECT_EQ(m_screen->UsageCounters(), before);
        EXPECT_TRUE(m_screen->GetWrittenToDevice()) << "no usage record was queued for the batch";
    } else {
        EXPECT_EQ(m_screen->UsageCounters()[kDevicesWrittenEntry], row.devicesCounted);
        EXPECT_FALSE(m_screen->GetWrittenToDevice()) << "the batch's record is queued once";
    }
}

const TUsageCase kUsageCases[] = {
    {"FeedbackOn", 1, 3},
    {"FeedbackOff", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Feedback, BatchSendUsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A configuration made without a device holds the description's default in its password register: the
// batch writes it, and every device keeps the password it has.
TEST_F(BatchSendOverTcpTest, ANewConfigurationLeavesEachDevicesPasswordAsItIs)
{
    Serve({TBatchDevice(), TBatchDevice()}, SimLink::Medium::ModbusTcp);
    RL::ClearValues();
    FillDefaults(*m_device);
    const QString tolerance = QStringLiteral("HR_PROG_TOLERANCE");
    RL::SetValue(tolerance, 7);
    m_screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), true);
    ASSERT_TRUE(ShowBuilt(*m_screen));
    auto second = NextDeviceConfirmed();
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(CBatchSend::kModeNoAddress, true), End::NextCancelled);
    EXPECT_TRUE(end->Finished());
    const int toleranceAddress = AddressOf(tolerance);
    for (int device = 0; device < 2; ++device) {
        SCOPED_TRACE(device);
        EXPECT_EQ(m_simulators.at(static_cast<size_t>(device))->Password(), kBatchPassword);
        EXPECT_EQ(m_simulators.at(static_cast<size_t>(device))
                      ->Registers()
                      .Holding(static_cast<uint16_t>(toleranceAddress))
                      .value_or(0),
                  7);
        EXPECT_FALSE(SessionOpen(device));
    }
}

// A device that takes its new address only when its session ends still answers the end at the old one.
TEST_F(BatchSendOverTcpTest, ADeviceThatKeepsItsAddressUntilTheEndHasItsSessionEndedAtTheOldOne)
{
    TBatchDevice later;
    later.addressTaking = SimAddressTaking::AtSessionEnd;
    Serve({later, later}, SimLink::Medium::ModbusTcp);
    auto second = NextDeviceConfirmed();
    auto given = ExpectMessage(CBatchSend::kTextAddressesGiven);
    EXPECT_EQ(Send(CBatchSend::kModeRange, true, {5, 7}), End::AddressesUsedUp);
    EXPECT_TRUE(given->Finished());
    const int openSession =
        AddressOf(m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier());
    for (int device = 0; device < 2; ++device) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(SessionOpen(device));
        const QList<SimWrite> writes = WritesOf(device);
        ASSERT_FALSE(writes.isEmpty());
        EXPECT_EQ(writes.last().address, openSession);
        EXPECT_EQ(writes.last().unit, 1);
        EXPECT_EQ(BusAddressOf(device), device == 0 ? 5 : 7);
        EXPECT_EQ(m_simulators.at(static_cast<size_t>(device))->SlaveAddress(), device == 0 ? 5 : 7);
    }
}

namespace {
struct TWholeWriteCase
{
    const char* name;
    SimAddressTaking taking;
    int mode;
    QList<int> busAddresses; // of the three devices afterwards
};

void PrintTo(const TWholeWriteCase& row, std::ostream* out) { *out << row.name; }

const TWholeWriteCase kWholeWriteCases[] = {
    {"IncrementedTakenAtOnce", SimAddressTaking::AtOnce, CBatchSend::kModeAutoSet, {1, 2, 3}},
    {"IncrementedTakenAtTheEnd", SimAddressTaking::AtSessionEnd, CBatchSend::kModeAutoSet, {1, 2, 3}},
    {"OwnAddressTakenAtOnce", SimAddressTaking::AtOnce, CBatchSend::kModeNoAddress, {7, 7, 7}},
    {"OwnAddressTakenAtTheEnd", SimAddressTaking::AtSessionEnd, CBatchSend::kModeNoAddress, {7, 7, 7}},
};

class BatchSendWholeWriteTest : public BatchSendFixture, public ::testing::WithParamInterface<TWholeWriteCase>
{
};
} // namespace

// A configuration opened from another device's file holds that device's bus address (7): each device
// of the batch still takes every register of the configuration, the address last and alone, and has
// its session ended where it answers then.
TEST_P(BatchSendWholeWriteTest, EveryDeviceIsWrittenWholeAndItsSessionEnded)
{
    const TWholeWriteCase& row = GetParam();
    TBatchDevice device;
    device.addressTaking = row.taking;
    Serve({device, device, device}, SimLink::Medium::ModbusTcp);
    const QString addressRegister = m_device->GetDeviceRegisters().GetCommunicationRegisters().GetAddress();
    RL::SetValue(addressRegister, 7);
    QSet<int> expected;
    const auto sent = CSendList::CollectRegistersToSend(*m_device, true);
    for (const auto& entry : std::as_const(*sent)) {
        if (entry->GetUniqueIdentifier() != addressRegister) {
            expected.insert(AddressOf(entry->GetUniqueIdentifier()));
        }
    }
    ASSERT_GT(expected.size(), 100);
    auto second = NextDeviceConfirmed();
    auto third = NextDeviceConfirmed();
    auto end = BatchEndedAtNext();
    EXPECT_EQ(Send(row.mode, true), End::NextCancelled);
    EXPECT_TRUE(end->Finished());
    const int openSession =
        AddressOf(m_device->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier());
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const int busAddress = row.busAddresses.at(n);
        EXPECT_EQ(BusAddressOf(n), busAddress);
        EXPECT_EQ(m_simulators.at(static_cast<size_t>(n))->SlaveAddress(), busAddress);
        EXPECT_FALSE(SessionOpen(n));
        const QList<SimWrite> writes = WritesOf(n);
        ASSERT_GE(writes.size(), 3);
        QSet<int> written;
        for (const SimWrite& write : writes) {
            if (write.sessionOpen) {
                for (int i = 0; i < write.values.size(); ++i) {
                    written.insert(write.address + i);
                }
            }
        }
        EXPECT_EQ(QSet<int>(expected).subtract(written).size(), 0) << "registers of the configuration not written";
        // The address alone is the last write of the session, then its end.
        const SimWrite& addressWrite = writes.at(writes.size() - 2);
        EXPECT_EQ(addressWrite.address, AddressOf(addressRegister));
        EXPECT_EQ(addressWrite.values, QList<uint16_t>({static_cast<uint16_t>(busAddress)}));
        EXPECT_EQ(writes.last().address, openSession);
        EXPECT_NE(writes.last().values, QList<uint16_t>({kBatchPassword}));
        for (qsizetype i = 0; i + 2 < writes.size(); ++i) {
            EXPECT_NE(writes.at(i).address, AddressOf(addressRegister)) << "the address went out mid-write";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AddressTakings, BatchSendWholeWriteTest, ::testing::ValuesIn(kWholeWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });
