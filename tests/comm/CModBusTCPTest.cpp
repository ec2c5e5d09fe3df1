/*
 * Runs CModBusTCP over loopback sockets against a simulated device and checks both ends: what
 * Request returns, and which registers and raw frames the device recorded. A T_tag carries
 * function, address, count, unit and tunnel bytes, while a variant number picks Modbus TCP or RTU
 * over TCP framing, so one test body can serve both. Connect has to succeed before Request, and on
 * the thread that makes the requests. Table-driven suites cover tunnel rules, reply faults and the
 * line logged on opening; plain tests cover frame bytes and connect results.
 */
#include "comm/CModBusTCP.h"

#include <string>

#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include "SimulatedDevice.h"
#include "TraceCapture.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "support/FullQueueListener.h"

namespace {
using namespace CommTest;

// Text, because Connect parses the time-out itself. The fault table relies on its size: a reply
// 1000 ms late has to miss a 200 ms limit.
constexpr const char* kTimeoutMs = "200";

// Builds a request for unit 1. Tunnel bytes are not set here, so a test that wants a module fills
// them in afterwards. The value matters to the single writes, functions 6 and 71, which take it
// from the tag and not from the data array.
T_tag Tag(uint16_t function, uint16_t start, uint16_t count, int16_t value = 0)
{
    T_tag tag;
    tag.Function = function;
    tag.StartAddress = start;
    tag.Count = count;
    tag.UnitId = 1;
    tag.Value = value;
    return tag;
}

// Pairs the simulator's medium with the variant number passed to Request. The two must agree, or
// the device would be sent frames of the other kind.
struct TVariant
{
    const char* name;
    SimLink::Medium medium;
    int variant;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TVariant& row, std::ostream* os) { *os << row.name; }

// The later tables pick rows by index, 0 for Modbus TCP and 1 for RTU over TCP, so the order
// matters. They also copy from this array while they are initialised, so it has to stay above
// them.
const TVariant kVariants[] = {
    {"ModbusTcp", SimLink::Medium::ModbusTcp, CModBusTCP::kVariantModbusTcp},
    {"RtuOverTcp", SimLink::Medium::RtuOverTcp, CModBusTCP::kVariantRtuOverTcp},
};

// Members are destroyed in reverse order, so the client goes away while the simulated device still
// exists. Swapping the two declarations would turn that round.
class CModBusTCPTest : public ::testing::TestWithParam<TVariant>
{
protected:
    void SetUp() override
    {
        // The link is checked before its port is read through it. A fatal failure in SetUp also
        // makes GoogleTest skip the test body, so the tests below can take a working connection
        // for granted.
        ASSERT_TRUE(sim.link);
        ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()), kTimeoutMs), 0);
    }

    int Request(int16_t* data, const T_tag& tag) { return tcp.Request(GetParam().variant, data, tag); }

    SimulatedDevice sim{GetParam().medium};
    CModBusTCP tcp;
};

TEST_P(CModBusTCPTest, ReadsRegistersCoilsAndInputs)
{
    int16_t values[3] = {};
    // Register 100 holds 1000, 101 holds 1001 and so on, which makes a wrong start address visible
    // in the value: 101 to 103 must give 1003 last.
    ASSERT_EQ(Request(values, Tag(3, 101, 3)), 0);
    EXPECT_EQ(values[2], 1003);
    ASSERT_EQ(Request(values, Tag(70, 109, 1)), 0);
    EXPECT_EQ(values[0], 1009);
    int16_t coils[2] = {};
    // Bits come packed eight to an element, lowest address in the lowest bit, so ten coils fill
    // two elements. 0x0D is binary 1101, meaning coils 0, 2 and 3 are on; 0x01 in the second
    // element is coil 8.
    ASSERT_EQ(Request(coils, Tag(1, 0, 10)), 0);
    EXPECT_EQ(coils[0], 0x0D);
    EXPECT_EQ(coils[1], 0x01);
    int16_t oneCoil[1] = {};
    // A count of one must leave only bit 0. Coils 2 and 3 are on as well, but they were not asked
    // for, so the result is 1 and not 0x0D.
    ASSERT_EQ(Request(oneCoil, Tag(1, 0, 1)), 0);
    EXPECT_EQ(oneCoil[0], 1);
    ASSERT_EQ(Request(oneCoil, Tag(2, 0, 8)), 0);
    EXPECT_EQ(oneCoil[0], 0xAA);
}

TEST_P(CModBusTCPTest, WritesWithEveryWriteFunction)
{
    // The 99 is a decoy: function 6 has to send the tag's -2, which the device stores as 0xFFFE.
    // Had the array been used, register 100 would read 99.
    int16_t unused[1] = {99};
    ASSERT_EQ(Request(unused, Tag(6, 100, 1, -2)), 0);
    int16_t block[2] = {31, 32};
    ASSERT_EQ(Request(block, Tag(16, 101, 2)), 0);
    ASSERT_EQ(Request(block, Tag(72, 105, 2)), 0);
    // The password change takes two writes to one address, the current password first and then the
    // new one, so these two lines cannot be swapped. No data array is needed because function 71
    // also takes its value from the tag.
    ASSERT_EQ(Request(nullptr, Tag(71, kAuthenticationAddress, 1, static_cast<int16_t>(kPassword))), 0);
    ASSERT_EQ(Request(nullptr, Tag(71, kAuthenticationAddress, 1, 555)), 0);
    const RegisterMap registers = sim.device.Registers();
    EXPECT_EQ(registers.Holding(100), 0xFFFE); // from Value, not from the data array
    EXPECT_EQ(registers.Holding(102), 32);
    EXPECT_EQ(registers.Holding(106), 32);
    EXPECT_EQ(sim.device.Password(), 555);
}

TEST_P(CModBusTCPTest, IdentifiesDevice)
{
    ASSERT_EQ(Request(nullptr, Tag(43, 1, 0)), 0);
    EXPECT_EQ(tcp.GetIdentificationList().size(), 4);
    EXPECT_EQ(tcp.GetIdentificationObject(0), "ACME");
    EXPECT_EQ(tcp.GetIdentificationObject(2), "215");
}

TEST_P(CModBusTCPTest, IdentificationExceptionFailsWithoutSubstitute)
{
    sim.device.SetIdentificationException(true);
    // A refused identification is an error here and leaves the list empty. CModBus behaves
    // differently on the serial line, where the same refusal yields a substitute list and success.
    EXPECT_EQ(Request(nullptr, Tag(43, 1, 0)), -1);
    EXPECT_TRUE(tcp.GetIdentificationList().isEmpty());
}

TEST_P(CModBusTCPTest, WriteRefusedByExceptionFails)
{
    int16_t values[1] = {1};
    // From here the device answers writes with an exception. Register 100 still holding 1000 at
    // the end shows that neither the single nor the block write got through.
    sim.device.RequireSession(kOpenSessionAddress);
    EXPECT_EQ(Request(values, Tag(6, 100, 1, 1)), -1);
    EXPECT_EQ(tcp.GetReplyStatus(), ModbusFrame::kStatusException);
    EXPECT_EQ(Request(values, Tag(16, 100, 1)), -1);
    EXPECT_EQ(sim.device.Registers().Holding(100), 1000);
}

TEST_P(CModBusTCPTest, TunnelOfUnitOneReachesTheModule)
{
    T_tag tag = Tag(3, 2000, 2);
    // Unit 1 over Modbus TCP is encapsulated because the second tunnel byte is set, and over RTU
    // because the first one is, so this one tag reaches the module in both variants.
    tag.Tunnel1 = kModuleTunnel[0];
    tag.Tunnel2 = kModuleTunnel[1];
    tag.Tunnel3 = kModuleTunnel[2];
    int16_t values[2] = {};
    ASSERT_EQ(Request(values, tag), 0);
    EXPECT_EQ(values[1], -15);
    int16_t write[1] = {66};
    tag.Function = 16;
    tag.Count = 1;
    ASSERT_EQ(Request(write, tag), 0);
    EXPECT_EQ(sim.device.Module(kModuleTunnel).Holding(2000), 66);
    // The device itself has no register 2000, so an empty optional proves that the write went to
    // the module and did not also land on the device.
    EXPECT_EQ(sim.device.Registers().Holding(2000), std::nullopt);
}

TEST_P(CModBusTCPTest, TracesNoFramesUnlessAsked)
{
    // Rules from the environment could switch frame tracing on, and the check for silence would
    // then fail for a reason outside the code under test.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        GTEST_SKIP() << "logging rules are set from outside";
    }
    const TraceCapture trace;
    int16_t values[1] = {};
    ASSERT_EQ(Request(values, Tag(3, 100, 1)), 0);
    EXPECT_TRUE(trace.Taken().isEmpty()) << trace.Taken().join('\n').toStdString();
}

TEST_P(CModBusTCPTest, RecoversAfterOneBadReply)
{
    // The second field is the number of replies to spoil. With one, the first reply names another
    // slave, and the request must still succeed on a further attempt.
    sim.device.SetFault({SimFault::OtherSlave, 1});
    int16_t values[1] = {};
    EXPECT_EQ(Request(values, Tag(3, 100, 1)), 0);
    EXPECT_EQ(values[0], 1000);
}

TEST_P(CModBusTCPTest, ByteGapsWithinTimeoutAreFine)
{
    // The gap between bytes is 5 ms, far below the 200 ms time-out, so a reply that trickles in
    // must be put together whole. A count of -1 keeps the fault on.
    sim.device.SetFault({SimFault::SlowBytes, -1, 5});
    int16_t values[2] = {};
    ASSERT_EQ(Request(values, Tag(3, 100, 2)), 0);
    EXPECT_EQ(values[1], 1001);
}

// A device that answers one and a half time-outs late, twice: no late reply is taken for the reply to
// the request after it (RTU frames carry no transaction id to tell them apart).
TEST_P(CModBusTCPTest, LateRepliesNeverAnswerTheNextRequest)
{
    constexpr int kSlowTimeoutMs = 300;
    // Closing first is needed to change the time-out: a second Connect to the same host and port
    // on this thread keeps the old connection and ignores the new text.
    ASSERT_EQ(tcp.Close(), 0);
    ASSERT_EQ(
        tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()), QByteArray::number(kSlowTimeoutMs)),
        0);
    sim.device.SetFault({SimFault::LateReply, 2, kSlowTimeoutMs * 3 / 2});
    // Neighbouring requests ask for ranges that do not overlap, so a reply taken from the request
    // before shows up as wrong values. Start 100 expects 1000 to 1004 and start 105 expects 1005
    // to 1009.
    for (const uint16_t start : {100, 105, 100}) {
        int16_t values[5] = {};
        if (Request(values, Tag(3, start, 5)) != 0) {
            // Modbus TCP may give up and connect again; a failure is allowed, a wrong value is not.
            ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()),
                                  QByteArray::number(kSlowTimeoutMs)),
                      0);
            continue;
        }
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(values[i], 1000 + start - 100 + i) << "register " << start + i;
        }
    }
}

// A connection serves the thread that made it: a request from another thread puts nothing on the wire
// and fails, and the connection goes on serving its own thread.
TEST_P(CModBusTCPTest, ARequestFromAnotherThreadLeavesTheConnectionAlone)
{
    // Empties the device's record so that the zero count below speaks only of the request made
    // from the other thread.
    sim.device.ClearRequests();
    // Starts at 0, the success value, so the -1 expected below can only have been written by the
    // request itself.
    int otherResult = 0;
    std::unique_ptr<QThread> other(QThread::create([&] {
        int16_t value[1] = {};
        otherResult = Request(value, Tag(3, 101, 1));
    }));
    other->start();
    // Waiting for the thread to finish is what lets the test read its result without a lock.
    ASSERT_TRUE(other->wait(10000));
    EXPECT_EQ(otherResult, -1);
    EXPECT_EQ(sim.device.RequestCount(), 0);
    int16_t values[3] = {};
    ASSERT_EQ(Request(values, Tag(3, 101, 3)), 0);
    EXPECT_EQ(values[2], 1003);
}

TEST_P(CModBusTCPTest, UnknownVariantAndUnframedFunctionSendNothing)
{
    int16_t values[1] = {};
    // Calls the client directly because the fixture's helper would fill in a valid variant.
    // Neither 2 as a variant nor 8 as a function leads to a frame, and a request refused before
    // sending must not cost the connection.
    EXPECT_EQ(tcp.Request(2, values, Tag(3, 100, 1)), -1);
    EXPECT_EQ(Request(values, Tag(8, 100, 1)), -1);
    EXPECT_EQ(sim.device.RequestCount(), 0);
    EXPECT_TRUE(tcp.IsConnected());
}

// GoogleTest accepts only letters, digits and underscores in these generated names, and they must
// be unique, so row names have to keep to that.
INSTANTIATE_TEST_SUITE_P(Variants, CModBusTCPTest, ::testing::ValuesIn(kVariants),
                         [](const auto& row) { return std::string(row.param.name); });

// Which requests go out encapsulated: over Modbus TCP those with a second tunnel byte for a unit below
// 254 (254 and 255 address the device itself), over RTU those with a first tunnel byte.
struct TTunnelCase
{
    const char* name;
    TVariant variant;
    uint16_t unit;
    DeviceSimulator::Tunnel tunnel;
    bool encapsulated;
};

// Rows sit on both sides of each limit. Over Modbus TCP unit 253 is encapsulated and 254 is not,
// with equal tunnel bytes; over RTU the unit makes no difference, and only the first byte decides.
const TTunnelCase kTunnelCases[] = {
    {"TcpUnitOne", kVariants[0], 1, {43, 5, 3}, true},
    {"TcpUnit253", kVariants[0], 253, {43, 5, 3}, true},
    {"TcpUnit254IsPlain", kVariants[0], 254, {43, 5, 3}, false},
    {"TcpUnit255IsPlain", kVariants[0], 255, {43, 5, 3}, false},
    {"TcpSecondByteAlone", kVariants[0], 1, {0, 5, 0}, true},
    {"TcpWithoutSecondByteIsPlain", kVariants[0], 1, {43, 0, 3}, false},
    {"TcpNoTunnel", kVariants[0], 1, {0, 0, 0}, false},
    {"RtuUnitOne", kVariants[1], 1, {43, 5, 3}, true},
    {"RtuUnit254", kVariants[1], 254, {43, 5, 3}, true},
    {"RtuUnit255", kVariants[1], 255, {43, 5, 3}, true},
    {"RtuFirstByteAlone", kVariants[1], 1, {43, 0, 0}, true},
    {"RtuWithoutFirstByteIsPlain", kVariants[1], 1, {0, 5, 3}, false},
    {"RtuNoTunnel", kVariants[1], 1, {0, 0, 0}, false},
};

void PrintTo(const TTunnelCase& row, std::ostream* os) { *os << row.name; }

class CModBusTCPTunnelTest : public ::testing::TestWithParam<TTunnelCase>
{
};

// A device holding 2000-2001 itself and a module behind it at the same addresses tells on the wire
// which one a request reached.
TEST_P(CModBusTCPTunnelTest, EncapsulatesOnlyWhatTheVariantsRuleSays)
{
    const TTunnelCase& row = GetParam();
    SimulatedDevice sim(row.variant.medium);
    ASSERT_TRUE(sim.link);
    RegisterMap own = StandardRegisters();
    own.SetHolding(2000, 7);
    own.SetHolding(2001, 8);
    sim.device.SetRegisters(own);
    // Below kDirectUnit the simulator has to be given the row's address in order to answer. Units
    // 254 and 255 are sent with its address left alone.
    if (row.unit < CModBusTCP::kDirectUnit) {
        sim.device.SetSlaveAddress(static_cast<uint8_t>(row.unit));
    }
    // The module is installed for plain rows too. A request encapsulated by mistake would then be
    // answered with the module's -15 at 2001 instead of the device's 8.
    sim.device.SetModule({row.tunnel[0], row.tunnel[1], row.tunnel[2]}, ModuleRegisters());
    CModBusTCP tcp;
    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()), kTimeoutMs), 0);
    T_tag tag = Tag(3, 2000, 2);
    tag.UnitId = row.unit;
    tag.Tunnel1 = row.tunnel[0];
    tag.Tunnel2 = row.tunnel[1];
    tag.Tunnel3 = row.tunnel[2];
    EXPECT_EQ(CModBusTCP::UsesTunnel(row.variant.variant, tag), row.encapsulated);

    int16_t values[2] = {};
    ASSERT_EQ(tcp.Request(row.variant.variant, values, tag), 0);
    EXPECT_EQ(values[1], row.encapsulated ? -15 : 8);
    const bool tcpVariant = row.variant.variant == CModBusTCP::kVariantModbusTcp;
    const QByteArray request = sim.device.Requests().constLast();
    // A plain read takes 12 bytes over Modbus TCP, a 7-byte header and 5 for function, start and
    // count, or 8 over RTU, with one address byte and two of checksum. Encapsulation adds the
    // three tunnel bytes, giving 15 or 11. The unit is the header's last byte, index 6, or the
    // first byte of an RTU frame.
    const qsizetype plainSize = tcpVariant ? 12 : 8;
    EXPECT_EQ(request.size(), plainSize + (row.encapsulated ? 3 : 0));
    EXPECT_EQ(static_cast<uint8_t>(request.at(tcpVariant ? 6 : 0)), row.unit);
}

INSTANTIATE_TEST_SUITE_P(Rules, CModBusTCPTunnelTest, ::testing::ValuesIn(kTunnelCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TTcpFaultCase
{
    const char* name;
    TVariant variant;
    SimFaultPlan fault;
    // The reply status left after the last attempt; Request itself returns just -1 for these
    // faults.
    int status;
};

void PrintTo(const TTcpFaultCase& row, std::ostream* os) { *os << row.name; }

// One fault may be reported differently by the two framings. A short frame is a bad length over
// Modbus TCP, whose header announces a length, but counts as no reply over RTU.
const TTcpFaultCase kTcpFaultCases[] = {
    {"TcpNoReply", kVariants[0], {SimFault::NoReply}, ModbusFrame::kStatusNoReply},
    {"TcpException", kVariants[0], {SimFault::Exception, -1, 0, 2}, ModbusFrame::kStatusException},
    {"TcpWrongTransaction", kVariants[0], {SimFault::BadTransaction}, ModbusFrame::kStatusNoReply},
    {"TcpMbapLengthTooLong", kVariants[0], {SimFault::BadMbapLength}, ModbusFrame::kStatusBadLength},
    {"TcpShortFrame", kVariants[0], {SimFault::ShortFrame}, ModbusFrame::kStatusBadLength},
    {"TcpLate", kVariants[0], {SimFault::LateReply, -1, 1000}, ModbusFrame::kStatusNoReply},
    {"TcpOtherSlave", kVariants[0], {SimFault::OtherSlave}, ModbusFrame::kStatusWrongAddress},
    {"RtuNoReply", kVariants[1], {SimFault::NoReply}, ModbusFrame::kStatusNoReply},
    {"RtuException", kVariants[1], {SimFault::Exception, -1, 0, 2}, ModbusFrame::kStatusException},
    {"RtuBadCrc", kVariants[1], {SimFault::BadCrc}, ModbusFrame::kStatusCrcError},
    {"RtuOtherSlave", kVariants[1], {SimFault::OtherSlave}, ModbusFrame::kStatusWrongAddress},
    {"RtuShortFrame", kVariants[1], {SimFault::ShortFrame}, ModbusFrame::kStatusNoReply},
};

class CModBusTCPFaultTest : public ::testing::TestWithParam<TTcpFaultCase>
{
};

TEST_P(CModBusTCPFaultTest, FailsAfterThreeAttempts)
{
    const TTcpFaultCase& row = GetParam();
    SimulatedDevice sim(row.variant.medium);
    ASSERT_TRUE(sim.link);
    CModBusTCP tcp;
    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()), kTimeoutMs), 0);
    sim.device.SetFault(row.fault);
    // The sevens are markers: a failed request must leave the caller's array untouched, and the
    // register asked for holds 1000, so a stray copy would show.
    int16_t values[2] = {7, 7};
    EXPECT_EQ(tcp.Request(row.variant.variant, values, Tag(3, 100, 2)), -1);
    EXPECT_EQ(tcp.GetReplyStatus(), row.status);
    EXPECT_EQ(values[0], 7);
    // Modbus TCP gives up the connection after its last attempt; RTU over TCP keeps it.
    EXPECT_EQ(tcp.IsConnected(), row.variant.variant == CModBusTCP::kVariantRtuOverTcp);
}

INSTANTIATE_TEST_SUITE_P(Faults, CModBusTCPFaultTest, ::testing::ValuesIn(kTcpFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CModBusTCPFrameTest, FirstFramesCarryTransactionsOneAndTwo)
{
    SimulatedDevice sim(SimLink::Medium::ModbusTcp);
    ASSERT_TRUE(sim.link);
    CModBusTCP tcp;
    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()), kTimeoutMs), 0);
    int16_t values[10] = {};
    // Losing just the first reply forces one resend, which must carry a transaction number of its
    // own: 0001 and then 0002. In the first frame 0064 is register 100, 000a is the count of ten,
    // and 0006 counts the bytes after the length field.
    sim.device.SetFault({SimFault::NoReply, 1});
    ASSERT_EQ(tcp.Request(0, values, Tag(3, 100, 10)), 0);
    const QList<QByteArray> requests = sim.device.Requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].toHex(' '), "00 01 00 00 00 06 01 03 00 64 00 0a");
    EXPECT_EQ(requests[1].left(2).toHex(), "0002");
}

TEST(CModBusTCPFrameTest, BuildsFrames)
{
    // Four different bytes, so that a swapped byte order would show in the expected text.
    const int16_t data[2] = {0x0102, 0x0304};
    EXPECT_EQ(CModBusTCP::BuildTcpRequest(5, Tag(6, 16, 1, 9), data).toHex(' '),
              "00 05 00 00 00 06 01 06 00 10 00 09");
    // The length 0b is 11: unit, function, two bytes each for start and count, one byte count and
    // four data bytes.
    EXPECT_EQ(CModBusTCP::BuildTcpRequest(5, Tag(16, 16, 2), data).toHex(' '),
              "00 05 00 00 00 0b 01 10 00 10 00 02 04 01 02 03 04");
    EXPECT_EQ(CModBusTCP::BuildTcpRequest(5, Tag(43, 1, 0), nullptr).toHex(' '),
              "00 05 00 00 00 05 01 2b 0e 01 00");
    T_tag tunnel = Tag(3, 2000, 2);
    tunnel.Tunnel1 = 43;
    tunnel.Tunnel2 = 5;
    tunnel.Tunnel3 = 7;
    // The tunnel bytes 2b 05 07 go between the unit and the function, which raises the length from
    // 6 to 9.
    EXPECT_EQ(CModBusTCP::BuildTcpRequest(5, tunnel, nullptr).toHex(' '),
              "00 05 00 00 00 09 01 2b 05 07 03 07 d0 00 02");
    // Unit 254 is the device itself: a second tunnel byte of 5 does not make it encapsulated.
    tunnel.UnitId = 254;
    // Leaves the second tunnel byte as the only one set. For a unit below 254 that alone would
    // cause encapsulation, so the plain frame here is owed to the unit.
    tunnel.Tunnel1 = 0;
    tunnel.Tunnel3 = 0;
    EXPECT_EQ(CModBusTCP::BuildTcpRequest(5, tunnel, nullptr).toHex(' '),
              "00 05 00 00 00 06 fe 03 07 d0 00 02");
    // Function 4 has no frame in this class, and an empty array is how the builder says so.
    EXPECT_TRUE(CModBusTCP::BuildTcpRequest(5, Tag(4, 0, 1), nullptr).isEmpty());
    const QByteArray rtu = CModBusTCP::BuildRtuRequest(Tag(6, 16, 1, 9), data);
    EXPECT_EQ(rtu.left(6).toHex(' '), "01 06 00 10 00 09");
    EXPECT_TRUE(ModbusFrame::HasValidCrc(rtu));
}

TEST(CModBusTCPConnectTest, RefusesBadTextsAndClosedPorts)
{
    CModBusTCP tcp;
    EXPECT_EQ(tcp.Connect("127.0.0.1", "502", "abc"), CModBusTCP::kConnectOther);
    EXPECT_EQ(tcp.Connect("127.0.0.1", "port", "100"), CModBusTCP::kConnectOther);
    // The .invalid domain is reserved and never resolves, so this exercises a failed name lookup
    // without depending on a real host.
    EXPECT_EQ(tcp.Connect("no-such-host.invalid", "502", "100"), CModBusTCP::kConnectOther);
    quint16 closedPort = 0;
    {
        // The simulator is created only to obtain a port that was just in use. Once the block ends
        // nothing listens there, and the system refuses the connection.
        SimulatedDevice sim(SimLink::Medium::ModbusTcp);
        closedPort = sim.link->Port();
    }
    EXPECT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(closedPort), "100"), CModBusTCP::kConnectRefused);
    EXPECT_FALSE(tcp.IsConnected());
    EXPECT_EQ(tcp.Close(), -1);
}

// A device whose connection queue is full takes a connection only after its first one was accepted,
// as a slow device does: the connect runs out of time rather than being refused.
TEST(CModBusTCPConnectTest, SlowConnectionIsToldApartFromARefusedOne)
{
    TestSupport::TFullQueueListener listener(false);
    ASSERT_TRUE(listener.Listening());
    const QByteArray port = QByteArray::number(listener.Port());
    // The first connection fills the queue and is never accepted.
    CModBusTCP first;
    ASSERT_EQ(first.Connect("127.0.0.1", port, "500"), CModBusTCP::kConnectOk);
    CModBusTCP slow;
    // The first client stays in scope, so its connection goes on filling the queue while this one
    // waits out its 200 ms.
    EXPECT_EQ(slow.Connect("127.0.0.1", port, "200"), CModBusTCP::kConnectTimedOut);
    EXPECT_FALSE(slow.IsConnected());
}

TEST(CModBusTCPConnectTest, SecondConnectToTheSameHostAndPortKeepsConnection)
{
    SimulatedDevice sim(SimLink::Medium::ModbusTcp);
    ASSERT_TRUE(sim.link);
    CModBusTCP tcp;
    const QByteArray port = QByteArray::number(sim.link->Port());
    ASSERT_EQ(tcp.Connect("127.0.0.1", port, kTimeoutMs), 0);
    // Kept as it is: the time-out text is not even looked at.
    ASSERT_EQ(tcp.Connect("127.0.0.1", port, "abc"), 0);
    int16_t values[1] = {};
    EXPECT_EQ(tcp.Request(0, values, Tag(3, 100, 1)), 0);
    EXPECT_EQ(tcp.Close(), 0);
    EXPECT_FALSE(tcp.IsConnected());
}

TEST(CModBusTCPConnectTest, ConnectToAnotherPortTalksToTheDeviceThere)
{
    SimulatedDevice before(SimLink::Medium::ModbusTcp);
    SimulatedDevice after(SimLink::Medium::ModbusTcp);
    ASSERT_TRUE(before.link && after.link);
    CModBusTCP tcp;
    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(before.link->Port()), kTimeoutMs), 0);
    int16_t values[1] = {};
    ASSERT_EQ(tcp.Request(0, values, Tag(3, 100, 1)), 0);
    // The count is noted before the switch, so that the comparison below catches a request still
    // sent over the old connection.
    const int beforeRequests = before.device.RequestCount();

    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(after.link->Port()), kTimeoutMs), 0);
    EXPECT_EQ(tcp.Request(0, values, Tag(3, 100, 1)), 0);
    EXPECT_EQ(after.device.RequestCount(), 1);
    EXPECT_EQ(before.device.RequestCount(), beforeRequests);
    // Back to the first port with a time-out that is not a number: refused, not served by the
    // connection held.
    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(before.link->Port()), "abc"),
              CModBusTCP::kConnectOther);
    EXPECT_FALSE(tcp.IsConnected());
}

TEST(CModBusTCPConnectTest, ConnectionIsRemadeOnTheThreadThatUsesIt)
{
    SimulatedDevice sim(SimLink::Medium::ModbusTcp);
    ASSERT_TRUE(sim.link);
    CModBusTCP tcp;
    const QByteArray port = QByteArray::number(sim.link->Port());
    ASSERT_EQ(tcp.Connect("127.0.0.1", port, kTimeoutMs), 0);
    // The starting values tell failures apart: -99 means the worker never stored a result, -98
    // that its Connect failed, and anything else is what Request returned.
    int workerResult = -99;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        int16_t values[1] = {};
        workerResult =
            tcp.Connect("127.0.0.1", port, kTimeoutMs) == 0 ? tcp.Request(0, values, Tag(3, 100, 1)) : -98;
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(QDeadlineTimer(10000)));
    EXPECT_EQ(workerResult, 0);
    // Host and port are unchanged, but the connection now belongs to the worker, so this call has
    // to make a new one before the main thread can send requests again.
    ASSERT_EQ(tcp.Connect("127.0.0.1", port, kTimeoutMs), 0);
    int16_t values[1] = {};
    EXPECT_EQ(tcp.Request(0, values, Tag(3, 100, 1)), 0);
}
// The line a connection logs names the host and the port it opened, in the user's language or, with
// no table loaded, alone; Qt is never asked to fill a marker the text does not hold.
struct TOpenedLineCase
{
    const char* name;
    bool tablesLoaded;
    const char* expected; ///< %1 is the port
};

void PrintTo(const TOpenedLineCase& row, std::ostream* os) { *os << row.name; }

const TOpenedLineCase kOpenedLineCases[] = {
    {"English", true, "TCP/IP connection opened: 127.0.0.1, port %1"},
    {"NoTable", false, "127.0.0.1:%1"},
};

class CModBusTCPOpenedLineTest : public ::testing::TestWithParam<TOpenedLineCase>
{
protected:
    // Static because Qt takes a plain function pointer as message handler, which is also why the
    // list and mutex are static. The two quiet levels are compared by name since Qt's enum is not
    // ordered by severity: QtInfoMsg has the highest value.
    static void TakeWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg) {
            QMutexLocker lock(&s_mutex);
            s_warnings.append(message);
        }
    }

    static inline QMutex s_mutex;
    static inline QStringList s_warnings;
};

TEST_P(CModBusTCPOpenedLineTest, NamesHostAndPortWithoutAWarning)
{
    if (GetParam().tablesLoaded) {
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(1);
    } else {
        CTranslationController::ClearTranslations();
    }
    QStringList lines;
    QMutex linesMutex;
    CLogController::SetLogSink([&](const QString& line) {
        QMutexLocker lock(&linesMutex);
        lines.append(line);
    });
    {
        // The list is static and outlives each case, so warnings from an earlier row must be
        // dropped first.
        QMutexLocker lock(&s_mutex);
        s_warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(&CModBusTCPOpenedLineTest::TakeWarning);
    // Declared after the captured list and mutex, so it runs before they are destroyed and the log
    // sink never refers to dead locals. It also puts the global state back when an ASSERT leaves
    // the test early.
    const auto restore = qScopeGuard([previous] {
        qInstallMessageHandler(previous);
        CLogController::SetLogSink({});
        CTranslationController::ClearTranslations();
        CConfigurationController::ResetState();
    });

    SimulatedDevice sim(SimLink::Medium::ModbusTcp);
    ASSERT_TRUE(sim.link);
    CModBusTCP tcp;
    ASSERT_EQ(tcp.Connect("127.0.0.1", QByteArray::number(sim.link->Port()), kTimeoutMs), 0);
    qInstallMessageHandler(previous);

    const QString expected = QString::fromLatin1(GetParam().expected).arg(sim.link->Port());
    // This lock is released before the client and simulator are destroyed, so a line logged while
    // they shut down can still take the mutex in the sink.
    QMutexLocker lock(&linesMutex);
    ASSERT_EQ(lines.size(), 1);
    // Only the end of the line is compared, from the last separator on, because what the logger
    // puts in front is not the subject here.
    EXPECT_TRUE(lines.constFirst().endsWith(QStringLiteral(" - ") + expected))
        << lines.constFirst().toStdString();
    QMutexLocker warningsLock(&s_mutex);
    EXPECT_TRUE(s_warnings.isEmpty()) << s_warnings.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tables, CModBusTCPOpenedLineTest, ::testing::ValuesIn(kOpenedLineCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
