/*
 * Checks the Modbus protocol class on two levels. The first half calls its static functions with
 * hand-made frames: requests are compared byte for byte, and tables of good and damaged replies
 * run through the three reply checks. The second half drives protocol objects over a serial port
 * whose far end is a pseudo-terminal peer, with a handler that turns each request into a reply.
 * There Start() comes first, and the protocol object borrows the fixture's port and timing.
 */
#include "firmware/TProtocolModbus.h"

#include <string>

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include "PtyResponder.h"

namespace {
// The hex is given without its CRC and the two check bytes are worked out here, so a reply with a
// wrong address or function still has a matching CRC and can't be refused for that reason.
QByteArray WithCrc(const QByteArray& hex)
{
    QByteArray frame = QByteArray::fromHex(hex);
    FrameCheck::AppendCrc(frame);
    return frame;
}

QByteArray BadCrc(const QByteArray& hex)
{
    QByteArray frame = WithCrc(hex);
    // XOR with a non-zero value changes the byte whatever it was, so the CRC can't match by
    // chance.
    frame[frame.size() - 1] = static_cast<char>(frame[frame.size() - 1] ^ 0x55);
    return frame;
}

/// An identification answer from `address` with the objects given.
QByteArray IdentificationReply(uint8_t address, const QList<QByteArray>& objects)
{
    // Eight header bytes end with the object count, then each object follows as index, length and
    // text. One object "Maker" gives 01 2B 0E 01 01 00 00 01, then 00 05 and the five letters. The
    // length is a single byte, so a text must stay within 255.
    QByteArray frame;
    frame.append(static_cast<char>(address)).append('\x2B').append('\x0E').append('\x01').append('\x01');
    frame.append('\x00').append('\x00').append(static_cast<char>(objects.size()));
    for (int i = 0; i < objects.size(); ++i) {
        frame.append(static_cast<char>(i)).append(static_cast<char>(objects[i].size())).append(objects[i]);
    }
    FrameCheck::AppendCrc(frame);
    return frame;
}

TEST(TProtocolModbusFramesTest, BuildsRequestsByteForByte)
{
    EXPECT_EQ(TProtocolModbus::BuildIdentifyRequest(1).toHex(), WithCrc("012b0e0100").toHex());
    // The length byte 09 counts the sub-command and its data: 1 + 8 bytes.
    EXPECT_EQ(TProtocolModbus::BuildBootCommand(1, 4, QByteArray::fromHex("00000000000201ff")).toHex(),
              WithCrc("012b80090400000000000201ff").toHex());
    // The last argument goes out before the second one, both with the high byte first.
    EXPECT_EQ(TProtocolModbus::BuildRequestBootloader(1, 0x01020304, 0x0A0B0C0D).toHex(),
              WithCrc("016501010a0b0c0d01020304").toHex());
}

struct TIdentifyCase
{
    const char* name;
    QByteArray reply;
    bool valid;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TIdentifyCase& row, std::ostream* os) { *os << row.name; }

// ObjectPastTheFrame announces 5 bytes of text, but only 41 42 43 stand before the CRC; counting
// the two CRC bytes as text would make it seem to fit. Exception carries AB, which is 2B with the
// top bit set.
const TIdentifyCase kIdentifyCases[] = {
    {"Good", IdentificationReply(1, {"Maker", "0050 BOOTLOADER", "V1.10", "0512"}), true},
    {"OtherAddress", IdentificationReply(2, {"Maker", "0050", "V1.10"}), false},
    {"BadCrc", BadCrc(IdentificationReply(1, {"Maker"}).chopped(2).toHex()), false},
    {"ObjectPastTheFrame",
     WithCrc("012b0e0101000002"
             "0005414243"),
     false},
    {"NoObjects", IdentificationReply(1, {}), true},
    {"OtherMei", WithCrc("012b0d0101000000"), false},
    {"Exception", WithCrc("01ab02"), false},
    {"Short", WithCrc("012b"), false},
};

class TProtocolModbusIdentifyTest : public ::testing::TestWithParam<TIdentifyCase>
{
};

TEST_P(TProtocolModbusIdentifyTest, ParsesIdentificationReply)
{
    TIdentification result;
    EXPECT_EQ(TProtocolModbus::ParseIdentification(1, GetParam().reply, &result), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Replies, TProtocolModbusIdentifyTest, ::testing::ValuesIn(kIdentifyCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TProtocolModbusFramesTest, IdentificationTextsAreCutToTheirRoom)
{
    TIdentification result;
    ASSERT_TRUE(TProtocolModbus::ParseIdentification(
        1, IdentificationReply(1, {QByteArray(40, 'v'), "0050", "V1.10", QByteArray(40, '3'), "extra"}),
        &result));
    EXPECT_EQ(result.objectCount, 5);
    EXPECT_EQ(result.texts[0].size(), 29);
    EXPECT_EQ(result.texts[1], "0050");
    EXPECT_EQ(result.texts[3].size(), 30);
}

struct TBootReplyCase
{
    const char* name;
    QByteArray reply;
    int status;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TBootReplyCase& row, std::ostream* os) { *os << row.name; }

// The check expects sub-command 4. An intact frame with another sub-command has a status of its
// own, so a caller can tell it from a damaged, foreign or absent answer.
const TBootReplyCase kBootReplyCases[] = {
    {"Good", WithCrc("012b800204"), TProtocolModbus::kStatusOk},
    {"WithStatusBytes", WithCrc("012b8002040000"), TProtocolModbus::kStatusOk},
    {"OtherSubCommand", WithCrc("012b800203"), TProtocolModbus::kStatusOtherCommand},
    {"BadCrc", BadCrc("012b800204"), TProtocolModbus::kStatusFailed},
    {"OtherAddress", WithCrc("022b800204"), TProtocolModbus::kStatusFailed},
    {"Exception", WithCrc("01ab04"), TProtocolModbus::kStatusFailed},
    {"Nothing", QByteArray(), TProtocolModbus::kStatusFailed},
};

class TProtocolModbusBootReplyTest : public ::testing::TestWithParam<TBootReplyCase>
{
};

TEST_P(TProtocolModbusBootReplyTest, ChecksSubCommandReply)
{
    EXPECT_EQ(TProtocolModbus::CheckBootReply(1, 4, GetParam().reply), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Replies, TProtocolModbusBootReplyTest, ::testing::ValuesIn(kBootReplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TRegisterReplyCase
{
    const char* name;
    QByteArray reply;
    bool ok;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRegisterReplyCase& row, std::ostream* os) { *os << row.name; }

// A good reply is 7 bytes long: address, function, byte count, two value bytes and the CRC. That
// is the length passed to the check; Short and Exception come to only 5.
const TRegisterReplyCase kRegisterReplyCases[] = {
    {"Good", WithCrc("0103020002"), true},           {"BadCrc", BadCrc("0103020002"), false},
    {"OtherAddress", WithCrc("0203020002"), false},  {"Exception", WithCrc("018302"), false},
    {"OtherFunction", WithCrc("0104020002"), false}, {"Short", WithCrc("010302"), false},
};

class TProtocolModbusRegisterReplyTest : public ::testing::TestWithParam<TRegisterReplyCase>
{
};

TEST_P(TProtocolModbusRegisterReplyTest, ChecksRegisterReply)
{
    EXPECT_EQ(TProtocolModbus::CheckRegisterReply(1, 3, 7, GetParam().reply), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(Replies, TProtocolModbusRegisterReplyTest, ::testing::ValuesIn(kRegisterReplyCases),
                         [](const auto& row) { return std::string(row.param.name); });

/// The protocol over a pseudo-terminal whose peer answers from a table of request → reply.
class TProtocolModbusWireTest : public ::testing::Test
{
protected:
    void Start(PtyResponder::Handler handler)
    {
        m_peer = std::make_unique<PtyResponder>(std::move(handler));
        ASSERT_TRUE(m_peer->IsValid());
        m_serial.SetCommPort(1);
        m_timing.scale = 0.01; // reply time-outs down to their floor
    }
    void TearDown() override
    {
        // The port is closed while the peer still holds the other end. The protocol object was a
        // local of the test body and is already gone.
        m_serial.Close();
        m_peer.reset();
    }
    std::unique_ptr<PtyResponder> m_peer;
    HardDrvSerial m_serial;
    TTiming m_timing;
};

TEST_F(TProtocolModbusWireTest, IdentifiesAndKeepsTheTexts)
{
    Start([](const QByteArray&) { return IdentificationReply(1, {"Maker", "0050 APP", "V2.03", "0512"}); });
    TProtocolModbus modbus(&m_serial, m_timing);
    ASSERT_TRUE(modbus.Open());
    ASSERT_TRUE(modbus.Identify());
    EXPECT_TRUE(modbus.HasIdentification());
    EXPECT_EQ(modbus.Identification().texts[2], "V2.03");
    EXPECT_EQ(m_peer->Received(), TProtocolModbus::BuildIdentifyRequest(1));
}

TEST_F(TProtocolModbusWireTest, IdentifyWithBadCrcFailsWithoutWaitingOut)
{
    Start([](const QByteArray&) { return BadCrc(IdentificationReply(1, {"Maker"}).chopped(2).toHex()); });
    TProtocolModbus modbus(&m_serial, {}); // unscaled: the wait would be 5 s
    ASSERT_TRUE(modbus.Open());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(modbus.Identify());
    // The limit lies below the 5 s wait, so a client that drops the bad answer and goes on
    // listening fails here.
    EXPECT_LT(timer.elapsed(), 4000);
}

TEST_F(TProtocolModbusWireTest, RegisterReplyWithBadCrcIsNotAValue)
{
    int requests = 0;
    Start([&requests](const QByteArray&) {
        ++requests;
        // The damaged replies carry 2 and the good one 7, so the value read shows which reply was
        // taken.
        return requests < 3 ? BadCrc("0103020002") : WithCrc("0103020007");
    });
    TProtocolModbus modbus(&m_serial, m_timing);
    ASSERT_TRUE(modbus.Open());
    uint16_t value = 0;
    ASSERT_TRUE(modbus.ReadRegister(3, 1026, &value)); // the third try checks out
    EXPECT_EQ(value, 7);
}

TEST_F(TProtocolModbusWireTest, RegisterWriteAnsweredByAnotherSlaveFails)
{
    Start([](const QByteArray& request) {
        // The old CRC is cut off before the address changes and a new one is added, so the address
        // is the only thing wrong with the echo.
        QByteArray echo = request.chopped(2);
        echo[0] = 2;
        FrameCheck::AppendCrc(echo);
        return echo;
    });
    TProtocolModbus modbus(&m_serial, m_timing);
    ASSERT_TRUE(modbus.Open());
    EXPECT_FALSE(modbus.WriteRegister(6, 1026, false, 2, 16));
}

TEST_F(TProtocolModbusWireTest, RegisterOperationsNeedAnOpenPort)
{
    Start([](const QByteArray& request) { return request; });
    TProtocolModbus modbus(&m_serial, m_timing);
    uint16_t value = 0;
    EXPECT_FALSE(modbus.ReadRegister(3, 0, &value));
    EXPECT_FALSE(modbus.WriteRegister(6, 0, false, 1, 1));
    // A refusal alone isn't enough: nothing may go out on the line either, although the peer would
    // echo whatever it got.
    EXPECT_TRUE(m_peer->Received().isEmpty());
}

TEST_F(TProtocolModbusWireTest, BootloaderRequestCountsOnlyWithAnAnswer)
{
    Start([](const QByteArray&) { return QByteArray(); });
    TProtocolModbus modbus(&m_serial, m_timing);
    EXPECT_FALSE(modbus.RequestBootloader(0, 0)); // three tries, no answer
    // One request is 12 bytes and a 2-byte CRC, so three tries leave 42 bytes. Open() isn't called
    // here, as RequestBootloader() opens the port itself.
    EXPECT_EQ(m_peer->Received().size(), 3 * 14);
    modbus.SetCommPort(0);
    EXPECT_FALSE(modbus.RequestBootloader(0, 0));
}

TEST_F(TProtocolModbusWireTest, BootloaderRequestAnswered)
{
    Start([](const QByteArray&) { return WithCrc("01650101"); });
    TProtocolModbus modbus(&m_serial, m_timing);
    EXPECT_TRUE(modbus.RequestBootloader(0, 0));
    EXPECT_TRUE(modbus.IsOpen());
}

TEST_F(TProtocolModbusWireTest, BroadcastMeiCommandReadsNothing)
{
    Start([](const QByteArray&) { return QByteArray(); });
    TProtocolModbus modbus(&m_serial, m_timing);
    modbus.SetAddress(0);
    ASSERT_TRUE(modbus.Open());
    QElapsedTimer timer;
    timer.start();
    // Address 0 is the Modbus broadcast, which no slave answers, so success here means that the
    // command was sent, not that it was carried out.
    EXPECT_EQ(modbus.MeiCommand(0x81, "x", 10000, 0, nullptr), TProtocolModbus::kStatusOk);
    EXPECT_LT(timer.elapsed(), 400);
}

TEST_F(TProtocolModbusWireTest, BootCommandStatusFollowsTheAnswer)
{
    // Byte 4 is the sub-command, after the address, 2B, 80 and the length.
    Start([](const QByteArray& request) {
        // Sub-command 4 gets the answer of sub-command 3; every other one its own.
        const char sub = request[4] == 4 ? 3 : request[4];
        return WithCrc("012b8002" + QByteArray(1, sub).toHex());
    });
    TProtocolModbus modbus(&m_serial, m_timing);
    ASSERT_TRUE(modbus.Open());
    EXPECT_EQ(modbus.BootCommand(0, {}, 1000, 0, nullptr), TProtocolModbus::kStatusOk);
    EXPECT_EQ(modbus.BootCommand(4, "abc", 1000, 7, nullptr), TProtocolModbus::kStatusOtherCommand);
}
} // namespace
