// The online firmware list and its archives, and the ports and devices of stand-alone mode.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "comm/CCommunicationOperations.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CInternetCheck.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "services/UpdateDownload.h"
#include "session/CFirmwareWorker.h"
#include "ui/tools/TFrameFirmwareUpdate.h"

namespace {
QString Text(int number) { return CTranslationController::GetText(number); }

constexpr int kTextCannotConnect = 249;
constexpr int kTextNoConnection = 269;
constexpr int kTextNoVersions = 277;
constexpr int kTextNoUrlId = 278;
constexpr qint64 kMaxListBytes = 1024 * 1024;
constexpr qint64 kMaxArchiveBytes = 64 * 1024 * 1024;
// What an archive may unpack to, all members together: far above any firmware image, and a bound on
// what a small archive that inflates a thousandfold may put in memory and on the disk.
constexpr qint64 kMaxUnpackedBytes = 64 * 1024 * 1024;
constexpr qint64 kUnpackChunkBytes = 64 * 1024;

QString EntryText(const char* field, size_t size)
{
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, size)));
}

/// Reads the open member whole, as long as the archive's members stay within the unpacked bound; the
/// size an archive states for a member is not trusted. False when the bound is passed or reading fails.
bool ReadMember(QuaZipFile* entry, qint64* unpackedBytes, QByteArray* content)
{
    content->clear();
    for (;;) {
        const QByteArray chunk = entry->read(kUnpackChunkBytes);
        if (chunk.isEmpty()) {
            return entry->getZipError() == UNZ_OK && entry->atEnd();
        }
        *unpackedBytes += chunk.size();
        if (*unpackedBytes > kMaxUnpackedBytes) {
            CLogController::Log(QStringLiteral("Firmware archive refused: it unpacks to more than %1 MB.")
                                    .arg(kMaxUnpackedBytes / (1024 * 1024)));
            return false;
        }
        content->append(chunk);
    }
}

/// The message for a download that found no room (or no writable place) in the folder.
QString NotStored(const QString& folder, const QString& reason)
{
    return Text(TFrameFirmwareUpdate::kTextDownloadNotStored).arg(QDir::toNativeSeparators(folder), reason);
}

/// Unpacks the archive's members into the folder; members that would leave it are skipped. `unpacked`
/// receives the paths written. 0, or the text that says why nothing may be flashed; a member that
/// cannot be written puts its own message in *notStored.
int Unpack(const QByteArray& archive, const QString& folder, QStringList* unpacked, QString* notStored)
{
    QByteArray data = archive;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        CLogController::Log(QStringLiteral("Firmware archive refused: it is not a zip archive."));
        return TFrameFirmwareUpdate::kTextArchiveRefused;
    }
    qint64 unpackedBytes = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        const QString target = CFirmwareSources::MemberTarget(folder, name);
        if (target.isEmpty()) {
            continue;
        }
        QuaZipFile entry(&zip);
        QByteArray content;
        const bool opened = entry.open(QIODevice::ReadOnly);
        const bool read = opened && ReadMember(&entry, &unpackedBytes, &content);
        if (opened) {
            entry.close(); // checks the member's CRC once it was read whole
        }
        if (unpackedBytes > kMaxUnpackedBytes) {
            return TFrameFirmwareUpdate::kTextArchiveRefused;
        }
        if (!read || entry.getZipError() != UNZ_OK) {
            CLogController::Log(QStringLiteral("Firmware archive refused: %1 is damaged.").arg(name));
            return TFrameFirmwareUpdate::kTextArchiveRefused;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        QString error;
        QString reason;
        if (!FileWriter::WriteFile(target, content, &error, &reason)) {
            CLogController::Log(QStringLiteral("Firmware archive not unpacked: %1").arg(error));
            // The data folder the user knows, not the download's own folder, which goes now.
            *notStored = NotStored(QFileInfo(folder).absolutePath(), reason);
            return TFrameFirmwareUpdate::kTextDownloadNotStored;
        }
        unpacked->append(target);
    }
    if (unpacked->isEmpty()) {
        CLogController::Log(QStringLiteral("Firmware archive refused: it holds no file to flash here."));
        return TFrameFirmwareUpdate::kTextDownloadFailed;
    }
    return 0;
}
} // namespace

void TFrameFirmwareUpdate::ButtonOnlineFirmwaresClick()
{
    if (m_running) {
        return;
    }
    const QUrl server(m_updateServer);
    if (m_updateServer.isEmpty()) {
        ShowMessageText(kTextNoServer);
        return;
    }
    if (!CFirmwareSources::IsAcceptableServer(server)) {
        ShowMessageText(kTextServerRefused);
        return;
    }
    SetRunning(true); // the check lets events through: nothing else may start meanwhile
    bool reachable = false;
    const bool cancelled = WaitCancellable([&](const std::function<bool()>& cancelRequested) {
        reachable = CInternetCheck::CanReach(server, CInternetCheck::kDefaultTimeoutMs, cancelRequested);
    });
    SetRunning(false);
    if (cancelled) {
        ShowResult(Text(kTextDownloadCancelled), true);
        return;
    }
    if (!reachable) {
        ShowMessageText(kTextNoConnection);
        return;
    }
    lblDir->clear();
    LbFirmwares->clear();
    m_onlineFilePending = true;
    m_onlineListText.clear();
    m_onlineVersions.clear();
    if (m_usbBootloaderFound) {
        const QString model = CFirmwareSources::TextInParentheses(cbPorta->currentText());
        const auto catalogue = CDescriptionsController::GetDeviceList();
        for (const auto& device : *catalogue) {
            if (device->GetAbout().GetProductName() == model) {
                m_device = *device;
                m_deviceKnown = true;
                break;
            }
        }
    }
    const uint16_t urlId = m_device.GetIdentification().GetUrlId();
    if (!m_deviceKnown || urlId == 0) {
        ShowMessageText(kTextNoUrlId);
        return;
    }
    const QUrl address = server.resolved(QUrl(QString::number(urlId) + QStringLiteral("/InfoSistema.json")));
    SetRunning(true); // the download lets events through: nothing else may start meanwhile
    const UpdateDownload::Result list = FetchCancellable(address, kMaxListBytes);
    SetRunning(false);
    ButtonAplicarFirmware->setEnabled(false);
    if (!list.ok) {
        CLogController::Log(QStringLiteral("Online firmware list not downloaded: %1").arg(list.error));
        ShowResult(Text(list.cancelled ? kTextDownloadCancelled : kTextDownloadFailed), true);
        return;
    }
    const std::optional<QList<CFirmwareSources::OnlineVersion>> versions =
        CFirmwareSources::ParseOnlineList(list.data);
    if (!versions) {
        ShowResult(Text(kTextListUnreadable), true);
        return;
    }
    if (versions->isEmpty()) {
        ShowMessageText(kTextNoVersions);
        return;
    }
    m_onlineListText = list.data;
    m_onlineVersions = *versions;
    for (const CFirmwareSources::OnlineVersion& version : *versions) {
        LbFirmwares->addItem(version.fileName);
    }
    ShowResult(Text(kTextOnlineNote), false);
}

int TFrameFirmwareUpdate::DownloadOnlineFirmware(QString* message)
{
    const int failure = FetchOnlineFirmware(message);
    if (failure != 0 && message->isEmpty()) {
        *message = Text(failure);
    }
    return failure;
}

int TFrameFirmwareUpdate::FetchOnlineFirmware(QString* notStored)
{
    notStored->clear();
    const int index = CFirmwareSources::FindPickedVersion(m_onlineVersions, m_selectedFileName);
    if (index < 0) {
        return kTextVersionNotListed;
    }
    const CFirmwareSources::OnlineVersion& version = m_onlineVersions.at(index);
    const QUrl server(m_updateServer);
    if (!CFirmwareSources::IsAcceptableServer(server) ||
        !CFirmwareSources::IsOnServer(version.address, server)) {
        CLogController::Log(QStringLiteral("Firmware archive refused: %1").arg(version.address.toString()));
        return kTextServerRefused;
    }
    ClearDownload();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(base);
    m_downloadFolder =
        std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("firmware-XXXXXX")));
    if (!m_downloadFolder->isValid()) {
        const int code = errno;
        CLogController::Log(QStringLiteral("Firmware download folder not made in %1: %2")
                                .arg(base, m_downloadFolder->errorString()));
        *notStored =
            NotStored(base, code != 0 ? FileWriter::ReasonOf(code) : m_downloadFolder->errorString());
        return kTextDownloadNotStored;
    }
    const UpdateDownload::Result archive = FetchCancellable(version.address, kMaxArchiveBytes);
    if (!archive.ok) {
        CLogController::Log(QStringLiteral("Firmware archive not downloaded: %1").arg(archive.error));
        return archive.cancelled ? kTextDownloadCancelled : kTextDownloadFailed;
    }
    QStringList unpacked;
    if (const int refused = Unpack(archive.data, m_downloadFolder->path(), &unpacked, notStored);
        refused != 0) {
        return refused;
    }
    m_firmwareFolder = m_downloadFolder->path();
    // The list offers the archive's name with ".hex"; the archive holds the file under its own name
    // and extension (".cbin" for the serial bootloaders), which is the one flashed.
    m_downloadedFirmware = CFirmwareSources::UnpackedFirmware(unpacked, m_selectedFileName);
    return 0;
}

bool TFrameFirmwareUpdate::WaitCancellable(const std::function<void(const std::function<bool()>&)>& wait)
{
    m_downloading = true;
    m_downloadCancelled = false;
    btnCancel->setEnabled(true);
    wait([this] { return m_downloadCancelled; });
    m_downloading = false;
    btnCancel->setEnabled(!m_running);
    return m_downloadCancelled;
}

UpdateDownload::Result TFrameFirmwareUpdate::FetchCancellable(const QUrl& address, qint64 maxBytes)
{
    const int shownBefore = prbProgresso->value();
    UpdateDownload::Result result;
    (void)WaitCancellable([&](const std::function<bool()>& cancelRequested) {
        UpdateDownload::Limits limits;
        limits.cancelRequested = cancelRequested;
        limits.progress = [this, cancelRequested](qint64 received, qint64 total) {
            if (total > 0) {
                prbProgresso->setValue(static_cast<int>(std::min<qint64>(received, total) * 100 / total));
            }
            return !cancelRequested();
        };
        result = UpdateDownload::Fetch(address, maxBytes, limits);
    });
    prbProgresso->setValue(shownBefore);
    return result;
}

void TFrameFirmwareUpdate::ClearDownload()
{
    // Only the folder the download made goes, with what was unpacked into it.
    m_downloadFolder.reset();
    m_downloadedFirmware.clear();
}

void TFrameFirmwareUpdate::LoadDeviceLists()
{
    if (!m_bound) {
        return;
    }
    m_displayList.clear();
    m_portList.clear();
    m_portPaths.clear();
    m_usbDevices.assign(BREMIT_MAX_LIST_ENTRIES, HidDeviceEntry{});
    m_serialPorts.assign(BREMIT_MAX_LIST_ENTRIES, SerialPortEntry{});
    const auto [usbCount, portCount] = m_worker->Call([this] {
        return std::pair<int, int>(m_library.GetDeviceList(m_usbDevices.data()),
                                   m_library.GetSerialPortList(m_serialPorts.data(), 1));
    });
    for (int i = 0; i < std::clamp(usbCount, 0, BREMIT_MAX_LIST_ENTRIES); ++i) {
        const HidDeviceEntry& entry = m_usbDevices[static_cast<size_t>(i)];
        if (entry.vendorId == BREMIT_USB_VENDOR_ID && entry.productId == BREMIT_USB_BOOTLOADER_PRODUCT_ID) {
            const QString text = EntryText(entry.productName, sizeof entry.productName) +
                                 QStringLiteral(" (") + EntryText(entry.modelName, sizeof entry.modelName) +
                                 QStringLiteral(")");
            m_displayList.append(text);
            m_portList.append(text);
            m_portPaths.append(QString());
            m_usbBootloaderFound = true;
            break;
        }
    }
    for (int i = 0; i < std::clamp(portCount, 0, BREMIT_MAX_LIST_ENTRIES); ++i) {
        const SerialPortEntry& entry = m_serialPorts[static_cast<size_t>(i)];
        const QString friendly = EntryText(entry.friendlyName, sizeof entry.friendlyName);
        m_displayList.append(CFirmwareSources::TextBeforeParenthesis(friendly));
        m_portList.append(friendly.isEmpty() ? EntryText(entry.portName, sizeof entry.portName) : friendly);
        m_portPaths.append(EntryText(entry.portName, sizeof entry.portName));
    }
}

void TFrameFirmwareUpdate::FillPortBox()
{
    cbPorta->clear();
    if (m_portList.isEmpty()) {
        LabelFirmware->clear();
        LabelNome->clear();
        LabelModelo->clear();
        lblDir->setText(QStringLiteral("C:"));
        LbFirmwares->clear();
        SetDevicePicture(QStringLiteral("0"));
        prbProgresso->setValue(prbProgresso->minimum());
        m_deviceKnown = false;
        return;
    }
    cbPorta->addItems(m_portList);
    cbPorta->setCurrentIndex(0);
    cbPortaChange();
}

void TFrameFirmwareUpdate::cbPortaChange()
{
    if (m_running) {
        return;
    }
    // A device that did not answer is not checked for the fast production mode: nothing is known of it.
    if (ApplyPortChoice()) {
        TimerFastModeValidation->start();
    }
}

bool TFrameFirmwareUpdate::ApplyPortChoice()
{
    m_modelName.clear();
    m_deviceInBootloader = false;
    const int index = cbPorta->currentIndex();
    const QString text = cbPorta->currentText();
    const int bootloaderPosition = text.indexOf(QStringLiteral("BOOTLOADER"));
    m_firmwareFolder = m_baseFolder;
    LbFirmwares->clear();
    ButtonAplicarFirmware->setEnabled(false);
    if (m_usbBootloaderFound && bootloaderPosition >= 0 && bootloaderPosition < 99) {
        m_modelName = CFirmwareSources::TextInParentheses(text);
        LabelNome->clear();
        LabelFirmware->clear();
        LabelModelo->setText(m_modelName);
        SetDevicePicture(m_modelName + QStringLiteral("_color.png"));
        const bool cbin = m_modelName == QLatin1String("Q40M12");
        for (const QString& name : QDir(m_baseFolder).entryList(QDir::Files, QDir::Name)) {
            if (CFirmwareSources::IsCandidate(name, m_modelName, cbin)) {
                LbFirmwares->addItem(name);
            }
        }
        lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
        return true;
    }
    if (index < 0 || index >= m_portPaths.size()) {
        LabelNome->clear();
        LabelFirmware->clear();
        LabelModelo->clear();
        lblDir->setText(QStringLiteral("C:"));
        SetDevicePicture(QStringLiteral("0"));
        m_deviceKnown = false;
        return true;
    }
    // The port is taken by its device path: the entry picked is the port identified and flashed.
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Port = m_portPaths.at(index).toUtf8();
    parameters.ProtocolType = 0;
    parameters.BaudRateIndex = 7; // 115200, 8 data bits, no parity, one stop bit
    parameters.DataBits = 8;
    parameters.Parity = 2;
    parameters.StopBits = 0;
    CConfigurationController::SetCommunicationParameters(parameters);

    TInfoIndentification info;
    uint16_t deviceCode = 0;
    if (!IdentifyConnectedDevice(&info, &deviceCode)) {
        m_deviceKnown = false;
        LabelNome->clear();
        LabelFirmware->clear();
        LabelModelo->clear();
        ShowMessageText(kTextCannotConnect);
        return false;
    }
    const auto catalogue = CDescriptionsController::GetDeviceList();
    const Device* match = nullptr;
    for (const auto& device : *catalogue) {
        // A device in its bootloader reports the bootloader's version, which names no release of the
        // application: its model alone picks the description its files are checked with.
        if (device->GetIdentification().GetDeviceIdentifier() == deviceCode &&
            (info.InBootloader ||
             device->GetIdentification().GetFirmwareVersion() / 10 == info.FirmwareNumber / 10)) {
            match = device.get();
            break;
        }
    }
    if (match == nullptr) {
        // Without its description nothing can be checked against the device: offer nothing.
        m_deviceKnown = false;
        LabelNome->clear();
        LabelFirmware->setText(info.InBootloader ? QString() : QString::number(info.FirmwareNumber));
        LabelModelo->clear();
        ShowResult(Text(kTextNoDescription), true);
        SetDevicePicture(QStringLiteral("0"));
        lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
        return true;
    }
    m_device = *match;
    m_deviceKnown = true;
    static_cast<void>(CConfigurationController::SetCurrentDevice(m_device));
    // The generation follows the device now known: its files are checked by the library that updates it.
    BindLibrary();
    // The device's own version: the description matched may be another release of the same series.
    // No application runs in a bootloader: there is no firmware version to show.
    m_deviceFirmware = info.InBootloader ? QString() : QString::number(info.FirmwareNumber);
    LabelFirmware->setText(m_deviceFirmware);
    ShowResult(QString(), false);
    SetDevicePicture(m_device.GetAbout().GetImgColor());
    if (UsesModuleLists()) {
        LbFirmwareModules->clear();
        ListModuleFirmware();
    } else {
        ListFirmwareFiles(m_baseFolder);
    }
    ShowCaptions();
    lblDir->setText(QDir::toNativeSeparators(m_firmwareFolder));
    m_deviceInBootloader = info.InBootloader;
    if (m_deviceInBootloader) {
        ShowDeviceState();
    }
    return true;
}

void TFrameFirmwareUpdate::btnRefreshClick()
{
    if (m_running || !m_bound) {
        return;
    }
    m_device = CConfigurationController::GetCurrentDevice();
    m_usbBootloaderFound = false;
    m_stepCounter = 0;
    ButtonAplicarFirmware->setEnabled(false);
    TimerProgresso->stop();
    m_baseFolder = DefaultBaseFolder();
    m_firmwareFolder = m_baseFolder;
    // The library waits (at most its 10 s) for the USB devices to change; on the worker, so that the
    // window keeps answering meanwhile. Nothing may start a run or close the screen until it is over.
    SetRunning(true);
    QPointer<TFrameFirmwareUpdate> self(this);
    m_worker->Post([self, this] {
        static_cast<void>(m_library.WaitDeviceListChange());
        QMetaObject::invokeMethod(
            this,
            [self, this] {
                if (self) {
                    FinishRefresh();
                }
            },
            Qt::QueuedConnection);
    });
}

void TFrameFirmwareUpdate::FinishRefresh()
{
    SetRunning(false);
    // Listed again whether or not the USB devices changed: serial ports come and go outside that wait,
    // and a device plugged in again after a failed run must be found.
    LoadDeviceLists();
    FillPortBox();
    m_moduleNames.clear();
    if (!m_displayList.isEmpty() && m_deviceKnown) {
        LabelFirmware->setText(m_deviceFirmware);
    }
    if (!m_displayList.isEmpty()) {
        SetDevicePicture(m_device.GetAbout().GetImgColor());
    }
    ShowModuleLists(false);
}
