// The scan screen: four media pages (USB, Bluetooth LE, TCP/IP, RS485), one scan worker per medium of
// which only the one of the page in front runs, the records of the devices found, the tiles, the
// restart, the status line and the search filter, and the opening of a found device. Lives on the main
// thread; the workers reach it only through their Sync calls (blocking) and queued calls.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "logic/TTimerThread.h"
#include "logic/TTimerThreadOwner.h"
#include "model/SharedList.h"
#include "ui/connections/CBleDiscovery.h"
#include "ui/main/TScreenFrame.h"
#include "ui/scan/CConnectionEditorSession.h"
#include "ui/scan/CDescriptionMatching.h"
#include "ui/scan/CScanRecords.h"
#include "ui/scan/CSerialPortEnumerator.h"
#include "ui/scan/TFrameDeviceImage.h"

class BleLink;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class TGroupBar;
class TGroupMenu;
class TScanHost;

class TFrameDeviceScanScreen : public TScreenFrame, public TTimerThreadOwner, public ScanTiles::TTileOwner
{
public:
    using TFrameDeviceImage = ScanTiles::TFrameDeviceImage;

    // Media: the index of each page.
    static constexpr int kUsb = 0;
    static constexpr int kBle = 1;
    static constexpr int kTcp = 2;
    static constexpr int kRs485 = 3;
    static constexpr int kPageCount = 4;
    /// Attempts at a device whose variant register does not read before the round moves on.
    static constexpr int kVariantReadAttempts = 3;

    /// descriptions: the catalogue's list (the catalogue's own when null). enumerator: the serial
    /// ports (the system's when null).
    TFrameDeviceScanScreen(QWidget* owner, TScanHost* host, SharedList<Device> descriptions = nullptr,
                           std::shared_ptr<ISerialPortEnumerator> enumerator = nullptr);
    ~TFrameDeviceScanScreen() override;

    void SetMainForm(TScanHost* host) { mainForm = host; }
    /// The host the screen owns (the main window's adapter).
    void SetHost(std::unique_ptr<TScanHost> host);
    void ResizeScrollBoxes() override;
    void SetScanMode(int mode) { scanMode = static_cast<uint8_t>(mode); }
    int ScanMode() const { return scanMode; }
    void SetSendMode(bool sendMode) override { SetScanMode(sendMode ? 1 : 0); }
    void SetPagerReady(bool ready) { pagerReady = ready; }
    void SetRelayoutReady(bool ready) override { pagerReady = ready; }
    /// Reads the device groups into the group bar of the TCP/IP and RS485 pages and the tiles' menu.
    void LoadGroups() override;

    // Workers.
    bool StartUsbScan() override;
    bool StartBleScan();
    bool StartTcpScan();
    bool StartRs485Scan();
    /// Stops every worker and returns when none runs (the transports' abort flags are back off).
    void StopScan() override;
    void StopThreadsTabChange();
    bool IsWorkerRunning(int medium) const;
    /// The page in front, and the change of page as a click on its tab makes it.
    int ActivePage() const;
    void SetActivePage(int page);
    void tabPagerScanChanging(int leaving, int showing);

    // Restart and status (main thread).
    void btnRestartClick() override;
    void ShowStatusText() override;
    QString StatusText() const;

    // Tiles (main thread; the workers call them through their Sync calls).
    void ShowUsbTiles() override;
    void ShowBleTiles() override;
    void ShowRs485Tiles() override;
    void ShowTcpTiles() override;
    void RelayoutTiles() override;
    const std::vector<TFrameDeviceImage*>& Tiles(int medium) const;

    // Search filter.
    void edtSearchChange();
    void edtSearchChange(const QString& text) override;
    void timerFilterTimer();
    void ApplySearchFilter(int medium, int tilePosition);
    /// Whether a tile with these texts passes the search text (upper case, blanks removed).
    static bool PassesFilter(const QString& searchText, const QString& tileText);

    // Saved networks.
    /// Applies a saved network to the active group; false when its type or an address is not a
    /// decimal number (the steps before it stay done).
    bool ApplyRs485Network(int index, bool save, DeviceRS485 record);
    bool ApplyTcpNetwork(int index, bool save, DeviceTCP record);
    void RemoveRs485Network(const QString& name);
    void RemoveTcpNetwork(const QString& name);
    std::vector<DeviceRS485> GetRs485Networks() const { return savedRs485Networks; }
    std::vector<DeviceTCP> GetTcpNetworks() const { return savedTcpNetworks; }
    void ClearRs485Tiles();
    void ClearTcpTiles();
    void ClearDeviceList() { shownRs485Devices.clear(); }
    void SetNewConnectionFlag(bool value) { newConnectionFlag = value; }

    // Opening a found device.
    void OpenFoundDevice(TFrameDeviceImage* tile, int medium) override;
    /// identifyResult, when given, takes the identification's result code on failure.
    bool ReidentifyRs485Device(int* identifyResult = nullptr);
    bool ReidentifyTcpDevice(int* identifyResult = nullptr);

    // Tile owner.
    int TileScreenState() const override;
    /// The group menu of a device tile (TCP/IP and RS485 pages).
    void ShowGroupMenu(TFrameDeviceImage* tile) override;
    void HideGroupMenu() override;
    /// An item of the group menu was chosen: the device of the menu's tile joins (or leaves) that group.
    void GroupMenuMenuItemClick(int index, const QString& caption);
    /// A group tab was entered: the network applied last in that group is applied again.
    void tabPagerGroupsChanging(int tab);
    TGroupBar* GroupBar() const { return groupBar; }
    TGroupMenu* GroupMenu() const { return groupMenu; }
    int CurrentGroup() const { return currentGroup; }
    const std::vector<DeviceTCP>& ShownTcpDevices() const { return shownTcpDevices; }
    const std::vector<DeviceRS485>& ShownRs485Devices() const { return shownRs485Devices; }
    /// The plus tile of the TCP/IP or RS485 page: the network editor of that medium, modally; returns
    /// when it has closed (an applied network is then the page's scan target and its worker runs).
    void OpenConnectionEditor(int medium) override;
    /// The scan screen's side of the network editor (its hooks lead back to this screen).
    CConnectionEditorSession& ConnectionEditorSession() { return *m_editorSession; }

    // The rounds (each the callback of its medium's worker).
    void UsbScanRound(TTimerThread& worker);
    void Rs485ScanRound(TTimerThread& worker);
    void TcpScanRound(TTimerThread& worker);
    void BleScanRound(TTimerThread& worker);
    /// The Bluetooth LE worker's end handler (main thread).
    void BleScanFinished();

    // What the rounds found (read by tests and the tiles).
    const std::vector<DevicesUSB>& FoundUsbDevices() const { return foundUsbDevices; }
    const std::vector<DeviceBLE>& FoundBleDevices() const { return foundBleDevices; }
    const CBleDiscovery& BleSequence() const { return bleSequence; }
    const std::vector<DeviceTCP>& TcpViewList() const { return tcpViewList; }
    const std::vector<DeviceRS485>& Rs485ViewList() const { return rs485ViewList; }
    QString Rs485DevicesPath() const { return rs485DevicesPath; }
    QString TcpDevicesPath() const { return tcpDevicesPath; }
    QString Rs485ConnectionsPath() const { return rs485ConnectionsPath; }
    QString TcpConnectionsPath() const { return tcpConnectionsPath; }

    // Controls.
    QWidget* tabPagerScan = nullptr;
    QStackedWidget* pages = nullptr;
    QToolButton* tabButtons[kPageCount] = {};
    QWidget* pnlSelectedScanPage = nullptr;
    QScrollArea* scrollBoxes[kPageCount] = {};
    QLabel* lblStatus_ble = nullptr;
    QWidget* pnlStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QWidget* pnlTabButtons = nullptr;
    TGroupBar* groupBar = nullptr;
    TGroupMenu* groupMenu = nullptr;
    QTimer* timerFilter = nullptr;

    /// The captions that follow the language (the group bar's no-group tab).
    void TranslateCaptions();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    /// A click on a page's tile area beside the tiles, or the mouse leaving the area, closes the group
    /// menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPage
    {
        std::vector<TFrameDeviceImage*> tiles;
        std::vector<QWidget*> rows;
        int rowCount = 1;
        int rowWidth = 0;
    };

    void BuildControls();
    void UpdateTabIcons(int selected);
    std::unique_ptr<TTimerThread>& Worker(int medium);
    bool StartWorker(int medium, void (TFrameDeviceScanScreen::*round)(TTimerThread&),
                     void (TFrameDeviceScanScreen::*finished)() = nullptr);
    /// Sets or clears the abort flag on the serial and the TCP transport alike.
    static void SetAbortFlags(bool abort);
    void WaitForScanIdle();
    void StopWorker(int medium, bool pauseAfter);
    /// Starts the worker of the page in front.
    void StartActivePageWorker();
    void ConnectEditorSession();
    void ConnectGroups();
    /// Stops every worker; true once none runs.
    bool StopScanForGroups();
    void PumpEventsFor(int ms);
    /// Hides the group menu unless the mouse is over it or over the tiles of the page in front (checked
    /// once the enter events of the move have been delivered).
    void HideGroupMenuUnlessHovered();
    /// A restart the USB round asks for: queued to the main thread, served after the round returned.
    void RequestRestartFromWorker(TTimerThread& worker);

    // Tiles.
    QWidget* PageCanvas(int medium) const;
    void FitCanvas(int medium);
    void ClearPage(int medium);
    // Back to the first candidate of a page: tiles, shown lists and the round's position cleared.
    void RestartBleRound();
    void ResetTcpRound();
    void ResetRs485Round();
    QWidget* MakeRow(int medium, int index, const QString& name);
    void NewRowIfNeeded(int medium);
    void PlaceTile(int medium, TFrameDeviceImage* tile, int index, bool takesWidth);
    void FinishPage(int medium);
    TFrameDeviceImage* MakeTile(int medium, int index, const QString& name);
    void MakePlusTile(int medium, const QString& name);
    template <class TEntry>
    void FillNetworkTile(TFrameDeviceImage* tile, const TEntry& record, bool rangeOrSingle,
                         const QString& networkName, int currentAddress, bool rebuild);
    QString DisplayPortName(const QString& portName) const;
    void AddRs485Tile(const DeviceRS485& record, bool singly);
    void AddTcpTile(const DeviceTCP& record, bool singly);

    // Rounds.
    bool AddUsbDevice(const QString& portName, const TInfoIndentification& info, const Device& description,
                      TTimerThread& worker);
    /// Whether a request that went unanswered was given up by a stop rather than left unanswered.
    bool RoundCut(CDescriptionMatching::TIdentifyOutcome outcome) const;
    void SyncStatus(TTimerThread& worker, const QString& text);
    QString EntryStatus(const QString& connectionName, const QString& modbusAddress) const;
    QString AddressStatus(int address) const;
    QString NoAnswerStatus(int address) const;
    CScanRecords::TRoundState<DeviceRS485> Rs485State() const;
    CScanRecords::TRoundState<DeviceTCP> TcpState() const;
    bool SetRs485ScanParameters(bool fromNetwork);
    bool SetTcpScanParameters(bool fromNetwork);
    bool MatchRs485(bool fromNetwork, const TInfoIndentification& info,
                    const CDescriptionMatching::DescriptionMap& map, TTimerThread& worker);
    bool MatchTcp(bool fromNetwork, const TInfoIndentification& info,
                  const CDescriptionMatching::DescriptionMap& map, TTimerThread& worker);
    template <class TEntry> bool Reidentify(std::vector<TEntry>& viewList, int* identifyResult);
    /// Runs a call that talks to the device on the window's device thread (here without a window).
    void RunDeviceCall(const std::function<void()>& call);

    void ApplyRs485NetworkSteps(int index, bool save, DeviceRS485 record);
    void ApplyTcpNetworkSteps(int index, bool save, DeviceTCP record);

    // Bluetooth LE.
    /// What the discovery sequence does to the world, for one call of the worker.
    CBleDiscovery::TOps BleOperations(TTimerThread* worker);
    /// Matches the discovered device with the Bluetooth LE model; its record and tile on a match.
    bool MatchBleDevice(const QString& deviceName, TTimerThread& worker);
    void SetBleBusyCursor(bool busy);

    // Opening.
    void ShowFailureNotice(int textNumber);
    void ShowFailureNoticeText(const QString& text);
    /// Identifies the device at the current connection: whether it is a model other than `expected`.
    bool OtherModelAnswers(const Device& expected);
    /// Says that another device answers where `expected` was found, and that nothing opens.
    void ShowOtherDeviceNotice(const Device& expected);
    /// The program's message with only the positive button.
    void ShowMessage(int textNumber);
    void ShowMessageText(const QString& text);
    /// A saved network that could not be stored or removed (textNumber: %1 its name, %2 why).
    void TellNetworkNotWritten(int textNumber, const QString& name);
    template <class TEntry> void FillRememberedFromTile(TEntry& record, const TFrameDeviceImage* tile);

    TScanHost* mainForm = nullptr;
    std::unique_ptr<TScanHost> m_ownedHost;
    std::shared_ptr<ISerialPortEnumerator> m_enumerator;

    // Workers and their shared flags.
    std::unique_ptr<TTimerThread> usbWorker;
    std::unique_ptr<TTimerThread> bleWorker;
    std::unique_ptr<TTimerThread> tcpWorker;
    std::unique_ptr<TTimerThread> rs485Worker;
    std::atomic<bool> scanIdle{true};
    /// Set while a stop gives up the request in progress: a request given up was not answered, and the
    /// round must not take it for a candidate that did not answer (and pass that candidate by).
    std::atomic<bool> m_roundCut{false};
    bool pagerReady = false;
    uint8_t scanMode = 0;
    bool m_stopping = false;
    /// A device is being opened: the window's event processing during it (the busy overlay) may deliver
    /// another click on a tile, which must neither open a second device nor stop or rebuild anything.
    bool m_opening = false;

    SharedList<Device> descriptionList;
    CDescriptionMatching::DescriptionMap descriptionMap;

    // USB.
    std::vector<SerialPortEntry> serialPorts;
    QStringList portNames;
    uint8_t usbPortIndex = 0;
    uint8_t lastUsbPortCount = 0;
    uint8_t previousUsbPortCount = 0;
    std::vector<DevicesUSB> foundUsbDevices;
    std::map<QString, QString> m_displayNames; // port path to the name the user sees
    // Bluetooth LE.
    std::vector<DeviceBLE> foundBleDevices;
    CBleDiscovery bleSequence;
    std::shared_ptr<BleLink> bleComponent; // the host's component, kept by the sequence's first step
    QPointer<TFrameDeviceImage> bleDeviceTile;
    bool bleBusyCursor = false;
    int usbShownCount = 0;
    int bleShownCount = 0;

    // RS485 and TCP/IP.
    std::vector<DeviceRS485> rememberedRs485Devices;
    std::vector<DeviceTCP> rememberedTcpDevices;
    std::vector<DeviceRS485> savedRs485Networks;
    std::vector<DeviceTCP> savedTcpNetworks;
    std::vector<DeviceRS485> rs485ViewList;
    std::vector<DeviceTCP> tcpViewList;
    std::vector<DeviceRS485> shownRs485Devices;
    std::vector<DeviceTCP> shownTcpDevices;
    std::vector<DeviceRS485> rs485NetworkAddresses;
    std::vector<DeviceTCP> tcpNetworkAddresses;
    std::multimap<int, DeviceRS485> rs485DeviceMap;
    std::multimap<int, DeviceTCP> tcpDeviceMap;
    QStringList rs485NetworkNames;
    QStringList tcpNetworkNames;
    DeviceRS485 currentRs485Network;
    DeviceTCP currentTcpNetwork;
    bool rs485RangeMode = false;
    bool rs485SingleMode = false;
    bool tcpRangeMode = false;
    bool tcpSingleMode = false;
    int rs485FirstAddress = 0;
    int rs485LastAddress = 0;
    int rs485CurrentAddress = 0;
    int tcpFirstAddress = 0;
    int tcpLastAddress = 0;
    int tcpCurrentAddress = 0;
    bool rs485TileRefresh = true;
    bool tcpTileRefresh = true;
    bool rs485ParameterError = false;
    bool tcpParameterError = false;
    int rs485AddressIndex = 0;
    int rs485DeviceIndex = 0;
    int tcpAddressIndex = 0;
    int tcpDeviceIndex = 0;
    bool foundTilesMode = false;
    bool rs485TilesReset = false;
    bool tcpTilesReset = false;
    bool rs485GroupSwitched = false;
    bool tcpGroupSwitched = false;
    bool rs485SingleFound = false;
    bool tcpSingleFound = false;
    int rs485VariantFailures = 0;
    int tcpVariantFailures = 0;
    int currentGroup = 0;
    bool newConnectionFlag = false;

    TPage m_pages[kPageCount];
    QString rs485DevicesPath;
    QString tcpDevicesPath;
    QString rs485ConnectionsPath;
    QString tcpConnectionsPath;
    QString groupsPath;
    std::unique_ptr<CConnectionEditorSession> m_editorSession;
    QString statusText;
};
