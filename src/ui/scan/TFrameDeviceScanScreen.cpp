#include "ui/scan/TFrameDeviceScanScreen.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "comm/BleOperations.h"
#include "comm/CCommunicationController.h"
#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CFilesController.h"
#include "ui/connections/TGroupBar.h"
#include "ui/connections/TGroupMenu.h"
#include "ui/scan/TScanHost.h"

Q_LOGGING_CATEGORY(lcScanScreen, "orvalis.ui.scan.TFrameDeviceScanScreen")

namespace {
namespace CC = CCommunicationController;

constexpr int kStopPauseMs = 500;
constexpr int kTabStopPauseMs = 100;
constexpr int kBleStartPauseMs = 900;
constexpr int kPageChangePauseMs = 10;
constexpr int kFilterDelayMs = 500;
constexpr int kTabHeight = 105;
constexpr int kScrollBoxWidthMargin = 91;
constexpr int kScrollBoxHeightMargin = 14;
constexpr int kScanState = 1;

const char* const kTabCaptions[] = {"USB", "BLUETOOTH", "TCP/IP", "RS485"};
const char* const kWhiteIcons[] = {"50px_white_USB_icon.png", "50px_bluetooth_white_icon.png",
                                   "50px_white_TCP_icon.png", "50px_white_RS485_icon.png"};
const char* const kOrangeIcons[] = {"50px_orange_USB_icon.png", "50px_bluetooth_orange_icon.png",
                                    "50px_orange_TCP_icon.png", "50px_orange_RS485_icon.png"};
const char* const kScrollBoxNames[] = {"pnlUSBDevices", "pnlBLEDevices", "pnlTCPDevices", "pnlRS485Devices"};
const char* const kPageNames[] = {"USBDevices", "BLE_Devices", "TCP_IPDevices", "RS485Devices"};
} // namespace

TFrameDeviceScanScreen::TFrameDeviceScanScreen(QWidget* owner, TScanHost* host,
                                               SharedList<Device> descriptions,
                                               std::shared_ptr<ISerialPortEnumerator> enumerator)
    : TScreenFrame(QStringLiteral("TFrameDeviceScanScreen"), owner)
    , mainForm(host)
    , m_enumerator(enumerator ? std::move(enumerator) : std::make_shared<QtSerialPortEnumerator>())
{
    setObjectName(QStringLiteral("TFrameDeviceScanScreen"));
    const QString folder = CFilesController::GetDevicesFolder();
    rs485DevicesPath = folder + QStringLiteral("RS485_Devices.ini");
    tcpDevicesPath = folder + QStringLiteral("TCP_IP_Devices.ini");
    rs485ConnectionsPath = folder + QStringLiteral("RS485_Connections.ini");
    tcpConnectionsPath = folder + QStringLiteral("TCP_IP_Connections.ini");
    groupsPath = folder + QStringLiteral("Groups.ini");
    BuildControls();
    descriptionList = descriptions ? std::move(descriptions) : CDescriptionsController::GetDeviceList();
    ConnectEditorSession();
    ConnectGroups();
}

void TFrameDeviceScanScreen::ConnectEditorSession()
{
    m_editorSession = std::make_unique<CConnectionEditorSession>(
        CConnectionEditorSession::TPaths{rs485ConnectionsPath, tcpConnectionsPath});
    // The session has stored a scan-type network in its file; the scan takes the record as the active
    // group's target and the saved list from the session.
    m_editorSession->rs485Applied = [this](const DeviceRS485& record) {
        (void)ApplyRs485Network(0, false, record);
        savedRs485Networks = m_editorSession->savedRs485Networks;
    };
    m_editorSession->tcpApplied = [this](const DeviceTCP& record) {
        (void)ApplyTcpNetwork(0, false, record);
        savedTcpNetworks = m_editorSession->savedTcpNetworks;
    };
    m_editorSession->clearDeviceList = [this] {
        SetNewConnectionFlag(m_editorSession->newConnectionFlag);
        ClearDeviceList();
    };
    m_editorSession->startWorker = [this] { StartActivePageWorker(); };
    m_editorSession->presentPorts = [this] { return CSerialPortEnumerator::PresentPortNames(*m_enumerator); };
}

TFrameDeviceScanScreen::~TFrameDeviceScanScreen()
{
    // The main window stops the scan when it closes; a screen destroyed otherwise must not leave a
    // worker calling into it.
    for (int medium : {kTcp, kRs485, kUsb, kBle}) {
        std::unique_ptr<TTimerThread>& worker = Worker(medium);
        if (worker) {
            (void)worker->Stop();
            worker.reset();
        }
    }
}

void TFrameDeviceScanScreen::SetHost(std::unique_ptr<TScanHost> host)
{
    m_ownedHost = std::move(host);
    mainForm = m_ownedHost.get();
}

void TFrameDeviceScanScreen::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tabPagerScan = new QWidget(this);
    tabPagerScan->setObjectName(QStringLiteral("tabPagerScan"));
    auto* pagerLayout = new QHBoxLayout(tabPagerScan);
    pagerLayout->setContentsMargins(0, 0, 0, 0);
    pagerLayout->setSpacing(0);
    auto* tabColumn = new QWidget(tabPagerScan);
    tabColumn->setObjectName(QStringLiteral("pnlScanTabs"));
    tabColumn->setFixedWidth(90);
    tabColumn->setStyleSheet(
        QStringLiteral("QWidget#pnlScanTabs { background: #0070BD; }"
                       "QToolButton { color: #FFFFFF; border: none; font-weight: bold; font-size: 11px; }"
                       "QToolButton:checked { color: #F8961E; }"));
    auto* group = new QButtonGroup(this);
    for (int page = 0; page < kPageCount; ++page) {
        auto* button = new QToolButton(tabColumn);
        button->setObjectName(QStringLiteral("tab") + QString::fromLatin1(kPageNames[page]));
        button->setText(QString::fromLatin1(kTabCaptions[page]));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(50, 50));
        button->setGeometry(4, page * kTabHeight + 4, 84, kTabHeight - 8);
        group->addButton(button, page);
        tabButtons[page] = button;
        connect(button, &QToolButton::clicked, this, [this, page]() {
            if (page != ActivePage()) {
                SetActivePage(page);
            } else {
                tabButtons[page]->setChecked(true);
            }
        });
    }
    pnlSelectedScanPage = new QWidget(tabColumn);
    pnlSelectedScanPage->setObjectName(QStringLiteral("pnlSelectedScanPage"));
    pnlSelectedScanPage->setStyleSheet(QStringLiteral("background: #F8961E;"));
    pnlSelectedScanPage->setGeometry(0, 1, 4, kTabHeight - 2);
    pagerLayout->addWidget(tabColumn);

    // The group bar stands over the pages and is shown with the TCP/IP and RS485 pages only.
    auto* pageColumn = new QWidget(tabPagerScan);
    auto* columnLayout = new QVBoxLayout(pageColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    groupBar =
        new TGroupBar(pageColumn, CDeviceGroups::TGroupFiles{groupsPath, rs485DevicesPath, tcpDevicesPath});
    groupBar->hide();
    pnlTabButtons = groupBar;
    columnLayout->addWidget(groupBar);
    pages = new QStackedWidget(pageColumn);
    columnLayout->addWidget(pages, 1);
    for (int page = 0; page < kPageCount; ++page) {
        auto* pageWidget = new QWidget(pages);
        pageWidget->setObjectName(QString::fromLatin1(kPageNames[page]));
        auto* pageLayout = new QVBoxLayout(pageWidget);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        if (page == kBle) {
            lblStatus_ble = new QLabel(pageWidget);
            lblStatus_ble->setObjectName(QStringLiteral("lblStatus_ble"));
            lblStatus_ble->setWordWrap(true);
            lblStatus_ble->setContentsMargins(10, 10, 10, 10);
            lblStatus_ble->hide();
            pageLayout->addWidget(lblStatus_ble);
        }
        auto* scroll = new QScrollArea(pageWidget);
        scroll->setObjectName(QString::fromLatin1(kScrollBoxNames[page]));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #FFFFFF; }"));
        auto* canvas = new QWidget();
        canvas->setObjectName(QString::fromLatin1(kScrollBoxNames[page]) + QStringLiteral("Canvas"));
        canvas->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
        canvas->resize(800, 0);
        scroll->setWidget(canvas);
        scrollBoxes[page] = scroll;
        scroll->installEventFilter(this);
        scroll->viewport()->installEventFilter(this);
        pageLayout->addWidget(scroll);
        pages->addWidget(pageWidget);
    }
    pagerLayout->addWidget(pageColumn, 1);
    groupMenu = new TGroupMenu(this);
    groupMenu->hide();
    groupMenu->installEventFilter(this);
    layout->addWidget(tabPagerScan, 1);

    pnlStatus = new QWidget(this);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    pnlStatus->setFixedHeight(26);
    pnlStatus->setStyleSheet(QStringLiteral("QWidget#pnlStatus { background: #E5F1F8; }"));
    auto* statusLayout = new QHBoxLayout(pnlStatus);
    statusLayout->setContentsMargins(10, 0, 10, 0);
    lblStatus = new QLabel(pnlStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("color: #0070BD;"));
    statusLayout->addWidget(lblStatus, 1);
    layout->addWidget(pnlStatus);

    timerFilter = new QTimer(this);
    timerFilter->setSingleShot(false);
    timerFilter->setInterval(kFilterDelayMs);
    connect(timerFilter, &QTimer::timeout, this, &TFrameDeviceScanScreen::timerFilterTimer);

    tabButtons[kUsb]->setChecked(true);
    UpdateTabIcons(kUsb);
}

void TFrameDeviceScanScreen::UpdateTabIcons(int selected)
{
    for (int page = 0; page < kPageCount; ++page) {
        const QString name = QString::fromLatin1(page == selected ? kOrangeIcons[page] : kWhiteIcons[page]);
        const QString path = CScanPictures::PicturePath(name);
        tabButtons[page]->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
        tabButtons[page]->setChecked(page == selected);
    }
    pnlSelectedScanPage->move(0, selected * kTabHeight + 1);
}

void TFrameDeviceScanScreen::ResizeScrollBoxes()
{
    // The scroll boxes follow the page through the layouts; their canvases and rows take the width.
    for (int page = 0; page < kPageCount; ++page) {
        FitCanvas(page);
    }
}

void TFrameDeviceScanScreen::resizeEvent(QResizeEvent* event)
{
    TScreenFrame::resizeEvent(event);
    ResizeScrollBoxes();
}

void TFrameDeviceScanScreen::changeEvent(QEvent* event)
{
    TScreenFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        TranslateCaptions();
    }
}

void TFrameDeviceScanScreen::TranslateCaptions() { groupBar->TranslateCaptions(); }

bool TFrameDeviceScanScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (groupMenu != nullptr && groupMenu->isVisible()) {
        if (event->type() == QEvent::MouseButtonPress && watched != groupMenu) {
            // Presses on rows and on the canvas reach the viewport; those on a tile's picture are
            // consumed by the tile.
            HideGroupMenu();
        } else if (event->type() == QEvent::Leave) {
            HideGroupMenuUnlessHovered();
        }
    }
    return TScreenFrame::eventFilter(watched, event);
}

void TFrameDeviceScanScreen::HideGroupMenuUnlessHovered()
{
    QTimer::singleShot(0, this, [this] {
        if (!groupMenu->underMouse() && !scrollBoxes[ActivePage()]->underMouse()) {
            HideGroupMenu();
        }
    });
}

int TFrameDeviceScanScreen::ActivePage() const { return pages->currentIndex(); }

void TFrameDeviceScanScreen::SetActivePage(int page)
{
    if (page < 0 || page >= kPageCount || page == ActivePage()) {
        return;
    }
    tabPagerScanChanging(ActivePage(), page);
}

void TFrameDeviceScanScreen::OpenConnectionEditor(int medium)
{
    if (medium != kTcp && medium != kRs485) {
        return;
    }
    m_editorSession->OpenConnectionEditor(this, medium, groupBar->GroupNames());
}

void TFrameDeviceScanScreen::StartActivePageWorker()
{
    switch (ActivePage()) {
    case kUsb:
        (void)StartUsbScan();
        break;
    case kBle:
        (void)StartBleScan();
        break;
    case kTcp:
        (void)StartTcpScan();
        break;
    case kRs485:
        (void)StartRs485Scan();
        break;
    default:
        break;
    }
}

int TFrameDeviceScanScreen::TileScreenState() const
{
    return mainForm ? mainForm->ScreenState() : kScanState;
}

// Workers -------------------------------------------------------------------------------------------

std::unique_ptr<TTimerThread>& TFrameDeviceScanScreen::Worker(int medium)
{
    switch (medium) {
    case kUsb:
        return usbWorker;
    case kBle:
        return bleWorker;
    case kTcp:
        return tcpWorker;
    default:
        return rs485Worker;
    }
}

bool TFrameDeviceScanScreen::IsWorkerRunning(int medium) const
{
    const std::unique_ptr<TTimerThread>& worker = const_cast<TFrameDeviceScanScreen*>(this)->Worker(medium);
    return worker && worker->IsRunning();
}

bool TFrameDeviceScanScreen::StartWorker(int medium, void (TFrameDeviceScanScreen::*round)(TTimerThread&),
                                         void (TFrameDeviceScanScreen::*finished)())
{
    std::unique_ptr<TTimerThread>& worker = Worker(medium);
    if (worker) {
        // Only a stopped worker is replaced; a running one stays the page's worker.
        if (worker->IsRunning()) {
            return true;
        }
        // Its end handler runs before the new worker starts, never beside it.
        worker->RunFinishedHandler();
        worker.reset();
    }
    try {
        worker = std::make_unique<TTimerThread>(true, this, 0);
        worker->SetCallback([this, round](TTimerThread& thread) { (this->*round)(thread); });
        if (finished != nullptr) {
            worker->SetFinishedHandler(this, [this, finished]() { (this->*finished)(); });
        }
        worker->Start();
    } catch (const std::exception& error) {
        qCWarning(lcScanScreen) << "scan worker not created:" << error.what();
        worker.reset();
        return false;
    }
    return true;
}

bool TFrameDeviceScanScreen::StartUsbScan()
{
    return StartWorker(kUsb, &TFrameDeviceScanScreen::UsbScanRound);
}

bool TFrameDeviceScanScreen::StartBleScan()
{
    return StartWorker(kBle, &TFrameDeviceScanScreen::BleScanRound, &TFrameDeviceScanScreen::BleScanFinished);
}

bool TFrameDeviceScanScreen::StartTcpScan()
{
    return StartWorker(kTcp, &TFrameDeviceScanScreen::TcpScanRound);
}

bool TFrameDeviceScanScreen::StartRs485Scan()
{
    return StartWorker(kRs485, &TFrameDeviceScanScreen::Rs485ScanRound);
}

void TFrameDeviceScanScreen::SetAbortFlags(bool abort)
{
    // Both transports: the protocol type may change between setting and clearing the flag.
    CC::GetModBus().SetAbortFlag(abort);
    CC::GetModBusTCP().SetAbortFlag(abort);
}

void TFrameDeviceScanScreen::PumpEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

void TFrameDeviceScanScreen::WaitForScanIdle()
{
    if (!scanIdle) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        while (!scanIdle) {
            // Serves the Sync calls of the round in progress while it finishes.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
            QThread::msleep(2);
        }
        QApplication::restoreOverrideCursor();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrameDeviceScanScreen::StopWorker(int medium, bool pauseAfter)
{
    // Taken out of its member first: whatever runs while this waits (a queued call) sees no worker.
    std::unique_ptr<TTimerThread> worker = std::move(Worker(medium));
    if (!worker) {
        return;
    }
    const bool wasRunning = worker->IsRunning();
    (void)worker->Stop();
    while (!worker->isFinished()) {
        // A worker blocked in a Sync call needs the main thread to serve it before it can end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        (void)worker->wait(2);
    }
    worker->RunFinishedHandler();
    worker.reset();
    if (wasRunning && pauseAfter) {
        PumpEventsFor(kTabStopPauseMs);
        tabPagerScan->setEnabled(true);
    }
}

void TFrameDeviceScanScreen::StopScan()
{
    if (m_stopping || m_opening) {
        return; // an opening runs with every worker stopped
    }
    m_stopping = true;
    // No user action reaches the screen while the workers wind down.
    const bool wasEnabled = isEnabled();
    setEnabled(false);
    SetAbortFlags(true);
    WaitForScanIdle();
    const bool bleRan = static_cast<bool>(bleWorker);
    for (int medium : {kTcp, kRs485, kUsb, kBle}) {
        StopWorker(medium, false);
    }
    if (bleRan && mainForm) {
        mainForm->ShowBusyOverlay(false);
        mainForm->SetOverlayText(QString());
    }
    SetAbortFlags(false);
    QThread::msleep(kStopPauseMs);
    setEnabled(wasEnabled);
    m_stopping = false;
}

void TFrameDeviceScanScreen::StopThreadsTabChange()
{
    tabPagerScan->setEnabled(false);
    WaitForScanIdle();
    for (int medium : {kTcp, kRs485, kUsb}) {
        StopWorker(medium, true);
    }
    StopWorker(kBle, false);
    if (ActivePage() == kBle) {
        PumpEventsFor(kTabStopPauseMs);
        tabPagerScan->setEnabled(true);
    }
    tabPagerScan->setEnabled(true);
    QThread::msleep(kStopPauseMs);
}

void TFrameDeviceScanScreen::tabPagerScanChanging(int leaving, int showing)
{
    (void)leaving;
    pagerReady = false;
    StopThreadsTabChange();
    pages->setCurrentIndex(showing);
    UpdateTabIcons(showing);
    pnlTabButtons->setVisible(showing == kTcp || showing == kRs485);
    switch (showing) {
    case kUsb:
        (void)StartUsbScan();
        break;
    case kBle:
        RestartBleRound();
        break;
    case kTcp:
        tcpParameterError = false;
        tcpTileRefresh = false;
        tcpRangeMode = false;
        tcpSingleMode = false;
        tcpAddressIndex = 0;
        (void)StartTcpScan();
        break;
    case kRs485:
        rs485ParameterError = false;
        rs485TileRefresh = false;
        if (rs485RangeMode) {
            ClearRs485Tiles();
            rs485CurrentAddress = rs485FirstAddress - 1;
        }
        if (rs485SingleMode) {
            ClearRs485Tiles();
            (void)ApplyRs485Network(0, false, currentRs485Network);
        }
        (void)StartRs485Scan();
        break;
    default:
        break;
    }
    groupMenu->hide();
    QThread::msleep(kPageChangePauseMs);
    pagerReady = true;
}

// Restart and status ----------------------------------------------------------------------------------

void TFrameDeviceScanScreen::btnRestartClick()
{
    StopScan();
    switch (ActivePage()) {
    case kUsb:
        ClearPage(kUsb);
        portNames.clear();
        foundUsbDevices.clear();
        usbPortIndex = 0;
        usbShownCount = 0;
        (void)StartUsbScan();
        break;
    case kBle:
        RestartBleRound();
        break;
    case kTcp:
        if (!tcpSingleMode) {
            ResetTcpRound();
            tcpTileRefresh = false;
        }
        if (tcpRangeMode || tcpSingleMode) {
            ClearTcpTiles();
            (void)ApplyTcpNetwork(0, false, currentTcpNetwork);
        }
        (void)StartTcpScan();
        break;
    case kRs485:
        if (rs485RangeMode) {
            ResetRs485Round();
            rs485TileRefresh = false;
        }
        ClearRs485Tiles();
        (void)StartRs485Scan();
        break;
    default:
        break;
    }
}

void TFrameDeviceScanScreen::RestartBleRound()
{
    bleSequence.SetMatched(false);
    if (mainForm) {
        (void)mainForm->SetBluetoothEnabled(false);
    }
    CC::ResetBluetoothDeviceIndex();
    lblStatus_ble->hide();
    ClearPage(kBle);
    foundBleDevices.clear();
    bleShownCount = 0;
    PumpEventsFor(kBleStartPauseMs);
    (void)StartBleScan();
}

void TFrameDeviceScanScreen::ResetTcpRound()
{
    ClearPage(kTcp);
    shownTcpDevices.clear();
    tcpViewList.clear();
    tcpAddressIndex = 0;
    tcpDeviceIndex = 0;
    tcpCurrentAddress = 0;
    tcpParameterError = false;
    tcpTilesReset = false;
    tcpSingleFound = false;
}

void TFrameDeviceScanScreen::ResetRs485Round()
{
    ClearPage(kRs485);
    shownRs485Devices.clear();
    rs485ViewList.clear();
    rs485AddressIndex = 0;
    rs485DeviceIndex = 0;
    rs485CurrentAddress = 0;
    rs485ParameterError = false;
    rs485TilesReset = false;
    rs485SingleFound = false;
}

void TFrameDeviceScanScreen::RequestRestartFromWorker(TTimerThread& worker)
{
    // Served after this round has returned: the restart stops this very worker and waits for it.
    QPointer<TFrameDeviceScanScreen> screen(this);
    const TTimerThread* requester = &worker;
    (void)worker.Stop();
    QMetaObject::invokeMethod(
        this,
        [screen, requester]() {
            // A request of a worker that has been stopped and released meanwhile (a page change, another
            // restart) is stale: what stopped it has already decided what runs next.
            if (screen && screen->usbWorker.get() == requester) {
                screen->btnRestartClick();
            }
        },
        Qt::QueuedConnection);
}

void TFrameDeviceScanScreen::ShowStatusText()
{
    lblStatus->setText(statusText);
    lblStatus->repaint();
}

QString TFrameDeviceScanScreen::StatusText() const { return lblStatus->text(); }

// Search filter -----------------------------------------------------------------------------------------

void TFrameDeviceScanScreen::edtSearchChange()
{
    if (mainForm) {
        mainForm->SetClearFilterVisible(!mainForm->SearchText().isEmpty());
    }
    timerFilter->stop();
    timerFilter->start();
}

void TFrameDeviceScanScreen::edtSearchChange(const QString& text)
{
    (void)text; // the filter reads the search box itself when it runs
    edtSearchChange();
}

void TFrameDeviceScanScreen::timerFilterTimer()
{
    timerFilter->stop();
    RelayoutTiles();
}

bool TFrameDeviceScanScreen::PassesFilter(const QString& searchText, const QString& tileText)
{
    if (searchText.isEmpty()) {
        return true;
    }
    QString filter = QLocale().toUpper(searchText);
    filter.remove(QLatin1Char(' '));
    QString text = QLocale().toUpper(tileText);
    text.remove(QLatin1Char(' '));
    // An empty filter (a text of blanks only) occurs in no tile text, as an empty tile text holds none.
    return !filter.isEmpty() && text.contains(filter);
}

void TFrameDeviceScanScreen::ApplySearchFilter(int medium, int tilePosition)
{
    const std::vector<TFrameDeviceImage*>& tiles = m_pages[medium].tiles;
    if (tilePosition < 0 || tilePosition >= static_cast<int>(tiles.size())) {
        return;
    }
    TFrameDeviceImage* tile = tiles[static_cast<size_t>(tilePosition)];
    const QString search = mainForm ? mainForm->SearchText() : QString();
    QString tileText = tile->Title();
    if (medium == kTcp || medium == kRs485) {
        tileText += QLatin1Char(' ') + tile->BottomText() + QLatin1Char(' ') + tile->groupName +
                    QLatin1Char(' ') + tile->ButtonText();
    }
    tile->setVisible(PassesFilter(search, tileText));
}
