// The USB HID transport: the list of HID devices present (for the device list of the C interface) and
// 64-byte reports to and from one selected device. The list is read again on request and while waiting
// for a change, because the system gives no arrival or removal events here. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include "firmware/BremitDll.h"
#include "firmware/HardDrvInterface.h"
#include "firmware/TClock.h"
#include "firmware/THidBackend.h"

class HardDrvHID : public HardDrvInterface
{
public:
    static constexpr int kReportDataBytes = 64;
    static constexpr int kMaxInputBytes = 128;
    static constexpr uint32_t kListChangeWaitMs = 10000;
    static constexpr uint32_t kListPollMs = 100;

    explicit HardDrvHID(std::shared_ptr<THidBackend> backend, TTiming timing = {});
    ~HardDrvHID() override;
    HardDrvHID(const HardDrvHID&) = delete;
    HardDrvHID& operator=(const HardDrvHID&) = delete;

    /// The HID transport is never opened or closed as a port.
    bool Close() override { return false; }
    bool Open() override { return false; }
    /// The next input report of the selected device, waiting up to the read time-out; false when it does
    /// not come or is longer than `length` (it then stays for the next read).
    bool Read(QByteArray* data, int length) override;
    /// One output report (report id 0 and 64 data bytes, `data` cut or padded with zeros).
    bool Write(const QByteArray& data) override;
    /// True when the wait flag is off; else polls the list until its length differs from the count
    /// remembered last (or, with none remembered, from the count at the call) (true) or 10 s (scaled)
    /// pass (false). A remembered count serves one wait.
    bool WaitDeviceListChange() override;
    /// Reads the list and keeps its length for the next wait, so that a device that arrives before the
    /// wait begins counts as a change.
    void RememberDeviceCount();

    void SetSelection(uint16_t vendorId, uint16_t productId, uint16_t releaseNumber);
    /// Reads the list of devices present again.
    void Refresh();
    /// The entries of the last Refresh, model names left empty.
    const QList<HidDeviceEntry>& GetEntries() const { return m_entries; }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const QList<THidDeviceInfo>& GetDevices() const { return m_devices; }

private:
    bool Select();

    std::shared_ptr<THidBackend> m_backend;
    TTiming m_timing;
    QList<THidDeviceInfo> m_devices;
    QList<HidDeviceEntry> m_entries;
    std::unique_ptr<THidHandle> m_selected;
    QByteArray m_selectedPath;
    QByteArray m_received;
    bool m_hasReceived = false;
    int m_rememberedCount = -1; // -1: none
    uint16_t m_vendorId = 0;
    uint16_t m_productId = 0;
    uint16_t m_releaseNumber = 0;
};

/// An entry for a device: ids and the three texts, each cut to 254 bytes of UTF-8.
HidDeviceEntry MakeHidEntry(const THidDeviceInfo& info);
