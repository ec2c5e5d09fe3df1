// The scan workers: starting, stopping and restarting the round of each medium, the pauses that let
// a stopped round finish, and the restart a round asks for from its worker thread.
#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>

#include "comm/BleOperations.h"
#include "comm/CCommunicationController.h"
#include "comm/CModBus.h"
#include "comm/CModBusTCP.h"
#include "ui/connections/TGroupMenu.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

Q_LOGGING_CATEGORY(lcScanScreen, "orvalis.ui.scan.TFrameDeviceScanScreen")

namespace {
namespace CC = CCommunicationController;

constexpr int kStopPauseMs = 500;
constexpr int kTabStopPauseMs = 100;
constexpr int kBleStartPauseMs = 900;
constexpr int kPageChangePauseMs = 10;
} // namespace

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
    if (wasRunning) {
        // The round was cut off: its status line named the candidate it was asking, which no one asks now.
        statusText.clear();
        ShowStatusText();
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
    m_roundCut = true;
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
    m_roundCut = false;
    QThread::msleep(kStopPauseMs);
    setEnabled(wasEnabled);
    m_stopping = false;
}

void TFrameDeviceScanScreen::StopThreadsTabChange()
{
    tabPagerScan->setEnabled(false);
    // The request in progress is given up, as for any stop: a device that does not answer would
    // otherwise hold the change of page for all its attempts' waits.
    m_roundCut = true;
    SetAbortFlags(true);
    WaitForScanIdle();
    for (int medium : {kTcp, kRs485, kUsb}) {
        StopWorker(medium, true);
    }
    StopWorker(kBle, false);
    SetAbortFlags(false);
    m_roundCut = false;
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
