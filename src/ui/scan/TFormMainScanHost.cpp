/*
 * Connects the scan screen to the main form. Most methods pass straight on to the held TFormMain;
 * the search methods look up widgets by object name, and OpenMonitoringScreen runs a whole
 * sequence: stop other users of the line, read the device, show the screen, report failures.
 * Register supplies the factory that builds the scan screen and gives it its host.
 */
#include "ui/scan/TFormMainScanHost.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CDeviceRead.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/scan/TFrameDeviceScanScreen.h"
#include "ui/tools/TFExternalModules.h"

namespace {
// Selects the factory that TScreenFrames::Create uses, so the monitoring screen must be registered
// under the same number.
constexpr int kMonitoringState = 6;
constexpr int kTextMonitoringReadFailed = 2074;
} // namespace

// Keeps only a reference, so the form must outlive this host.
TFormMainScanHost::TFormMainScanHost(TFormMain& owner)
    : m_owner(owner)
{
}

int TFormMainScanHost::ScreenState() const { return m_owner.ScreenState(); }

int TFormMainScanHost::TargetScreenState() const { return m_owner.ScanTarget(); }

void TFormMainScanHost::SetOverlayText(const QString& text) { m_owner.SetOverlayText(text); }

void TFormMainScanHost::ShowBusyOverlay(bool on) { m_owner.ShowBusyOverlay(on); }

bool TFormMainScanHost::SetBluetoothEnabled(bool enabled) { return m_owner.SetBluetoothEnabled(enabled); }

std::shared_ptr<BleLink> TFormMainScanHost::BluetoothComponent() const { return m_owner.BluetoothLE(); }

void TFormMainScanHost::AddLogLine(const QString& line) { m_owner.Log(line); }

QString TFormMainScanHost::SearchText() const
{
    // Found by object name at run time: if the widget is renamed in the form, the code still
    // compiles and the search text is simply empty.
    const auto* edit = m_owner.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    return edit ? edit->text() : QString();
}

void TFormMainScanHost::SetClearFilterVisible(bool visible)
{
    // A form without this label is accepted, and the call then does nothing.
    if (auto* label = m_owner.findChild<QLabel*>(QStringLiteral("lbClearFilter"))) {
        label->setVisible(visible);
    }
}

void TFormMainScanHost::CountUsage(int position) { m_owner.CountUsage(position); }

void TFormMainScanHost::SetCurrentDeviceCopy(const Device& device) { m_owner.SetCurrentDeviceCopy(device); }

int TFormMainScanHost::LoadCompatibleModules(const Device& device)
{
    return m_owner.LoadCompatibleModules(device);
}

int TFormMainScanHost::ReadExternalModules(Device* device)
{
    // The form takes a reference, so a null device is answered here with 0 and nothing is read.
    return device != nullptr ? m_owner.ReadExternalModules(*device) : 0;
}

void TFormMainScanHost::RunDeviceCall(const std::function<void()>& call) { m_owner.RunDeviceCall(call); }

// The form expects the USB flag as a number and before the caption, so the arguments are converted
// and reordered here.
void TFormMainScanHost::ShowConfigurationScreen(bool runAfterRead, bool offline, const QString& caption,
                                                bool reachedOverUsb)
{
    // A device reached over USB may have its firmware updated from the configuration screen.
    m_owner.ShowConfigurationScreen(runAfterRead, offline, reachedOverUsb ? 1 : 0, caption);
}

void TFormMainScanHost::CheckFoundDeviceForSend()
{
    m_owner.CheckFoundDeviceForSend();
}

// The order matters: the scan and any held monitoring screen are told to stop before the device is
// read, and the read has returned before the new screen is created and hosted.
void TFormMainScanHost::OpenMonitoringScreen()
{
    // Nothing else may use the line while the device is read and polled: neither the scan's workers
    // nor a monitoring screen still held.
    if (TScreenFrame* scan = m_owner.DeviceScanScreen()) {
        scan->StopScan();
    }
    if (TScreenFrame* held = m_owner.MonitoringFrame()) {
        held->StopMonitoring(false);
    }
    // Stays as constructed when the device has no rack, because the read below is then skipped and
    // the screen opens directly.
    CDeviceRead::TReadOutcome outcome;
    const Device& device = CConfigurationController::GetCurrentDeviceRef();
    if (device.HasRack()) {
        // The poller relies on these values for what it does not read itself; the hardware set says
        // which inputs and coils the device has.
        (void)m_owner.ReadHardwareVariant();
        // The modules form may not exist; the read then gets an empty rack and an empty module map
        // instead.
        const TFExternalModules* modules = m_owner.FormExternalModules();
        outcome = CDeviceRead::ReadDevice(
            device, modules != nullptr ? modules->Rack() : CSlots(),
            modules != nullptr ? modules->moduleDescriptions : TModuleMap(),
            [this](const QString& line) { m_owner.WriteLog(line); }, CDeviceRead::TReadMode::Monitoring);
    }
    // Reached whatever the read returned, since failures are only reported afterwards.
    m_owner.HostMonitoringScreen(TScreenFrames::Create(kMonitoringState, m_owner));
    if (!outcome.failures.isEmpty()) {
        // The screen opens all the same; the user is told once, without stopping the polling.
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvalis"),
                                    CTranslationController::GetText(kTextMonitoringReadFailed) +
                                        QLatin1Char('\n') + CDeviceRead::DescribeFailures(outcome),
                                    QMessageBox::Ok, &m_owner);
        box->setObjectName(QStringLiteral("monitoringReadFailure"));
        // Nobody keeps a pointer to the box, so it deletes itself when closed; if the form goes
        // first, it deletes the box as its child.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        // Uses show() rather than exec(), which would hold this method until the user answered.
        box->show();
    }
}

namespace TScanScreenRegistration {
// Must run before the scan screen, state 1, is first created.
void Register()
{
    TScreenFrames::SetFactory(1, [](TFormMain& owner) -> TScreenFrame* {
        auto* screen = new TFrameDeviceScanScreen(&owner, nullptr);
        // The screen receives its own host through the unique_ptr, so each screen built here has a
        // separate one, all referring to the same form.
        screen->SetHost(std::make_unique<TFormMainScanHost>(owner));
        return screen;
    });
}
} // namespace TScanScreenRegistration
