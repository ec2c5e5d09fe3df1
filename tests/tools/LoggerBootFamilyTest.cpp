// The logger family's bootloader peer on a real pseudo-terminal, driven by a plain client that speaks
// the frames byte by byte: application, restart, both bootloaders, and the injected faults.

#include "LoggerBootFamily.h"

#include <memory>
#include <string>

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "FirmwareFileGenerator.h"
#include "PortClient.h"
#include "comm/ModbusFrame.h"

namespace {
constexpr uint8_t kAddress = 1;
constexpr int kBlockSize = 240;
// Long enough for a loaded machine to answer, short enough for the cases that expect silence.
constexpr int kSilenceMs = 500;

// Takes ints so that values above 0x7F need no cast at the call. The CRC is left out, because
// PortClient::Send() appends it.
QByteArray Frame(std::initializer_list<int> bytes)
{
    QByteArray frame;
    for (const int byte : bytes) {
        frame.append(static_cast<char>(byte));
    }
    return frame;
}

// Appends the lowest `size` bytes of value, high byte first: 1026 in two bytes is shifted by 8,
// then by 0, and gives 04 02.
void AppendBig(QByteArray& frame, uint32_t value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        frame.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The standard Modbus request for device identification: basic objects, starting with object 0.
QByteArray Identify() { return Frame({kAddress, 0x2B, 0x0E, 0x01, 0x00}); }

QByteArray WriteSingle(uint16_t reg, uint16_t value)
{
    QByteArray frame = Frame({kAddress, 6});
    AppendBig(frame, reg, 2);
    AppendBig(frame, value, 2);
    return frame;
}

// Function 16 with a quantity of one register and two data bytes. Its answer repeats register and
// quantity but not the value, unlike WriteSingle(), whose answer equals the request.
QByteArray WriteOne(uint16_t reg, uint16_t value)
{
    QByteArray frame = Frame({kAddress, 16});
    AppendBig(frame, reg, 2);
    frame.append(Frame({0, 1, 2}));
    AppendBig(frame, value, 2);
    return frame;
}

QByteArray Read(uint16_t reg)
{
    QByteArray frame = Frame({kAddress, 3});
    AppendBig(frame, reg, 2);
    frame.append(Frame({0, 1}));
    return frame;
}

// The length byte counts the sub-command as well as the data: 1 for Boot(0), 247 for a block of
// 240 bytes with its six bytes of address and size. Data above 254 bytes would not fit it.
QByteArray Boot(int sub, const QByteArray& data = {})
{
    QByteArray frame = Frame({kAddress, 0x2B, 0x80, static_cast<int>(data.size()) + 1, sub});
    frame.append(data);
    return frame;
}

QByteArray Big(uint32_t value, int size)
{
    QByteArray bytes;
    AppendBig(bytes, value, size);
    return bytes;
}

QByteArray Block(uint32_t address, const QByteArray& data)
{
    return Boot(4, Big(address, 4) + Big(static_cast<uint32_t>(data.size()), 2) + data);
}

// Function 72 has no sub-command or length byte. The first eight bytes, up to and including the
// size, are what the device echoes.
QByteArray OldBlock(uint32_t address, const QByteArray& data)
{
    return Frame({kAddress, 72}) + Big(address, 4) + Big(static_cast<uint32_t>(data.size()), 2) + data;
}

/// The identification objects of a reply, by id.
QMap<int, QByteArray> Objects(const QByteArray& reply)
{
    TDeviceIdentificationList objects;
    QMap<int, QByteArray> byId;
    // Eight header bytes and two of CRC make 10, so a longer reply has something to parse. The
    // object count is at index 7 and the objects start at 8. A short, damaged or unparsable reply
    // gives an empty map, and the comparison in the test then fails on an empty string.
    if (reply.size() > 10 && ModbusFrame::HasValidCrc(reply) &&
        ModbusFrame::ParseIdentificationObjects(reply.left(reply.size() - 2), 8,
                                                static_cast<uint8_t>(reply.at(7)), objects)) {
        for (const auto& object : objects) {
            byId[object.ObjectId] = object.Value;
        }
    }
    return byId;
}

// The same bytes as Boot() without data: the device confirms a sub-command by its number alone.
QByteArray Ack(int sub) { return Frame({kAddress, 0x2B, 0x80, 1, sub}); }

class LoggerBootFamilyTest : public ::testing::Test
{
protected:
    // Returns void because the ASSERT macros need it. The peer works on the family by reference,
    // so the family is created first.
    void Start(const LoggerPeerSettings& settings)
    {
        ASSERT_TRUE(folder.isValid());
        family = std::make_unique<LoggerBootFamily>(settings);
        BootPeerOptions options;
        options.link = folder.filePath(QStringLiteral("port1"));
        options.otherLink = folder.filePath(QStringLiteral("port2"));
        options.timeScale = 0.01;
        QString error;
        peer = BootPeer::Start(*family, options, &error);
        ASSERT_TRUE(peer) << error.toStdString();
        ASSERT_TRUE(client.Open(peer->PortPath()));
    }

    /// Sends the restart and waits until the device is back, then reopens the client.
    void RestartAndReopen(const QByteArray& restart, const QString& link = QStringLiteral("port1"))
    {
        // Read before sending, so that a restart finished before the wait begins still counts.
        const int restarts = peer->Restarts();
        ASSERT_TRUE(client.Send(restart));
        client.Receive();
        // Both conditions are needed: before the restart the path already equals port1, and the
        // counter alone does not tell that the port is there again under the wanted link.
        ASSERT_TRUE(WaitFor(
            [&] { return peer->Restarts() > restarts && peer->PortPath() == folder.filePath(link); }));
        ASSERT_TRUE(client.Open(folder.filePath(link)));
    }

    void ExpectAnswer(const QByteArray& request, const QByteArray& answer)
    {
        QByteArray expected = answer;
        ModbusFrame::AppendCrc(expected);
        // Knowing the exact length, Ask() returns with the last byte instead of waiting for the
        // line to fall silent. Both sides are compared as hex text, which keeps a failure
        // readable.
        const auto size = static_cast<int>(expected.size());
        EXPECT_EQ(client.Ask(request, size).toHex().toStdString(), expected.toHex().toStdString());
    }

    /// Application to bootloader, as the library asks for it.
    void EnterBootloader()
    {
        // The peer takes this request but does not depend on it: ComesBackUnderTheOtherLink gets
        // into the bootloader without it. What arms the restart is the value 16 in register 1026,
        // and 18 then carries it out.
        ExpectAnswer(Frame({kAddress, 0x65, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}), Frame({kAddress, 0x65, 1, 1}));
        ExpectAnswer(WriteSingle(1026, 16), WriteSingle(1026, 16));
        RestartAndReopen(WriteSingle(1026, 18));
    }

    void SendPayload(const QByteArray& payload)
    {
        // mid() shortens the last block: 1000 bytes go out as four blocks of 240 and one of 40 at
        // address 960. Each block is confirmed before the next is sent.
        for (int at = 0; at < payload.size(); at += kBlockSize) {
            ExpectAnswer(Block(static_cast<uint32_t>(at), payload.mid(at, kBlockSize)), Ack(4));
        }
    }

    // The order matters on destruction, which runs backwards: the client closes first, then the
    // peer goes, then the family it refers to, and last the folder with the links.
    QTemporaryDir folder;
    std::unique_ptr<LoggerBootFamily> family;
    std::unique_ptr<BootPeer> peer;
    PortClient client;
};

// The whole way through the current bootloader: id, version and image size are announced, then
// erase, blocks and the closing sub-command 5, and a second restart leads back to the application.
TEST_F(LoggerBootFamilyTest, UpdatesThroughCurrentBootloader)
{
    Start({});
    auto objects = Objects(client.Ask(Identify()));
    EXPECT_EQ(objects.value(1).toStdString(), "0080 LOGGER");
    EXPECT_EQ(objects.value(2).toStdString(), "V1.00");
    EXPECT_EQ(objects.value(3).toStdString(), "0544");

    EnterBootloader();
    objects = Objects(client.Ask(Identify()));
    EXPECT_EQ(objects.value(1).toStdString(), "0080 BOOTLOADER");
    EXPECT_EQ(objects.value(2).toStdString(), "V1.10");

    const QByteArray payload = FirmwareFileGenerator::Payload(1000);
    ExpectAnswer(WriteOne(1026, 16), Frame({kAddress, 16, 0x04, 0x02, 0, 1}));
    ExpectAnswer(Boot(1, Big(0x0080, 2)), Ack(1));
    // The announced 123 is what the application reports as V1.23 after the update.
    ExpectAnswer(Boot(2, Big(123, 2)), Ack(2));
    // The announced size is 12 more than the 1000 payload bytes that are sent as blocks.
    ExpectAnswer(Boot(3, Big(1012, 4)), Ack(3));
    ExpectAnswer(Boot(0), Ack(0));
    SendPayload(payload);
    ExpectAnswer(Boot(5), Ack(5));
    ExpectAnswer(WriteOne(1026, 15), Frame({kAddress, 16, 0x04, 0x02, 0, 1}));
    RestartAndReopen(WriteOne(1026, 18));

    objects = Objects(client.Ask(Identify()));
    EXPECT_EQ(objects.value(1).toStdString(), "0080 LOGGER");
    EXPECT_EQ(objects.value(2).toStdString(), "V1.23");
    EXPECT_EQ(family->ReceivedPayload(), payload);
    EXPECT_EQ(family->AnnouncedImageSize(), 1012);
    EXPECT_EQ(peer->Restarts(), 2);
}

TEST_F(LoggerBootFamilyTest, UpdatesThroughOlderBootloader)
{
    LoggerPeerSettings settings;
    // 109 is reported as V1.09. This bootloader is never told a version, so the application's
    // version after the update comes from the next setting.
    settings.bootloaderVersion = 109;
    settings.versionWithoutAnnouncement = 124;
    Start(settings);
    EnterBootloader();
    EXPECT_EQ(Objects(client.Ask(Identify())).value(2).toStdString(), "V1.09");

    // Sub-commands belong to the current bootloader only.
    EXPECT_EQ(client.Ask(Boot(0)).left(3), Frame({kAddress, 0xAB, 1}));
    // A read of one register with the value 2. It is expected after each of the commands 2, 3 and
    // 17, so register 1026 reads back a status and not the value last written.
    const QByteArray status = Frame({kAddress, 3, 2, 0, 2});
    ExpectAnswer(WriteSingle(1026, 2), WriteSingle(1026, 2));
    ExpectAnswer(Read(1026), status);
    ExpectAnswer(WriteSingle(1026, 3), WriteSingle(1026, 3));
    ExpectAnswer(Read(1026), status);
    const QByteArray payload = FirmwareFileGenerator::Payload(500, 7);
    for (int at = 0; at < payload.size(); at += kBlockSize) {
        const QByteArray block = OldBlock(static_cast<uint32_t>(at), payload.mid(at, kBlockSize));
        ExpectAnswer(block, block.left(8));
    }
    ExpectAnswer(WriteSingle(1026, 17), WriteSingle(1026, 17));
    ExpectAnswer(Read(1026), status);
    RestartAndReopen(WriteSingle(1026, 18));

    EXPECT_EQ(Objects(client.Ask(Identify())).value(2).toStdString(), "V1.24");
    EXPECT_EQ(family->ReceivedPayload(), payload);
}

TEST_F(LoggerBootFamilyTest, ApplicationServesWhatItWasGivenAndTheBootloaderOnlyItsOwn)
{
    // A serial-to-USB model: its command register takes the protected write in the multiple-register
    // layout, beside a password presented with the protected single write.
    LoggerPeerSettings settings;
    settings.protectedMultipleWrites = true;
    settings.applicationRegisters.SetHolding(200, 1234);
    settings.applicationRegisters.SetHolding(201, 0);
    settings.password = 77;
    settings.authenticationRegister = 201;
    settings.applicationProductCode = "0099";
    Start(settings);
    EXPECT_EQ(Objects(client.Ask(Identify())).value(1).toStdString(), "0099");
    ExpectAnswer(Read(200), Frame({kAddress, 3, 2, 0x04, 0xD2}));
    ExpectAnswer(Frame({kAddress, 71, 0, 201, 0, 77}), Frame({kAddress, 71, 0, 201, 0, 77}));
    // The layout of WriteOne() with function 71 in place of 16, answered likewise without the
    // value.
    const auto protectedOne = [](uint16_t value) {
        return Frame({kAddress, 71, 0x04, 0x02, 0, 1, 2}) + Big(value, 2);
    };
    ExpectAnswer(protectedOne(16), Frame({kAddress, 71, 0x04, 0x02, 0, 1}));
    RestartAndReopen(protectedOne(18));
    EXPECT_TRUE(family->InBootloader());
    EXPECT_EQ(Objects(client.Ask(Identify())).value(1).toStdString(), "0080 BOOTLOADER");
    // 0x83 is function 3 with the error bit set, and code 2 means illegal data address: register
    // 200 answered in the application but is unknown in the bootloader.
    EXPECT_EQ(client.Ask(Read(200)).left(3), Frame({kAddress, 0x83, 2}));
}

TEST_F(LoggerBootFamilyTest, RestartNeedsTheArmingCommandFirst)
{
    Start({});
    // The write is confirmed as usual, yet without the 16 before it nothing restarts.
    ExpectAnswer(WriteSingle(1026, 18), WriteSingle(1026, 18));
    EXPECT_EQ(peer->Restarts(), 0);
    EXPECT_FALSE(family->InBootloader());
}

TEST_F(LoggerBootFamilyTest, IncompleteImageIsRefusedAndDeviceStaysInBootloader)
{
    Start({});
    EnterBootloader();
    ExpectAnswer(Boot(3, Big(12 + 480, 4)), Ack(3));
    ExpectAnswer(Boot(0), Ack(0));
    ExpectAnswer(Block(0, FirmwareFileGenerator::Payload(240)), Ack(4));
    // Only 240 of the 480 payload bytes have arrived, so sub-command 5 gets an exception: 0x2B
    // with the error bit is 0xAB, followed by code 4.
    EXPECT_EQ(client.Ask(Boot(5)).left(3), Frame({kAddress, 0xAB, 4}));
    RestartAndReopen(WriteOne(1026, 18));
    EXPECT_EQ(Objects(client.Ask(Identify())).value(1).toStdString(), "0080 BOOTLOADER");
}

TEST_F(LoggerBootFamilyTest, RefusesAnotherBootloaderId)
{
    Start({});
    EnterBootloader();
    // The refused id is still recorded, which lets a test see what the client announced.
    EXPECT_EQ(client.Ask(Boot(1, Big(0x0081, 2))).left(3), Frame({kAddress, 0xAB, 4}));
    EXPECT_EQ(family->AnnouncedBootloaderId(), 0x0081);
}

TEST_F(LoggerBootFamilyTest, DroppedBlockIsLostUntilResent)
{
    Start({});
    EnterBootloader();
    const QByteArray payload = FirmwareFileGenerator::Payload(480);
    ExpectAnswer(Boot(3, Big(12 + 480, 4)), Ack(3));
    ExpectAnswer(Boot(0), Ack(0));
    // Set after the announcements. Of the blocks that follow, the first is answered, the second is
    // not, and its repetition is.
    peer->SetFault({BootFault::NoAnswer, -1, 4, 1, 1});
    ExpectAnswer(Block(0, payload.left(240)), Ack(4));
    // A length of 0 and the short time-out keep the expected silence from costing the default
    // three seconds.
    EXPECT_TRUE(client.Ask(Block(240, payload.mid(240)), 0, kSilenceMs).isEmpty());
    EXPECT_EQ(client.Ask(Boot(5)).left(3), Frame({kAddress, 0xAB, 4}));
    ExpectAnswer(Block(240, payload.mid(240)), Ack(4));
    ExpectAnswer(Boot(5), Ack(5));
    EXPECT_EQ(family->ReceivedPayload(), payload);
    // The dropped request counts too: block 0, block 240 unanswered, block 240 again.
    EXPECT_EQ(family->BlockRequests(), 3);
}

// One fault, the request it is meant to hit and the form the reply then takes.
struct TReplyFaultCase
{
    const char* name;
    BootFaultPlan plan;
    int sub; // the sub-command sent
    enum
    {
        Silent,
        DamagedCrc,
        NamesNextSubCommand
    } expected;
};

void PrintTo(const TReplyFaultCase& row, std::ostream* os) { *os << row.name; }

const TReplyFaultCase kReplyFaultCases[] = {
    {"NoAnswerToErase", {BootFault::NoAnswer, 0x2B, 0, -1, 1}, 0, TReplyFaultCase::Silent},
    {"BadCrcOnImageSize", {BootFault::BadCrc, 0x2B, 3, -1, 1}, 3, TReplyFaultCase::DamagedCrc},
    {"OtherSubCommandOnBlock",
     {BootFault::OtherSubCommand, 0x2B, 4, 0, 1},
     4,
     TReplyFaultCase::NamesNextSubCommand},
};

class LoggerBootFamilyFaultTest : public LoggerBootFamilyTest,
                                  public ::testing::WithParamInterface<TReplyFaultCase>
{
};

TEST_P(LoggerBootFamilyFaultTest, DamagesTheChosenAnswerOnce)
{
    Start({});
    EnterBootloader();
    // Announces the size and erases first, so that the block case finds a device ready for it.
    ExpectAnswer(Boot(3, Big(12 + 240, 4)), Ack(3));
    ExpectAnswer(Boot(0), Ack(0));
    QByteArray request = Boot(GetParam().sub);
    // Sub-commands 3 and 4 carry data, so the bare request does not do for them.
    if (GetParam().sub == 4) {
        request = Block(0, FirmwareFileGenerator::Payload(240));
    } else if (GetParam().sub == 3) {
        request = Boot(3, Big(12 + 240, 4));
    }
    // Armed only now, because the preparation above uses sub-commands 3 and 0 itself and would
    // spend the single fault.
    peer->SetFault(GetParam().plan);
    const QByteArray reply = client.Ask(request, 0, kSilenceMs);
    switch (GetParam().expected) {
    case TReplyFaultCase::Silent:
        EXPECT_TRUE(reply.isEmpty());
        break;
    case TReplyFaultCase::DamagedCrc:
        // Five bytes of acknowledgement and two of CRC.
        EXPECT_EQ(reply.size(), 7);
        EXPECT_FALSE(ModbusFrame::HasValidCrc(reply));
        break;
    case TReplyFaultCase::NamesNextSubCommand:
        ASSERT_EQ(reply.size(), 7);
        EXPECT_TRUE(ModbusFrame::HasValidCrc(reply));
        // The frame is intact but confirms the wrong step: 5 in answer to block sub-command 4.
        EXPECT_EQ(reply.at(4), GetParam().sub + 1);
        break;
    }
    // Once only: the same request is answered normally afterwards.
    EXPECT_EQ(client.Ask(request).left(5), Ack(GetParam().sub));
}

INSTANTIATE_TEST_SUITE_P(Faults, LoggerBootFamilyFaultTest, ::testing::ValuesIn(kReplyFaultCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(LoggerBootFamilyTest, ComesBackUnderTheOtherLink)
{
    Start({});
    // Has to be chosen before the restart it applies to.
    peer->SetReturn(BootReturn::OtherLink);
    ExpectAnswer(WriteSingle(1026, 16), WriteSingle(1026, 16));
    RestartAndReopen(WriteSingle(1026, 18), QStringLiteral("port2"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("port1"))));
    EXPECT_EQ(Objects(client.Ask(Identify())).value(1).toStdString(), "0080 BOOTLOADER");
}

TEST_F(LoggerBootFamilyTest, NeverComingBackLeavesNoPort)
{
    Start({});
    peer->SetReturn(BootReturn::Never);
    ExpectAnswer(WriteSingle(1026, 16), WriteSingle(1026, 16));
    // RestartAndReopen() would wait for a port that does not return, so the restart is sent
    // directly and only the counter is watched.
    ASSERT_TRUE(client.Send(WriteSingle(1026, 18)));
    ASSERT_TRUE(WaitFor([&] { return peer->Restarts() == 1; }));
    EXPECT_TRUE(peer->PortPath().isEmpty());
    // isSymLink() also sees a link whose target is gone, where exists() would follow it and report
    // nothing.
    EXPECT_FALSE(QFileInfo(folder.filePath(QStringLiteral("port1"))).isSymLink());
    EXPECT_FALSE(client.Open(folder.filePath(QStringLiteral("port1"))));
}
} // namespace
