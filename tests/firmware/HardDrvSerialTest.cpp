/*
 * Tests HardDrvSerial: the choice of baud rate, the pause after a write, traffic over a pseudo
 * terminal, and the list of ports. In the traffic tests a PtyResponder plays the device at the
 * other end and answers through the handler that the test passes in. The port tests name their
 * ports in an environment variable, whose order gives the port numbers from 1 up, and reset
 * SerialPortRegistry after each change of that variable.
 */
#include "firmware/HardDrvSerial.h"

#include <string>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "PtyResponder.h"
#include "firmware/TfrmFrames.h"

namespace {
struct TBaudCase
{
    const char* name;
    uint32_t requested;
    bool rs485;
    uint32_t effective;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TBaudCase& row, std::ostream* os) { *os << row.name; }

// A rate that is not accepted falls back to 115200, or to 128000 with RS-485, and 0 is treated the
// same way. The flag matters only for this fallback: 110 stays 110 with it set. 6789 is accepted
// as it is, while 12345 is not.
const TBaudCase kBaudCases[] = {
    {"ZeroIsDefault", 0, false, 115200},        {"ZeroWithRs485", 0, true, 128000},
    {"SessionRate", 6789, false, 6789},         {"Standard", 9600, false, 9600},
    {"UnknownRate", 12345, false, 115200},      {"UnknownRateRs485", 12345, true, 128000},
    {"HighestAccepted", 256000, false, 256000}, {"LowestAccepted", 110, true, 110},
};

class HardDrvSerialBaudTest : public ::testing::TestWithParam<TBaudCase>
{
};

TEST_P(HardDrvSerialBaudTest, OpensAtAcceptedRateOrDefault)
{
    EXPECT_EQ(HardDrvSerial::EffectiveBaudRate(GetParam().requested, GetParam().rs485), GetParam().effective);
}

INSTANTIATE_TEST_SUITE_P(Rates, HardDrvSerialBaudTest, ::testing::ValuesIn(kBaudCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Slow lines get the longer pause, and fast ones still get 1 ms, although a ten-bit character
// takes only about 0.09 ms at 115200.
TEST(HardDrvSerialTest, PauseAfterWriteFollowsTheRate)
{
    EXPECT_EQ(HardDrvSerial::WriteTailMs(1200), 8);
    EXPECT_EQ(HardDrvSerial::WriteTailMs(2400), 3);
    EXPECT_EQ(HardDrvSerial::WriteTailMs(4800), 2);
    EXPECT_EQ(HardDrvSerial::WriteTailMs(115200), 1);
}

class HardDrvSerialPtyTest : public ::testing::Test
{
protected:
    // The peer has to exist before the port is opened, since port 1 leads to it. An ASSERT that
    // fails here leaves only Start, not the test that called it.
    void Start(PtyResponder::Handler handler)
    {
        m_peer = std::make_unique<PtyResponder>(std::move(handler));
        ASSERT_TRUE(m_peer->IsValid());
        m_serial.SetCommPort(1);
        ASSERT_TRUE(m_serial.Open());
    }
    void TearDown() override
    {
        // The port is closed while its peer still exists, and the peer goes away after that.
        m_serial.Close();
        m_peer.reset();
    }

    std::unique_ptr<PtyResponder> m_peer;
    HardDrvSerial m_serial;
};

TEST_F(HardDrvSerialPtyTest, ReadOfExpectedLengthEndsAtTheLastByte)
{
    // Twelve bytes come back; a read of eight returns the first eight without waiting for silence.
    Start([](const QByteArray&) { return QByteArray("0123456789AB"); });
    ASSERT_TRUE(m_serial.Write("ping"));
    QByteArray data;
    ASSERT_TRUE(m_serial.Read(&data, 8));
    EXPECT_EQ(data, "01234567");
    // Only four of the twelve bytes are left for this read of eight, and the short answer still
    // counts as success.
    ASSERT_TRUE(m_serial.Read(&data, 8));
    EXPECT_EQ(data, "89AB");
}

TEST_F(HardDrvSerialPtyTest, ReadUntilSilentTakesTheWholeAnswer)
{
    Start([](const QByteArray& burst) { return burst + burst; });
    ASSERT_TRUE(m_serial.Write("abc"));
    QByteArray data;
    // Length 0 sets no fixed size: reading goes on until the line falls silent.
    ASSERT_TRUE(m_serial.Read(&data, 0));
    EXPECT_EQ(data, "abcabc");
    EXPECT_EQ(m_peer->Received(), "abc");
}

TEST_F(HardDrvSerialPtyTest, ReadWithoutAnswerFailsAfterTheFirstByteWait)
{
    Start([](const QByteArray&) { return QByteArray(); });
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(m_serial.Read(&data, 8));
    // The 5 ms leave room for a timer that measures slightly less than the wait.
    EXPECT_GE(timer.elapsed(), HardDrvSerial::kFirstByteWaitMs - 5);
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(HardDrvSerialPtyTest, OpeningTwiceKeepsThePortAndCloseIsIdempotent)
{
    Start([](const QByteArray&) { return QByteArray(); });
    EXPECT_TRUE(m_serial.Open());
    EXPECT_TRUE(m_serial.IsOpen());
    EXPECT_TRUE(m_serial.Close());
    // Nothing is open any more, yet Close returns true; TearDown then calls it once again.
    EXPECT_TRUE(m_serial.Close());
    EXPECT_FALSE(m_serial.IsOpen());
    QByteArray data;
    EXPECT_FALSE(m_serial.Read(&data, 1));
    EXPECT_FALSE(m_serial.Write("x"));
}

TEST_F(HardDrvSerialPtyTest, SentFramesReachTheFrameLog)
{
    Start([](const QByteArray&) { return QByteArray(); });
    TfrmFrames log(QStringLiteral("frames"));
    TfrmFrames::SetCurrent(&log);
    ASSERT_TRUE(m_serial.Write(QByteArray::fromHex("0102ff")));
    // The current log is a pointer to a local object, so it has to be taken out before log is
    // destroyed.
    TfrmFrames::SetCurrent(nullptr);
    ASSERT_EQ(log.Lines().size(), 2);
    EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("Tx: (")));
    // Each byte is followed by a space, the last one included.
    EXPECT_EQ(log.Lines()[1], QStringLiteral("01 02 FF "));
}

TEST(HardDrvSerialPortsTest, UnknownPortNumberDoesNotOpen)
{
    qputenv(BREMIT_ENV_SERIAL_PORTS, "/nonexistent/port");
    SerialPortRegistry::Reset();
    HardDrvSerial serial;
    // The list has a single entry, so number 1 names a path that does not exist, and number 9
    // below names no entry.
    serial.SetCommPort(1);
    EXPECT_FALSE(serial.Open());
    serial.SetCommPort(9);
    EXPECT_FALSE(serial.Open());
    // Variable and registry are both put back, so that later tests do not see this list.
    qunsetenv(BREMIT_ENV_SERIAL_PORTS);
    SerialPortRegistry::Reset();
}

TEST(HardDrvSerialPortsTest, ListsThePortsWithTheirNumbers)
{
    PtyResponder peer([](const QByteArray&) { return QByteArray(); });
    ASSERT_TRUE(peer.IsValid());
    QTemporaryDir dir;
    const QString notATerminal = dir.filePath(QStringLiteral("file"));
    // The unnamed QFile creates an empty file and closes it at the end of the statement. Being
    // listed first, it becomes port 1 and the terminal port 2.
    QFile(notATerminal).open(QIODevice::WriteOnly);
    qputenv(BREMIT_ENV_SERIAL_PORTS, (notATerminal + QLatin1Char(':') + peer.Path()).toLocal8Bit());
    SerialPortRegistry::Reset();

    SerialPortEntry entries[BREMIT_MAX_LIST_ENTRIES];
    ASSERT_EQ(HardDrvSerial::FindPorts(entries, BREMIT_MAX_LIST_ENTRIES, false), 2);
    EXPECT_EQ(entries[1].portNumber, 2);
    EXPECT_EQ(QString::fromUtf8(entries[1].portName), peer.Path());

    // With the open test only the terminal remains.
    ASSERT_EQ(HardDrvSerial::FindPorts(entries, BREMIT_MAX_LIST_ENTRIES, true), 1);
    // The entry moves up to index 0 but keeps number 2, its place in the variable, so a port
    // number must not be taken from the index.
    EXPECT_EQ(entries[0].portNumber, 2);
    EXPECT_EQ(HardDrvSerial::FindPorts(entries, 1, false), 1); // never more than the room given
}
} // namespace
