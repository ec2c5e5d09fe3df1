/*
 * Drives a simulated Modbus device with whole requests written as hex and compares its replies as
 * hex, then looks at its registers and its record of writes. A base fixture loads a small register
 * map and a password before each device test; derived fixtures add refused addresses, or a rack
 * whose modules have their own registers. Tables cover single requests, and separate tests cover
 * what depends on the order of requests, such as sessions, a changed bus address or lost replies.
 * Register list parsing is checked apart from the device.
 */
#include "DeviceSimulator.h"

#include <string>

#include <gtest/gtest.h>

#include "comm/ModbusFrame.h"

namespace {
// The bytes are the unit address, the function and its data, without a CRC. fromHex skips
// characters that are not hex digits, so a space in the text merely groups bytes.
QByteArray Adu(const char* hex) { return QByteArray::fromHex(hex); }

class DeviceSimulatorTest : public ::testing::Test
{
protected:
    // The tests rely on these values: 100 to 102 hold 7, 500 is the password register and 501 the
    // one used to open a session. A text that does not load ends SetUp before the device gets the
    // map.
    void SetUp() override
    {
        RegisterMap map;
        QString error;
        ASSERT_TRUE(
            map.LoadIniText("; demo device\n[holding]\n100-102=7\n500=0\n501=0x10\n[coils]\n0=1\n1=0\n"
                            "[identification]\n0=ACME\n1=P-2706\n2=V2.15\n",
                            &error))
            << error.toStdString();
        device.SetRegisters(map);
        // 1234 is 0x04d2, sent as 04d2 in the requests; 500 is 0x01f4.
        device.SetPassword(1234, 500);
    }

    QByteArray Ask(const char* hex) { return device.HandleAdu(Adu(hex), false).toHex(); }

    DeviceSimulator device{1};
};

struct TAduCase
{
    const char* name;
    const char* requestHex;
    const char* replyHex;
};

// gtest finds this overload through the argument's namespace, so it has to stay in the same one as
// the row type.
void PrintTo(const TAduCase& row, std::ostream* os) { *os << row.name; }

// A refusal comes back as the function with its top bit set and an exception code: 03 becomes 83
// and 47 becomes c7. ReadHolding asks for 3 registers from 0x64 = 100 and gets a byte count of 6,
// then 0007 three times. ReadTooMany asks for 0x7e = 126 registers, one more than Modbus allows;
// WriteMultipleByteCountWrong announces 3 bytes where 2 registers take 4.
const TAduCase kAduCases[] = {
    {"ReadHolding", "0103006400 03", "010306000700070007"},
    {"MakerRead", "014601f50001", "0146020010"},
    {"ReadMissingAddress", "010300c80001", "018302"},
    {"ReadTooMany", "01030064007e", "018303"},
    {"ReadCoils", "010100000002", "01010101"},
    {"WriteSingleEcho", "010600640009", "010600640009"},
    {"WriteMultipleEcho", "0110006400020400010002", "011000640002"},
    {"WriteMultipleByteCountWrong", "0110006400020300010002", "019003"},
    {"UnknownFunction", "010800000000", "018801"},
    {"Identification", "012b0e0100", "012b0e0101000003000441434d450106502d32373036020556322e3135"},
    {"OtherSlaveSilent", "020300640001", ""},
    {"PasswordWrong", "014701f40001", "01c703"},
};

class DeviceSimulatorAduTest : public DeviceSimulatorTest, public ::testing::WithParamInterface<TAduCase>
{
};

TEST_P(DeviceSimulatorAduTest, Answers)
{
    EXPECT_EQ(Ask(GetParam().requestHex), QByteArray(GetParam().replyHex).replace(" ", ""));
}

INSTANTIATE_TEST_SUITE_P(Requests, DeviceSimulatorAduTest, ::testing::ValuesIn(kAduCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceSimulatorTest, PasswordWritesAuthenticateThenChange)
{
    // The first write matches the password and authenticates; the second, now allowed, makes
    // 0x1111 the new password, which register 500 shows too. The last refusal also tells that the
    // change used up the authentication: otherwise 04d2 would be taken as the next new password.
    EXPECT_EQ(Ask("014701f404d2"), "014701f404d2");
    EXPECT_EQ(Ask("014701f41111"), "014701f41111");
    EXPECT_EQ(device.Password(), 0x1111);
    EXPECT_EQ(device.Registers().Holding(500), 0x1111);
    EXPECT_EQ(Ask("014701f404d2"), "01c703"); // the old password no longer opens
}

TEST_F(DeviceSimulatorTest, SessionGuardsWrites)
{
    // From here a write needs the session: 018601 is function 6 refused with exception 1. Writing
    // the password 04d2 to 501 (01f5) with function 48 opens it, and a plain write of 0 there
    // closes it.
    device.RequireSession(501);
    EXPECT_EQ(Ask("010600640009"), "018601");
    EXPECT_EQ(Ask("014801f50001020000"), "014801f50001"); // taken, but another value opens nothing
    EXPECT_FALSE(device.IsSessionOpen());
    EXPECT_EQ(Ask("014801f5000102 04d2"), "014801f50001");
    EXPECT_TRUE(device.IsSessionOpen());
    EXPECT_EQ(Ask("010600640009"), "010600640009");
    EXPECT_EQ(Ask("010601f50000"), "010601f50000");
    EXPECT_FALSE(device.IsSessionOpen());
}

TEST_F(DeviceSimulatorTest, RecordsTheWritesItTookWithTheSessionState)
{
    device.RequireSession(501);
    Ask("010600640009");                   // refused outside the session: not recorded
    Ask("0110006400020400010002");         // refused too
    Ask("014801f5000102 04d2");            // opens the session
    Ask("0110006400020400050006");         // taken inside it
    Ask("014701f404d2");                   // a password write, recorded as function 71
    Ask("010601f50000");                   // closes the session
    // Four of the six requests remain: the opening, the block write, the password write and the
    // closing. Each carries the session state from before it took effect, so the opening has false
    // and the closing true.
    const QList<SimWrite> writes = device.Writes();
    ASSERT_EQ(writes.size(), 4);
    EXPECT_EQ(writes.at(0).function, ModbusFrame::kMakerWriteMultiple);
    EXPECT_EQ(writes.at(0).address, 501);
    EXPECT_EQ(writes.at(0).values, QList<uint16_t>({1234}));
    EXPECT_FALSE(writes.at(0).sessionOpen);
    EXPECT_EQ(writes.at(1).function, 16);
    EXPECT_EQ(writes.at(1).unit, 1);
    EXPECT_EQ(writes.at(1).address, 100);
    EXPECT_EQ(writes.at(1).values, QList<uint16_t>({5, 6}));
    EXPECT_TRUE(writes.at(1).sessionOpen);
    EXPECT_EQ(writes.at(2).function, ModbusFrame::kMakerPasswordWrite);
    EXPECT_EQ(writes.at(3).address, 501);
    EXPECT_TRUE(writes.at(3).sessionOpen); // the write that closes it came inside it
    EXPECT_EQ(DeviceSimulator::DescribeWrite(writes.at(1)),
              QStringLiteral("write function 16 unit 1 address 100 values 5,6 session open"));
    device.ClearRequests();
    EXPECT_TRUE(device.Writes().isEmpty());
}

TEST_F(DeviceSimulatorTest, EncapsulatedReplyCountsBytesAfterSecondTunnelByte)
{
    RegisterMap module;
    module.SetHolding(10, 0x1234);
    device.SetModule({43, 5, 3}, module);
    EXPECT_EQ(device.HandleAdu(Adu("012b050303000a0001"), true).toHex(), "012b050303021234");
    // In a reply the byte after 2b counts what follows it: 5 for 03 03 02 12 34 above, where it
    // happens to equal the request's byte, and 3 for 04 83 0b here, where it does not. No module
    // is set for 4, which gives exception 0b.
    EXPECT_EQ(device.HandleAdu(Adu("012b050403000a0001"), true).toHex(), "012b0304830b");
}

TEST_F(DeviceSimulatorTest, FaultsApplyToTheGivenNumberOfReplies)
{
    device.SetFault({SimFault::Exception, 1, 0, 6});
    EXPECT_EQ(Ask("010300640001"), "018306");
    EXPECT_EQ(Ask("010300640001"), "0103020007");
}

TEST_F(DeviceSimulatorTest, AWrittenBusAddressIsTheOneItAnswersAtFromTheNextRequest)
{
    device.SetAddressRegister(102);
    EXPECT_EQ(Ask("010600660005"), "010600660005"); // still answered at the old address
    EXPECT_EQ(Ask("010300640001"), "");
    EXPECT_EQ(Ask("050300640001"), "0503020007");
    EXPECT_EQ(Ask("050600660000"), "050600660000"); // 0 is no bus address: it stays at 5
    EXPECT_EQ(Ask("050300640001"), "0503020007");
}

// Another kind of device keeps answering at its old address until its configuration session ends.
TEST_F(DeviceSimulatorTest, AnAddressTakenAtTheSessionEndWaitsForTheEnd)
{
    // The session has to be open before 102 can be written, and its closing write is what makes
    // the new address count.
    device.RequireSession(501);
    device.SetAddressRegister(102, SimAddressTaking::AtSessionEnd);
    EXPECT_EQ(Ask("014801f500010204d2"), "014801f50001");
    EXPECT_EQ(Ask("010600660005"), "010600660005");
    EXPECT_EQ(Ask("010300660001"), "0103020005") << "still at the old address inside the session";
    EXPECT_EQ(Ask("010601f50000"), "010601f50000") << "the end is answered from the old address";
    EXPECT_EQ(Ask("010300640001"), "");
    EXPECT_EQ(Ask("050300640001"), "0503020007");
}

TEST_F(DeviceSimulatorTest, ALineBrokenAtAWriteExecutesWhatFollowsWithoutAnswering)
{
    // The loss begins with the first write that reaches 101, here a block from 100 whose second
    // register it is, and goes on for the write of 102, which does not touch 101. The values are
    // read from the object because the line no longer tells.
    device.LoseRepliesFromWriteOf(101);
    EXPECT_EQ(Ask("010600640009"), "010600640009");
    EXPECT_EQ(Ask("011000640002040001000a"), "") << "the write reaching 101 is taken, its reply lost";
    EXPECT_EQ(Ask("010600660003"), "");
    EXPECT_EQ(device.Registers().Holding(101), 10);
    EXPECT_EQ(device.Registers().Holding(102), 3);
}

// Firmware that refuses some addresses: 101 for writes (illegal value), the password register with a
// device failure, 102 for reads (illegal address).
class DeviceSimulatorRefusalTest : public DeviceSimulatorTest, public ::testing::WithParamInterface<TAduCase>
{
protected:
    void SetUp() override
    {
        DeviceSimulatorTest::SetUp();
        device.RefuseWrites({101, 101, 3});
        device.RefuseWrites({500, 500, 4});
        device.RefuseReads({102, 102, 2});
    }
};

// A block fails whole when one of its addresses is refused: 100 to 102 crosses 101 and gives 3,
// while a block of 100 alone is taken. Reads and writes are refused separately, so 101 still reads
// 7. The password write carries the right password and still gives 4.
const TAduCase kRefusalCases[] = {
    {"SingleWriteOfARefusedAddress", "010600650009", "018603"},
    {"SingleWriteBesideIt", "010600640009", "010600640009"},
    {"BlockWriteCrossingIt", "0110006400030400010002 0003", "019003"},
    {"BlockWriteEndingBeforeIt", "0110006400010200 01", "011000640001"},
    {"PasswordWrite", "014701f404d2", "01c704"},
    {"ReadCrossingARefusedRead", "010300640003", "018302"},
    {"MakersReadOfIt", "014600660001", "01c602"},
    {"ReadBeforeIt", "010300640002", "0103040007 0007"},
    {"WrittenAddressStillReads", "010300650001", "0103020007"},
};

TEST_P(DeviceSimulatorRefusalTest, AnswersWithTheAddresssException)
{
    EXPECT_EQ(Ask(QByteArray(GetParam().requestHex).replace(" ", "").constData()),
              QByteArray(GetParam().replyHex).replace(" ", ""));
}

INSTANTIATE_TEST_SUITE_P(Requests, DeviceSimulatorRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceSimulatorTest, ARefusedWriteStoresNothingAndIsRecordedAsRefused)
{
    device.RefuseWrites({101, 102, 3});
    std::vector<SimWrite> observed;
    // The observer holds a reference to a local vector, while device belongs to the fixture and
    // outlives it, so nothing may write to the device after this body ends. It hears of refused
    // and taken writes alike, in order.
    device.SetWriteObserver([&observed](const SimWrite& write) { observed.push_back(write); });
    EXPECT_EQ(Ask("011000640003060001000200 03"), "019003");
    EXPECT_EQ(Ask("010600640009"), "010600640009");
    EXPECT_EQ(device.Registers().Holding(100), 9);
    EXPECT_EQ(device.Registers().Holding(101), 7) << "nothing of the refused block is stored";
    EXPECT_EQ(device.Registers().Holding(102), 7);
    ASSERT_EQ(device.Writes().size(), 1);
    EXPECT_EQ(device.Writes().at(0).address, 100);
    ASSERT_EQ(device.RefusedWrites().size(), 1);
    ASSERT_EQ(observed.size(), 2U);
    EXPECT_EQ(DeviceSimulator::DescribeWrite(observed.at(0)),
              QStringLiteral("refused write function 16 unit 1 address 100 values 1,2,3 session closed: "
                             "exception 3, nothing stored"));
    EXPECT_EQ(observed.at(1).refused, 0);
    device.ClearRequests();
    EXPECT_TRUE(device.RefusedWrites().isEmpty());
}

TEST_F(DeviceSimulatorTest, RtuFramesAreFoundInAStream)
{
    QByteArray plain = Adu("010300640001");
    ModbusFrame::AppendCrc(plain);
    QByteArray tunnel = Adu("012b050303000a0001");
    ModbusFrame::AppendCrc(tunnel);
    bool encapsulated = true;
    // The length includes the CRC: 6 + 2 = 8 for the plain read, although a second frame follows
    // it, and 9 + 2 = 11 for the encapsulated one. A frame cut to 5 bytes gives 0.
    EXPECT_EQ(DeviceSimulator::RtuRequestLength(plain + tunnel, &encapsulated), 8);
    EXPECT_FALSE(encapsulated);
    EXPECT_EQ(DeviceSimulator::RtuRequestLength(tunnel, &encapsulated), 11);
    EXPECT_TRUE(encapsulated);
    EXPECT_EQ(DeviceSimulator::RtuRequestLength(plain.left(5), &encapsulated), 0);
    // Full length, but the last CRC byte is overwritten with 0: such a frame gets silence, not an
    // exception.
    const SimReply damaged = device.HandleRtuFrame(plain.left(7) + '\0');
    EXPECT_TRUE(damaged.bytes.isEmpty());
}

struct TIniCase
{
    const char* name;
    const char* text;
    bool ok;
};

void PrintTo(const TIniCase& row, std::ostream* os) { *os << row.name; }

// A register value may be negative, as -1 shows, but 65536 does not fit 16 bits. A coil cannot
// hold 2, and a range must run upwards.
const TIniCase kIniCases[] = {
    {"NegativeValue", "[holding]\n1=-1\n", true},   {"ValueTooLarge", "[holding]\n1=65536\n", false},
    {"NoEquals", "[holding]\n1\n", false},          {"UnknownSection", "[other]\n1=1\n", false},
    {"ReversedRange", "[holding]\n9-1=0\n", false}, {"CoilNotBit", "[coils]\n1=2\n", false},
    {"Unterminated", "[holding\n", false},
};

class RegisterMapIniTest : public ::testing::TestWithParam<TIniCase>
{
};

TEST_P(RegisterMapIniTest, LoadsOrNamesTheLine)
{
    RegisterMap map;
    QString error;
    EXPECT_EQ(map.LoadIniText(GetParam().text, &error), GetParam().ok);
    EXPECT_EQ(error.isEmpty(), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(Texts, RegisterMapIniTest, ::testing::ValuesIn(kIniCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A rack head with a module in slot 1: its register at 2607, its password at 2645 (holding 7) and its
// open-session register at 2646.
struct TRackWriteCase
{
    const char* name;
    SimLine line;
    bool deviceSession;
    bool moduleSession;
    bool taken;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRackWriteCase& row, std::ostream* os) { *os << row.name; }

// On the serial line the device session is enough; over the network the module's own session is
// needed as well.
const TRackWriteCase kRackWriteCases[] = {
    {"SerialInsideTheDeviceSession", SimLine::Serial, true, false, true},
    {"SerialOutsideTheDeviceSession", SimLine::Serial, false, false, false},
    {"NetworkWithoutTheModuleSession", SimLine::Network, true, false, false},
    {"NetworkInsideBothSessions", SimLine::Network, true, true, true},
};

class DeviceSimulatorRackTest : public DeviceSimulatorTest
{
protected:
    void SetUp() override
    {
        DeviceSimulatorTest::SetUp();
        RegisterMap map = device.Registers();
        map.SetHolding(2607, 0);
        map.SetHolding(2645, 7);
        map.SetHolding(2646, 0);
        map.SetHolding(2657, 0);
        device.SetRegisters(map);
        device.RequireSession(501);
        device.RequireModuleSession({2646, 2645, {2607, 2645, 2646}, false});
        device.PlugModule({QStringLiteral("KM4AI"), 1, {2607, 2645, 2646}});
        device.PlugModule({QStringLiteral("KM4RO"), 2, {2657}});
    }

    /// The request as the line carries it (RTU with its CRC, or Modbus TCP); the reply's ADU in hex.
    QByteArray AskOn(SimLine line, const char* hex)
    {
        const QByteArray adu = Adu(hex);
        if (line == SimLine::Serial) {
            QByteArray frame = adu;
            ModbusFrame::AppendCrc(frame);
            const QByteArray reply = device.HandleRtuFrame(frame).bytes;
            return reply.left(reply.size() - 2).toHex();
        }
        // The header is transaction 1, protocol 0 and a two-byte length that counts the unit
        // address and all after it. The high length byte is fixed at 0, so adu must stay below 256
        // bytes.
        QByteArray frame = Adu("00010000");
        frame.append('\0');
        frame.append(static_cast<char>(adu.size()));
        frame.append(adu);
        return device.HandleTcpFrame(frame).bytes.mid(ModbusFrame::kMbapHeaderSize).toHex();
    }
};

class DeviceSimulatorRackWriteTest : public DeviceSimulatorRackTest,
                                     public ::testing::WithParamInterface<TRackWriteCase>
{
};

TEST_P(DeviceSimulatorRackWriteTest, TakesAModuleRegisterAsTheLineWants)
{
    const TRackWriteCase& row = GetParam();
    // 0a56 is register 2646 and 7 the password held in 2645; this write must succeed before the
    // device session is open.
    if (row.moduleSession) {
        EXPECT_EQ(AskOn(row.line, "01480a5600010200 07"), "01480a560001");
    }
    if (row.deviceSession) {
        EXPECT_EQ(AskOn(row.line, "014801f5000102 04d2"), "014801f50001");
    }
    // The writes that opened the sessions were recorded too and would spoil the count below.
    device.ClearRequests();
    EXPECT_EQ(AskOn(row.line, "01060a2f0271"), row.taken ? "01060a2f0271" : "018601");
    EXPECT_EQ(device.Registers().Holding(2607), row.taken ? 625 : 0);
    EXPECT_EQ(device.Writes().size(), row.taken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, DeviceSimulatorRackWriteTest, ::testing::ValuesIn(kRackWriteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceSimulatorRackTest, NamesTheModuleAndSlotOfAWriteToItsRegistersInTheRack)
{
    // Opens the device session alone. Ask goes to HandleAdu and names no line, and the module's
    // registers are then taken without the module session.
    Ask("014801f5000102 04d2");
    device.ClearRequests();
    Ask("01100a2f0001020271");     // the module in slot 1
    Ask("01060a610002");           // the module in slot 2
    Ask("0110006400020400050006"); // the head's own registers
    const QList<SimWrite> writes = device.Writes();
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes.at(0).rackModule, QStringLiteral("KM4AI"));
    EXPECT_EQ(writes.at(0).slot, 1);
    EXPECT_EQ(DeviceSimulator::DescribeWrite(writes.at(0)),
              QStringLiteral("write function 16 unit 1 (KM4AI slot 1) address 2607 values 625 session open"));
    EXPECT_EQ(DeviceSimulator::DescribeWrite(writes.at(1)),
              QStringLiteral("write function 6 unit 1 (KM4RO slot 2) address 2657 values 2 session open"));
    EXPECT_TRUE(writes.at(2).rackModule.isEmpty());
    EXPECT_EQ(DeviceSimulator::DescribeWrite(writes.at(2)),
              QStringLiteral("write function 16 unit 1 address 100 values 5,6 session open"));
}
} // namespace
