// The Bluetooth LE transport: whole requests through the simulated link to the simulated device.

#include "comm/CModBusBLE.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QScopeGuard>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "comm/BleSimulatedLink.h"
#include "services/CLogController.h"

namespace {
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

constexpr int kShortReplyWaitMs = 200; // keeps the time-out cases quick; the rules are the same
const QString kDeviceId = QStringLiteral("C0:FF:EE:00:00:01");
// The three bytes that address the module behind the device; in decimal they are 43, 14 and 3, as
// one test below writes them.
const DeviceSimulator::Tunnel kTunnel = {0x2B, 0x0E, 0x03};

class CModBusBLEExchangeTest : public ::testing::Test
{
protected:
    // Brings the transport to the point where requests can be sent; the steps depend on each other
    // in this order. A test that passes services replaces the whole default set. The ASSERTs leave
    // only this method, so a failed step lets the test run on unconnected.
    void ConnectDevice(QList<BleService> services = {})
    {
        // The lambda looks up m_responder at each frame instead of copying it, so a test can swap
        // the answer before or after connecting.
        BleSimulatedDevice device =
            BleSimulatedLink::ModbusDevice(kDeviceId, QStringLiteral("Sensor;0123"),
                                           [this](const QByteArray& frame) { return m_responder(frame); });
        if (!services.isEmpty()) {
            device.services = services;
        }
        m_link->AddDevice(device);
        // The second source reads m_selected at each call, which lets a test change the selection
        // after the connection is made.
        m_transport.SetIndexSources([] { return 0; }, [this] { return m_selected; });
        ASSERT_TRUE(m_transport.Enable(m_link, true));
        ASSERT_TRUE(m_transport.StartDiscovery());
        // Discovery reports its results on the link's thread. Without this wait the device count
        // below could still be 0.
        m_link->WaitUntilIdle();
        ASSERT_EQ(m_transport.GetFoundDeviceCount(), 1);
        ASSERT_TRUE(m_transport.SelectDevice());
        ASSERT_TRUE(m_transport.DiscoverServices());
        m_link->WaitUntilIdle();
    }

    void SetUp() override
    {
        RegisterMap registers;
        for (uint16_t address = 0x100; address < 0x110; ++address) {
            // Each address has its own value, 0x100 holds 0x300 and 0x101 holds 0x303, so a reply
            // shifted by one register is noticed.
            registers.SetHolding(address, static_cast<uint16_t>(address * 3));
        }
        for (uint16_t address = 0; address < 16; ++address) {
            // Packed eight to a byte from the lowest bit, coils 0 and 2 give 0x05 and coil 9 gives
            // 0x02 in the second byte.
            registers.SetCoil(address, address == 0 || address == 2 || address == 9);
        }
        registers.SetIdentification(0, "ACME");
        registers.SetIdentification(1, "P-2706");
        registers.SetIdentification(2, "V2.15");
        m_device.SetRegisters(registers);
        RegisterMap module;
        // These addresses lie outside the device's own 0x100 to 0x10F, so a request that reached
        // the device instead of its module could not return them.
        module.SetHolding(0x200, 11);
        module.SetHolding(0x201, 12);
        m_device.SetModule(kTunnel, module);
    }

    // Goes round m_responder, so a replacement responder can ask for the true answer without
    // calling itself.
    QByteArray DeviceReply(const QByteArray& frame) { return m_deviceAnswer(frame); }

    QList<uint8_t> Sequences() const
    {
        QList<uint8_t> sequences;
        for (const QByteArray& frame : m_link->WrittenFrames()) {
            // The second byte of a frame is its sequence number; the list shows how often a
            // request was written and under which numbers.
            sequences.append(static_cast<uint8_t>(frame.at(1)));
        }
        return sequences;
    }

    // The order of these members matters. m_responder is initialised from m_deviceAnswer and so
    // must follow it. Destruction runs backwards, so the transport and this hold on the link go
    // before the responders and the device that the link's thread calls.
    DeviceSimulator m_device;
    const TBleFrameResponder m_deviceAnswer = BleSimulatedLink::RtuSlave(
        [this](const QByteArray& request) { return m_device.HandleRtuFrame(request).bytes; });
    TBleFrameResponder m_responder = m_deviceAnswer;
    int m_selected = 0;
    std::shared_ptr<BleSimulatedLink> m_link = std::make_shared<BleSimulatedLink>();
    CModBusBLE m_transport{kShortReplyWaitMs};
};

TEST_F(CModBusBLEExchangeTest, ReadsRegistersWithTheMakersRead)
{
    ConnectDevice();
    int16_t words[3] = {};
    // Unit 247 is asked for on purpose, to show below that it does not reach the frame.
    ASSERT_EQ(m_transport.Request(247, 70, 0x100, 3, words), kBleOk);
    EXPECT_EQ(words[0], 0x300);
    EXPECT_EQ(words[1], 0x303);
    EXPECT_EQ(words[2], 0x306);
    const QList<QByteArray> frames = m_link->WrittenFrames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0).at(5), 1) << "the unit identifier on the air is always 1";
}

TEST_F(CModBusBLEExchangeTest, WritesRegistersWithTheMakersWrite)
{
    ConnectDevice();
    int16_t values[2] = {0x0001, -2};
    ASSERT_EQ(m_transport.Request(1, 72, 0x104, 2, values), kBleOk);
    EXPECT_EQ(m_device.Registers().Holding(0x104), 0x0001);
    EXPECT_EQ(m_device.Registers().Holding(0x105), 0xFFFE);
}

TEST_F(CModBusBLEExchangeTest, ReadsCoilsAsOneByteAnElement)
{
    ConnectDevice();
    // Filled with -1 so that a high byte left uncleared would show: each element must become
    // exactly 0x05 and 0x02, not 0xFF05. Ten coils need two bytes.
    int16_t bytes[2] = {-1, -1};
    ASSERT_EQ(m_transport.Request(1, 1, 0, 10, bytes), kBleOk);
    EXPECT_EQ(bytes[0], 0x05);
    EXPECT_EQ(bytes[1], 0x02);
}

TEST_F(CModBusBLEExchangeTest, IdentifiesTheConnectedDevice)
{
    ConnectDevice();
    ASSERT_EQ(m_transport.Request(1, 43, 1, 0, nullptr), kBleOk);
    EXPECT_EQ(m_transport.GetIdentificationObject(0), "ACME");
    EXPECT_EQ(m_transport.GetIdentificationObject(1), "P-2706");
    EXPECT_EQ(m_transport.GetIdentificationObject(2), "V2.15");
    EXPECT_EQ(m_transport.GetIdentificationObject(3), "0") << "only three objects were announced";
    // The advertised name is "Sensor;0123"; what follows the semicolon is not part of the device
    // name.
    EXPECT_EQ(m_transport.GetDeviceName(), QStringLiteral("Sensor"));

    RegisterMap registers = m_device.Registers();
    registers.SetIdentification(3, "17");
    m_device.SetRegisters(registers);
    // The objects are those of the last identification, so the added one appears only after asking
    // again. Numbers that were not announced, and negative ones, answer "0".
    ASSERT_EQ(m_transport.Request(1, 43, 1, 0, nullptr), kBleOk);
    EXPECT_EQ(m_transport.GetIdentificationObject(3), "17");
    EXPECT_EQ(m_transport.GetIdentificationObject(4), "0");
    EXPECT_EQ(m_transport.GetIdentificationObject(-1), "0");
}

TEST_F(CModBusBLEExchangeTest, ReadsAndWritesAModuleBehindTheDevice)
{
    ConnectDevice();
    int16_t words[2] = {};
    // A module is read with function 3 and written with function 16, not with the 70 and 72 used
    // for the device itself.
    ASSERT_EQ(m_transport.RequestEncapsulated(1, kTunnel[0], kTunnel[1], kTunnel[2], 3, 0x200, 2, words),
              kBleOk);
    EXPECT_EQ(words[0], 11);
    EXPECT_EQ(words[1], 12);

    int16_t values[2] = {21, 22};
    ASSERT_EQ(m_transport.RequestEncapsulated(1, kTunnel[0], kTunnel[1], kTunnel[2], 16, 0x200, 2, values),
              kBleOk);
    EXPECT_EQ(m_device.Module(kTunnel).Holding(0x201), 22);
}

TEST_F(CModBusBLEExchangeTest, AModulesRefusedReadLeavesTheBufferAlone)
{
    ConnectDevice();
    // The module holds no register 0x2FF: its exception code 2 must not pass for the byte count of one word.
    int16_t word = 0x1234;
    EXPECT_EQ(m_transport.RequestEncapsulated(1, kTunnel[0], kTunnel[1], kTunnel[2], 3, 0x2FF, 1, &word),
              kBleFailed);
    EXPECT_EQ(word, 0x1234);
    // A refusal does not end the request early; all the attempts are used up first.
    EXPECT_EQ(m_link->WrittenFrames().size(), kBleWritesPerRequest);
}

TEST_F(CModBusBLEExchangeTest, AModulesRefusedWriteIsTakenAsARefusal)
{
    ConnectDevice();
    std::mutex linesMutex;
    QStringList lines;
    // Replies are logged on the link's thread, hence the mutex. The text up to " - " is cut off,
    // which leaves the message alone to compare.
    CLogController::SetLogSink([&](const QString& line) {
        std::lock_guard lock(linesMutex);
        lines.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
    });
    // The sink refers to the locals above. Declared after them, the guard runs first at the end of
    // the test and removes the sink before they are gone, also when an ASSERT leaves early.
    const auto cleanup = qScopeGuard([] { CLogController::SetLogSink({}); });
    // No module answers behind tunnel byte 4: the device replies with an exception to each attempt,
    // which ends that attempt instead of running into its reply wait.
    int16_t values[1] = {5};
    EXPECT_EQ(m_transport.RequestEncapsulated(1, kTunnel[0], kTunnel[1], 4, 16, 0x200, 1, values),
              kBleFailed);
    std::lock_guard lock(linesMutex);
    EXPECT_EQ(lines.filter(QStringLiteral("Response erro: 5A")).size(), kBleWritesPerRequest)
        << lines.join('\n').toStdString();
    EXPECT_EQ(m_device.Module(kTunnel).Holding(0x200), 11);
}

// The device's refusal is kept by its code, so that the operations can tell it from a device that did
// not answer; each request starts without one, and only its last write's reply counts.
TEST_F(CModBusBLEExchangeTest, KeepsTheExceptionCodeOfTheLastWritesReply)
{
    ConnectDevice();
    // Refuses writes that touch 0x104, with code 3. The request covers 0x104 and 0x105 and is
    // refused as a whole.
    m_device.RefuseWrites({0x104, 0x104, 3});
    int16_t values[2] = {1, 2};
    EXPECT_EQ(m_transport.Request(1, 72, 0x104, 2, values), kBleFailed);
    EXPECT_EQ(m_transport.GetExceptionCode(), 3);
    EXPECT_EQ(m_device.Registers().Holding(0x104), 0x104 * 3) << "a refused write stores nothing";

    int16_t word = 0;
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleOk);
    EXPECT_EQ(m_transport.GetExceptionCode(), 0) << "an answered request carries no refusal";

    m_device.RefuseReads({0x100, 0x100, 2});
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleFailed);
    EXPECT_EQ(m_transport.GetExceptionCode(), 2);
    EXPECT_EQ(m_transport.RequestEncapsulated(1, kTunnel[0], kTunnel[1], kTunnel[2], 3, 0x2FF, 1, &word),
              kBleFailed);
    EXPECT_EQ(m_transport.GetExceptionCode(), 2) << "the module's refusal behind the device";

    // Refused once, then silent: the request ends on no reply, which is no refusal.
    m_link->WaitUntilIdle();
    int answered = 0;
    m_responder = [this, &answered](const QByteArray& frame) {
        return answered++ == 0 ? m_deviceAnswer(frame) : QByteArray();
    };
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleFailed);
    // The lambda refers to the local counter; the link must be done with it before the count is
    // read and the responder put back.
    m_link->WaitUntilIdle();
    m_responder = m_deviceAnswer;
    EXPECT_EQ(answered, kBleWritesPerRequest);
    // The first attempt was refused with code 2, but the last one had no reply, so code 2 must not
    // be left standing.
    EXPECT_EQ(m_transport.GetExceptionCode(), 0);
}

TEST_F(CModBusBLEExchangeTest, RefusesFunctionsTheChannelCannotCarry)
{
    ConnectDevice();
    int16_t words[4] = {1, 2, 3, 4};
    // A valid buffer and count are passed, so the function code is the only possible reason for
    // the failure.
    for (const int16_t function : {3, 4, 5, 6, 15, 16, 71}) {
        EXPECT_EQ(m_transport.Request(1, function, 0x100, 1, words), kBleFailed) << function;
    }
    for (const int16_t function : {4, 5, 6, 70, 72}) {
        EXPECT_EQ(m_transport.RequestEncapsulated(1, 43, 14, 3, function, 0x200, 1, words), kBleFailed)
            << function;
    }
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, nullptr), kBleFailed) << "a read needs somewhere to go";
    // All these requests are turned down before anything is written, so not even a first attempt
    // is seen.
    EXPECT_TRUE(m_link->WrittenFrames().isEmpty());
}

TEST_F(CModBusBLEExchangeTest, RetriesAfterALostReply)
{
    ConnectDevice();
    // Only one reply is lost, so the second write of the same request is answered.
    m_device.SetFault({SimFault::NoReply, 1});
    int16_t word = 0;
    ASSERT_EQ(m_transport.Request(1, 70, 0x101, 1, &word), kBleOk);
    EXPECT_EQ(word, 0x303);
    const QList<uint8_t> sequences = Sequences();
    ASSERT_EQ(sequences.size(), 2);
    // The cast keeps the comparison within a byte: after 255 the next sequence is 0, whereas the
    // plain sum would be 256.
    EXPECT_EQ(static_cast<uint8_t>(sequences.at(0) + 1), sequences.at(1));
}

// Replies under the sequences of an earlier request; a late reply to an earlier write of the same
// request would answer it (the slow-device cases below).
TEST_F(CModBusBLEExchangeTest, IgnoresAReplyToThePreviousSequence)
{
    ConnectDevice();
    m_responder = [this](const QByteArray& frame) {
        QByteArray reply = DeviceReply(frame);
        // Going back by the number of writes of a request keeps clear of the request's own
        // numbers. With writes under 10, 11 and 12 the replies carry 7, 8 and 9; going back by one
        // would give the second write's reply the number 10, which is still accepted.
        reply[1] = static_cast<char>(frame.at(1) - kBleWritesPerRequest);
        return reply;
    };
    int16_t word = 0;
    EXPECT_EQ(m_transport.Request(1, 70, 0x101, 1, &word), kBleFailed);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(m_link->WrittenFrames().size(), kBleWritesPerRequest);
}

TEST_F(CModBusBLEExchangeTest, TakesTheRightReplyAfterAStaleOne)
{
    ConnectDevice();
    m_responder = [this](const QByteArray& frame) {
        QByteArray stale = DeviceReply(frame);
        stale[1] = static_cast<char>(frame.at(1) - 1);
        // Byte 9 is the low byte of the first register. If the stale reply were taken, the word
        // would read 0x037F instead of 0x0303.
        stale[9] = 0x7F;
        m_link->Notify(kDeviceId, stale);
        return DeviceReply(frame);
    };
    int16_t word = 0;
    ASSERT_EQ(m_transport.Request(1, 70, 0x101, 1, &word), kBleOk);
    EXPECT_EQ(word, 0x303);
    // The stale reply neither ends the wait nor causes a new write.
    EXPECT_EQ(m_link->WrittenFrames().size(), 1);
}

TEST_F(CModBusBLEExchangeTest, LateReplyLeavesTheCallersBufferAlone)
{
    ConnectDevice();
    QByteArray lastFrame;
    m_responder = [&lastFrame](const QByteArray& frame) {
        lastFrame = frame;
        return QByteArray();
    };
    int16_t word = 0x1234;
    ASSERT_EQ(m_transport.Request(1, 70, 0x101, 1, &word), kBleFailed);
    // The responder stores the frame on the link's thread, so it is read only once the link is
    // idle.
    m_link->WaitUntilIdle();
    // The request has returned by now and its buffer belongs to the caller again. A correct reply
    // under the last sequence must still not be written into it.
    m_link->Notify(kDeviceId, DeviceReply(lastFrame));
    m_link->WaitUntilIdle();
    EXPECT_EQ(word, 0x1234);
}

TEST_F(CModBusBLEExchangeTest, OversizedReplyDoesNotOverrunTheBuffer)
{
    ConnectDevice();
    m_responder = [](const QByteArray& frame) {
        // Unit 1, function 70 and a byte count of 0x14 = 20, which is ten registers where one was
        // asked for.
        QByteArray body = Hex("014614");
        body.append(QByteArray(20, '\x55'));
        return BleFrame::WrapFrame(static_cast<uint8_t>(frame.at(1)), body);
    };
    int16_t words[4] = {1, 2, 3, 4};
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, words), kBleFailed);
    // The buffer has room for four words although one is requested, so the words behind the first
    // show an overrun. The first stays as well: such a reply is rejected whole, not cut to size.
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[1], 2);
    EXPECT_EQ(words[3], 4);
}

struct TSplitCase
{
    const char* name;
    int packetBytes; // the most one notification carries
    int function;
    uint16_t address;
    uint16_t count;
};

// The test library finds this function through the type of its argument and prints the row's name
// in failure messages instead of its raw bytes.
void PrintTo(const TSplitCase& row, std::ostream* os) { *os << row.name; }

// A reply is as long as its data plus 10 bytes: five before the unit, then unit, function and byte
// count, and two at the end. 210 bytes in packets of 20 are eleven notifications. The length is
// the fifth byte, so a first packet of 3 bytes ends before it. Sixteen coils give 12 bytes, which
// is three packets of 5.
const TSplitCase kSplitCases[] = {
    // 210 bytes: envelope, function, byte count, 200 data bytes
    {"HundredRegistersIn20BytePackets", 20, 70, 0x100, 100},
    {"IdentificationIn20BytePackets", 20, 43, 1, 0},
    {"HeaderSplitBeforeItsLength", 3, 70, 0x100, 4},
    {"CoilsIn5BytePackets", 5, 1, 0, 16},
};

class CModBusBLESplitTest : public CModBusBLEExchangeTest, public ::testing::WithParamInterface<TSplitCase>
{
};

// A device that keeps the radio's default packet size notifies a long reply in pieces.
TEST_P(CModBusBLESplitTest, JoinsAReplySplitOverNotifications)
{
    const TSplitCase& row = GetParam();
    RegisterMap registers = m_device.Registers();
    // Widens the map from 16 to 100 registers, enough for the longest row.
    for (uint16_t address = 0x100; address < 0x100 + 100; ++address) {
        registers.SetHolding(address, static_cast<uint16_t>(address * 3));
    }
    m_device.SetRegisters(registers);
    ConnectDevice();
    m_link->SetNotificationSize(row.packetBytes);
    // Identification has a count of 0 and takes no buffer. For the others -1 marks an element that
    // was never filled, since no expected value is -1.
    QList<int16_t> values(row.count, -1);
    ASSERT_EQ(m_transport.Request(1, static_cast<int16_t>(row.function), static_cast<int16_t>(row.address),
                                  static_cast<int16_t>(row.count),
                                  row.function == 43 ? nullptr : values.data()),
              kBleOk);
    EXPECT_EQ(m_link->WrittenFrames().size(), 1) << "answered by the first write";
    if (row.function == 70) {
        for (int i = 0; i < row.count; ++i) {
            ASSERT_EQ(values[i], static_cast<int16_t>((row.address + i) * 3)) << i;
        }
    } else if (row.function == 43) {
        EXPECT_EQ(m_transport.GetIdentificationObject(0), "ACME");
        EXPECT_EQ(m_transport.GetIdentificationObject(2), "V2.15");
    } else {
        EXPECT_EQ(values[0], 0x05);
        EXPECT_EQ(values[1], 0x02);
    }
}

INSTANTIATE_TEST_SUITE_P(Packets, CModBusBLESplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CModBusBLEExchangeTest, SplitReplyThatNeverCompletesTimesOut)
{
    ConnectDevice();
    // Three registers make a reply of 16 bytes. Only 13 arrive, in four notifications, so the
    // length announced in the header is never reached.
    m_responder = [this](const QByteArray& frame) { return DeviceReply(frame).chopped(3); };
    m_link->SetNotificationSize(4);
    int16_t words[3] = {7, 7, 7};
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 3, words), kBleFailed);
    // Nothing is handed over piece by piece: the data bytes that did arrive stay out of the
    // caller's buffer.
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(m_link->WrittenFrames().size(), kBleWritesPerRequest);
}

// The radio dropped the connection: the next request connects to the same device again, once.
TEST_F(CModBusBLEExchangeTest, RequestOnADroppedLinkConnectsAgainOnce)
{
    ConnectDevice();
    ASSERT_EQ(m_link->ServiceDiscoveryCount(), 1);
    m_link->Disconnect();
    int16_t values[2] = {0x0011, 0x0022};
    ASSERT_EQ(m_transport.Request(1, 72, 0x104, 2, values), kBleOk);
    EXPECT_EQ(m_device.Registers().Holding(0x105), 0x0022);
    // Connecting again includes finding the services again, so this counter also counts the
    // connections made.
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 2);
    int16_t word = 0;
    ASSERT_EQ(m_transport.Request(1, 70, 0x101, 1, &word), kBleOk);
    EXPECT_EQ(word, 0x303);
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 2) << "the new connection is kept";
}

TEST_F(CModBusBLEExchangeTest, RequestFailsWhenTheDroppedDeviceCannotBeReached)
{
    ConnectDevice();
    m_link->Disconnect();
    // An unpaired device cannot be connected to again, so the request fails before services are
    // looked for or a frame is written.
    m_link->SetPaired(kDeviceId, false);
    int16_t word = 0;
    EXPECT_EQ(m_transport.Request(1, 70, 0x101, 1, &word), kBleFailed);
    EXPECT_EQ(m_link->ServiceDiscoveryCount(), 1);
    EXPECT_TRUE(m_link->WrittenFrames().isEmpty());
}

TEST_F(CModBusBLEExchangeTest, SendsNothingWhenTheSelectedIndexNamesNoDevice)
{
    ConnectDevice();
    // One device was found, so index 0 is the only valid one: 1 lies just past the end and -1
    // selects nothing. The connection still stands in both cases, yet it is not used.
    m_selected = 1;
    int16_t word = 0;
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleFailed);
    m_selected = -1;
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleFailed);
    EXPECT_TRUE(m_link->WrittenFrames().isEmpty());
}

TEST_F(CModBusBLEExchangeTest, AnswersARequestMadeOnAWorkerThread)
{
    ConnectDevice();
    int16_t word = 0;
    int result = -1;
    std::thread worker([&] { result = m_transport.Request(1, 70, 0x102, 1, &word); });
    // The join comes before the reads below, so the worker's result and word are complete when
    // they are compared.
    worker.join();
    EXPECT_EQ(result, kBleOk);
    EXPECT_EQ(word, 0x306);
}

TEST_F(CModBusBLEExchangeTest, WithoutTheModbusServiceWritesToTheLastCharacteristicWalked)
{
    const QBluetoothUuid other(QStringLiteral("{00000001-0000-1000-8000-00805F9B34FB}"));
    const QBluetoothUuid last(QStringLiteral("{00000002-0000-1000-8000-00805F9B34FB}"));
    // A single service that is not the Modbus one. Only in this case does the transport fall back
    // to another characteristic; when the Modbus service is present, the next test shows, it does
    // not.
    ConnectDevice({BleService{other, {other, last}}});
    int16_t word = 0;
    ASSERT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleOk);
    EXPECT_EQ(word, 0x300);
}

TEST_F(CModBusBLEExchangeTest, ModbusServiceWithoutItsCharacteristicFailsAtOnce)
{
    const QBluetoothUuid other(QStringLiteral("{00000002-0000-1000-8000-00805F9B34FB}"));
    ConnectDevice({BleService{QBluetoothUuid(QLatin1String(kBleServiceUuid)), {other}}});
    int16_t word = 0;
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleFailed);
    EXPECT_TRUE(m_link->WrittenFrames().isEmpty());
}

TEST_F(CModBusBLEExchangeTest, LogsRequestsAndRepliesInHex)
{
    ConnectDevice();
    std::mutex linesMutex; // replies are logged on the link's thread
    QStringList lines;
    CLogController::SetLogSink([&](const QString& line) {
        std::lock_guard lock(linesMutex);
        lines.append(line);
    });
    const auto cleanup = qScopeGuard([] { CLogController::SetLogSink({}); });
    // Returns the messages since its last call and empties the list, so each block below sees only
    // its own request. Both happen under one lock, so that no line is lost between them.
    const auto texts = [&] {
        std::lock_guard lock(linesMutex);
        QStringList texts;
        for (const QString& line : std::as_const(lines)) {
            texts.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
        }
        lines.clear();
        return texts;
    };

    int16_t word = 0;
    ASSERT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleOk);
    const QString request = BleFrame::BytesToHexText(m_link->WrittenFrames().last());
    // The reply repeats the request's first byte and its sequence. Then follow 00 00, the length
    // 05, unit 01, function 46, byte count 02, the value 0300 of register 0x100 and two closing
    // bytes.
    EXPECT_EQ(texts(), (QStringList{"Request: " + request, "Response: " + request.left(2) +
                                                               request.mid(2, 2) + "00000501460203000000"}));

    int16_t values[1] = {9};
    ASSERT_EQ(m_transport.Request(1, 72, 0x100, 1, values), kBleOk);
    const QStringList writeLines = texts();
    ASSERT_EQ(writeLines.size(), 1) << "a write logs no request line";
    EXPECT_TRUE(writeLines.at(0).startsWith(QStringLiteral("Response: 5A")));

    // The first attempt is refused and the second answered. That gives a request, the error and a
    // request again; the good reply to an identification adds no line.
    m_device.SetFault({SimFault::Exception, 1});
    ASSERT_EQ(m_transport.Request(1, 43, 1, 0, nullptr), kBleOk);
    const QStringList identificationLines = texts();
    ASSERT_EQ(identificationLines.size(), 3);
    EXPECT_TRUE(identificationLines.at(0).startsWith(QStringLiteral("Request: 5A")));
    EXPECT_TRUE(identificationLines.at(1).startsWith(QStringLiteral("Response erro: 5A")));
    EXPECT_TRUE(identificationLines.at(2).startsWith(QStringLiteral("Request: 5A")));
}

TEST(CModBusBLEUnlinkedTest, RequestWithoutLinkFails)
{
    CModBusBLE transport(kShortReplyWaitMs);
    int16_t word = 0;
    EXPECT_EQ(transport.Request(1, 70, 0, 1, &word), kBleFailed);
    EXPECT_FALSE(transport.StartDiscovery());
    // A missing link is refused with false, not dereferenced.
    EXPECT_FALSE(transport.Enable(nullptr, true));
}

struct TFaultCase
{
    const char* name;
    SimFault fault;
};

void PrintTo(const TFaultCase& row, std::ostream* os) { *os << row.name; }

// No row gives a count, so the fault meets all three attempts of a request.
const TFaultCase kFaultCases[] = {
    {"Silent", SimFault::NoReply},
    {"BadCrc", SimFault::BadCrc},
    {"CutShort", SimFault::ShortFrame},
    {"Exception", SimFault::Exception},
};

class CModBusBLEFaultTest : public CModBusBLEExchangeTest, public ::testing::WithParamInterface<TFaultCase>
{
};

TEST_P(CModBusBLEFaultTest, FailsAfterThreeWritesWithNewSequenceNumbers)
{
    ConnectDevice();
    m_device.SetFault({GetParam().fault});
    int16_t word = 0x1234;
    EXPECT_EQ(m_transport.Request(1, 70, 0x100, 1, &word), kBleFailed);
    // Whatever is wrong with the reply, a failed read must not touch the caller's buffer.
    EXPECT_EQ(word, 0x1234);
    const QList<uint8_t> sequences = Sequences();
    // Each attempt takes a new number, even though the request is the same.
    ASSERT_EQ(sequences.size(), kBleWritesPerRequest);
    EXPECT_EQ(static_cast<uint8_t>(sequences.at(0) + 1), sequences.at(1));
    EXPECT_EQ(static_cast<uint8_t>(sequences.at(1) + 1), sequences.at(2));
}

INSTANTIATE_TEST_SUITE_P(Faults, CModBusBLEFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });
// A slow device: each reply 110 % or 150 % of the reply wait late, answered one after another. A write
// is not written again while its reply may still come, so the device executes each write once and the
// password change through two one-register writes succeeds.
struct TSlowCase
{
    const char* name;
    int percent;
};

void PrintTo(const TSlowCase& row, std::ostream* os) { *os << row.name; }

const TSlowCase kSlowCases[] = {{"Late110Percent", 110}, {"Late150Percent", 150}};

class CModBusBLESlowDeviceTest : public CModBusBLEExchangeTest,
                                 public ::testing::WithParamInterface<TSlowCase>
{
};

TEST_P(CModBusBLESlowDeviceTest, ExecutesEachWriteOnceAndChangesThePassword)
{
    constexpr uint16_t kAuthentication = 0x10F;
    m_device.SetPassword(1234, kAuthentication);
    // With a wait of 200 ms the replies come after 220 or 300 ms, past the wait but before a
    // second one would be over.
    const int lateMs = kShortReplyWaitMs * GetParam().percent / 100;
    // The simulated device answers on the link's thread, one request after another, as the radio does.
    m_responder = [this, lateMs](const QByteArray& frame) {
        // The sleep holds up the link's thread, so requests queue behind one another and a
        // repeated write would be executed as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
        return m_deviceAnswer(frame);
    };
    ConnectDevice();
    int16_t password[1] = {1234};
    // The two writes go to the same register and only their order gives them meaning: first the
    // current password, then the new one.
    ASSERT_EQ(m_transport.Request(1, 72, kAuthentication, 1, password), kBleOk) << "authentication";
    int16_t newPassword[1] = {2468};
    ASSERT_EQ(m_transport.Request(1, 72, kAuthentication, 1, newPassword), kBleOk) << "new password";
    int16_t values[2] = {5, 6};
    ASSERT_EQ(m_transport.Request(1, 72, 0x104, 2, values), kBleOk);
    EXPECT_EQ(m_device.Password(), 2468);
    // One write each for authentication, new password and the values. The device's count shows
    // what was executed, the link's count below what was sent.
    EXPECT_EQ(m_device.Writes().size(), 3) << "a write was executed twice";
    EXPECT_EQ(m_link->WrittenFrames().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Lateness, CModBusBLESlowDeviceTest, ::testing::ValuesIn(kSlowCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A device that notifies each reply once more a little later (as some radios repeat a packet): the copy
// comes while the next request waits, under the earlier sequence number. Every read holds its own
// registers' values and every write is executed once.
TEST_F(CModBusBLEExchangeTest, AReplyNotifiedTwiceIsTakenOnce)
{
    std::vector<std::thread> copies;
    // Destroying a thread that was not joined ends the program, so the joining is tied to leaving
    // the scope, which an ASSERT can do early. The vector is declared before the guard and
    // therefore outlives it.
    const auto joinCopies = qScopeGuard([&] {
        for (std::thread& copy : copies) {
            copy.join();
        }
    });
    std::shared_ptr<BleSimulatedLink> link = m_link;
    // The link is captured by value, so each copying thread holds it alive for as long as it needs
    // it.
    m_responder = [this, link, &copies](const QByteArray& frame) {
        const QByteArray reply = m_deviceAnswer(frame);
        copies.emplace_back([link, reply] {
            // The delay lets the first reply finish its request, so that the copy meets the next
            // one.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            link->Notify(kDeviceId, reply);
        });
        return reply;
    };
    ConnectDevice();
    // All reads have the same length, so a copy taken for the wrong read would pass every check on
    // its form; only its sequence gives it away. Taken by the read at 0x102 it would deliver 0x300
    // instead of 0x306.
    for (const uint16_t start : {0x100, 0x102, 0x104, 0x100}) {
        int16_t words[2] = {-1, -1};
        ASSERT_EQ(m_transport.Request(1, 70, start, 2, words), kBleOk) << start;
        EXPECT_EQ(words[0], start * 3) << start;
        EXPECT_EQ(words[1], (start + 1) * 3) << start;
    }
    for (const uint16_t address : {0x105, 0x106}) {
        int16_t value[1] = {static_cast<int16_t>(address + 1)};
        ASSERT_EQ(m_transport.Request(1, 72, address, 1, value), kBleOk) << address;
    }
    // The device's writes and registers are looked at only when the link has nothing more to
    // deliver.
    m_link->WaitUntilIdle();
    EXPECT_EQ(m_device.Writes().size(), 2) << "a write was executed twice";
    EXPECT_EQ(m_device.Registers().Holding(0x105), 0x106);
    EXPECT_EQ(m_device.Registers().Holding(0x106), 0x107);
}
} // namespace
