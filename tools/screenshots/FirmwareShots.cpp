// The firmware-update screen in the pop-up host: for the open device (a shipped sample whose firmware
// folder offers a file) and stand-alone, with its port box.

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QListWidget>

#include "DescriptionDevice.h"
#include "ScreenshotRegistry.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
QWidget* FirmwareScreen(int mode)
{
    // No port of this machine is probed: the stand-alone screen shows its empty port box.
    qputenv("ORVALIS_SERIAL_PORTS", "/nonexistent/orvalis-shot-port");
    Device device;
    QString error;
    (void)DescriptionDevice::LoadDescription(
        QCoreApplication::applicationDirPath() + QStringLiteral("/descriptors/KC480.kdd"), device, &error);
    (void)CConfigurationController::SetCurrentDevice(device);
    CRegistersLogicController::SetReadValue(
        device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister(), 112);
    auto* host = new TFormAux(nullptr);
    auto* frame = new TFrameFirmwareUpdate(host, mode);
    if (mode == 0) {
        frame->ShowPortControls();
    } else {
        // What the list shows once files are offered (the sample has no firmware file to check).
        frame->LbFirmwares->addItems({QStringLiteral("KC480_v113.hex"), QStringLiteral("KC480_v114.hex")});
        frame->LbFirmwares->setCurrentRow(1);
    }
    host->HostFrame(frame);
    return host;
}

ORVALIS_SCREENSHOT(kFirmwareDevice, "firmware-update-device", [] { return FirmwareScreen(1); });
ORVALIS_SCREENSHOT(kFirmwareStandAlone, "firmware-update-standalone", [] { return FirmwareScreen(0); });
} // namespace
