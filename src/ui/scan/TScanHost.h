// What the scan screen asks of the window that hosts it: its screen state and target, the busy
// overlay, the search box, the usage counters and the screens a found device is handed to. The main
// window implements it; tests give their own. Main thread only, unless a method says otherwise.
#pragma once

#include <functional>
#include <memory>

#include <QtCore/QString>

class BleLink;
class Device;

class TScanHost
{
public:
    TScanHost() = default;
    TScanHost(const TScanHost&) = default;
    TScanHost& operator=(const TScanHost&) = default;
    virtual ~TScanHost() = default;

    /// 0 home, 1 scan, 2 device selection, 4 configuration, 5 ramp/soak, 6 monitoring.
    virtual int ScreenState() const = 0;
    /// What the home action that opened the scan asked for: 4 read a device, 6 monitoring.
    virtual int TargetScreenState() const = 0;
    virtual void SetOverlayText(const QString& text) = 0;
    virtual void ShowBusyOverlay(bool on) = 0;
    /// Switches the window's Bluetooth LE component; false when that failed.
    virtual bool SetBluetoothEnabled(bool enabled) = 0;
    /// The window's Bluetooth LE component while it is switched on; else null.
    virtual std::shared_ptr<BleLink> BluetoothComponent() const = 0;
    /// A line for the log window, as it stands. Any thread.
    virtual void AddLogLine(const QString& line) = 0;
    /// The text of the search box and its clear mark.
    virtual QString SearchText() const = 0;
    virtual void SetClearFilterVisible(bool visible) = 0;
    /// Adds one to the usage counter at `position`.
    virtual void CountUsage(int position) = 0;
    /// The device of the configuration the window holds.
    virtual void SetCurrentDeviceCopy(const Device& device) = 0;
    /// Sizes the modules window's rack from the device and lists its compatible modules; 0.
    virtual int LoadCompatibleModules(const Device& device) = 0;
    /// Reads the plugged modules into the device: 0 all placed, 1 a slot not read, 2 a module unknown.
    /// Talks to the device as RunDeviceCall does.
    virtual int ReadExternalModules(Device* device) = 0;
    /// Runs a call that talks to the device and returns once it has returned: the window's device
    /// thread, the window answering meanwhile with its input held off, so that every request of an
    /// opening and the read that follows share one connection. Here, at once.
    virtual void RunDeviceCall(const std::function<void()>& call) { call(); }
    /// Hand-over of the opened device (the current device and connection).
    virtual void ShowConfigurationScreen(bool runAfterRead, bool offline, const QString& caption,
                                         bool reachedOverUsb) = 0;
    virtual void CheckFoundDeviceForSend() = 0;
    virtual void OpenMonitoringScreen() = 0;
};
