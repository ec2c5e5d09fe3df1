// A host that has no QCoreApplication: the library still lists ports, opens, updates a simulated logger
// through its exports and saves nothing it was not asked to.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "BootPeer.h"
#include "session/BremitLibrary.h"
#include "FirmwareFileGenerator.h"
#include "LoggerBootFamily.h"

namespace {
// Drives one whole firmware update through the library's exports while no QCoreApplication exists,
// and checks that none appears on the way. A simulated logger and the library meet at the same
// port link in a temporary folder; environment variables set before the library loads point it
// there. The calls then run in order from listing and opening to verification, and the logger's
// own record of payload and version shows whether the update arrived.
TEST(BremitWithoutApplicationTest, UpdatesALoggerWithoutAnApplicationObject)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("port1"));
    qputenv(BREMIT_ENV_SERIAL_PORTS, link.toLocal8Bit());
    // The peer's options below get the same factor of 0.01, so that both sides scale their times
    // alike.
    qputenv(BREMIT_ENV_TIME_SCALE, "0.01");

    LoggerBootFamily family;
    BootPeerOptions options;
    options.link = link;
    options.timeScale = 0.01;
    QString error;
    const auto peer = BootPeer::Start(family, options, &error);
    ASSERT_NE(peer, nullptr) << error.toStdString();

    const QString firmware = folder.filePath(QStringLiteral("fw.cbin"));
    const QByteArray payload = FirmwareFileGenerator::Payload(700, 3);
    ASSERT_TRUE(
        FirmwareFileGenerator::WriteFile(firmware, FirmwareFileGenerator::MakeCbin({payload, 0x0080, 321})));

    BremitLibrary library;
    ASSERT_TRUE(library.Load(BremitLibraryPath(QStringLiteral(ORVALIS_BIN_DIR)), &error))
        << error.toStdString();
    SerialPortEntry ports[BREMIT_MAX_LIST_ENTRIES];
    ASSERT_EQ(library.GetSerialPortList(ports, 1), 1);
    EXPECT_EQ(ports[0].portNumber, 1);
    ASSERT_TRUE(library.Init());
    library.SetCommPort(ports[0].portNumber);
    ASSERT_EQ(library.Open(firmware.toLocal8Bit().constData(), 100, 544, nullptr), 1);
    // The && chain stops at the first step that fails, so no later step runs before GetError() is
    // read below.
    const bool updated =
        library.EnterBootloaderMode(0, 0) &&
        library.SelectDevice(BREMIT_USB_VENDOR_ID, BREMIT_USB_BOOTLOADER_PRODUCT_ID, 0x0080) &&
        library.InitBootloaderMode(0) && library.EraseMemory() && library.WriteMemory() &&
        library.WriteProgramSize(0) && library.EnterAppMode(0, 0) && library.VerifyFirmwareUpdate();
    EXPECT_TRUE(updated) << "error " << static_cast<int>(library.GetError());
    library.Terminate();
    EXPECT_EQ(family.ReceivedPayload(), payload);
    EXPECT_EQ(family.AppVersion(), 321);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
} // namespace
