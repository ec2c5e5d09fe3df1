// Opening a found device: the tile's description and connection become the current device and
// connection, the device is identified (a saved network's unidentified device first re-identified),
// its plugged modules are read, and it is handed to the main window. Main thread only, with every
// scan worker stopped by the tile's click; the requests go out on the window's device thread, so that
// the window keeps answering and the read that follows uses the same connection.
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include "comm/BleOperations.h"
#include "comm/CCommunicationController.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/TDialog.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

namespace {
namespace CC = CCommunicationController;
namespace DM = CDescriptionMatching;

constexpr int kTextConnecting = 259;
constexpr int kTextNotConnected = 249;
constexpr int kTextOtherDeviceAtAddress = 3682; // %1 the remembered model
constexpr int kTextNoAnswerInTime = 2140;
constexpr int kTextUnknownModule = 1997;
constexpr int kOverlayPauseMs = 10;
constexpr int kNoticeHeight = 150;
constexpr int kMonitoringState = 6;
constexpr int kUsageCounters[] = {8, 22, 9, 10}; // by medium: USB, Bluetooth LE, TCP/IP, RS485
constexpr int kTextDeviceNotRemembered = 3649;   // %1 reason

// A slow device is there: telling the user it could not be reached would mislead.
int ConnectionFailureText(int identifyResult)
{
    return identifyResult == CC::kConnectTimedOut ? kTextNoAnswerInTime : kTextNotConnected;
}

// Identifies the device at the current connection among the map's descriptions (the current device
// meanwhile): its description, or null. Talks to the device; touches no widget.
std::shared_ptr<Device> MatchFoundDevice(const DM::DescriptionMap& map, int* identifyResult)
{
    (void)CConfigurationController::SetCurrentDevice(*map.begin()->second);
    TInfoIndentification info;
    *identifyResult = CC::IdentifyDevice(&info);
    if (*identifyResult != CC::kResultOk) {
        return nullptr;
    }
    // The special identifications after an answer only; the caller's scan flag stays as it is.
    std::atomic<bool> unused{true};
    if (info.Vendor.contains(DM::kVariantModelText)) {
        int16_t variant = 0;
        if (CC::ReadVariantRegister(&variant) != 1) {
            return nullptr;
        }
        info.DeviceType = static_cast<int16_t>(DM::VariantDeviceIdentifier(variant));
    } else if (info.ProductCode == DM::kWalkProductCode || info.ProductCode == DM::kFixedProductCode) {
        TInfoIndentification again = info;
        (void)DM::IdentifyAtCurrentParameters(map, again, false, DM::TWalk::All, unused);
        info.DeviceType = again.DeviceType;
    }
    for (const auto& [key, description] : map) {
        // One record for the whole walk: a firmware read for one description stays for the next.
        const auto identifier = static_cast<uint16_t>(info.DeviceType);
        if (description->GetIdentification().GetDeviceIdentifier() != identifier) {
            continue;
        }
        if (identifier == DM::kVariantDeviceIdentifierLow || identifier == DM::kVariantDeviceIdentifierHigh) {
            (void)CConfigurationController::SetCurrentDevice(*description);
            const QString firmwareRegister =
                description->GetDeviceRegisters().GetIdentificationRegisters().GetFirmwareVersionRegister();
            auto list = MakeSharedList<RegisterIdentification>();
            list->append(std::make_shared<RegisterIdentification>(firmwareRegister));
            if (CC::ReadRegisterList(list, 0, 65535, false) == CC::kResultOk) {
                info.FirmwareNumber =
                    static_cast<uint16_t>(CRegistersLogicController::GetReadValue(firmwareRegister) & 0xFFFF);
            }
        }
        if (DM::MatchesIdentification(info, *description)) {
            return description;
        }
    }
    return nullptr;
}

/// Whether the identification names a model other than the tile's description. Identifications that
/// name their model only through further reads (product codes 1200 and 1500, the variant devices) or
/// not at all are not compared here.
bool IsOtherModel(const TInfoIndentification& info, const Device& description)
{
    const uint16_t identifier = description.GetIdentification().GetDeviceIdentifier();
    if (identifier == 0 || info.DeviceType == 0 || info.ProductCode == DM::kWalkProductCode ||
        info.ProductCode == DM::kFixedProductCode || identifier == DM::kVariantDeviceIdentifierLow ||
        identifier == DM::kVariantDeviceIdentifierHigh || identifier == DM::kBleDeviceIdentifier) {
        return false;
    }
    return !DM::MatchesIdentification(info, description);
}
} // namespace

void TFrameDeviceScanScreen::ShowFailureNotice(int textNumber)
{
    ShowFailureNoticeText(CTranslationController::GetText(textNumber));
}

void TFrameDeviceScanScreen::ShowFailureNoticeText(const QString& text)
{
    if (mainForm) {
        mainForm->ShowBusyOverlay(false);
    }
    tabPagerScan->setEnabled(true);
    QCoreApplication::processEvents();
    ShowMessageText(text);
}

void TFrameDeviceScanScreen::ShowMessage(int textNumber)
{
    ShowMessageText(CTranslationController::GetText(textNumber));
}

void TFrameDeviceScanScreen::ShowMessageText(const QString& text)
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    dialog.resize(dialog.width(), std::max(kNoticeHeight, dialog.sizeHint().height()));
    (void)dialog.exec();
}

bool TFrameDeviceScanScreen::OtherModelAnswers(const Device& expected)
{
    TInfoIndentification info;
    int result = CC::kOpenCommError;
    RunDeviceCall([&] { result = CC::IdentifyDevice(&info); });
    return result == CC::kResultOk && IsOtherModel(info, expected);
}

void TFrameDeviceScanScreen::ShowOtherDeviceNotice(const Device& expected)
{
    ShowFailureNoticeText(
        CTranslationController::GetText(kTextOtherDeviceAtAddress).arg(expected.GetAbout().GetProductName()));
}

template <class TEntry>
bool TFrameDeviceScanScreen::Reidentify(std::vector<TEntry>& viewList, int* identifyResult)
{
    const DM::DescriptionMap map = DM::BuildDescriptionMap(descriptionList);
    if (map.empty()) {
        return false;
    }
    int identified = CC::kOpenCommError;
    std::shared_ptr<Device> match;
    RunDeviceCall([&] { match = MatchFoundDevice(map, &identified); });
    if (identified != CC::kResultOk) {
        if (identifyResult != nullptr) {
            *identifyResult = identified;
        }
        return false;
    }
    if (!match) {
        return false;
    }
    const ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    for (TEntry& record : viewList) {
        if (record.DeviceName == QStringLiteral("New") && record.Parameters.Address == parameters.Address) {
            record.Found = true;
            record.DeviceID = QString::number(match->GetIdentification().GetDeviceIdentifier());
            record.Device = *match;
            record.DeviceName = match->GetAbout().GetProductName();
            record.Parameters = parameters;
        }
    }
    (void)CConfigurationController::SetCurrentDevice(*match);
    return true;
}

void TFrameDeviceScanScreen::RunDeviceCall(const std::function<void()>& call)
{
    if (mainForm != nullptr) {
        mainForm->RunDeviceCall(call);
    } else {
        call();
    }
}

bool TFrameDeviceScanScreen::ReidentifyRs485Device(int* identifyResult)
{
    return Reidentify(rs485ViewList, identifyResult);
}

bool TFrameDeviceScanScreen::ReidentifyTcpDevice(int* identifyResult)
{
    return Reidentify(tcpViewList, identifyResult);
}

template <class TEntry>
void TFrameDeviceScanScreen::FillRememberedFromTile(TEntry& record, const TFrameDeviceImage* tile)
{
    record.DeviceID = QString::number(tile->description.GetIdentification().GetDeviceIdentifier());
    record.ConnectionName = tile->BottomText();
    record.ModbusAddress = QString::number(tile->parameters.Address);
    record.Device = tile->description;
    record.DeviceName = tile->description.GetAbout().GetProductName();
    record.Timeout = QString::number(tile->parameters.Timeout);
}

void TFrameDeviceScanScreen::OpenFoundDevice(TFrameDeviceImage* tile, int medium)
{
    if (tile == nullptr || mainForm == nullptr || m_opening) {
        return;
    }
    if (scanMode == 0) {
        // A device opened for itself starts from an empty value cache: a register it does not read
        // (or a read-block switch it reads later) must not show or act on the device opened before.
        // A send check keeps the cache: it holds the configuration to be sent.
        CRegistersLogicController::ClearValues();
    }
    m_opening = true;
    const auto openingDone = qScopeGuard([this] { m_opening = false; });
    if (medium != kUsb) {
        mainForm->SetOverlayText(CTranslationController::GetText(kTextConnecting));
        mainForm->ShowBusyOverlay(true);
        QThread::msleep(kOverlayPauseMs);
    }
    tabPagerScan->setEnabled(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (medium == kBle) {
        CC::SetSelectedBluetoothDevice(tile->Tag());
        (void)CConfigurationController::SetCurrentDevice(tile->description);
        TInfoIndentification info;
        int result = CC::kOpenCommError;
        RunDeviceCall(
            [&] { result = CC::ConnectBluetoothDevice() ? CC::IdentifyDevice(&info) : CC::kOpenCommError; });
        if (result != CC::kResultOk) {
            ShowFailureNotice(kTextNotConnected);
            return;
        }
    } else {
        CConfigurationController::SetCommunicationParameters(tile->parameters);
    }

    auto readModules = [this, tile]() -> int {
        (void)mainForm->LoadCompatibleModules(CConfigurationController::GetCurrentDevice());
        return mainForm->ReadExternalModules(&tile->description);
    };
    if (tile->description.GetIdentification().GetDeviceIdentifier() == 0) {
        bool identified = false;
        int identifyResult = CC::kOpenCommError;
        if (medium == kTcp) {
            identified = ReidentifyTcpDevice(&identifyResult);
        } else if (medium == kRs485) {
            identified = ReidentifyRs485Device(&identifyResult);
        }
        if (!identified) {
            ShowFailureNotice(ConnectionFailureText(identifyResult));
            return;
        }
        const Device current = CConfigurationController::GetCurrentDevice();
        if (current.HasRack() && scanMode == 0) {
            (void)mainForm->LoadCompatibleModules(current);
            tile->description = current;
            const int modules = mainForm->ReadExternalModules(&tile->description);
            if (modules != 0) {
                ShowFailureNotice(modules == 2 ? kTextUnknownModule : kTextNotConnected);
                return;
            }
        }
    } else {
        (void)CConfigurationController::SetCurrentDevice(tile->description);
        if (tile->description.HasRack() && scanMode == 0) {
            const int modules = readModules();
            if (modules != 0) {
                // Another model at the address has no slots of the remembered one to read: that is
                // what the user must be told, not that the device could not be reached.
                if (medium != kBle && OtherModelAnswers(tile->description)) {
                    ShowOtherDeviceNotice(tile->description);
                } else {
                    ShowFailureNotice(modules == 2 ? kTextUnknownModule : kTextNotConnected);
                }
                return;
            }
        }
    }

    if (medium != kBle) {
        TInfoIndentification info;
        int result = CC::kOpenCommError;
        RunDeviceCall([&] { result = CC::IdentifyDevice(&info); });
        mainForm->ShowBusyOverlay(false);
        if (result != CC::kResultOk) {
            ShowFailureNotice(ConnectionFailureText(result));
            return;
        }
        // A remembered device may have been replaced by another model at its address: read with the
        // remembered description, that device's registers would be shown, saved and sent as another's.
        if (IsOtherModel(info, tile->description)) {
            ShowOtherDeviceNotice(tile->description);
            return;
        }
    }
    tabPagerScan->setEnabled(true);

    if (mainForm->TargetScreenState() == kMonitoringState) {
        mainForm->SetOverlayText(QString());
        mainForm->ShowBusyOverlay(false);
        mainForm->OpenMonitoringScreen();
        return;
    }
    if (scanMode != 0) {
        mainForm->CheckFoundDeviceForSend();
        return;
    }
    // A re-identified device without a rack still has the empty "New" description on its tile: the
    // window gets the matched one, which is the current device now.
    const Device opened = tile->description.GetIdentification().GetDeviceIdentifier() != 0
                              ? tile->description
                              : CConfigurationController::GetCurrentDevice();
    mainForm->SetCurrentDeviceCopy(opened);
    mainForm->CountUsage(kUsageCounters[medium]);
    int remembered = CFilesController::kFilesOk;
    // The device is remembered from a copy of the network: the network applied stays the range, which a
    // restart scans again.
    if (medium == kRs485 && rs485RangeMode && tile->Tag() > static_cast<int>(rememberedRs485Devices.size())) {
        DeviceRS485 device = currentRs485Network;
        FillRememberedFromTile(device, tile);
        device.COM = QString::fromUtf8(tile->parameters.Port);
        device.Baudrate = QString::number(tile->parameters.BaudRateIndex);
        device.DataBits = QString::number(tile->parameters.DataBits);
        device.Parity = QString::number(tile->parameters.Parity);
        device.StopBits = QString::number(tile->parameters.StopBits);
        remembered = CFilesController::AddRS485Device(device, rs485DevicesPath);
    } else if (medium == kTcp && tcpRangeMode &&
               tile->Tag() > static_cast<int>(rememberedTcpDevices.size())) {
        DeviceTCP device = currentTcpNetwork;
        FillRememberedFromTile(device, tile);
        device.Protocol = QString::number(tile->parameters.TcpProtocolType);
        device.IpUrl = QString::fromUtf8(tile->parameters.IpUrlAnsi);
        device.Port = QString::number(tile->parameters.TcpPort);
        remembered = CFilesController::AddTCPDevice(device, tcpDevicesPath);
    }
    if (remembered == CFilesController::kFilesWriteFailed) {
        // The device opens all the same; the user learns why it will not be listed next time.
        ShowMessageText(CTranslationController::GetText(kTextDeviceNotRemembered)
                            .arg(CFilesController::LastWriteFailure()));
    }
    mainForm->ShowConfigurationScreen(true, false, QString(), medium == kUsb);
}
