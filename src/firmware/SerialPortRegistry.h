// The numbering of serial ports shared by the firmware-update library and the main program: ports
// are numbered 1, 2, … and a number maps back to a device path. Without the port-list environment
// variable (BREMIT_ENV_SERIAL_PORTS) the ports are those the system lists, numbered in the order of
// their paths as first seen, and a path keeps its number for the life of the process; with it, the
// ports are the listed paths, numbered by position. Thread-safe.
#pragma once

#include <cstdint>

#include <QtCore/QList>
#include <QtCore/QString>

namespace SerialPortRegistry {
struct TPort
{
    int number = 0;
    QString path;        // device path, e.g. /dev/ttyUSB0
    QString description; // the system's description of the port, may be empty
};

/// Ports present now, in number order. Numbers above 255 are not listed (the interface has 8 bits).
QList<TPort> ListPorts();

/// The device path of a number; empty when the number was never given to a port.
QString PathOf(int number);

/// The number of a path (given one when new); 0 when the path cannot be numbered.
int NumberOf(const QString& path);

/// Forgets the numbers given so far, so that the environment is read again (tests).
void Reset();
} // namespace SerialPortRegistry
