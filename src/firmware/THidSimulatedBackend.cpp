/*
 * Keeps a list of devices in memory and plays the device's side of the HID exchange. An opened
 * handle holds only the backend and a path, so each read and write looks the device up again under
 * the mutex. A write is recorded and then handed to the device's responder, whose replies go
 * through PushInput into the queue that reads drain. Readers sleep on one condition shared by all
 * devices, which PushInput and RemoveDevice wake.
 */
#include "firmware/THidSimulatedBackend.h"

#include <QtCore/QDeadlineTimer>

class THidSimulatedHandle : public THidHandle
{
public:
    THidSimulatedHandle(std::shared_ptr<THidSimulatedBackend> backend, QByteArray path)
        : m_backend(std::move(backend))
        , m_path(std::move(path))
    {
    }
    bool Write(const QByteArray& report) override { return m_backend->WriteTo(m_path, report); }
    int Read(QByteArray* report, int timeoutMs) override
    {
        return m_backend->ReadFrom(m_path, report, timeoutMs);
    }

private:
    std::shared_ptr<THidSimulatedBackend> m_backend;
    QByteArray m_path;
};

// The caller must hold m_mutex and use the pointer only while holding it, since adding a device
// can move the list's elements.
THidSimulatedBackend::Device* THidSimulatedBackend::Find(const QByteArray& path)
{
    for (Device& device : m_devices) {
        if (device.info.path == path && device.present) {
            return &device;
        }
    }
    return nullptr;
}

void THidSimulatedBackend::AddDevice(const THidDeviceInfo& info, Responder responder)
{
    const QMutexLocker locker(&m_mutex);
    m_devices.append({info, std::move(responder), {}, {}, true});
}

void THidSimulatedBackend::RemoveDevice(const QByteArray& path)
{
    const QMutexLocker locker(&m_mutex);
    if (Device* device = Find(path)) {
        device->present = false;
    }
    // Wakes blocked readers so that they look the device up again and return -1 instead of
    // sleeping until their deadline.
    m_inputArrived.wakeAll();
}

void THidSimulatedBackend::PushInput(const QByteArray& path, const QByteArray& report)
{
    const QMutexLocker locker(&m_mutex);
    if (Device* device = Find(path)) {
        device->input.append(report);
    }
    m_inputArrived.wakeAll();
}

QList<QByteArray> THidSimulatedBackend::Written(const QByteArray& path) const
{
    const QMutexLocker locker(&m_mutex);
    for (const Device& device : m_devices) {
        // The present flag is not looked at, so the reports of a removed device can still be read.
        if (device.info.path == path) {
            return device.written;
        }
    }
    return {};
}

int THidSimulatedBackend::EnumerateCount() const
{
    const QMutexLocker locker(&m_mutex);
    return m_enumerations;
}

QList<THidDeviceInfo> THidSimulatedBackend::Enumerate()
{
    const QMutexLocker locker(&m_mutex);
    ++m_enumerations;
    QList<THidDeviceInfo> list;
    for (const Device& device : m_devices) {
        if (device.present) {
            list.append(device.info);
        }
    }
    return list;
}

std::unique_ptr<THidHandle> THidSimulatedBackend::Open(const QByteArray& path)
{
    const QMutexLocker locker(&m_mutex);
    if (Find(path) == nullptr) {
        return nullptr;
    }
    return std::make_unique<THidSimulatedHandle>(shared_from_this(), path);
}

bool THidSimulatedBackend::WriteTo(const QByteArray& path, const QByteArray& report)
{
    Responder responder;
    {
        const QMutexLocker locker(&m_mutex);
        Device* device = Find(path);
        if (device == nullptr) {
            return false;
        }
        device->written.append(report);
        // Copied so that it can run with the mutex released: PushInput locks the same
        // non-recursive mutex, and a responder may call the backend itself.
        responder = device->responder;
    }
    if (responder) {
        const QList<QByteArray> replies = responder(report.mid(1));
        for (const QByteArray& reply : replies) {
            PushInput(path, reply);
        }
    }
    return true;
}

int THidSimulatedBackend::ReadFrom(const QByteArray& path, QByteArray* report, int timeoutMs)
{
    QMutexLocker locker(&m_mutex);
    // One deadline covers the whole call, so wake-ups meant for other devices do not lengthen it.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Looked up afresh in each round, because waiting releases the mutex and the device may be
        // gone by then.
        Device* device = Find(path);
        if (device == nullptr) {
            return -1;
        }
        // Tested before the deadline, so a time-out of 0 still returns a report that is already
        // queued.
        if (!device->input.isEmpty()) {
            *report = device->input.takeFirst();
            return 1;
        }
        if (deadline.hasExpired()) {
            return 0;
        }
        m_inputArrived.wait(&m_mutex, deadline);
    }
}
