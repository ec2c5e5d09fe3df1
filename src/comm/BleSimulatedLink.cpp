/*
 * Plays the part of a Bluetooth LE radio with one worker thread and a job queue. Callers queue
 * jobs under m_mutex; Run takes them one at a time and runs them with the mutex released, so that
 * a receiver can call back into the link. A session goes in the order DiscoverServices, whose job
 * sets m_connected, then SetCharacteristicNotification, then WriteCharacteristic, whose job asks
 * the responder and queues the reply. Replies and notifications check the connection when they
 * run, not when they are queued.
 */
#include "comm/BleSimulatedLink.h"

#include <algorithm>

#include "comm/BleFrame.h"
#include "comm/CModBusBLE.h"
#include "comm/ModbusFrame.h"

BleSimulatedLink::BleSimulatedLink()
    : m_thread([this] { Run(); })
{
}

BleSimulatedLink::~BleSimulatedLink()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // The lock is released by now; Run needs the mutex to wake, so joining while holding it would
    // hang. A job already running is finished, jobs still queued are dropped.
    m_thread.join();
}

BleSimulatedDevice BleSimulatedLink::ModbusDevice(const QString& id, const QString& name,
                                                  TBleFrameResponder responder)
{
    BleSimulatedDevice device;
    device.id = id;
    device.name = name;
    device.completeLocalName = QByteArray(kBleAdvertisedName);
    device.paired = true;
    device.services = {BleService{QBluetoothUuid(QLatin1String(kBleServiceUuid)),
                                  {QBluetoothUuid(QLatin1String(kBleCharacteristicUuid))}}};
    device.responder = std::move(responder);
    return device;
}

// The frame holds the start byte at 0, the sequence number at 1, the body length at 4 and the body
// from 5. For a body of 6 bytes the slave gets 8, with the CRC; if it answers with 9, the 7 before
// the CRC are wrapped.
TBleFrameResponder BleSimulatedLink::RtuSlave(TRtuResponder slave)
{
    return [slave = std::move(slave)](const QByteArray& written) -> QByteArray {
        constexpr int kLengthAt = 4;
        constexpr int kBodyAt = 5;
        if (written.size() < kBodyAt || static_cast<uint8_t>(written.at(0)) != kBleFrameStart) {
            return {};
        }
        // Read unsigned: as a signed char a length of 200 would turn into -56.
        const int length = static_cast<uint8_t>(written.at(kLengthAt));
        QByteArray request = written.mid(kBodyAt, length);
        if (request.size() != length) {
            return {};
        }
        ModbusFrame::AppendCrc(request);
        const QByteArray reply = slave(request);
        // At least one byte must stand before the CRC, and the body without it must fit a one-byte
        // length: a reply of 257 bytes passes, one of 258 does not.
        if (reply.size() < 3 || !ModbusFrame::HasValidCrc(reply) || reply.size() - 2 > 255) {
            return {};
        }
        return BleFrame::WrapFrame(static_cast<uint8_t>(written.at(1)), reply.chopped(2));
    };
}

void BleSimulatedLink::AddDevice(const BleSimulatedDevice& device)
{
    std::lock_guard lock(m_mutex);
    m_devices.append(device);
}

void BleSimulatedLink::SetPaired(const QString& deviceId, bool paired)
{
    std::lock_guard lock(m_mutex);
    for (BleSimulatedDevice& device : m_devices) {
        if (device.id == deviceId) {
            device.paired = paired;
        }
    }
}

void BleSimulatedLink::SetAdapterPresent(bool present)
{
    std::lock_guard lock(m_mutex);
    m_adapterPresent = present;
}

void BleSimulatedLink::Advertise(const BleAdvertisement& advertisement)
{
    Post([this, advertisement] { EmitAdvertisement(advertisement); });
}

void BleSimulatedLink::Notify(const QString& deviceId, const QByteArray& value)
{
    Post([this, deviceId, value] {
        bool deliver = false;
        {
            std::lock_guard lock(m_mutex);
            deliver = m_connected == deviceId && !m_notifying.isEmpty();
        }
        if (deliver) {
            EmitNotification(deviceId, value);
        }
    });
}

// An empty queue is not enough: Run removes a job before running it, so m_busy covers the last
// one. A job that posts another does so while m_busy is still set, which leaves no idle gap
// between a write and its reply. Calling this from a job would never return, as m_busy stays true.
void BleSimulatedLink::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

QList<QByteArray> BleSimulatedLink::WrittenFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

int BleSimulatedLink::DiscoveryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_discoveryCount;
}

int BleSimulatedLink::ServiceDiscoveryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_serviceDiscoveryCount;
}

void BleSimulatedLink::SetNotificationSize(int bytes)
{
    std::lock_guard lock(m_mutex);
    m_notificationSize = bytes;
}

void BleSimulatedLink::SetCanSwitchOn(bool canSwitchOn)
{
    std::lock_guard lock(m_mutex);
    m_canSwitchOn = canSwitchOn;
}

bool BleSimulatedLink::SupportsGattClient()
{
    std::lock_guard lock(m_mutex);
    return m_adapterPresent;
}

bool BleSimulatedLink::EnableBluetooth()
{
    std::lock_guard lock(m_mutex);
    return m_adapterPresent && m_canSwitchOn;
}

bool BleSimulatedLink::DiscoverDevices(int /*timeoutMs*/)
{
    QList<BleSimulatedDevice> devices;
    {
        std::lock_guard lock(m_mutex);
        if (!m_adapterPresent) {
            return false;
        }
        ++m_discoveryCount;
        // Copied so that the loop runs unlocked: Advertise locks m_mutex again through Post, and
        // the mutex is not recursive.
        devices = m_devices;
    }
    for (const BleSimulatedDevice& device : devices) {
        Advertise(BleAdvertisement{device.id, device.name, device.completeLocalName, device.paired});
    }
    return true;
}

bool BleSimulatedLink::IsPaired(const QString& deviceId)
{
    const std::optional<BleSimulatedDevice> device = FindDevice(deviceId);
    return device.has_value() && device->paired;
}

// True means only that the request was queued; until its job has run, a device not yet connected
// is still refused by GetServices and WriteCharacteristic.
bool BleSimulatedLink::DiscoverServices(const QString& deviceId)
{
    const std::optional<BleSimulatedDevice> device = FindDevice(deviceId);
    if (!device.has_value()) {
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (!m_adapterPresent) {
            return false;
        }
        ++m_serviceDiscoveryCount;
    }
    Post([this, deviceId, services = device->services] {
        {
            std::lock_guard lock(m_mutex);
            m_connected = deviceId;
            m_notifying.clear();
        }
        EmitServices(deviceId, services);
    });
    return true;
}

QList<BleService> BleSimulatedLink::GetServices(const QString& deviceId)
{
    {
        std::lock_guard lock(m_mutex);
        // m_connected is empty while nothing is connected, so an empty id would match it without
        // the first test.
        if (deviceId.isEmpty() || m_connected != deviceId) {
            return {};
        }
    }
    const std::optional<BleSimulatedDevice> device = FindDevice(deviceId);
    return device.has_value() ? device->services : QList<BleService>();
}

bool BleSimulatedLink::SetCharacteristicNotification(const QString& deviceId,
                                                     const QBluetoothUuid& /*service*/,
                                                     const QBluetoothUuid& characteristic, bool enable)
{
    std::lock_guard lock(m_mutex);
    if (deviceId.isEmpty() || m_connected != deviceId) {
        return false;
    }
    if (enable) {
        m_notifying.insert(characteristic);
    } else {
        m_notifying.remove(characteristic);
    }
    return true;
}

bool BleSimulatedLink::WriteCharacteristic(const QString& deviceId, const QBluetoothUuid& service,
                                           const QBluetoothUuid& characteristic, const QByteArray& value)
{
    const std::optional<BleSimulatedDevice> device = FindDevice(deviceId);
    if (!device.has_value()) {
        return false;
    }
    const bool known =
        std::any_of(device->services.cbegin(), device->services.cend(), [&](const BleService& s) {
            return s.uuid == service && s.characteristics.contains(characteristic);
        });
    {
        std::lock_guard lock(m_mutex);
        if (!known || m_connected != deviceId) {
            return false;
        }
        // Recorded before the responder runs, so WrittenFrames shows a write as soon as it is
        // accepted; a refused one leaves no entry.
        m_written.append(value);
    }
    Post([this, deviceId, characteristic, value, responder = device->responder] {
        const QByteArray reply = responder ? responder(value) : QByteArray();
        if (reply.isEmpty()) {
            return;
        }
        // Queued behind whatever the responder itself sent, as the radio would order them.
        Post([this, deviceId, characteristic, reply] {
            bool deliver = false;
            int size = 0;
            {
                std::lock_guard lock(m_mutex);
                deliver = m_connected == deviceId && m_notifying.contains(characteristic);
                // A reply of 45 bytes with a size of 20 goes out as 20, 20 and 5. Size 0 takes the
                // whole length, which is above zero here, so the loop advances.
                size = m_notificationSize > 0 ? m_notificationSize : static_cast<int>(reply.size());
            }
            for (qsizetype at = 0; deliver && at < reply.size(); at += size) {
                EmitNotification(deviceId, reply.mid(at, size));
            }
        });
    });
    return true;
}

// Replies and notifications already queued stay there, but while m_connected is cleared they match
// nothing and are not delivered.
void BleSimulatedLink::Disconnect()
{
    std::lock_guard lock(m_mutex);
    m_connected.clear();
    m_notifying.clear();
}

void BleSimulatedLink::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Run and WaitUntilIdle wait on the same condition variable, so waking just one thread could
    // pick the wrong one.
    m_changed.notify_all();
}

void BleSimulatedLink::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop) {
            return;
        }
        // The job leaves the queue and m_busy is set under one lock, so WaitUntilIdle cannot see
        // an idle link in between.
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

// Gives a copy, which stays valid after the unlock but does not follow later changes such as
// SetPaired. Call it without holding m_mutex, which it locks itself.
std::optional<BleSimulatedDevice> BleSimulatedLink::FindDevice(const QString& deviceId) const
{
    std::lock_guard lock(m_mutex);
    for (const BleSimulatedDevice& device : m_devices) {
        if (device.id == deviceId) {
            return device;
        }
    }
    return std::nullopt;
}
