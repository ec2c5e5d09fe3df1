/*
 * Checks how parsed hex records become 64-byte HID program reports and how a device is sent into
 * its HID bootloader. Small helpers build the records, and Report() lays out the expected bytes by
 * hand, so the results are compared byte for byte with something the tested code did not produce.
 * One test then sends a whole parsed file through a simulated HID backend and reads back what was
 * written. The restart tests join the serial and HID sides, with a pseudo-terminal peer receiving
 * the restart frame.
 */
#include "firmware/TProtocolKarvo.h"

#include <QtCore/QList>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "FirmwareFixtures.h"
#include "PtyResponder.h"
#include "firmware/THidSimulatedBackend.h"

namespace {
using FirmwareFile::THexRecord;

// The bytes count up from the seed, so the content of a block shows which record and position each
// byte came from; size 16 with seed 16 gives 0x10 to 0x1F.
THexRecord Data(uint16_t offset, int size, int seed)
{
    THexRecord record;
    record.type = 0;
    record.offset = offset;
    for (int i = 0; i < size; ++i) {
        record.data.append(static_cast<char>(seed + i));
    }
    return record;
}

// A type 4 record sets the upper 16 address bits for the data records after it. They are stored as
// two bytes, high byte first, and the padding turns 0 into "0000" so that both bytes are present.
THexRecord Upper(uint16_t upper)
{
    THexRecord record;
    record.type = 4;
    record.data = QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0'));
    return record;
}

THexRecord End()
{
    THexRecord record;
    record.type = 1;
    return record;
}

/// A PROGRAM_DEVICE report written out by hand: command, address little-endian, size, zeros, data at the end.
QByteArray Report(uint32_t address, int blockSize, const QByteArray& block)
{
    QByteArray report(64, '\0');
    report[0] = 0x05;
    report[1] = static_cast<char>(address & 0xFF);
    report[2] = static_cast<char>((address >> 8) & 0xFF);
    report[3] = static_cast<char>((address >> 16) & 0xFF);
    report[4] = static_cast<char>((address >> 24) & 0xFF);
    report[5] = static_cast<char>(blockSize);
    // Data is aligned to the end of the report: a 48-byte block starts at byte 16 and a 16-byte
    // block at byte 48, with zeros between the size and the data.
    report.replace(64 - blockSize, blockSize, block);
    return report;
}

TEST(TProtocolKarvoReportsTest, PacksThreeSixteenByteRecordsIntoOneBlockOfFortyEight)
{
    const QList<THexRecord> records = {
        Upper(0), Data(0x2000, 16, 0), Data(0x2010, 16, 16), Data(0x2020, 16, 32), Data(0x2030, 16, 48),
        End()};
    const QList<TProgramReport> reports = TProtocolKarvo::BuildProgramReports(records, 48, 1, 0x2000);
    ASSERT_EQ(reports.size(), 2);
    QByteArray first;
    for (int i = 0; i < 48; ++i) {
        first.append(static_cast<char>(i));
    }
    EXPECT_EQ(reports[0].report.toHex(), Report(0x2000, 48, first).toHex());
    // Counts the data records used up so far; the address record at the front is not among them,
    // so the reports say 3 and then 4.
    EXPECT_EQ(reports[0].recordsDone, 3u);
    // The last block holds 16 of 48 bytes: padded with 0xFF, addressed with its own first record.
    QByteArray last;
    for (int i = 48; i < 64; ++i) {
        last.append(static_cast<char>(i));
    }
    last.append(QByteArray(32, '\xFF'));
    EXPECT_EQ(reports[1].report.toHex(), Report(0x2030, 48, last).toHex());
    EXPECT_EQ(reports[1].recordsDone, 4u);
}

TEST(TProtocolKarvoReportsTest, WordAddressedMemoryHalvesTheAddress)
{
    // Byte address 0x3800 divided by 2 gives the word address 0x1C00 that the report must carry.
    const QList<THexRecord> records = {Data(0x3800, 16, 1), End()};
    const QList<TProgramReport> reports = TProtocolKarvo::BuildProgramReports(records, 16, 2, 0x1C00);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].report.toHex(), Report(0x1C00, 16, records[0].data).toHex());
}

TEST(TProtocolKarvoReportsTest, LeavesOutSignatureLowAddressesAndWhatFollowsTheEnd)
{
    // 0x1000 lies below the limit of 0x2000, the signature sits at 0xFFFFFFF0, and the last record
    // would be valid but follows the end record. Only the second one is left.
    const QList<THexRecord> records = {
        Data(0x1000, 16, 9), Data(0x2000, 16, 1), Upper(0xFFFF), Data(0xFFF0, 16, 90), End(), Upper(0),
        Data(0x2010, 16, 50)};
    const QList<TProgramReport> reports = TProtocolKarvo::BuildProgramReports(records, 16, 1, 0x2000);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].report.toHex(), Report(0x2000, 16, records[1].data).toHex());
}

TEST(TProtocolKarvoReportsTest, RecordLongerThanTheRoomLeftContinuesInTheNextBlock)
{
    // The first block takes 32 bytes of the first record and 16 of the second. The other 16 go
    // into the next block, whose address is 0x2020 + 16 = 0x2030, the point where the record was
    // cut.
    const QList<THexRecord> records = {Data(0x2000, 32, 0), Data(0x2020, 32, 32), End()};
    const QList<TProgramReport> reports = TProtocolKarvo::BuildProgramReports(records, 48, 1, 0x2000);
    ASSERT_EQ(reports.size(), 2);
    QByteArray first;
    for (int i = 0; i < 48; ++i) {
        first.append(static_cast<char>(i));
    }
    EXPECT_EQ(reports[0].report.toHex(), Report(0x2000, 48, first).toHex());
    QByteArray second;
    for (int i = 48; i < 64; ++i) {
        second.append(static_cast<char>(i));
    }
    second.append(QByteArray(32, '\xFF'));
    EXPECT_EQ(reports[1].report.toHex(), Report(0x2030, 48, second).toHex());
}

TEST(TProtocolKarvoReportsTest, RefusesBlocksThatDoNotFitAReport)
{
    const QList<THexRecord> records = {Data(0x2000, 16, 0), End()};
    // Six of the 64 bytes are command, address and size, which leaves 58 for data: 59 is refused
    // and 58 is accepted. A block size or address divisor of 0 also gives an empty list.
    EXPECT_TRUE(TProtocolKarvo::BuildProgramReports(records, 59, 1, 0).isEmpty());
    EXPECT_TRUE(TProtocolKarvo::BuildProgramReports(records, 0, 1, 0).isEmpty());
    EXPECT_TRUE(TProtocolKarvo::BuildProgramReports(records, 16, 0, 0).isEmpty());
    EXPECT_EQ(TProtocolKarvo::BuildProgramReports(records, 58, 1, 0).size(), 1);
}

TEST(TProtocolKarvoReportsTest, ProgramsFromAParsedHexFileOverTheHidTransport)
{
    // Six data records of 16 bytes from 0x2000 on, plus the signature record; blocks of 32 bytes
    // then hold two records each.
    const QByteArray text =
        FirmwareFixtures::HexFile(0x2000, 6, 16, FirmwareFixtures::Signature(128, 1, 2, 7, 1));
    FirmwareFile::THexImage image;
    static_cast<void>(FirmwareFile::CheckHexLines(FirmwareFile::SplitLines(text), {}, &image));

    auto backend = std::make_shared<THidSimulatedBackend>();
    THidDeviceInfo info;
    info.path = "sim0";
    info.vendorId = 1;
    info.productId = 2;
    info.releaseNumber = 7;
    backend->AddDevice(info);
    HardDrvHID hid(backend);
    // Matches the vendor, product and release numbers of the simulated device added above, so that
    // the transport can find it.
    hid.SetSelection(1, 2, 7);
    TProtocolKarvo karvo(nullptr, &hid, {});
    QList<uint32_t> done;
    ASSERT_TRUE(karvo.ProgramHex(image.records, 32, 1, 0x2000, [&done](uint32_t records, uint32_t total) {
        done.append(records);
        EXPECT_EQ(total, 7u); // the signature record counts as a data record
    }));
    const QList<QByteArray> written = backend->Written("sim0");
    ASSERT_EQ(written.size(), 4); // three blocks of two records, then PROGRAM_COMPLETE
    EXPECT_EQ(written[0].size(), 65);
    EXPECT_EQ(written[0][0], '\0'); // report id
    // Command 05, address 0x2000 with its low byte first (00 20 00 00), then the block size 0x20,
    // which is 32.
    EXPECT_EQ(written[0].mid(1, 6).toHex(), QByteArray("050020000020"));
    EXPECT_EQ(written[3].toHex(), (QByteArray(1, '\0') + '\x06' + QByteArray(63, '\0')).toHex());
    // Progress ends at 6 of 7, because the signature is part of the total but is not programmed.
    EXPECT_EQ(done, QList<uint32_t>({2, 4, 6}));
}
} // namespace

namespace {
TEST(TProtocolKarvoRestartTest, SendsTheRawRestartFrameAndClosesThePort)
{
    // The peer never answers, so the restart has to succeed without a reply.
    PtyResponder peer([](const QByteArray&) { return QByteArray(); });
    ASSERT_TRUE(peer.IsValid());
    HardDrvSerial serial;
    serial.SetCommPort(1);
    auto backend = std::make_shared<THidSimulatedBackend>();
    HardDrvHID hid(backend);
    TProtocolKarvo karvo(&serial, &hid, {});
    ASSERT_TRUE(karvo.RestartIntoHidBootloader(TProtocolKarvo::kFunctionRestartHid));
    // The device is expected back as a HID device, so the serial port is released and the HID side
    // is set to wait for it.
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_TRUE(hid.WaitEnabled());
    QByteArray expected = QByteArray::fromHex("0164000000");
    FrameCheck::AppendCrc(expected);
    // The bytes are collected on the peer's thread and may arrive after the call has returned,
    // hence the wait instead of a direct comparison.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Received() == expected; }, 10000));
}

TEST(TProtocolKarvoRestartTest, WithoutPortTheDeviceIsTakenToBeInItsBootloader)
{
    // No port number is set, so no frame can be sent; the call still reports success, but leaves
    // the HID wait switched off because no restart is under way.
    HardDrvSerial serial;
    auto backend = std::make_shared<THidSimulatedBackend>();
    HardDrvHID hid(backend);
    TProtocolKarvo karvo(&serial, &hid, {});
    EXPECT_TRUE(karvo.RestartIntoHidBootloader(TProtocolKarvo::kFunctionRestartHid));
    EXPECT_FALSE(hid.WaitEnabled());
    EXPECT_TRUE(hid.WaitDeviceListChange()); // returns at once
}
} // namespace
