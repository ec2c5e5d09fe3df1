// A HID backend of simulated devices, for tests: devices can be added and removed at any time, and
// each answers the output reports written to it through a responder. Thread-safe.
#pragma once

#include <functional>

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include "firmware/THidBackend.h"

class THidSimulatedBackend : public THidBackend, public std::enable_shared_from_this<THidSimulatedBackend>
{
public:
    /// Gets each output report's data (without report id) and returns the input reports to queue.
    using Responder = std::function<QList<QByteArray>(const QByteArray& report)>;

    void AddDevice(const THidDeviceInfo& info, Responder responder = {});
    void RemoveDevice(const QByteArray& path);
    /// Queues an input report as if the device had sent it unasked.
    void PushInput(const QByteArray& path, const QByteArray& report);
    /// Output reports written to the device (with report id), in order.
    QList<QByteArray> Written(const QByteArray& path) const;
    /// How many times the device list was read.
    int EnumerateCount() const;

    QList<THidDeviceInfo> Enumerate() override;
    std::unique_ptr<THidHandle> Open(const QByteArray& path) override;

private:
    friend class THidSimulatedHandle;
    struct Device
    {
        THidDeviceInfo info;
        Responder responder;
        QList<QByteArray> input;
        QList<QByteArray> written;
        bool present = true;
    };
    bool WriteTo(const QByteArray& path, const QByteArray& report);
    int ReadFrom(const QByteArray& path, QByteArray* report, int timeoutMs);
    Device* Find(const QByteArray& path);

    mutable QMutex m_mutex;
    QWaitCondition m_inputArrived;
    QList<Device> m_devices;
    int m_enumerations = 0;
};
