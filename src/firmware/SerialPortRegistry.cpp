/*
 * Gives serial ports small numbers that stay the same while the process runs, until Reset. The
 * numbers come either from a colon-separated list in an environment variable or, when that is
 * blank, from the order in which system ports are first seen. Both cases share one path list,
 * where a port's position gives its number. The public functions take the mutex and load the list
 * before using it; the helpers ending in Locked expect the mutex to be held.
 */
#include "firmware/SerialPortRegistry.h"

#include <algorithm>

#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtSerialPort/QSerialPortInfo>

#include "firmware/BremitDll.h"

namespace SerialPortRegistry {
namespace {
constexpr int kMaxNumber = 255;

QMutex s_mutex;
bool s_loaded = false;
bool s_fromEnvironment = false;
QStringList s_paths; // number n is s_paths[n - 1]

// The variable is read once; later changes to it have no effect until Reset.
void LoadLocked()
{
    if (s_loaded) {
        return;
    }
    s_loaded = true;
    const QString list = qEnvironmentVariable(BREMIT_ENV_SERIAL_PORTS);
    s_fromEnvironment = !list.trimmed().isEmpty();
    s_paths.clear();
    if (s_fromEnvironment) {
        for (const QString& path : list.split(QLatin1Char(':'))) {
            // Empty entries keep their position, so the numbers of the others do not move.
            s_paths.append(path.trimmed());
        }
    }
}

// Paths are only appended, so an unplugged port gets its old number when it returns. With a list
// from the environment nothing is added, and an unknown path gives 0.
int NumberOfLocked(const QString& path)
{
    const qsizetype index = s_paths.indexOf(path);
    if (index >= 0) {
        return static_cast<int>(index) + 1;
    }
    if (s_fromEnvironment || path.isEmpty()) {
        return 0;
    }
    s_paths.append(path);
    return static_cast<int>(s_paths.size());
}

/// The ports the system lists now, each numbered.
QList<TPort> SystemPortsLocked()
{
    // Sorting by path first makes new numbers independent of the order in which the system reports
    // the ports.
    QList<QSerialPortInfo> present = QSerialPortInfo::availablePorts();
    std::sort(present.begin(), present.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        return a.systemLocation() < b.systemLocation();
    });
    QList<TPort> ports;
    for (const QSerialPortInfo& info : present) {
        const int number = NumberOfLocked(info.systemLocation());
        if (number > 0 && number <= kMaxNumber) {
            ports.append({number, info.systemLocation(), info.description()});
        }
    }
    // Path order and number order can differ: if ttyUSB0 was seen first it is 1, and a ttyACM0
    // plugged in later is 2 although its path sorts first.
    std::sort(ports.begin(), ports.end(), [](const TPort& a, const TPort& b) { return a.number < b.number; });
    return ports;
}
} // namespace

QList<TPort> ListPorts()
{
    QList<TPort> ports;
    const QMutexLocker locker(&s_mutex);
    LoadLocked();
    if (s_fromEnvironment) {
        // A list "/dev/a::/dev/b" gives numbers 1 and 3; position 2 is skipped, as is a path that
        // does not exist at the moment.
        for (qsizetype i = 0; i < s_paths.size() && i < kMaxNumber; ++i) {
            if (!s_paths.at(i).isEmpty() && QFileInfo::exists(s_paths.at(i))) {
                ports.append(
                    {static_cast<int>(i) + 1, s_paths.at(i), QStringLiteral("Simulated serial port")});
            }
        }
        return ports;
    }
    return SystemPortsLocked();
}

QString PathOf(int number)
{
    const QMutexLocker locker(&s_mutex);
    LoadLocked();
    if (!s_fromEnvironment && number > s_paths.size()) {
        SystemPortsLocked(); // a number handed out by another listing of the same ports
    }
    if (number < 1 || number > s_paths.size()) {
        return {};
    }
    return s_paths.at(number - 1);
}

int NumberOf(const QString& path)
{
    const QMutexLocker locker(&s_mutex);
    LoadLocked();
    return NumberOfLocked(path);
}

void Reset()
{
    // Numbering starts over after this, so a number obtained earlier may then name another port.
    const QMutexLocker locker(&s_mutex);
    s_loaded = false;
    s_fromEnvironment = false;
    s_paths.clear();
}
} // namespace SerialPortRegistry
