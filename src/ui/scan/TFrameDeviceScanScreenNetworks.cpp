// Saved RS485 and TCP/IP networks on the scan screen: applying one to the active group (a single
// address or an address range becomes the round's candidates), removing one, and clearing a page's
// tiles. Main thread only, while the page's worker is stopped.
#include <stdexcept>

#include <QtCore/QThread>

#include "comm/CCommunicationController.h"
#include "services/CFilesController.h"
#include "services/CFilesControllerWriting.h"
#include "services/CTranslationController.h"
#include "ui/connections/CDeviceGroups.h"
#include "ui/connections/TGroupBar.h"
#include "ui/connections/TGroupMenu.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

namespace {
// Turns a network record into the state the scan rounds work from: mode flags, current address,
// view list and candidate list. ApplyRs485Network and ApplyTcpNetwork wrap step methods that parse
// the number texts, switch the mode, clear the page and only then fill the lists. Each applied
// network is also filed under the current group, so that entering a group tab can look it up,
// apply it again and start its scan. The mode flags must be set before the tiles are cleared,
// because the clearing reads them. Group changes from the tile menu go through a stop callback
// that reports whether every worker has ended.
constexpr int kTextNetworkNotSaved = 3841;   // %1 network, %2 reason
constexpr int kTextNetworkNotDeleted = 3842; // %1 network, %2 reason
constexpr int kTextDeviceGroupNotSaved = 3643; // %1 reason
constexpr int kTextDeviceGroupNotListed = 3709;

// A network to be saved is stored; one that cannot be is told, and the list stays as the file has it.
template <class TRecord, class TStore, class TRead, class TTell>
void StoreNetwork(std::vector<TRecord>& saved, const TRecord& record, bool save, TStore store, TRead read, TTell tell)
{
    // Without save the store call is skipped by the short circuit, and the record joins the list
    // in memory only. After a failed store the list is read from the file again, which also undoes
    // an erase the caller made in memory beforehand.
    if (save && store() != CFilesController::kFilesOk) {
        tell();
        saved = read();
    } else {
        saved.push_back(record);
    }
}

/// A decimal number of a saved network; anything else refuses the apply.
int ToInt(const QString& text)
{
    // Spaces around the number are allowed. An empty text, "12a", "0x1F" or a value outside int
    // all leave ok false, and the exception unwinds to the Apply method, which returns false.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        throw std::invalid_argument("not a decimal number");
    }
    return value;
}

// Keeps one current network per group: a group without an entry gets one, and otherwise all its
// entries are overwritten. A later find for the group therefore gives the latest record, whichever
// entry it hits.
template <class TEntry>
void ReplaceInGroupMap(std::multimap<int, TEntry>& map, int group, const TEntry& record)
{
    auto [first, last] = map.equal_range(group);
    if (first == last) {
        map.emplace(group, record);
        return;
    }
    for (auto it = first; it != last; ++it) {
        it->second = record;
    }
}

/// The bounds of an address text "first-last"; false without a "-".
bool ParseRange(const QString& text, int& first, int& last)
{
    // The first dash splits the text: "10-20" gives 10 and 20. With "-5" the left part is empty
    // and ToInt throws, as it does for "1-2-3", whose right part is "2-3". The order of the bounds
    // is not checked here.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        return false;
    }
    first = ToInt(text.left(dash));
    last = ToInt(text.mid(dash + 1));
    return true;
}
} // namespace

// True means that the numbers could be read, not that there is something to scan: a connection
// type other than 0 and 1 also returns true, with no mode changed. The index counts from one, and
// 0 stands for no saved entry to replace.
bool TFrameDeviceScanScreen::ApplyRs485Network(int index, bool save, DeviceRS485 record)
{
    try {
        ApplyRs485NetworkSteps(index, save, std::move(record));
    } catch (const std::invalid_argument&) {
        return false; // the steps done before the bad number stay done
    }
    return true;
}

void TFrameDeviceScanScreen::ApplyRs485NetworkSteps(int index, bool save, DeviceRS485 record)
{
    // Taken before any number is parsed, so the record is the current network even when the apply
    // is refused. The parameter is a copy, which lets tabPagerGroupsChanging pass
    // currentRs485Network itself.
    currentRs485Network = record;
    const int type = ToInt(record.ConnectionType);
    // Group 2 with a type 1 network appends "2=1". tabPagerGroupsChanging hands this list to
    // GroupKind to learn what kind of network a group has.
    rs485NetworkNames.append(QString::number(currentGroup) + QLatin1Char('=') + QString::number(type));
    ReplaceInGroupMap(rs485DeviceMap, currentGroup, record);
    if (type == 0) {
        // The modes must be right before ClearRs485Tiles runs: with range mode off it raises
        // rs485TilesReset again, and Rs485ScanRound reacts to that flag in single mode.
        rs485RangeMode = false;
        rs485SingleMode = true;
        foundTilesMode = false;
        rs485TilesReset = false;
        rs485SingleFound = false;
        rs485CurrentAddress = 0;
        ClearRs485Tiles();
        // A range text such as "5-8" throws here, after the page was cleared and before any
        // candidate was added.
        const int address = ToInt(record.ModbusAddress);
        record.Parameters.Address = address;
        rs485CurrentAddress = address;
        // Reidentify finds the record to complete by this exact name together with
        // Parameters.Address, so both have to be set before the record goes into the view list.
        record.DeviceName = QStringLiteral("New");
        rs485ViewList.push_back(record);
        ShowRs485Tiles();
        rs485NetworkAddresses.push_back(record);
    } else if (type == 1) {
        // With range mode on, ClearRs485Tiles leaves rs485TilesReset at false, unlike in the
        // single case.
        rs485SingleMode = false;
        rs485RangeMode = true;
        foundTilesMode = false;
        rs485TilesReset = false;
        rs485SingleFound = false;
        rs485CurrentAddress = 0;
        ClearRs485Tiles();
        QString oldName;
        // Index 3 removes element 2 and keeps its name for the save call. An index of 0 or past
        // the end removes nothing and leaves oldName empty.
        if (index >= 1 && index <= static_cast<int>(savedRs485Networks.size())) {
            oldName = savedRs485Networks[static_cast<size_t>(index - 1)].ConnectionName;
            savedRs485Networks.erase(savedRs485Networks.begin() + (index - 1));
        }
        // The network is stored before its address text is parsed. A bad address therefore makes
        // the apply return false while the record is already in the list, and in the file if it
        // was saved.
        StoreNetwork(
            savedRs485Networks, record, save, [&] { return CFilesController::SaveRS485Connection(oldName, rs485ConnectionsPath, record); },
            [&] { return CFilesController::ReadRS485Connections(rs485ConnectionsPath); },
            [&] { TellNetworkNotWritten(kTextNetworkNotSaved, record.ConnectionName); });
        int first = 0;
        int last = 0;
        if (ParseRange(record.ModbusAddress, first, last)) {
            rs485FirstAddress = first;
            rs485LastAddress = last;
            // One below the first address, because a round counts up before it asks. For "5-8"
            // this is 4, and the loop below adds four candidates with the addresses 5, 6, 7 and 8;
            // with "8-5" it adds none.
            rs485CurrentAddress = first - 1;
            for (int address = first; address <= last; ++address) {
                DeviceRS485 candidate = record;
                // Each candidate carries its own single address as text, while currentRs485Network
                // keeps the whole range.
                candidate.ModbusAddress = QString::number(address);
                rs485NetworkAddresses.push_back(candidate);
            }
        } else {
            (void)ToInt(record.ModbusAddress);
            rs485NetworkAddresses.push_back(record);
        }
        ShowRs485Tiles();
    }
}

bool TFrameDeviceScanScreen::ApplyTcpNetwork(int index, bool save, DeviceTCP record)
{
    try {
        ApplyTcpNetworkSteps(index, save, std::move(record));
    } catch (const std::invalid_argument&) {
        return false; // the steps done before the bad number stay done
    }
    return true;
}

// Follows the same order as ApplyRs485NetworkSteps, but closes the TCP connection before either
// mode is set up, whatever the type is.
void TFrameDeviceScanScreen::ApplyTcpNetworkSteps(int index, bool save, DeviceTCP record)
{
    currentTcpNetwork = record;
    const int type = ToInt(record.ConnectionType);
    tcpNetworkNames.append(QString::number(currentGroup) + QLatin1Char('=') + QString::number(type));
    ReplaceInGroupMap(tcpDeviceMap, currentGroup, record);
    (void)CCommunicationController::CloseTcp();
    // The tiles of remembered devices a round drew before (after a Back, a restart) are gone with the
    // page: the network's own tiles are drawn from now on.
    foundTilesMode = false;
    if (type == 0) {
        // ClearTcpTiles reads both modes, so they are switched first; it raises tcpTilesReset
        // again because range mode is off.
        tcpRangeMode = false;
        tcpSingleMode = true;
        tcpTilesReset = false;
        tcpSingleFound = false;
        tcpCurrentAddress = 0;
        ClearTcpTiles();
        const int address = ToInt(record.ModbusAddress);
        record.Parameters.Address = address;
        tcpCurrentAddress = address;
        // The name and the numeric address are the marks by which Reidentify picks this record
        // when its tile is opened.
        record.DeviceName = QStringLiteral("New");
        tcpViewList.push_back(record);
        ShowTcpTiles();
        tcpNetworkAddresses.push_back(record);
    } else if (type == 1) {
        tcpSingleMode = false;
        tcpRangeMode = true;
        tcpTilesReset = false;
        tcpSingleFound = false;
        tcpCurrentAddress = 0;
        ClearTcpTiles();
        QString oldName;
        // The index counts from one here too. The old name must be taken before the erase, since
        // the save call needs it to know which entry is replaced.
        if (index >= 1 && index <= static_cast<int>(savedTcpNetworks.size())) {
            oldName = savedTcpNetworks[static_cast<size_t>(index - 1)].ConnectionName;
            savedTcpNetworks.erase(savedTcpNetworks.begin() + (index - 1));
        }
        StoreNetwork(
            savedTcpNetworks, record, save, [&] { return CFilesController::SaveTCPConnection(oldName, tcpConnectionsPath, record); },
            [&] { return CFilesController::ReadTCPConnections(tcpConnectionsPath); },
            [&] { TellNetworkNotWritten(kTextNetworkNotSaved, record.ConnectionName); });
        int first = 0;
        int last = 0;
        if (ParseRange(record.ModbusAddress, first, last)) {
            tcpFirstAddress = first;
            tcpLastAddress = last;
            // TcpScanRound adds one before asking, so a range starting at 5 begins with 4 here.
            tcpCurrentAddress = first - 1;
            for (int address = first; address <= last; ++address) {
                DeviceTCP candidate = record;
                candidate.ModbusAddress = QString::number(address);
                tcpNetworkAddresses.push_back(candidate);
            }
        } else {
            const int address = ToInt(record.ModbusAddress);
            tcpNetworkAddresses.push_back(record);
            // A lone address is also set one lower: "7" gives 6, which the round's first step
            // turns into 7.
            tcpCurrentAddress = address - 1;
        }
        ShowTcpTiles();
    }
}

// Must follow the failed call directly, as the reason is fetched at this moment. Both texts go
// into one arg call, so a "%2" inside a network name is not taken for a placeholder. The dialog is
// modal and returns when the user closes it.
void TFrameDeviceScanScreen::TellNetworkNotWritten(int textNumber, const QString& name)
{
    ShowMessageText(CTranslationController::GetText(textNumber).arg(name, CFilesController::LastWriteFailure()));
}

void TFrameDeviceScanScreen::RemoveRs485Network(const QString& name)
{
    if (CFilesController::DeleteRS485Connection(name, rs485ConnectionsPath) != CFilesController::kFilesOk) {
        TellNetworkNotWritten(kTextNetworkNotDeleted, name);
    }
    // Read again after success and failure alike, so a network that could not be deleted stays
    // listed. The applied network and the group maps are not touched.
    savedRs485Networks = CFilesController::ReadRS485Connections(rs485ConnectionsPath);
}

void TFrameDeviceScanScreen::RemoveTcpNetwork(const QString& name)
{
    if (CFilesController::DeleteTCPConnection(name, tcpConnectionsPath) != CFilesController::kFilesOk) {
        TellNetworkNotWritten(kTextNetworkNotDeleted, name);
    }
    savedTcpNetworks = CFilesController::ReadTCPConnections(tcpConnectionsPath);
}

// Reads rs485RangeMode and rs485SingleMode, so a caller that changes the mode has to do it first.
// The candidate list rs485NetworkAddresses is left alone.
void TFrameDeviceScanScreen::ClearRs485Tiles()
{
    ClearPage(kRs485);
    if (!rs485RangeMode) {
        rs485TilesReset = true;
    }
    rememberedRs485Devices.clear();
    // The list is read again from its file: its walk starts again at the first device.
    rs485DeviceIndex = 0;
    rs485ViewList.clear();
    if (rs485SingleMode) {
        rs485SingleFound = false;
    }
    rs485TileRefresh = false;
}

void TFrameDeviceScanScreen::ClearTcpTiles()
{
    ClearPage(kTcp);
    if (!tcpRangeMode) {
        tcpTilesReset = true;
    }
    // TcpScanRound reads this list from the file only while neither mode is on, so after a network
    // was applied it stays empty and the round goes straight to the network.
    rememberedTcpDevices.clear();
    // The list is read again from its file: its walk starts again at the first device.
    tcpDeviceIndex = 0;
    tcpViewList.clear();
    if (tcpSingleMode) {
        tcpSingleFound = false;
    }
    tcpTileRefresh = false;
}

// Device groups ---------------------------------------------------------------------------------------

void TFrameDeviceScanScreen::ConnectGroups()
{
    groupBar->SetShownLists(&shownRs485Devices, &shownTcpDevices);
    groupBar->SetGroupMenu(groupMenu);
    TGroupBar::THooks hooks;
    // The hooks capture this screen, so it has to live as long as the bar may call them. Calling
    // ConnectGroups twice would also handle each menu click twice, because Qt does not merge
    // lambda connections.
    hooks.stopScan = [this] { return StopScanForGroups(); };
    hooks.startWorker = [this] { StartActivePageWorker(); };
    hooks.groupEntered = [this](int tab) { tabPagerGroupsChanging(tab); };
    groupBar->SetHooks(std::move(hooks));
    QObject::connect(groupMenu, &TGroupMenu::GroupMenuMenuItemClick, this,
                     [this](int index, const QString& caption) { GroupMenuMenuItemClick(index, caption); });
}

// StopScan gives no result that is used here, so each page's worker is looked at afterwards. False
// tells the caller that a worker still runs and may be using the device lists.
bool TFrameDeviceScanScreen::StopScanForGroups()
{
    StopScan();
    for (int medium = 0; medium < kPageCount; ++medium) {
        if (IsWorkerRunning(medium)) {
            return false;
        }
    }
    return true;
}

void TFrameDeviceScanScreen::LoadGroups() { groupBar->LoadGroups(); }

void TFrameDeviceScanScreen::ShowGroupMenu(TFrameDeviceImage* tile)
{
    if (tile == nullptr) {
        return;
    }
    // The tile's top left corner in this screen's coordinates; mapTo requires the tile to be a
    // descendant of the screen.
    const QPoint corner = tile->mapTo(this, QPoint(0, 0));
    if (groupMenu->ShowGroupMenu(tile->Tag(), tile->Medium(), corner, tile->groupName)) {
        groupMenu->raise();
    }
}

void TFrameDeviceScanScreen::HideGroupMenu() { groupMenu->hide(); }

void TFrameDeviceScanScreen::GroupMenuMenuItemClick(int index, const QString& caption)
{
    (void)index;
    namespace DG = CDeviceGroups;
    const DG::StopScan stop = [this] { return StopScanForGroups(); };
    const int tile = groupMenu->groupMenuTile;
    // Stays in place for a medium that has no groups, and then no message follows.
    int result = DG::kGroupNoDevice;
    if (groupMenu->groupMenuMedium == kRs485) {
        result = DG::SetRs485DeviceGroup(
            {&shownRs485Devices, &rememberedRs485Devices, &rs485ViewList, rs485DevicesPath}, tile, caption,
            stop);
    } else if (groupMenu->groupMenuMedium == kTcp) {
        result = DG::SetTcpDeviceGroup({&shownTcpDevices, &rememberedTcpDevices, &tcpViewList, tcpDevicesPath},
                                       tile, caption, stop);
    }
    // Done for every result and before the messages, which are modal and would otherwise hold up
    // the menu and the old layout behind them.
    groupMenu->hide();
    RelayoutTiles();
    if (result == DG::kGroupWriteFailed) {
        ShowMessageText(
            CTranslationController::GetText(kTextDeviceGroupNotSaved).arg(CFilesController::LastWriteFailure()));
    } else if (result == DG::kGroupNotInFile) {
        ShowMessage(kTextDeviceGroupNotListed);
    }
}

void TFrameDeviceScanScreen::tabPagerGroupsChanging(int tab)
{
    // The bar has stopped the workers.
    currentGroup = tab;
    if (ActivePage() == kRs485) {
        const int kind = CDeviceGroups::GroupKind(rs485NetworkNames, tab);
        ResetRs485Round();
        if (kind == 0 || kind == 1 || kind == 2) {
            // A network type other than 0 and 1 has no branch in ApplyRs485NetworkSteps that would
            // clear the page, so the clearing is done here.
            if (kind != 1) {
                ClearRs485Tiles();
            }
            // The map gets its entry in the same apply that appends to rs485NetworkNames. Without
            // an entry the current network is kept and applied to this group.
            if (const auto it = rs485DeviceMap.find(tab); it != rs485DeviceMap.end()) {
                currentRs485Network = it->second;
            }
            (void)ApplyRs485Network(0, false, currentRs485Network);
            (void)StartRs485Scan();
            rs485GroupSwitched = true;
        } else {
            // A group without a network leaves both modes off, so that a round walks the listed
            // devices instead of an address range.
            rs485RangeMode = false;
            rs485SingleMode = false;
        }
    } else if (ActivePage() == kTcp) {
        const int kind = CDeviceGroups::GroupKind(tcpNetworkNames, tab);
        ResetTcpRound();
        if (kind == 0 || kind == 1 || kind == 2) {
            if (kind != 1) {
                ClearTcpTiles();
            }
            if (const auto it = tcpDeviceMap.find(tab); it != tcpDeviceMap.end()) {
                currentTcpNetwork = it->second;
            }
            (void)ApplyTcpNetwork(0, false, currentTcpNetwork);
            (void)StartTcpScan();
            tcpGroupSwitched = true;
        } else {
            // With both modes off, TcpScanRound may load the remembered devices again once the
            // page has no rows.
            tcpRangeMode = false;
            tcpSingleMode = false;
        }
    }
    QThread::msleep(10);
    // The entered tab is shown: its tiles are laid out again (or only the switch flag is lowered when
    // the change started the worker itself).
    RelayoutTiles();
}
