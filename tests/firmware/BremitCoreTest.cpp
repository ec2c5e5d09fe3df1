/*
 * Drives BremitCore through its static calls, with HID traffic answered by a simulated backend
 * and, in the tests that start it, serial traffic answered by the fixture's peer. The core keeps
 * its state between calls, so the backend factory and the timing are installed before Init and
 * taken out after Terminate. Tests that need a session write a generated firmware file, open it
 * for a device id, then read back what the core took from the file or from the device. Opening
 * with id 0 needs the peer, because the model is then asked for on the port.
 */
#include "firmware/BremitCore.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "LoggerPeerFixture.h"
#include "firmware/THidSimulatedBackend.h"
#include "firmware/TfrmFrames.h"

namespace {
using FirmwareFileGenerator::CbinImage;

class BremitCoreTest : public LoggerPeerFixture
{
protected:
    // Each test gets a home of its own: the frame log lands under the user's data folder, which every
    // other test process running at the same time (of this build or another) would otherwise share.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_backend = std::make_shared<THidSimulatedBackend>();
        // The factory returns the fixture's own object, so devices that a test adds to m_backend
        // after Init still show up in the core. It captures this and must be removed before the
        // fixture is destroyed.
        BremitCore::SetHidBackendFactory([this] { return m_backend; });
        const TTiming timing = Timing();
        BremitCore::SetTimingOverride(&timing);
        ASSERT_TRUE(BremitCore::Init());
    }
    void TearDown() override
    {
        // Ends the session first, while the backend, the timing and the peer it may still use
        // exist.
        BremitCore::Terminate();
        BremitCore::SetHidBackendFactory({});
        BremitCore::SetTimingOverride(nullptr);
        LoggerPeerFixture::TearDown();
        // HOME goes back last, because Terminate saves a pending frame log under it.
        qputenv("HOME", m_previousHome);
    }
    // Writes a small firmware file and returns its path as bytes for Open. The defaults fit device
    // id 544. Callers pass constData() of the temporary, which is valid only until the end of that
    // statement.
    QByteArray Firmware(uint16_t bootloaderId = 0x0080, uint16_t version = 205)
    {
        CbinImage image;
        image.payload = FirmwareFileGenerator::Payload(300, 2);
        image.bootloaderId = bootloaderId;
        image.version = version;
        return WriteCbin(image).toUtf8();
    }
    inline static const char* kFolder = "BremitCoreTest";
    QTemporaryDir m_home;
    QByteArray m_previousHome;
    std::shared_ptr<THidSimulatedBackend> m_backend;
};

TEST_F(BremitCoreTest, DeviceListNamesTheMakersBootloaders)
{
    THidDeviceInfo shared;
    shared.path = "a";
    shared.vendorId = BREMIT_USB_VENDOR_ID;
    shared.releaseNumber = 128; // shared by two models: the product name tells which
    shared.productName = QStringLiteral("Ostave");
    m_backend->AddDevice(shared);
    THidDeviceInfo first = shared;
    first.path = "b";
    first.productName = QStringLiteral("Boot");
    m_backend->AddDevice(first);
    // Copied from shared, so release number 128 and the product name "Ostave" stay. The vendor
    // alone leaves the model name empty, yet the device is still listed and counted.
    THidDeviceInfo foreign = shared;
    foreign.path = "c";
    foreign.vendorId = 0x1234;
    m_backend->AddDevice(foreign);
    HidDeviceEntry entries[BREMIT_MAX_LIST_ENTRIES];
    ASSERT_EQ(BremitCore::GetDeviceList(entries), 3);
    EXPECT_STREQ(entries[0].modelName, "Ostave");
    EXPECT_STREQ(entries[1].modelName, "Quendal-3G");
    EXPECT_STREQ(entries[2].modelName, "");
    EXPECT_STREQ(entries[0].productName, "Ostave");
}

TEST_F(BremitCoreTest, DeviceListFillsAtMostTheDocumentedRoom)
{
    for (int i = 0; i < BREMIT_MAX_LIST_ENTRIES + 5; ++i) {
        THidDeviceInfo device;
        device.path = QByteArray::number(i);
        m_backend->AddDevice(device);
    }
    // Has room for all the devices added, so a list that ran past the limit would show in the
    // returned count instead of overwriting other memory.
    std::vector<HidDeviceEntry> entries(BREMIT_MAX_LIST_ENTRIES + 5);
    EXPECT_EQ(BremitCore::GetDeviceList(entries.data()), BREMIT_MAX_LIST_ENTRIES);
}

TEST_F(BremitCoreTest, OpenWithIdZeroIdentifiesTheDeviceOnThePort)
{
    StartPeer({});
    BremitCore::SetCommPort(1);
    ASSERT_EQ(BremitCore::Open(Firmware().constData(), 100, 0, nullptr), 1);
    EXPECT_EQ(BremitCore::GetFirmwareVersion(), 205);
    EXPECT_EQ(BremitCore::GetBootloaderIDFromFirmwareFile(), 0x0080);
    EXPECT_TRUE(BremitCore::IsValidFirmwareFile(544));
    EXPECT_EQ(BremitCore::GetBootloaderID(0), 0x0080);
    EXPECT_STREQ(BremitCore::GetDeviceName(544), "Quendal-3G");
    EXPECT_STREQ(BremitCore::GetDeviceName(1234), "");
    EXPECT_STREQ(BremitCore::GetUpdateStepDescription(), "Identificando o dipositivo ...");
    EXPECT_FALSE(BremitCore::WaitDeviceListChange()); // updated over the serial port
}

TEST_F(BremitCoreTest, FileOfAnotherModelIsNotValidForTheDevice)
{
    StartPeer({});
    BremitCore::SetCommPort(1);
    // Opened for the model whose bootloader id the file carries, but the device on the port is another.
    ASSERT_EQ(BremitCore::Open(Firmware(0x0050).constData(), 100, 512, nullptr), 1);
    // Open compared the file's 0x0050 with what model 512 expects and accepted it; this check
    // fails because the device on the port reports 0x0080.
    EXPECT_FALSE(BremitCore::IsValidFirmwareFile(512));
    EXPECT_EQ(BremitCore::GetBootloaderID(0), 0x0080); // what the device reports, not what its model expects
    EXPECT_EQ(BremitCore::GetBootloaderID(512), 0x0050);
}

TEST_F(BremitCoreTest, ReopenReplacesTheDeviceAndKeepsTheSession)
{
    ASSERT_EQ(BremitCore::Open(Firmware().constData(), 100, 544, nullptr), 1);
    ASSERT_EQ(BremitCore::Open(Firmware(0x0121, 300).constData(), 100, 577, nullptr), 1);
    EXPECT_EQ(BremitCore::GetFirmwareVersion(), 300);
    EXPECT_EQ(BremitCore::GetBootloaderIDFromFirmwareFile(), 0x0121);
    // The file carries 0x0080 but 577 expects 0x0121. The failed open does not fall back to the
    // session before it: the version drops from 300 to 0.
    EXPECT_EQ(BremitCore::Open(Firmware().constData(), 100, 577, nullptr), 0);
    EXPECT_EQ(BremitCore::GetError(), BREMIT_ERROR_BOOTLOADER_ID);
    EXPECT_FALSE(BremitCore::IsOpened());
    EXPECT_EQ(BremitCore::GetFirmwareVersion(), 0);
}

TEST_F(BremitCoreTest, FrameLogOfAnOpenIsSavedAtTerminate)
{
    StartPeer({});
    BremitCore::SetCommPort(1);
    ASSERT_EQ(BremitCore::Open(Firmware().constData(), 100, 0, kFolder), 1);
    // The log is written here, so the file can be read only afterwards. TearDown calls Terminate
    // once more, which must do no harm.
    BremitCore::Terminate();
    QFile file(TfrmFrames::LogFileName(QString::fromLatin1(kFolder)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("Tx: ("));
    EXPECT_TRUE(text.contains("01 2B 0E 01 00 ")); // the identification request
    EXPECT_TRUE(text.contains("Rx: ("));
    EXPECT_EQ(TfrmFrames::Current(), nullptr);
}

TEST_F(BremitCoreTest, OpenWithoutFolderEndsTheFrameLog)
{
    ASSERT_EQ(BremitCore::Open(Firmware().constData(), 100, 544, kFolder), 1);
    EXPECT_NE(TfrmFrames::Current(), nullptr);
    ASSERT_EQ(BremitCore::Open(Firmware().constData(), 100, 544, nullptr), 1);
    EXPECT_EQ(TfrmFrames::Current(), nullptr);
    // Saving happens in Terminate, so the missing file proves something only after this call: the
    // second open dropped the first one's log unsaved.
    BremitCore::Terminate();
    EXPECT_FALSE(QFile::exists(TfrmFrames::LogFileName(QString::fromLatin1(kFolder))));
}

TEST_F(BremitCoreTest, ReadAndWriteReachTheSelectedHidDevice)
{
    THidDeviceInfo device;
    device.path = "boot";
    device.vendorId = BREMIT_USB_VENDOR_ID;
    device.productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    device.releaseNumber = 7;
    // The simulated device answers each report with its first two bytes, so the reply is 02 33 and
    // the count 2, however long the report is that reaches it.
    m_backend->AddDevice(device, [](const QByteArray& report) { return QList<QByteArray>{report.left(2)}; });
    const uint8_t query[] = {0x02, 0x33};
    EXPECT_FALSE(BremitCore::Write(query, 2)); // nothing selected yet
    ASSERT_EQ(BremitCore::Open(Firmware().constData(), 100, 544, nullptr), 1);
    ASSERT_TRUE(BremitCore::SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7));
    ASSERT_TRUE(BremitCore::Write(query, 2));
    uint8_t reply[64] = {};
    int count = 0;
    ASSERT_TRUE(BremitCore::Read(reply, sizeof(reply), &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(reply[1], 0x33);
}
} // namespace
