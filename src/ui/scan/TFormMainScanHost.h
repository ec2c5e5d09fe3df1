// The main window as the scan screen's host, and the registration that makes the scan screen the
// screen of the main window's scan state. Main thread only.
#pragma once

#include "ui/scan/TScanHost.h"

class TFormMain;

class TFormMainScanHost : public TScanHost
{
public:
    explicit TFormMainScanHost(TFormMain& owner);

    int ScreenState() const override;
    int TargetScreenState() const override;
    void SetOverlayText(const QString& text) override;
    void ShowBusyOverlay(bool on) override;
    bool SetBluetoothEnabled(bool enabled) override;
    std::shared_ptr<BleLink> BluetoothComponent() const override;
    void AddLogLine(const QString& line) override;
    QString SearchText() const override;
    void SetClearFilterVisible(bool visible) override;
    void CountUsage(int position) override;
    void SetCurrentDeviceCopy(const Device& device) override;
    int LoadCompatibleModules(const Device& device) override;
    int ReadExternalModules(Device* device) override;
    void RunDeviceCall(const std::function<void()>& call) override;
    void ShowConfigurationScreen(bool runAfterRead, bool offline, const QString& caption,
                                 bool reachedOverUsb) override;
    void CheckFoundDeviceForSend() override;
    void OpenMonitoringScreen() override;

private:
    TFormMain& m_owner;
};

namespace TScanScreenRegistration {
/// Makes the scan screen the screen of the main window's scan state.
void Register();
} // namespace TScanScreenRegistration
