// The firmware-update screen in the pop-up host: for the open device (a shipped sample whose firmware
// folder offers a file), for a rack device with its modules, stand-alone with its port box, in the
// fast production mode after a run, after a refused online archive, and the notice of that mode for a device
// of another model.

#include <cerrno>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>

#include "DescriptionDevice.h"
#include "ScreenshotRegistry.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/tools/TFExternalModules.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
// The folders shown are those of an installed program, not of the machine that renders the shots (a
// build folder, a temporary folder of another name every run).
const QString kInstalledFirmwareFolder = QStringLiteral("/opt/orvalis/firmwares");
const QString kChosenFirmwareFolder = QStringLiteral("/home/operator/firmwares");

Device Shipped(const QString& productName)
{
    Device device;
    QString error;
    (void)DescriptionDevice::LoadDescription(QCoreApplication::applicationDirPath() +
                                                 QStringLiteral("/descriptors/%1.kdd").arg(productName),
                                             device, &error);
    return device;
}

QWidget* FirmwareScreen(int mode, bool answered = true)
{
    // No port of this machine is probed: the stand-alone screen shows its empty port box.
    qputenv("ORVALIS_SERIAL_PORTS", "/nonexistent/orvalis-shot-port");
    const Device device = Shipped(QStringLiteral("KC480"));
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
        if (answered) {
            // What the device that answered shows: no shot's device answers the version read.
            frame->LabelFirmware->setText(QStringLiteral("112"));
            frame->LabelFirmwareUpdateResult->clear();
        } else {
            frame->LbFirmwares->clear();
        }
    }
    host->HostFrame(frame);
    if (mode != 0) {
        frame->lblDir->setText(kInstalledFirmwareFolder);
    }
    return host;
}

/// A rack device with two modules plugged, its folder holding a file for it and for one module.
QWidget* RackScreen()
{
    qputenv("ORVALIS_SERIAL_PORTS", "/nonexistent/orvalis-shot-port");
    static QTemporaryDir folder;
    for (const char* name : {"KR800_v131.cbin", "KM4AI_v111.cbin", "KM4AI_v112.cbin"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        (void)file.open(QIODevice::WriteOnly);
    }
    const Device device = Shipped(QStringLiteral("KR800"));
    (void)CConfigurationController::SetCurrentDevice(device);
    CRegistersLogicController::SetReadValue(
        device.GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister(), 130);
    // Kept for the tool's run, as the main window keeps its window: never freed after the application.
    static TFExternalModules* window = new TFExternalModules();
    TFExternalModules& modules = *window;
    modules.Rack().Clear();
    (void)modules.Rack().SetSlotCount(8);
    int slot = 0;
    for (const QString& name : {QStringLiteral("KM4AI"), QStringLiteral("KM8DI")}) {
        auto description = std::make_shared<Device>(Shipped(name));
        const uint32_t id = description->GetIdentification().GetDeviceIdentifier();
        const uint32_t version = description->GetIdentification().GetFirmwareVersion() / 10;
        CModule module;
        (void)module.SetSize(1);
        (void)module.SetId(id);
        (void)module.SetVersion(version);
        (void)module.SetName(name);
        (void)modules.Rack().InsertModule(module, slot);
        modules.moduleDescriptions[CModuleMap::ModuleKey(id, version)] = description;
        slot += 2;
    }
    auto* host = new TFormAux(nullptr);
    auto* frame = new TFrameFirmwareUpdate(host, 1, &modules);
    frame->ChooseFolder(folder.path());
    frame->LbModules->setCurrentRow(1);
    frame->LbFirmwareModules->setCurrentRow(1);
    host->HostFrame(frame);
    frame->lblDir->setText(kChosenFirmwareFolder);
    return host;
}

/// The fast production mode once a device was updated: the result label says so.
QWidget* ProductionScreen()
{
    CConfigurationController::SetFirmwareUpdateFastMode(1);
    CConfigurationController::SetFirmwareFileName(QStringLiteral("/srv/production/KC480_v113.hex"));
    QWidget* host = FirmwareScreen(0);
    auto* frame = host->findChild<TFrameFirmwareUpdate*>();
    frame->LbFirmwares->addItem(QStringLiteral("KC480_v113.hex"));
    frame->LbFirmwares->setCurrentRow(0);
    // What the screen shows of the device it identified on the port and then updated.
    const Device device = CConfigurationController::GetCurrentDevice();
    frame->cbPorta->addItem(QStringLiteral("/dev/ttyUSB0"));
    frame->LabelNome->setText(CTranslationController::Translate(device.GetAbout().GetComercialName()));
    frame->LabelFirmware->setText(QString::number(device.GetIdentification().GetFirmwareVersion()));
    frame->LabelModelo->setText(device.GetAbout().GetProductName());
    frame->LabelFirmwareUpdateResult->setText(CTranslationController::GetText(1389));
    frame->prbProgresso->setValue(frame->prbProgresso->maximum());
    frame->lblDir->setText(QStringLiteral("/srv/production"));
    CConfigurationController::SetFirmwareUpdateFastMode(0);
    CConfigurationController::SetFirmwareFileName(QString());
    return host;
}

/// An online archive that was refused after its download: the result label says why, the longest of the
/// screen's own failures.
/// The device's screen with a failure of the run in its result line; online: the picked file came from
/// the online list, which is no folder.
QWidget* FailureScreen(const QString& text, bool online)
{
    QWidget* host = FirmwareScreen(1);
    auto* frame = host->findChild<TFrameFirmwareUpdate*>();
    if (online) {
        frame->lblDir->clear();
    }
    frame->LabelFirmwareUpdateResult->setText(text);
    frame->LabelFirmwareUpdateResult->setStyleSheet(QStringLiteral("color: #d00000;"));
    return host;
}

QWidget* ArchiveRefusedScreen()
{
    return FailureScreen(CTranslationController::GetText(TFrameFirmwareUpdate::kTextArchiveRefused), true);
}

/// An online image that found no room in the data folder.
QWidget* NotStoredScreen()
{
    return FailureScreen(
        CTranslationController::GetText(TFrameFirmwareUpdate::kTextDownloadNotStored)
            .arg(QStringLiteral("/home/tecnico/.local/share/Karvo/Orvalis"), FileWriter::ReasonOf(ENOSPC)),
        true);
}

/// A device that stopped answering while its memory was erased: the longest failure of a run.
QWidget* EraseFailedScreen()
{
    return FailureScreen(CTranslationController::GetText(1400) + QLatin1Char(' ') +
                             CTranslationController::GetText(3654),
                         false);
}

/// A device found in its bootloader: it runs no firmware, so no version is shown.
QWidget* InBootloaderScreen()
{
    QWidget* host = FailureScreen(CTranslationController::GetText(3683), false);
    host->findChild<TFrameFirmwareUpdate*>()->LabelFirmware->clear();
    return host;
}

/// A step that failed with the device in its bootloader: it says so beside the failure.
QWidget* LeftInBootloaderScreen()
{
    return FailureScreen(CTranslationController::GetText(1401) + QLatin1Char(' ') +
                             CTranslationController::GetText(3684),
                         false);
}

QWidget* WrongModelNotice()
{
    return new QMessageBox(QMessageBox::Information, CTranslationController::GetText(1384),
                           CTranslationController::GetText(99), QMessageBox::Ok);
}

ORVALIS_SCREENSHOT(kFirmwareRack, "firmware-update-rack", RackScreen);
ORVALIS_SCREENSHOT(kFirmwareProduction, "firmware-update-production", ProductionScreen);
ORVALIS_SCREENSHOT(kFirmwareWrongModel, "firmware-fast-mode-wrong-model", WrongModelNotice);
ORVALIS_SCREENSHOT(kFirmwareDevice, "firmware-update-device", [] { return FirmwareScreen(1); });
ORVALIS_SCREENSHOT(kFirmwareSilentDevice, "firmware-update-device-silent",
                   [] { return FirmwareScreen(1, false); });
ORVALIS_SCREENSHOT(kFirmwareArchiveRefused, "firmware-online-archive-refused", ArchiveRefusedScreen);
ORVALIS_SCREENSHOT(kFirmwareNotStored, "firmware-online-not-stored", NotStoredScreen);
ORVALIS_SCREENSHOT(kFirmwareDownloadCancelled, "firmware-online-download-cancelled", [] {
    return FailureScreen(CTranslationController::GetText(TFrameFirmwareUpdate::kTextDownloadCancelled), true);
});
ORVALIS_SCREENSHOT(kFirmwareEraseFailed, "firmware-update-erase-failed", EraseFailedScreen);
ORVALIS_SCREENSHOT(kFirmwareInBootloader, "firmware-update-in-bootloader", InBootloaderScreen);
ORVALIS_SCREENSHOT(kFirmwarePrepareFailed, "firmware-update-prepare-failed", LeftInBootloaderScreen);
ORVALIS_SCREENSHOT(kFirmwareStandAlone, "firmware-update-standalone", [] { return FirmwareScreen(0); });
} // namespace
