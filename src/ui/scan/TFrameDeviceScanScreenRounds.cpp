// The scan rounds, each the callback of its medium's worker: one USB port, one RS485 candidate or one
// TCP/IP candidate per call. They run on the worker thread and reach the screen's controls only
// through the worker's Sync calls, during which the worker waits.
#include <exception>

#include <QtCore/QLoggingCategory>

#include "services/CConfigurationController.h"
#include "services/CFilesController.h"
#include "services/CTranslationController.h"
#include "ui/scan/CSerialPortSettings.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

// Carries out a scan in small steps: each call picks one candidate, writes its settings into the
// shared communication parameters, identifies whatever answers there and records a match. Since a
// call returns after one step, the position is kept in members (port, device and address indexes,
// current address, mode flags) that the screen's other code resets and fills. An index moves on
// when its candidate is finished with, so leaving it unchanged is how a candidate gets asked
// again. Matches go into the view lists first and are then shown through a Sync call. The single
// and range modes end by stopping the worker.
Q_LOGGING_CATEGORY(lcScanRounds, "orvalis.ui.scan.rounds")

namespace {
namespace DM = CDescriptionMatching;

constexpr int kTextIdentifyingPort = 260;
constexpr int kTextDeviceSelection = 79;
constexpr int kTextNetwork = 69;
constexpr int kTextAddress = 1371;
constexpr int kTextRangeEnd = 2000;
constexpr int kTextNoAnswer = 2001;

QString Text(int number) { return CTranslationController::GetText(number); }
} // namespace

// The Sync call takes no text, so the member has to be set before it. An empty text clears the
// line.
void TFrameDeviceScanScreen::SyncStatus(TTimerThread& worker, const QString& text)
{
    statusText = text;
    worker.SyncScanStatus();
}

// The address is passed on as the text of the entry, so it is shown as the file has it and is not
// parsed.
QString TFrameDeviceScanScreen::EntryStatus(const QString& connectionName, const QString& modbusAddress) const
{
    return Text(kTextDeviceSelection) + QStringLiteral(" - ") + Text(kTextNetwork) + QLatin1Char(' ') +
           connectionName + QStringLiteral(", ") +
           CTranslationController::LabelValue(Text(kTextAddress), modbusAddress);
}

QString TFrameDeviceScanScreen::NoAnswerStatus(int address) const
{
    return Text(kTextNoAnswer) + QStringLiteral(" - ") +
           CTranslationController::LabelValue(Text(kTextAddress), QString::number(address));
}

QString TFrameDeviceScanScreen::AddressStatus(int address) const
{
    return Text(kTextDeviceSelection) + QStringLiteral(" - ") +
           CTranslationController::LabelValue(Text(kTextAddress), QString::number(address));
}

// An answer counts even if the round was cut meanwhile. Any other outcome of a cut round says
// nothing about the device, so the callers return without moving on to the next candidate.
bool TFrameDeviceScanScreen::RoundCut(CDescriptionMatching::TIdentifyOutcome outcome) const
{
    return outcome != DM::TIdentifyOutcome::Answered && m_roundCut;
}

// USB -------------------------------------------------------------------------------------------------

void TFrameDeviceScanScreen::UsbScanRound(TTimerThread& worker)
{
    SyncStatus(worker, QString());
    // The flag is also handed to IdentifyAtCurrentParameters as its scan flag, which is why it is
    // set to true again on the ways out of the round.
    scanIdle = true;
    // Declared outside the try block so that a failed enumeration ends at the check below:
    // portName is filled as the last step, and while it is empty no port is asked.
    QString portName;
    int count = 0;
    try {
        serialPorts = CSerialPortEnumerator::EnumerateUsbPorts(*m_enumerator, false);
        for (const SerialPortEntry& entry : serialPorts) {
            m_displayNames[entry.PortName] = entry.DisplayName;
        }
        const QStringList names = CSerialPortSettings::PortNameList(
            CSerialPortEnumerator::PresentPortNames(*m_enumerator), &serialPorts);
        // The first port's settings are put in place before the counts are compared, so they apply
        // even when this round ends in a restart.
        if (auto first = CSerialPortSettings::SelectPortParameters(
                CConfigurationController::GetCommunicationParameters(), names, 0)) {
            CConfigurationController::SetCommunicationParameters(*first);
        }
        portNames = names;
        // Cut to eight bits like the stored counts, so that the comparisons below work on equal
        // widths.
        count = static_cast<uint8_t>(portNames.size());
        // A port is gone. Going from 3 ports to 2 sets both counts to 0 and asks for a restart;
        // compared with these zeros, a count of 2 then takes the branch below, which stores 2 in
        // both and asks for another.
        if (count < lastUsbPortCount) {
            lastUsbPortCount = 0;
            previousUsbPortCount = 0;
            RequestRestartFromWorker(worker);
            return;
        }
        lastUsbPortCount = static_cast<uint8_t>(count);
        // The port list has grown or was just reset. The new count is stored before the restart is
        // requested, so the same count does not request it again.
        if (lastUsbPortCount != previousUsbPortCount) {
            previousUsbPortCount = lastUsbPortCount;
            RequestRestartFromWorker(worker);
            return;
        }
        // An index at or past the count means that every port has been asked. If no parameters can
        // be selected, portName stays empty, the index does not move and the port is tried in the
        // next round.
        if (usbPortIndex < count) {
            if (auto selected = CSerialPortSettings::SelectPortParameters(
                    CConfigurationController::GetCommunicationParameters(), names, usbPortIndex)) {
                CConfigurationController::SetCommunicationParameters(*selected);
                portName = names.at(usbPortIndex);
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcScanRounds) << "USB port watch failed:" << error.what();
    }
    // Nothing to ask now. The worker is not stopped, so later rounds keep watching for ports that
    // come or go.
    if (usbPortIndex >= count || portName.isEmpty()) {
        scanIdle = true;
        return;
    }
    try {
        descriptionMap = DM::BuildDescriptionMap(descriptionList);
        scanIdle = true;
        SyncStatus(worker, Text(kTextIdentifyingPort) + DisplayPortName(portName));
        TInfoIndentification info;
        const DM::TIdentifyOutcome outcome =
            DM::IdentifyAtCurrentParameters(descriptionMap, info, false, DM::TWalk::FirstOnly, scanIdle);
        if (RoundCut(outcome)) {
            // The port is asked again when the round goes on.
            descriptionMap.clear();
            scanIdle = true;
            return;
        }
        // The first description that fits wins. An answer that fits none adds no tile, and the
        // port still counts as done.
        if (outcome == DM::TIdentifyOutcome::Answered) {
            for (const auto& [key, description] : descriptionMap) {
                if (AddUsbDevice(portName, info, *description, worker)) {
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        // The port is not tried again until the next restart, as after a failed identification.
        qCWarning(lcScanRounds) << "USB identification failed:" << error.what();
    }
    ++usbPortIndex;
    descriptionMap.clear();
    scanIdle = true;
}

// The result says whether the description fits, which ends the caller's walk; it is true as well
// when the device was already listed and no tile had to be drawn.
bool TFrameDeviceScanScreen::AddUsbDevice(const QString& portName, const TInfoIndentification& info,
                                          const Device& description, TTimerThread& worker)
{
    if (!DM::MatchesIdentification(info, description)) {
        return false;
    }
    DevicesUSB record;
    record.PortName = portName;
    record.ProductName = description.GetAbout().GetProductName();
    record.Description = description;
    // These are still the settings under which the port has just answered, as the round selected
    // them before identifying.
    record.Parameters = CConfigurationController::GetCommunicationParameters();
    if (CScanRecords::AddUsbDevice(foundUsbDevices, record)) {
        worker.SyncUsbTiles();
    }
    return true;
}

// RS485 and TCP/IP -------------------------------------------------------------------------------------

CScanRecords::TRoundState<DeviceRS485> TFrameDeviceScanScreen::Rs485State() const
{
    // The flags and indexes are copied, but the lists and the network are pointers to the screen's
    // own members. The state is therefore built anew for each calculation and must not be kept
    // across a change of those lists.
    CScanRecords::TRoundState<DeviceRS485> state;
    state.rangeMode = rs485RangeMode;
    state.singleMode = rs485SingleMode;
    // Passed for RS485 only; TcpState does not set it.
    state.newConnectionFlag = newConnectionFlag;
    state.currentAddress = rs485CurrentAddress;
    state.currentNetwork = &currentRs485Network;
    state.networkAddresses = &rs485NetworkAddresses;
    state.addressIndex = rs485AddressIndex;
    state.remembered = &rememberedRs485Devices;
    state.deviceIndex = rs485DeviceIndex;
    return state;
}

CScanRecords::TRoundState<DeviceTCP> TFrameDeviceScanScreen::TcpState() const
{
    CScanRecords::TRoundState<DeviceTCP> state;
    state.rangeMode = tcpRangeMode;
    state.singleMode = tcpSingleMode;
    state.currentAddress = tcpCurrentAddress;
    state.currentNetwork = &currentTcpNetwork;
    state.networkAddresses = &tcpNetworkAddresses;
    state.addressIndex = tcpAddressIndex;
    state.remembered = &rememberedTcpDevices;
    state.deviceIndex = tcpDeviceIndex;
    return state;
}

// The candidate is worked out from the current address and indexes, so a range address must be
// counted up before this call. If no parameters result, the shared ones stay as they were and
// false is returned.
bool TFrameDeviceScanScreen::SetRs485ScanParameters(bool fromNetwork)
{
    const CScanRecords::TScanParameters result = CScanRecords::Rs485ScanParameters(
        CConfigurationController::GetCommunicationParameters(), Rs485State(), fromNetwork);
    // Only raised here, not lowered. It later decides which list MatchRs485 records into and
    // whether an unanswered candidate is passed.
    if (result.parameterError) {
        rs485ParameterError = true;
    }
    if (result.parameters) {
        CConfigurationController::SetCommunicationParameters(*result.parameters);
    }
    return result.parameters.has_value();
}

// Works like SetRs485ScanParameters, except that the parameter error of the result is not taken
// over. TcpScanRound uses the returned value to decide whether a remembered device gets a tile.
bool TFrameDeviceScanScreen::SetTcpScanParameters(bool fromNetwork)
{
    const CScanRecords::TScanParameters result = CScanRecords::TcpScanParameters(
        CConfigurationController::GetCommunicationParameters(), TcpState(), fromNetwork);
    if (result.parameters) {
        CConfigurationController::SetCommunicationParameters(*result.parameters);
    }
    return result.parameters.has_value();
}

bool TFrameDeviceScanScreen::MatchRs485(bool fromNetwork, const TInfoIndentification& info,
                                        const DM::DescriptionMap& map, TTimerThread& worker)
{
    for (const auto& [key, description] : map) {
        // Raised before the comparison, so the tiles count as due for a refresh even if no
        // description fits.
        rs485TileRefresh = true;
        if (!DM::MatchDescription(info, *description)) {
            continue;
        }
        // The applied network may hold a range such as "5-8", so the copy gets the one address
        // that answered, for example "6". In the Range kind the index lies past the end of the
        // candidate list, and this copy describes the device.
        DeviceRS485 fallback = currentRs485Network;
        fallback.ModbusAddress = QString::number(rs485CurrentAddress);
        // The list has to be the one the index below belongs to: the remembered devices with the
        // device index, otherwise the network's candidates, or the view list after a parameter
        // error, with the address index.
        std::vector<DeviceRS485>& scanned =
            !fromNetwork ? rememberedRs485Devices
                         : (rs485ParameterError ? rs485ViewList : rs485NetworkAddresses);
        const int index = fromNetwork ? rs485AddressIndex : rs485DeviceIndex;
        (void)CScanRecords::RecordMatch(scanned, index, fallback, *description,
                                        CConfigurationController::GetCommunicationParameters(),
                                        rs485ViewList);
        // Runs after the match is recorded, since the tiles are drawn from the lists while the
        // worker waits.
        worker.SyncFoundRs485(false);
        return true;
    }
    return false;
}

bool TFrameDeviceScanScreen::MatchTcp(bool fromNetwork, const TInfoIndentification& info,
                                      const DM::DescriptionMap& map, TTimerThread& worker)
{
    // Stops at the first description that fits. False means the device answered but is not known,
    // and the callers move on in either case.
    for (const auto& [key, description] : map) {
        tcpTileRefresh = true;
        if (!DM::MatchDescription(info, *description)) {
            continue;
        }
        // Gives the record the one address asked in place of the range text of the applied
        // network.
        DeviceTCP fallback = currentTcpNetwork;
        fallback.ModbusAddress = QString::number(tcpCurrentAddress);
        std::vector<DeviceTCP>& scanned = fromNetwork ? tcpNetworkAddresses : rememberedTcpDevices;
        const int index = fromNetwork ? tcpAddressIndex : tcpDeviceIndex;
        (void)CScanRecords::RecordMatch(scanned, index, fallback, *description,
                                        CConfigurationController::GetCommunicationParameters(), tcpViewList);
        worker.SyncFoundTcp(false);
        return true;
    }
    return false;
}

// Candidates are taken in a fixed order: remembered devices, then the network's candidate list,
// then the single address or the rest of the range. A call that cannot finish its candidate
// returns without moving the index, and the next call picks the same source again.
void TFrameDeviceScanScreen::Rs485ScanRound(TTimerThread& worker)
{
    enum class Kind
    {
        // Where the candidate comes from. The kind decides which index advances, whether the
        // address counter runs and how a failure is handled; it is chosen anew in each call.
        Remembered,
        Network,
        Single,
        Range
    };
    // The reset flag comes from ClearRs485Tiles. FinishPage touches controls, so it runs through
    // Synchronize and not directly on this thread.
    if (rs485TilesReset && rs485SingleMode) {
        (void)worker.Synchronize([this]() { FinishPage(kRs485); });
    }
    SyncStatus(worker, QString());
    // An empty page means that nothing is loaded yet: this round only reads the files and draws
    // the tiles, and asking starts with a later one. The network candidates are dropped along with
    // it.
    if (m_pages[kRs485].rows.empty()) {
        rememberedRs485Devices = CFilesController::ReadRS485Devices(rs485DevicesPath, descriptionList);
        rs485NetworkAddresses.clear();
        savedRs485Networks = CFilesController::ReadRS485Connections(rs485ConnectionsPath);
        worker.SyncFoundRs485(false);
        return;
    }
    Kind kind;
    // The order of these tests is the scan order. Because the lists come before the modes, a
    // single or range network is first asked through its entries in rs485NetworkAddresses.
    if (rs485DeviceIndex < static_cast<int>(rememberedRs485Devices.size())) {
        kind = Kind::Remembered;
    } else if (rs485AddressIndex < static_cast<int>(rs485NetworkAddresses.size())) {
        kind = Kind::Network;
    } else if (rs485SingleMode) {
        kind = Kind::Single;
    } else if (rs485RangeMode) {
        kind = Kind::Range;
    } else {
        // Everything has been asked and no mode is on. The worker keeps running, and its next call
        // comes back to this point until a list grows or a mode is set.
        return;
    }
    const bool fromNetwork = kind != Kind::Remembered;
    foundTilesMode = kind == Kind::Remembered || kind == Kind::Range;
    // In range mode the counter runs along with the list. For "5-8", with only those candidates
    // and the index at 0, the counter goes from 4 to 5 for the first one and reaches 8 for the
    // fourth. The next call is of the Range kind and stops at the check below.
    if ((kind == Kind::Remembered || kind == Kind::Network) && rs485RangeMode) {
        if (rs485CurrentAddress >= rs485LastAddress) {
            scanIdle = true;
            (void)worker.Stop();
            return;
        }
        ++rs485CurrentAddress;
    }
    if (kind == Kind::Range) {
        if (rs485CurrentAddress >= rs485LastAddress) {
            scanIdle = true;
            (void)worker.Stop();
            return;
        }
        ++rs485CurrentAddress;
    }
    (void)SetRs485ScanParameters(fromNetwork);
    DM::DescriptionMap map = DM::BuildDescriptionMap(descriptionList);
    // In single and range mode the bare address is shown. Without a mode the candidates come from
    // saved entries, so the connection's name is shown with the address.
    QString status = AddressStatus(rs485CurrentAddress);
    if (kind == Kind::Remembered && !rs485RangeMode && !rs485SingleMode) {
        const DeviceRS485& entry = rememberedRs485Devices[static_cast<size_t>(rs485DeviceIndex)];
        status = EntryStatus(entry.ConnectionName, entry.ModbusAddress);
    } else if (kind == Kind::Network && !rs485RangeMode && !rs485SingleMode) {
        const DeviceRS485& entry = rs485NetworkAddresses[static_cast<size_t>(rs485AddressIndex)];
        status = EntryStatus(entry.ConnectionName, entry.ModbusAddress);
    }
    SyncStatus(worker, status);

    TInfoIndentification info;
    const DM::TIdentifyOutcome outcome =
        DM::IdentifyAtCurrentParameters(map, info, kind == Kind::Network, DM::TWalk::All, scanIdle);
    // The condition below mirrors the two places above that count the address up; a change to one
    // of them has to be made here too, or a cut round would skip or repeat an address.
    if (RoundCut(outcome)) {
        // The candidate is asked again when the round goes on; a range address was counted already.
        if (kind == Kind::Range || ((kind == Kind::Remembered || kind == Kind::Network) && rs485RangeMode)) {
            --rs485CurrentAddress;
        }
        scanIdle = true;
        return;
    }
    switch (outcome) {
    case DM::TIdentifyOutcome::NoAnswer:
        // Once the address has answered, rs485SingleFound keeps a later silence from ending the
        // scan with this message.
        if (rs485SingleMode && kind != Kind::Remembered && !rs485SingleFound) {
            // The one address asked did not answer within the line's tries: the round gives up and
            // says so, until the next restart asks again.
            ++rs485AddressIndex;
            scanIdle = true;
            // Shown before the worker is stopped, because the text goes out through that worker.
            SyncStatus(worker, NoAnswerStatus(rs485CurrentAddress));
            (void)worker.Stop();
            return;
        }
        // A silent device is passed. After a parameter error, or for a single address that
        // answered before, the address index stays where it is; the Range kind moves on
        // regardless.
        if (kind == Kind::Remembered) {
            ++rs485DeviceIndex;
        } else if (kind == Kind::Range ||
                   (!rs485ParameterError && !(kind == Kind::Single && rs485SingleFound))) {
            ++rs485AddressIndex;
        }
        scanIdle = true;
        return;
    case DM::TIdentifyOutcome::VariantReadFailed:
        // The same candidate is asked again, but not for ever: after a few failed reads it is passed.
        if (kind == Kind::Remembered || ++rs485VariantFailures >= kVariantReadAttempts) {
            rs485VariantFailures = 0;
            if (kind == Kind::Remembered) {
                ++rs485DeviceIndex;
            } else if (kind != Kind::Range) {
                ++rs485AddressIndex;
            }
            if (kind == Kind::Single) {
                // The single address is all this round asks: it ends here.
                scanIdle = true;
                (void)worker.Stop();
            }
        }
        scanIdle = true;
        return;
    // No index moves, so a listed candidate or the single address is asked again in the next
    // round.
    case DM::TIdentifyOutcome::RegisterReadFailed:
        scanIdle = true;
        return;
    case DM::TIdentifyOutcome::Answered:
        break;
    }
    // An answer starts the count of failed variant reads anew, so the next candidate gets its full
    // number of attempts.
    rs485VariantFailures = 0;
    if (rs485SingleMode) {
        // Set by the answer itself, before the descriptions are compared, so an unknown device
        // also ends the single scan.
        rs485SingleFound = true;
        scanIdle = true;
    }
    (void)MatchRs485(fromNetwork, info, map, worker);
    // The index must move after the match, because MatchRs485 uses it to find the candidate's
    // record.
    if (kind == Kind::Remembered) {
        ++rs485DeviceIndex;
    } else {
        ++rs485AddressIndex;
    }
    // In single mode one answer completes the task, even if it came from a remembered device or a
    // list entry.
    if (kind != Kind::Range && rs485SingleFound && rs485SingleMode) {
        scanIdle = true;
        (void)worker.Stop();
    }
    scanIdle = true;
}

// Unlike the RS485 round, remembered devices are listed without being asked, and the network is
// walked by its current address and not by its candidate list. The address index is kept for
// MatchTcp, which looks up the record with it.
void TFrameDeviceScanScreen::TcpScanRound(TTimerThread& worker)
{
    if (tcpTilesReset && tcpSingleMode) {
        (void)worker.Synchronize([this]() { FinishPage(kTcp); });
    }
    // Clears the member only; the line on the screen keeps its text until the next Sync of the
    // status.
    statusText.clear();
    // The files are read only while no network is applied. Otherwise an empty page right after
    // ClearTcpTiles would bring the remembered devices back and drop the network's candidates.
    if (m_pages[kTcp].rows.empty() && !tcpRangeMode && !tcpSingleMode) {
        rememberedTcpDevices = CFilesController::ReadTCPDevices(tcpDevicesPath, descriptionList);
        tcpNetworkAddresses.clear();
        savedTcpNetworks = CFilesController::ReadTCPConnections(tcpConnectionsPath);
        worker.SyncFoundTcp(false);
        return;
    }
    if (tcpDeviceIndex < static_cast<int>(rememberedTcpDevices.size())) {
        // A remembered device is not asked: its tile comes from the file and it is checked when opened.
        foundTilesMode = true;
        // In range mode each listed device uses up one address as well, and the scan ends when the
        // last address is reached.
        if (tcpRangeMode) {
            if (tcpCurrentAddress >= tcpLastAddress) {
                scanIdle = true;
                (void)worker.Stop();
                return;
            }
            ++tcpCurrentAddress;
        }
        const bool parametersSet = SetTcpScanParameters(false);
        // A copy, so the parameters and the Found flag set below reach the view list without
        // changing the remembered list.
        DeviceTCP entry = rememberedTcpDevices[static_cast<size_t>(tcpDeviceIndex)];
        SyncStatus(worker, Text(kTextDeviceSelection) + QStringLiteral(" - ") +
                               CTranslationController::LabelValue(Text(kTextAddress), entry.ModbusAddress));
        // Without usable parameters the device gets no tile, but the index still moves, so that
        // one bad entry does not hold up the rest.
        if (parametersSet) {
            entry.Parameters = CConfigurationController::GetCommunicationParameters();
            // Known description: shown as a device that can be opened (and is identified then).
            entry.Found = entry.Device.GetIdentification().GetDeviceIdentifier() != 0;
            tcpViewList.push_back(entry);
            tcpTileRefresh = true;
            worker.SyncFoundTcp(false);
        }
        ++tcpDeviceIndex;
        scanIdle = true;
        return;
    }
    // Reached only when all remembered devices are done. The one address is asked until it
    // answers, stays silent or fails too many variant reads.
    if (tcpSingleMode) {
        foundTilesMode = false;
        (void)SetTcpScanParameters(true);
        DM::DescriptionMap map = DM::BuildDescriptionMap(descriptionList);
        SyncStatus(worker, Text(kTextDeviceSelection) + QStringLiteral(" - ") + Text(kTextNetwork) +
                               QStringLiteral(", ") +
                               CTranslationController::LabelValue(Text(kTextAddress),
                                                                  QString::number(tcpCurrentAddress)));
        TInfoIndentification info;
        const DM::TIdentifyOutcome outcome =
            DM::IdentifyAtCurrentParameters(map, info, false, DM::TWalk::All, scanIdle);
        // Nothing was counted up for the single address, so there is nothing to take back before
        // it is asked again.
        if (RoundCut(outcome)) {
            scanIdle = true;
            return;
        }
        if (outcome == DM::TIdentifyOutcome::VariantReadFailed) {
            // Below the limit the index and the address stay, and the next round asks again; the
            // counter carries the attempts from call to call.
            if (++tcpVariantFailures >= kVariantReadAttempts) {
                // The single address is all this round asks: it ends here.
                tcpVariantFailures = 0;
                ++tcpAddressIndex;
                scanIdle = true;
                (void)worker.Stop();
            }
            scanIdle = true;
            return;
        }
        if (outcome == DM::TIdentifyOutcome::NoAnswer) {
            // The one address asked did not answer within the connection's tries: the round gives up
            // and says so, until the next restart asks again.
            if (!tcpParameterError && !tcpSingleFound) {
                ++tcpAddressIndex;
            }
            // The reason is put on the status line before the stop, since the worker itself
            // delivers it.
            scanIdle = true;
            SyncStatus(worker, Text(kTextNoAnswer) + QStringLiteral(" - ") + Text(kTextNetwork) +
                                   QStringLiteral(", ") +
                                   CTranslationController::LabelValue(Text(kTextAddress),
                                                                      QString::number(tcpCurrentAddress)));
            (void)worker.Stop();
            return;
        }
        tcpVariantFailures = 0;
        // Set whether or not a description fits: the address has answered, and the scan ends below
        // in both cases.
        tcpSingleFound = true;
        (void)MatchTcp(true, info, map, worker);
        ++tcpAddressIndex;
        scanIdle = true;
        (void)worker.Stop();
        return;
    }
    if (tcpRangeMode) {
        foundTilesMode = false;
        // For "5-8" the counter starts at 4, and four calls ask 5 to 8. The fifth finds 8 at the
        // limit, reports the end of the range and stops the worker. An empty range ends at once.
        if (tcpCurrentAddress >= tcpLastAddress) {
            statusText = Text(kTextRangeEnd);
            scanIdle = true;
            worker.SyncScanStatus();
            (void)worker.Stop();
            return;
        }
        // Counted before the parameters are set, because they are worked out from this address.
        ++tcpCurrentAddress;
        (void)SetTcpScanParameters(true);
        DM::DescriptionMap map = DM::BuildDescriptionMap(descriptionList);
        SyncStatus(worker, Text(kTextDeviceSelection) + QStringLiteral(" - ") + Text(kTextNetwork) +
                               QLatin1Char(' ') + currentTcpNetwork.ConnectionName + QStringLiteral(", ") +
                               CTranslationController::LabelValue(Text(kTextAddress),
                                                                  QString::number(tcpCurrentAddress)));
        TInfoIndentification info;
        const DM::TIdentifyOutcome outcome =
            DM::IdentifyAtCurrentParameters(map, info, false, DM::TWalk::All, scanIdle);
        if (RoundCut(outcome)) {
            --tcpCurrentAddress; // asked again when the round goes on
            scanIdle = true;
            return;
        }
        if (outcome == DM::TIdentifyOutcome::VariantReadFailed) {
            // The address was already advanced: the next pass asks the next one.
            scanIdle = true;
            return;
        }
        // A silent address needs no message in a range: it is passed, and the next call asks the
        // following one.
        if (outcome == DM::TIdentifyOutcome::Answered) {
            (void)MatchTcp(true, info, map, worker);
        }
        ++tcpAddressIndex;
        scanIdle = true;
        return;
    }
    // No remembered device is left and no network is applied. The status line is emptied and the
    // worker goes on running, so a page without rows is loaded again by the next call.
    SyncStatus(worker, QString());
}
