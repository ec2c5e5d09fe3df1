/*
 * Drives CModBus over a pseudo-terminal that has a simulated slave at its far end, so real serial
 * opening, framing and timing are exercised without hardware. The fixture opens the line before
 * each test and closes it afterwards; tests then set registers or faults on the simulator, send
 * requests and compare the returned data, the reply status and the number of frames the device
 * saw. Request returns 0 on success and 1 on failure. Separate tests without the fixture cover the
 * mapping of settings and a port that cannot be opened.
 */
#include "comm/CModBus.h"

#include <string>

#include <gtest/gtest.h>

#include "SimulatedDevice.h"
#include "TraceCapture.h"

namespace {
using namespace CommTest;
using ModbusFrame::kStatusOk;

// Open takes an index for baud rate and parity, not the rate or a Qt value; index 2 is what
// ParityFromIndex maps to NoParity.
constexpr int kBaud115200 = 7;
constexpr int kNoParity = 2;
// The delays below are chosen around this limit: a reply 50 ms late must pass and one 1000 ms late
// must fail.
constexpr int kShortTimeoutMs = 150;

class CModBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.link);
        ASSERT_EQ(bus.Open(sim.link->PtyPath().toLocal8Bit(), kBaud115200, 8, kNoParity, 0, kShortTimeoutMs),
                  0);
    }
    void TearDown() override { bus.Close(); }

    SimulatedDevice sim{SimLink::Medium::Pty};
    CModBus bus;
};

TEST_F(CModBusTest, ReadsHoldingRegistersWithFunctions3And70)
{
    for (const uint16_t function : {3, 70}) {
        int16_t values[3] = {};
        ASSERT_EQ(bus.Request(1, function, 101, 3, values), 0) << function;
        EXPECT_EQ(values[0], 1001);
        EXPECT_EQ(values[2], 1003);
    }
}

// The line stays open while another device is put behind it, as when one device is unplugged from the
// adapter and the next plugged in: the next request reaches the new device at its own address.
TEST_F(CModBusTest, ReachesTheDeviceSwappedBehindTheSameLine)
{
    DeviceSimulator next(2);
    RegisterMap registers = StandardRegisters();
    registers.SetHolding(101, 4242);
    next.SetRegisters(registers);
    sim.link->SwapDevices({&next});
    int16_t value = 0;
    ASSERT_EQ(bus.Request(2, 3, 101, 1, &value), 0);
    EXPECT_EQ(value, 4242);
    EXPECT_NE(bus.Request(1, 3, 101, 1, &value), 0) << "the first device is gone";
    // The first device was taken off the line before anything was sent, so even the request to its
    // own address must not have reached it.
    EXPECT_EQ(sim.device.RequestCount(), 0);
}

// Frames are developer tracing: off unless the logging rules ask for it, so runs and benchmarks stay quiet.
TEST_F(CModBusTest, TracesNoFramesUnlessAsked)
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        GTEST_SKIP() << "logging rules are set from outside";
    }
    const TraceCapture trace;
    int16_t values[1] = {};
    ASSERT_EQ(bus.Request(1, 3, 100, 1, values), 0);
    EXPECT_TRUE(trace.Taken().isEmpty()) << trace.Taken().join('\n').toStdString();
}

TEST_F(CModBusTest, ReadsCoilsAndDiscreteInputsOneBytePerElement)
{
    int16_t coils[2] = {};
    // Despite taking one array element per eight coils, each element holds just one byte: 0x0D for
    // coils 0 to 7, then 0x01 for coil 8.
    ASSERT_EQ(bus.Request(1, 1, 0, 10, coils), 0);
    EXPECT_EQ(coils[0], 0x0D);
    EXPECT_EQ(coils[1], 0x01);
    int16_t inputs[1] = {};
    ASSERT_EQ(bus.Request(1, 2, 0, 8, inputs), 0);
    EXPECT_EQ(inputs[0], 0xAA);
}

TEST_F(CModBusTest, WritesWithFunctions6And16And72)
{
    // Unlike CModBusTCP, this class takes the value of a single write from the data array. The -5
    // arrives as 0xFFFB.
    int16_t single[1] = {-5};
    ASSERT_EQ(bus.Request(1, 6, 100, 1, single), 0);
    int16_t block[3] = {11, 12, 13};
    ASSERT_EQ(bus.Request(1, 16, 101, 3, block), 0);
    int16_t maker[2] = {21, 22};
    ASSERT_EQ(bus.Request(1, 72, 104, 2, maker), 0);
    const RegisterMap registers = sim.device.Registers();
    EXPECT_EQ(registers.Holding(100), 0xFFFB);
    EXPECT_EQ(registers.Holding(103), 13);
    EXPECT_EQ(registers.Holding(105), 22);
}

TEST_F(CModBusTest, ChangesPasswordWithTwoFunction71Writes)
{
    // The current password has to be written before the new one, both to the same address; a wrong
    // first value is refused, as the next test shows.
    int16_t current[1] = {static_cast<int16_t>(kPassword)};
    ASSERT_EQ(bus.Request(1, 71, kAuthenticationAddress, 1, current), 0);
    int16_t next[1] = {4321};
    ASSERT_EQ(bus.Request(1, 71, kAuthenticationAddress, 1, next), 0);
    EXPECT_EQ(sim.device.Password(), 4321);
}

TEST_F(CModBusTest, RefusedPasswordFails)
{
    int16_t wrong[1] = {1};
    EXPECT_EQ(bus.Request(1, 71, kAuthenticationAddress, 1, wrong), 1);
}

TEST_F(CModBusTest, IdentifiesDevice)
{
    ASSERT_EQ(bus.Request(1, 43, 1, 0, nullptr), 0);
    ASSERT_EQ(bus.GetIdentificationList().size(), 4);
    EXPECT_EQ(bus.GetIdentificationObject(0), "ACME");
    EXPECT_EQ(bus.GetIdentificationObject(1), "2706");
    EXPECT_EQ(bus.GetIdentificationObject(2), "215");
    EXPECT_EQ(bus.GetIdentificationObject(3), "17");
}

TEST_F(CModBusTest, IdentificationExceptionGivesTheOldModel)
{
    sim.device.SetIdentificationException(true);
    // The exception counts as success here, and the list is filled with five substitute objects
    // instead of the four the device would have sent.
    ASSERT_EQ(bus.Request(1, 43, 1, 0, nullptr), 0);
    EXPECT_EQ(bus.GetIdentificationList().size(), 5);
    EXPECT_EQ(bus.GetIdentificationObject(0), "Q7410");
}

TEST_F(CModBusTest, ReachesModuleThroughTunnel)
{
    int16_t values[2] = {};
    ASSERT_EQ(bus.RequestEncapsulated(1, 43, 5, 3, 3, 2001, 2, values), 0);
    EXPECT_EQ(values[0], -15);
    int16_t write[1] = {77};
    ASSERT_EQ(bus.RequestEncapsulated(1, 43, 5, 3, 16, 2003, 1, write), 0);
    // Checking both register maps shows where the write went: the module holds 77, while the
    // device has no register 2003 at all.
    EXPECT_EQ(sim.device.Module(kModuleTunnel).Holding(2003), 77);
    EXPECT_EQ(sim.device.Registers().Holding(2003), std::nullopt);
}

TEST_F(CModBusTest, UnframedFunctionSendsNothing)
{
    EXPECT_EQ(bus.Request(1, 8, 0, 1, nullptr), 1);
    EXPECT_EQ(sim.device.RequestCount(), 0);
}

TEST_F(CModBusTest, InputRegisterReadIsSentButRefused)
{
    int16_t values[1] = {};
    EXPECT_EQ(bus.Request(1, 4, 0, 1, values), 1);
    EXPECT_EQ(bus.GetReplyStatus(), ModbusFrame::kStatusUnexpectedFunction);
    // Function 4 does have a frame here, so it goes out on each of three attempts, and the reply
    // is turned down each time. Function 8 above is stopped before sending.
    EXPECT_EQ(sim.device.RequestCount(), 3);
}

TEST_F(CModBusTest, AbortFlagLeavesOneAttempt)
{
    sim.device.SetFault({SimFault::NoReply});
    // Set before the request, the flag suppresses the retries but not the first attempt, so the
    // device sees one frame instead of three.
    bus.SetAbortFlag(true);
    int16_t values[1] = {};
    EXPECT_EQ(bus.Request(1, 3, 100, 1, values), 1);
    EXPECT_EQ(sim.device.RequestCount(), 1);
}

TEST_F(CModBusTest, RecoversOnSecondAttempt)
{
    sim.device.SetFault({SimFault::BadCrc, 1});
    int16_t values[1] = {};
    EXPECT_EQ(bus.Request(1, 3, 100, 1, values), 0);
    EXPECT_EQ(values[0], 1000);
    EXPECT_EQ(sim.device.RequestCount(), 2);
}

TEST_F(CModBusTest, AcceptsBytesWithGapsBelowTheLimit)
{
    sim.device.SetFault({SimFault::SlowBytes, -1, 5});
    int16_t values[2] = {};
    ASSERT_EQ(bus.Request(1, 3, 100, 2, values), 0);
    EXPECT_EQ(values[1], 1001);
}

TEST_F(CModBusTest, AcceptsLateReplyWithinTimeout)
{
    sim.device.SetFault({SimFault::LateReply, -1, 50});
    int16_t values[1] = {};
    EXPECT_EQ(bus.Request(1, 3, 100, 1, values), 0);
}

// A slave that answers one and a half time-outs late, twice: the retry takes the first late reply
// (to the same request), and the second must not be taken for the next request's reply.
TEST_F(CModBusTest, LateRepliesNeverAnswerTheNextRequest)
{
    constexpr int kTimeoutMs = 300;
    // The line is closed and opened again because the time-out is given to Open. With 300 ms,
    // replies come after 450 ms, in the middle of the retry's own wait.
    bus.Close();
    ASSERT_EQ(bus.Open(sim.link->PtyPath().toLocal8Bit(), kBaud115200, 8, kNoParity, 0, kTimeoutMs), 0);
    sim.device.SetFault({SimFault::LateReply, 2, kTimeoutMs * 3 / 2});
    for (const uint16_t start : {100, 105, 100}) {
        int16_t values[5] = {};
        // Each request must succeed here, whereas the Modbus TCP test allows for a failure and a
        // new connection.
        ASSERT_EQ(bus.Request(1, 3, start, 5, values), 0) << start;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(values[i], 1000 + start - 100 + i) << "register " << start + i;
        }
    }
}

struct TFaultCase
{
    const char* name;
    SimFaultPlan fault;
    int status;
};

void PrintTo(const TFaultCase& row, std::ostream* os) { *os << row.name; }

// A gap of 60 ms between bytes fails although it is below the 150 ms time-out, while 5 ms passes
// in the test above: the pause allowed inside a reply is shorter than the wait for one.
const TFaultCase kFaultCases[] = {
    {"NoReply", {SimFault::NoReply}, ModbusFrame::kStatusNoReply},
    {"BadCrc", {SimFault::BadCrc}, ModbusFrame::kStatusCrcError},
    {"OtherSlave", {SimFault::OtherSlave}, ModbusFrame::kStatusWrongAddress},
    {"ShortFrame", {SimFault::ShortFrame}, ModbusFrame::kStatusNoReply},
    {"GapsTooLong", {SimFault::SlowBytes, -1, 60}, ModbusFrame::kStatusNoReply},
    {"LaterThanTimeout", {SimFault::LateReply, -1, 1000}, ModbusFrame::kStatusNoReply},
    // An exception is shorter than the reply waited for: it ends on the gap, and is told as a refusal.
    {"Exception", {SimFault::Exception, -1, 0, 2}, ModbusFrame::kStatusException},
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one inherited from the fixture.
class CModBusFaultTest : public CModBusTest, public ::testing::WithParamInterface<TFaultCase>
{
};

TEST_P(CModBusFaultTest, FailsAfterThreeAttemptsWithStatus)
{
    sim.device.SetFault(GetParam().fault);
    // Markers that must survive, since a failed request may not write to the caller's array.
    int16_t values[2] = {7, 7};
    EXPECT_EQ(bus.Request(1, 3, 100, 2, values), 1);
    EXPECT_EQ(bus.GetReplyStatus(), GetParam().status);
    EXPECT_EQ(values[0], 7);
    // A simulator busy with slow or late bytes reads the next attempts only afterwards.
    if (GetParam().fault.kind != SimFault::LateReply && GetParam().fault.kind != SimFault::SlowBytes) {
        EXPECT_EQ(sim.device.RequestCount(), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, CModBusFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CModBusSettingsTest, MapsConnectionSettings)
{
    EXPECT_EQ(CModBus::BaudRateFromIndex(0), 1200);
    EXPECT_EQ(CModBus::BaudRateFromIndex(8), 256000);
    // Indexes outside the table, above or below, fall back to 9600 rather than failing.
    EXPECT_EQ(CModBus::BaudRateFromIndex(9), 9600);
    EXPECT_EQ(CModBus::BaudRateFromIndex(-1), 9600);
    EXPECT_EQ(CModBus::ParityFromIndex(0), QSerialPort::EvenParity);
    EXPECT_EQ(CModBus::ParityFromIndex(2), QSerialPort::NoParity);
    EXPECT_EQ(CModBus::ParityFromIndex(3), QSerialPort::MarkParity);
    EXPECT_EQ(CModBus::ParityFromIndex(4), QSerialPort::SpaceParity);
    // Parity has no such neutral fallback: 7 gives the same space parity as 4.
    EXPECT_EQ(CModBus::ParityFromIndex(7), QSerialPort::SpaceParity);
    EXPECT_EQ(CModBus::StopBitsFromValue(0), QSerialPort::OneStop);
    EXPECT_EQ(CModBus::StopBitsFromValue(1), QSerialPort::TwoStop);
    EXPECT_EQ(CModBus::StopBitsFromValue(2), QSerialPort::TwoStop);
    // The wait shrinks with the rate but not in full proportion: 115200 is 96 times 1200, and 48
    // divided by 96 would be 0.5, yet 2 is expected.
    EXPECT_EQ(CModBus::GetFirstByteWait(1200), 48);
    EXPECT_EQ(CModBus::GetFirstByteWait(115200), 2);
}

TEST(CModBusOpenTest, MissingPortFailsAndCloseReportsNothingOpen)
{
    CModBus bus;
    EXPECT_EQ(bus.Open("/dev/orvalis-no-such-port", 3, 8, 2, 0, 100), CModBus::kOpenFailed);
    // After a failed Open there is nothing to close, which is reported as 1, and a request fails
    // in the same way instead of waiting for a reply.
    EXPECT_EQ(bus.Close(), 1);
    int16_t values[1] = {};
    EXPECT_EQ(bus.Request(1, 3, 0, 1, values), 1);
}
} // namespace
