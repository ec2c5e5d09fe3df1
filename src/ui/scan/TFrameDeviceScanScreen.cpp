/*
 * Builds the scan screen's four pages, one for each medium, and ties them to the scan workers and
 * the connection editor. A page number serves as tab button id, stack index and index into the
 * name and icon tables, so all of these share one order. A tab click runs through SetActivePage
 * into tabPagerScanChanging, while StartActivePageWorker starts the scan that fits the page shown.
 * The editor session reports back through callbacks that apply a network, clear the list or
 * restart the worker. The constructor needs its order: file paths first, then the controls and the
 * session that use them.
 */
#include "ui/scan/TFrameDeviceScanScreen.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "model/readers/CDescriptionsController.h"
#include "services/CFilesController.h"
#include "ui/connections/TGroupBar.h"
#include "ui/connections/TGroupMenu.h"
#include "ui/scan/TScanHost.h"

namespace {
// The interval of timerFilter, in milliseconds.
constexpr int kFilterDelayMs = 500;
constexpr int kTabHeight = 105;
constexpr int kScanState = 1;

// The tables below are indexed by page number and must each have an entry for every page, in the
// same order: USB, Bluetooth, TCP/IP, RS485.
const char* const kTabCaptions[] = {"USB", "BLUETOOTH", "TCP/IP", "RS485"};
const char* const kWhiteIcons[] = {"50px_white_USB_icon.png", "50px_bluetooth_white_icon.png",
                                   "50px_white_TCP_icon.png", "50px_white_RS485_icon.png"};
const char* const kOrangeIcons[] = {"50px_orange_USB_icon.png", "50px_bluetooth_orange_icon.png",
                                    "50px_orange_TCP_icon.png", "50px_orange_RS485_icon.png"};
const char* const kScrollBoxNames[] = {"pnlUSBDevices", "pnlBLEDevices", "pnlTCPDevices", "pnlRS485Devices"};
const char* const kPageNames[] = {"USBDevices", "BLE_Devices", "TCP_IPDevices", "RS485Devices"};
} // namespace

// The host passed here is not owned and must outlive its use by the screen; SetHost is the way to
// hand over an owned one. A null enumerator or description list is replaced by the system's ports
// and the controller's device list.
TFrameDeviceScanScreen::TFrameDeviceScanScreen(QWidget* owner, TScanHost* host,
                                               SharedList<Device> descriptions,
                                               std::shared_ptr<ISerialPortEnumerator> enumerator)
    : TScreenFrame(QStringLiteral("TFrameDeviceScanScreen"), owner)
    , mainForm(host)
    , m_enumerator(enumerator ? std::move(enumerator) : std::make_shared<QtSerialPortEnumerator>())
{
    setObjectName(QStringLiteral("TFrameDeviceScanScreen"));
    const QString folder = CFilesController::GetDevicesFolder();
    // File names are appended directly, so the folder must end with a separator. The paths are set
    // before BuildControls because the group bar is created with three of them.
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

// Creates the session and its callbacks. It has to run before OpenConnectionEditor, which uses the
// session without a null test. The callbacks capture this screen, which owns the session.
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
        // The flag is taken over first, so that ClearDeviceList already runs with the session's
        // value.
        SetNewConnectionFlag(m_editorSession->newConnectionFlag);
        ClearDeviceList();
    };
    // The worker is chosen by the page shown when the session calls, not by the page at the time
    // of this assignment.
    m_editorSession->startWorker = [this] { StartActivePageWorker(); };
    // The ports are read each time the session asks, so the editor can offer ones plugged in after
    // the screen was built.
    m_editorSession->presentPorts = [this] { return CSerialPortEnumerator::PresentPortNames(*m_enumerator); };
}

TFrameDeviceScanScreen::~TFrameDeviceScanScreen()
{
    // The main window stops the scan when it closes; a screen destroyed otherwise must not leave a
    // worker calling into it.
    for (int medium : {kTcp, kRs485, kUsb, kBle}) {
        // A reference to the owning pointer, so the reset below empties the screen's own member. A
        // null pointer means there is no worker for that medium. Stop comes first, while the
        // worker object still exists.
        std::unique_ptr<TTimerThread>& worker = Worker(medium);
        if (worker) {
            (void)worker->Stop();
            worker.reset();
        }
    }
}

// Takes ownership. The assignment destroys a host owned earlier, so mainForm is pointed at the new
// one straight away. A null host is allowed as far as TileScreenState goes, which then reports the
// scan state.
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
    // The column has no layout: buttons and marker are placed by hand from kTabHeight. Each button
    // leaves 4 pixels at the left for the marker; the RS485 button, page 3, starts at y 3 * 105 +
    // 4 = 319.
    tabColumn->setFixedWidth(90);
    tabColumn->setStyleSheet(
        QStringLiteral("QWidget#pnlScanTabs { background: #0070BD; }"
                       "QToolButton { color: #FFFFFF; border: none; font-weight: bold; font-size: 11px; }"
                       "QToolButton:checked { color: #F8961E; }"));
    // The group is exclusive by default, so one tab at a time is checked, and each button's id is
    // its page number.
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
            // A click on the tab already shown only keeps it checked and does not go through the
            // page change again.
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
    // A second pointer to the same widget, not a separate panel.
    pnlTabButtons = groupBar;
    columnLayout->addWidget(groupBar);
    pages = new QStackedWidget(pageColumn);
    columnLayout->addWidget(pages, 1);
    // Pages are added in ascending order, so the stack's index equals the page number. ActivePage
    // returns that index directly.
    for (int page = 0; page < kPageCount; ++page) {
        auto* pageWidget = new QWidget(pages);
        pageWidget->setObjectName(QString::fromLatin1(kPageNames[page]));
        auto* pageLayout = new QVBoxLayout(pageWidget);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // The Bluetooth page alone has a status line of its own above its tiles; it stays hidden
        // until there is something to tell.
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
        // The canvas keeps the size it is given instead of following the viewport, so FitCanvas
        // has to adjust it whenever the width changes.
        scroll->setWidgetResizable(false);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: #FFFFFF; }"));
        // Created without a parent because setWidget makes the scroll area its owner. Its height
        // starts at 0, as there are no rows yet.
        auto* canvas = new QWidget();
        canvas->setObjectName(QString::fromLatin1(kScrollBoxNames[page]) + QStringLiteral("Canvas"));
        canvas->setStyleSheet(QStringLiteral("background: #FFFFFF;"));
        canvas->resize(800, 0);
        scroll->setWidget(canvas);
        scrollBoxes[page] = scroll;
        // The filter goes on both: mouse presses arrive at the viewport, while the pointer's
        // leaving can be reported for either. Both serve to close the group menu.
        scroll->installEventFilter(this);
        scroll->viewport()->installEventFilter(this);
        pageLayout->addWidget(scroll);
        pages->addWidget(pageWidget);
    }
    pagerLayout->addWidget(pageColumn, 1);
    // A child of the screen outside any layout, so it can float over the pages. It is created
    // after tabPagerScan and therefore stacks above it.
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
    // A repeating timer: once started, it fires every 500 ms until it is stopped. It is not
    // started here.
    timerFilter->setSingleShot(false);
    timerFilter->setInterval(kFilterDelayMs);
    connect(timerFilter, &QTimer::timeout, this, &TFrameDeviceScanScreen::timerFilterTimer);

    // Sets the look of the first tab directly, because SetActivePage ignores a page that is
    // already current. No scan starts at this point.
    tabButtons[kUsb]->setChecked(true);
    UpdateTabIcons(kUsb);
}

void TFrameDeviceScanScreen::UpdateTabIcons(int selected)
{
    for (int page = 0; page < kPageCount; ++page) {
        const QString name = QString::fromLatin1(page == selected ? kOrangeIcons[page] : kWhiteIcons[page]);
        const QString path = CScanPictures::PicturePath(name);
        tabButtons[page]->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
        // Checking a button from code emits no clicked signal, so this cannot trigger another page
        // change.
        tabButtons[page]->setChecked(page == selected);
    }
    // The marker fills its slot of 105 less one pixel at each end; for page 2 it moves to y 2 *
    // 105 + 1 = 211.
    pnlSelectedScanPage->move(0, selected * kTabHeight + 1);
}

void TFrameDeviceScanScreen::ResizeScrollBoxes()
{
    // The scroll boxes follow the page through the layouts; their canvases and rows take the width.
    for (int page = 0; page < kPageCount; ++page) {
        // Hidden pages are fitted as well, so a page has the right width when it is switched to.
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
    // A language change reaches the group bar through TranslateCaptions; the tab captions are
    // fixed names and stay as they are.
    if (event->type() == QEvent::LanguageChange) {
        TranslateCaptions();
    }
}

void TFrameDeviceScanScreen::TranslateCaptions() { groupBar->TranslateCaptions(); }

// Closes the open group menu on a press elsewhere or when the pointer leaves. It does not consume
// the event itself but hands it to the base class, so the press still has its usual effect.
bool TFrameDeviceScanScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll boxes get their filter before groupMenu is created in BuildControls, hence the
    // null test.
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
    // Leave arrives before the widget being entered is marked as under the mouse, so the test
    // waits for the next turn of the event loop. Going from the tiles onto the menu thus keeps it
    // open. With `this` as context, the call is dropped if the screen is destroyed meanwhile.
    QTimer::singleShot(0, this, [this] {
        if (!groupMenu->underMouse() && !scrollBoxes[ActivePage()]->underMouse()) {
            HideGroupMenu();
        }
    });
}

int TFrameDeviceScanScreen::ActivePage() const { return pages->currentIndex(); }

// Ignores a page outside 0 to kPageCount - 1 and the page already shown. The switch itself is left
// to tabPagerScanChanging, which gets the old and the new page.
void TFrameDeviceScanScreen::SetActivePage(int page)
{
    if (page < 0 || page >= kPageCount || page == ActivePage()) {
        return;
    }
    tabPagerScanChanging(ActivePage(), page);
}

void TFrameDeviceScanScreen::OpenConnectionEditor(int medium)
{
    // Only TCP and RS485 networks can be edited; other media are ignored. The group names are read
    // at each opening, so the editor offers the bar's current ones.
    if (medium != kTcp && medium != kRs485) {
        return;
    }
    m_editorSession->OpenConnectionEditor(this, medium, groupBar->GroupNames());
}

// Starts one worker, the one for the visible page, and drops the result of the start. Any other
// page number, such as -1 from an empty stack, starts nothing.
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
    // Without a host, tiles behave as in the scan state, so a left click still stops the scan and
    // opens devices.
    return mainForm ? mainForm->ScreenState() : kScanState;
}
