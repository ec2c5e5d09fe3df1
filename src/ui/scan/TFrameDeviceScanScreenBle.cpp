// The Bluetooth LE page's worker: the discovery sequence bound to the communication controller, the
// window's Bluetooth LE component and this screen's controls.

#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include "comm/BleLink.h"
#include "comm/BleOperations.h"
#include "comm/CCommunicationController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/scan/TScanHost.h"

namespace CC = CCommunicationController;
namespace DM = CDescriptionMatching;

namespace {
Q_LOGGING_CATEGORY(lcBleScan, "orvalis.ui.scan.ble")
} // namespace

// Each worker round advances the sequence by a single step. The operations are built anew for that
// step because they capture this worker; what must last between rounds stays in bleSequence and
// bleComponent.
void TFrameDeviceScanScreen::BleScanRound(TTimerThread& worker) { bleSequence.Step(BleOperations(&worker)); }

void TFrameDeviceScanScreen::BleScanFinished()
{
    // With no worker, the operations touch the controls directly, a match is refused, no stop is
    // reported and endWorker does nothing.
    bleSequence.Finished(BleOperations(nullptr));
    // A search stopped before its end leaves the busy cursor behind.
    SetBleBusyCursor(false);
}

// The table captures the worker as a plain pointer, so it may only be used while that worker
// exists.
CBleDiscovery::TOps TFrameDeviceScanScreen::BleOperations(TTimerThread* worker)
{
    CBleDiscovery::TOps ops;
    // Screen changes run on the main thread: through the worker's Sync call, or at once when this
    // already is the main thread (the end handler).
    auto onMainThread = [worker](const std::function<void()>& call) {
        if (worker != nullptr) {
            (void)worker->Synchronize(call);
        } else {
            call();
        }
    };

    ops.enableComponent = [this, onMainThread]() {
        // Filled by reference from the main thread, which works because Synchronize blocks until
        // the call has run. It stays null when there is no host or Bluetooth could not be enabled.
        std::shared_ptr<BleLink> component;
        onMainThread([this, &component]() {
            if (mainForm != nullptr && mainForm->SetBluetoothEnabled(true)) {
                component = mainForm->BluetoothComponent();
            }
        });
        // Assigned even when null, so a failed attempt drops the link kept before. enableBluetooth
        // passes this member on and therefore has to come after this operation.
        bleComponent = component;
        return component != nullptr && component->SupportsGattClient();
    };
    ops.enableBluetooth = [this]() { return CC::EnableBluetooth(bleComponent, true); };
    ops.startDiscovery = []() { return CC::StartBluetoothScan(); };
    ops.deviceCount = []() { return CC::GetBluetoothDeviceCount(); };
    ops.deviceName = []() {
        TInfoIndentification info;
        CC::GetBluetoothDeviceName(&info);
        return info.Name;
    };
    ops.nextDevice = []() { CC::NextBluetoothDeviceIndex(); };
    // Derives the Bluetooth LE parameters from the current ones and makes them current. This
    // belongs before match, whose record takes the parameters in force at that moment.
    ops.setParameters = []() {
        CConfigurationController::SetCommunicationParameters(
            CScanRecords::BleScanParameters(CConfigurationController::GetCommunicationParameters()));
    };
    ops.match = [this, worker](const QString& name) {
        return worker != nullptr && MatchBleDevice(name, *worker);
    };
    ops.resetTransport = []() { CC::ResetBluetoothState(); };
    ops.wait = [](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); };
    ops.showStatus = [this, worker, onMainThread](const QString& text) {
        if (worker != nullptr) {
            SyncStatus(*worker, text);
        } else {
            onMainThread([this, text]() {
                statusText = text;
                ShowStatusText();
            });
        }
    };
    ops.showLabel = [this, onMainThread](int textNumber, bool visible) {
        onMainThread([this, textNumber, visible]() {
            if (visible) {
                // The text is looked up only when the label is shown, so a caller that hides it
                // can pass any number.
                lblStatus_ble->setText(CTranslationController::GetText(textNumber));
            }
            lblStatus_ble->setVisible(visible);
        });
    };
    ops.showMatchedTile = [this, onMainThread](bool shown) {
        onMainThread([this, shown]() {
            // The QPointer turns null once the tile is deleted, so a late call after the page was
            // cleared does nothing.
            if (bleDeviceTile) {
                bleDeviceTile->setVisible(shown);
            }
        });
    };
    ops.setPagerEnabled = [this, onMainThread](bool enabled) {
        onMainThread([this, enabled]() { tabPagerScan->setEnabled(enabled); });
    };
    ops.setBusyCursor = [this, onMainThread](bool busy) {
        onMainThread([this, busy]() { SetBleBusyCursor(busy); });
    };
    ops.showNothingFound = [this, onMainThread]() {
        onMainThread([this]() { ShowMessage(CBleDiscovery::kTextNothingFound); });
    };
    ops.log = [this](const QString& line) {
        if (mainForm != nullptr) {
            mainForm->AddLogLine(line);
        }
    };
    ops.endWorker = [worker]() {
        if (worker != nullptr) {
            (void)worker->Stop();
        }
    };
    ops.stopRequested = [worker]() { return worker != nullptr && worker->isInterruptionRequested(); };
    ops.setIdle = [this](bool idle) { scanIdle = idle; };
    return ops;
}

// The first description that passes the Bluetooth LE test wins. The device name plays no part in
// that choice and only goes into the record.
bool TFrameDeviceScanScreen::MatchBleDevice(const QString& deviceName, TTimerThread& worker)
{
    bool matched = false;
    try {
        descriptionMap = DM::BuildDescriptionMap(descriptionList);
        // Makes the first description in key order the current device before the search; an empty
        // map leaves the current device as it was.
        if (!descriptionMap.empty()) {
            (void)CConfigurationController::SetCurrentDevice(*descriptionMap.begin()->second);
        }
        for (const auto& entry : descriptionMap) {
            if (DM::MatchesBleDescription(*entry.second)) {
                // Stored before the tiles are requested, so that the main thread finds the new
                // record in the list.
                foundBleDevices.push_back(CScanRecords::BleRecord(
                    deviceName, *entry.second, CConfigurationController::GetCommunicationParameters()));
                worker.SyncBleTiles();
                matched = true;
                break;
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcBleScan) << "Bluetooth LE match failed:" << error.what();
    }
    // Reached after a match, no match or a caught exception alike, so no descriptions linger until
    // the next call rebuilds the map.
    descriptionMap.clear();
    return matched;
}

void TFrameDeviceScanScreen::SetBleBusyCursor(bool busy)
{
    // Qt stacks override cursors, so each set needs exactly one restore. With this check the calls
    // true, true, false push one cursor and pop one, and the extra false from BleScanFinished
    // cannot pop a cursor set elsewhere.
    if (busy == bleBusyCursor) {
        return;
    }
    bleBusyCursor = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}
