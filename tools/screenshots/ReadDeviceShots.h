// The main window on the configuration screen of a device read from the simulated device over TCP.
#pragma once

#include <cstdint>

#include <QtCore/QStringList>

class QWidget;

class DeviceSimulator;
class TFormMain;

/// The main window at home with the model (and the expansion modules, placed in odd slots) served by a
/// simulated device over TCP: the device is current and a rack head's modules are placed in its rack.
TFormMain* ServedDeviceWindow(const QString& productName, const QStringList& modules);
/// The main window with the model (and the expansion modules, placed in odd slots) read from a simulated
/// device and shown on the given page of its configuration screen; mode 1 as reached over USB.
QWidget* ReadDeviceWindow(const QString& productName, const QStringList& modules, int page, uint8_t mode = 0);
/// The simulated device ServedDeviceWindow serves; null before.
DeviceSimulator* ServedSimulator();
/// Releases what ReadDeviceWindow set up; runs after the shot.
void ForgetDevice();
