// What the USB HID transport needs of the system: the list of HID devices present and, for one device,
// output reports written and input reports read. hidapi on the machine; a simulated backend in tests.
// hidapi has no arrival or removal events, so the transport polls the list.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

struct THidDeviceInfo
{
    QByteArray path; // the backend's name of the device, opaque
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t releaseNumber = 0;
    QString serialNumber;
    QString productName;
    QString vendorName;
};

/// One opened HID device. Used from one thread at a time.
class THidHandle
{
public:
    virtual ~THidHandle() = default;
    /// One output report: the report id byte, then the report's data. False when the device is gone.
    virtual bool Write(const QByteArray& report) = 0;
    /// Waits up to `timeoutMs` (0: does not wait) for the next input report (its data, without report id).
    /// 1 with a report, 0 when none came, -1 when the device is gone.
    virtual int Read(QByteArray* report, int timeoutMs) = 0;
};

class THidBackend
{
public:
    virtual ~THidBackend() = default;
    virtual QList<THidDeviceInfo> Enumerate() = 0;
    /// Null when the device cannot be opened.
    virtual std::unique_ptr<THidHandle> Open(const QByteArray& path) = 0;
};

/// The system's HID devices through hidapi (hidraw).
std::shared_ptr<THidBackend> CreateHidapiBackend();
