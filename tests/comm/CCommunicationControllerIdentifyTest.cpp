// Identification and the single-register reads against the simulated device on every medium.

#include <gtest/gtest.h>

#include "OperationsFixture.h"
#include "support/FullQueueListener.h"

namespace CC = CCommunicationController;
using namespace CommTest;

namespace {
// Adds nothing to MediumTest; it gives these cases a suite name of their own, which TEST_P and the
// instantiation below refer to.
class IdentifyTest : public MediumTest
{
};

TEST_P(IdentifyTest, FillsTheRecordFromTheIdentificationObjects)
{
    StartSample();
    TInfoIndentification info;
    // Differs from the 2706 that the device reports, so it can be seen whether the operation wrote
    // the field or left it alone.
    info.ProductCode = 99;
    ASSERT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    EXPECT_EQ(info.Vendor, "ACME");
    EXPECT_EQ(info.DeviceType, 17);
    EXPECT_EQ(info.FirmwareNumber, 215);
    if (IsBle()) {
        EXPECT_EQ(info.ProductCode, 99); // not carried over this medium
        EXPECT_EQ(info.Name, QStringLiteral("Sample"));
    } else {
        EXPECT_EQ(info.ProductCode, 2706);
        EXPECT_TRUE(info.Name.isEmpty());
    }
    EXPECT_FALSE(Lines().contains(QStringLiteral("-----"))); // identification writes no line of its own
}

TEST_P(IdentifyTest, DerivesTheDeviceTypeWhenObjectThreeIsMissing)
{
    RegisterMap registers = SampleRegisters();
    // The product code is the number in this text: "P-0010" gives 10.
    registers.SetIdentification(1, "P-0010");
    // The empty text makes the object count as missing, so the type has to be derived from the
    // product code. Over Bluetooth LE there is no product code to derive it from, and the type is
    // 0.
    registers.SetIdentification(3, "");
    Start(GetParam(), registers, SampleDevice());
    TInfoIndentification info;
    ASSERT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    // Product code 10 maps to type 48 where the product code is known (not over Bluetooth LE).
    EXPECT_EQ(info.DeviceType, IsBle() ? 0 : 48);
}

TEST_P(IdentifyTest, ReadsThePasswordRegister)
{
    StartSample();
    int16_t value = -5;
    EXPECT_EQ(CC::ReadPasswordRegister(&value), 1);
    EXPECT_EQ(value, kSamplePassword);
    const QList<int> functions = Functions();
    ASSERT_FALSE(functions.isEmpty());
    // Only the last request is looked at, so anything a medium sends before the read itself does
    // not matter.
    EXPECT_EQ(functions.last(), 70);
}

TEST_P(IdentifyTest, AFailedSingleReadKeepsTheCallersValue)
{
    StartSample();
    simulator.SetFault({SimFault::Exception, -1, 0, 2});
    int16_t value = -5;
    // A result of 0 means failure, and the caller's variable is not cleared. Callers have to go by
    // the result, since the value may be an old one.
    EXPECT_EQ(CC::ReadPasswordRegister(&value), 0);
    EXPECT_EQ(value, -5);
}

// Runs each case of the suite once for every medium in kAllMedia, with the medium's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Media, IdentifyTest, ::testing::ValuesIn(kAllMedia),
                         [](const auto& row) { return MediumName(row.param); });

// For behaviour that belongs to one medium: each case picks its medium in its own call of Start,
// and TearDown stops what was started.
class IdentifyWireTest : public ::testing::Test, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }
};

// An exception reply to the identification request has a different outcome on each medium. The
// serial line takes it as the answer of an older model and fills the record with fixed values,
// Modbus TCP reports a failed request, and Bluetooth LE reports success with the record as it was.
TEST_F(IdentifyWireTest, SerialExceptionReplyIdentifiesTheOlderModel)
{
    Start(TMedium::Pty, SampleRegisters(), SampleDevice());
    simulator.SetIdentificationException(true);
    TInfoIndentification info;
    ASSERT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    EXPECT_EQ(info.Vendor, "Q7410");
    EXPECT_EQ(info.ProductCode, 7410);
    EXPECT_EQ(info.DeviceType, 7410);
    EXPECT_EQ(info.FirmwareNumber, 7410);
}

// Silence is not taken for the older model: only an exception reply leads to the fixed values, and
// here the record stays untouched.
TEST_F(IdentifyWireTest, SerialDeviceThatStaysSilentGivesSingleReadErrorAndKeepsTheRecord)
{
    Start(TMedium::Pty, SampleRegisters(), SampleDevice());
    simulator.SetFault({SimFault::NoReply, -1, 0, 0});
    TInfoIndentification info;
    info.Vendor = "before";
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kSingleReadError);
    EXPECT_EQ(info.Vendor, "before");
    EXPECT_EQ(simulator.RequestCount(), 3); // the transport's three attempts, no more
}

TEST_F(IdentifyWireTest, TcpExceptionReplyIsAFailedRequest)
{
    Start(TMedium::ModbusTcp, SampleRegisters(), SampleDevice());
    simulator.SetIdentificationException(true);
    TInfoIndentification info;
    info.Vendor = "before";
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kIdentifyTcpRequestFailed);
    EXPECT_EQ(info.Vendor, "before");
}

TEST_F(IdentifyWireTest, BleWithoutAnAnswerSucceedsAndKeepsTheRecord)
{
    Start(TMedium::Ble, SampleRegisters(), SampleDevice());
    simulator.SetIdentificationException(true);
    TInfoIndentification info;
    info.Vendor = "before";
    // Over this medium kResultOk does not prove that the record was filled; the fields have to be
    // looked at.
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    EXPECT_EQ(info.Vendor, "before");
    EXPECT_TRUE(info.Name.isEmpty());
}

// A device that takes the connection only after the time-out (its connection queue is full) is told
// apart from one that cannot be reached, so that the screen can say it did not answer in time.
TEST_F(IdentifyWireTest, TcpDeviceThatTakesTheConnectionLateIsReportedAsTimedOut)
{
    // Start leaves a connection to the simulator, so it is closed next; the identification then
    // has to open a new one, to the port set below.
    Start(TMedium::ModbusTcp, SampleRegisters(), SampleDevice());
    (void)CC::CloseTcp();
    TestSupport::TFullQueueListener port(true);
    ASSERT_TRUE(port.Listening());

    // The parameters are read, changed in two fields and set again as a whole, which keeps the
    // address and the rest as Start left them.
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.TcpPort = port.Port();
    // Sets how long the connection attempt may take, and is kept short because the case waits for
    // it to run out.
    parameters.Timeout = 200;
    CConfigurationController::SetCommunicationParameters(parameters);
    TInfoIndentification info;
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kConnectTimedOut);
    port.Close();
    // The same port now has no listener, so the attempt is refused at once and gives the other
    // error.
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kOpenCommError) << "a closed port refuses";
}

TEST_F(IdentifyWireTest, UnknownProtocolTypeSendsNothing)
{
    Start(TMedium::ModbusTcp, SampleRegisters(), SampleDevice());
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    // Not a protocol type the operations know. IdentifyDevice reports it as an error, whereas the
    // single reads return 1 without reading, so the 3 set above is still there afterwards.
    parameters.ProtocolType = 5;
    CConfigurationController::SetCommunicationParameters(parameters);
    TInfoIndentification info;
    int16_t value = 3;
    EXPECT_EQ(CC::IdentifyDevice(&info), CC::kInvalidSerialParameters);
    EXPECT_EQ(CC::ReadPasswordRegister(&value), 1);
    EXPECT_EQ(CC::ReadVariantRegister(&value), 1);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(simulator.RequestCount(), 0);
    // The attempt leaves no trace in the communication log either.
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(IdentifyWireTest, VariantRegisterIsAddressFourteen)
{
    RegisterMap registers = SampleRegisters();
    registers.SetHolding(14, 3);
    Start(TMedium::RtuOverTcp, registers, SampleDevice());
    int16_t value = 0;
    EXPECT_EQ(CC::ReadVariantRegister(&value), 1);
    EXPECT_EQ(value, 3);
    // An RTU frame with CRC over the TCP connection: slave 1, function 70, address 14, count 1.
    EXPECT_EQ(simulator.Requests().last().toHex(),
              QByteArray("0146000e0001") + simulator.Requests().last().right(2).toHex());
}

TEST_F(IdentifyWireTest, RegisterOverTcpUsesUnit254WhateverTheProtocolType)
{
    RegisterMap registers = SampleRegisters();
    registers.SetHolding(300, 0x1234);
    Start(TMedium::ModbusTcp, registers, SampleDevice());
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    // The configuration now names the serial protocol while the simulator still listens on TCP.
    // The read succeeds only because this operation does not go by the protocol type.
    parameters.ProtocolType = CC::kProtocolSerial;
    CConfigurationController::SetCommunicationParameters(parameters);
    int16_t value = 0;
    EXPECT_EQ(CC::ReadRegisterOverTcp(&value, 300), 1);
    EXPECT_EQ(value, 0x1234);
    // The first six bytes are the Modbus TCP header up to the unit: transaction, protocol and
    // length. What remains is unit 0xfe (254), function 0x46 (70), address 0x012c (300) and a
    // count of 1.
    EXPECT_EQ(simulator.Requests().last().mid(6).toHex(), "fe46012c0001");
}
} // namespace
