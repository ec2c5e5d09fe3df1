/*
 * Runs HardDrvHID against a simulated USB backend, so no device is needed. A test adds devices to
 * the backend, hands it to a HardDrvHID and, where reports are exchanged, selects a device by
 * vendor, product and release number first. The backend is shared: the test keeps its own pointer
 * and can push reports, remove a device or look at what was written while the driver is in use.
 * The last tests cover the wait for a change in the device list, one of them with a second thread
 * that adds a device.
 */
#include "firmware/HardDrvHID.h"

#include <thread>

#include <gtest/gtest.h>

#include "firmware/THidSimulatedBackend.h"

namespace {
// The path is the key by which the tests address the device in the backend later on. Vendor and
// product are the same for each device, so the release number tells two of them apart. No model
// name is set, which EntriesCarryIdsAndTexts relies on.
THidDeviceInfo Device(const char* path, uint16_t release, const QString& product = QStringLiteral("Boot"))
{
    THidDeviceInfo info;
    info.path = path;
    info.vendorId = BREMIT_USB_VENDOR_ID;
    info.productId = BREMIT_USB_BOOTLOADER_PRODUCT_ID;
    info.releaseNumber = release;
    info.productName = product;
    info.vendorName = QStringLiteral("Maker");
    info.serialNumber = QStringLiteral("SN1");
    return info;
}

/// Answers every report with its first byte and the report's length.
QList<QByteArray> Echo(const QByteArray& report)
{
    // The handler gets the 64 data bytes without the report id, so a written 05 comes back as 05
    // 40. The report must have at least one byte.
    return {QByteArray(1, report[0]) + static_cast<char>(report.size())};
}

class HardDrvHIDTest : public ::testing::Test
{
protected:
    HardDrvHIDTest() { m_timing.scale = 0.01; }
    std::shared_ptr<THidSimulatedBackend> m_backend = std::make_shared<THidSimulatedBackend>();
    TTiming m_timing;
};

TEST_F(HardDrvHIDTest, SelectsTheDeviceWithTheReleaseNumber)
{
    m_backend->AddDevice(Device("a", 7), [](const QByteArray&) { return QList<QByteArray>{"from a"}; });
    m_backend->AddDevice(Device("b", 33), [](const QByteArray&) { return QList<QByteArray>{"from b"}; });
    HardDrvHID hid(m_backend, m_timing);
    hid.SetReadTimeoutMs(500);
    hid.SetSelection(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 33);
    ASSERT_TRUE(hid.Write("\x02"));
    QByteArray reply;
    ASSERT_TRUE(hid.Read(&reply, 64));
    EXPECT_EQ(reply, "from b");
    EXPECT_TRUE(m_backend->Written("a").isEmpty());
    // The report: id 0, the data, zeros up to 64 data bytes.
    ASSERT_EQ(m_backend->Written("b").size(), 1);
    // The explicit length 2 is needed because the text starts with a zero byte, which would end a
    // C string at once. With the 63 zeros this makes 65 bytes, one for the id and 64 for the data.
    EXPECT_EQ(m_backend->Written("b")[0], QByteArray("\x00\x02", 2) + QByteArray(63, '\0'));
}

TEST_F(HardDrvHIDTest, ReportLongerThanTheRoomStaysForTheNextRead)
{
    m_backend->AddDevice(Device("a", 7),
                         [](const QByteArray&) { return QList<QByteArray>{QByteArray(64, 'x')}; });
    HardDrvHID hid(m_backend, m_timing);
    hid.SetReadTimeoutMs(500);
    hid.SetSelection(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7);
    ASSERT_TRUE(hid.Write("q"));
    QByteArray reply;
    // The 64-byte report does not fit into 10 bytes and is kept whole instead of being cut, so the
    // next call can still return it.
    EXPECT_FALSE(hid.Read(&reply, 10));
    ASSERT_TRUE(hid.Read(&reply, 64));
    EXPECT_EQ(reply.size(), 64);
}

TEST_F(HardDrvHIDTest, AReadAfterAWriteGetsTheAnswerToThatWrite)
{
    m_backend->AddDevice(Device("a", 7), Echo);
    HardDrvHID hid(m_backend, m_timing);
    hid.SetReadTimeoutMs(500);
    hid.SetSelection(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7);
    // Already waiting when the write happens; the read below must return the echo and not this.
    m_backend->PushInput("a", "stale");
    ASSERT_TRUE(hid.Write("\x05"));
    QByteArray reply;
    ASSERT_TRUE(hid.Read(&reply, 64));
    EXPECT_EQ(reply, QByteArray("\x05\x40", 2));
}

TEST_F(HardDrvHIDTest, UnpluggedDeviceFailsAndLeavesTheList)
{
    m_backend->AddDevice(Device("a", 7), Echo);
    HardDrvHID hid(m_backend, m_timing);
    hid.SetReadTimeoutMs(500);
    hid.SetSelection(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7);
    // This write succeeds, so the failures after RemoveDevice come from the removal and not from
    // the selection.
    ASSERT_TRUE(hid.Write("\x02"));
    m_backend->RemoveDevice("a");
    QByteArray reply;
    EXPECT_FALSE(hid.Write("\x02"));
    EXPECT_FALSE(hid.Read(&reply, 64));
    EXPECT_EQ(hid.GetEntryCount(), 0);
}

TEST_F(HardDrvHIDTest, NoMatchingDeviceFails)
{
    m_backend->AddDevice(Device("a", 7), Echo);
    HardDrvHID hid(m_backend, m_timing);
    // The only device has release 7, so matching vendor and product ids alone must not select it.
    hid.SetSelection(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 8);
    QByteArray reply;
    EXPECT_FALSE(hid.Write("\x02"));
    EXPECT_FALSE(hid.Read(&reply, 64));
}

TEST_F(HardDrvHIDTest, ReadWithoutReportTimesOut)
{
    // Added without a handler and never written to, the device sends nothing, so Read has to end
    // by itself and report failure.
    m_backend->AddDevice(Device("a", 7));
    HardDrvHID hid(m_backend, m_timing);
    hid.SetReadTimeoutMs(500);
    hid.SetSelection(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 7);
    QByteArray reply;
    EXPECT_FALSE(hid.Read(&reply, 64));
}

TEST_F(HardDrvHIDTest, EntriesCarryIdsAndTexts)
{
    m_backend->AddDevice(Device("a", 0x50, QString(300, QLatin1Char('p'))));
    HardDrvHID hid(m_backend, m_timing);
    ASSERT_EQ(hid.GetEntryCount(), 1);
    const HidDeviceEntry& entry = hid.GetEntries()[0];
    EXPECT_EQ(entry.vendorId, BREMIT_USB_VENDOR_ID);
    EXPECT_EQ(entry.releaseNumber, 0x50);
    EXPECT_STREQ(entry.vendorName, "Maker");
    EXPECT_EQ(std::strlen(entry.productName), 254u); // cut, with its terminator
    EXPECT_EQ(entry.modelName[0], '\0');
}

TEST_F(HardDrvHIDTest, WaitSeesADeviceArriving)
{
    HardDrvHID hid(m_backend, m_timing);
    // Taken after the HardDrvHID is built, so enumerations made during its construction do not
    // count. The thread adds its device once the count has grown by two; a wait that listed the
    // devices less often would leave the thread, and the join, hanging.
    const int before = m_backend->EnumerateCount();
    std::thread arrival([this, before] {
        // Arrive once the wait has counted the devices it starts from.
        while (m_backend->EnumerateCount() < before + 2) {
            std::this_thread::yield();
        }
        m_backend->AddDevice(Device("late", 7));
    });
    const bool changed = hid.WaitDeviceListChange();
    // Destroying a std::thread that is still joinable ends the program, so the join has to come
    // before arrival goes out of scope.
    arrival.join();
    EXPECT_TRUE(changed);
    EXPECT_EQ(hid.GetEntryCount(), 1);
}

TEST_F(HardDrvHIDTest, ADeviceThatArrivedSinceTheCountWasRememberedIsAChangeForOneWait)
{
    HardDrvHID hid(m_backend, m_timing);
    // Remembers a count of zero, so the device added next is a difference although it is present
    // before the wait starts.
    hid.RememberDeviceCount();
    m_backend->AddDevice(Device("early", 7)); // before the wait begins
    EXPECT_TRUE(hid.WaitDeviceListChange());
    // The remembered count served that wait: the next one starts from the list as it is.
    EXPECT_FALSE(hid.WaitDeviceListChange());
}

TEST_F(HardDrvHIDTest, WaitGivesUpWithoutChange)
{
    HardDrvHID hid(m_backend, m_timing);
    EXPECT_FALSE(hid.WaitDeviceListChange());
    // With waiting turned off the call returns true on the same unchanged list, so true alone does
    // not prove that a device came or went.
    hid.SetWaitEnabled(false);
    EXPECT_TRUE(hid.WaitDeviceListChange());
}
} // namespace
