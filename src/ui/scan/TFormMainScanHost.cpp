#include "ui/scan/TFormMainScanHost.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

namespace {
constexpr int kMonitoringState = 6;
} // namespace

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
    const auto* edit = m_owner.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    return edit ? edit->text() : QString();
}

void TFormMainScanHost::SetClearFilterVisible(bool visible)
{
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
    return device != nullptr ? m_owner.ReadExternalModules(*device) : 0;
}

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

void TFormMainScanHost::OpenMonitoringScreen()
{
    m_owner.HostMonitoringScreen(TScreenFrames::Create(kMonitoringState, m_owner));
}

namespace TScanScreenRegistration {
void Register()
{
    TScreenFrames::SetFactory(1, [](TFormMain& owner) -> TScreenFrame* {
        auto* screen = new TFrameDeviceScanScreen(&owner, nullptr);
        screen->SetHost(std::make_unique<TFormMainScanHost>(owner));
        return screen;
    });
}
} // namespace TScanScreenRegistration
