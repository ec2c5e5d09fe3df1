// Modbus over Bluetooth LE: finds the maker's devices, connects to the chosen one and carries Modbus
// requests in one GATT characteristic (write the request, the reply comes back as a notification).
// One instance for the run, owned by the communication controller. Requests run on the caller's
// thread, one at a time; the link's handlers run on the link's thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <QtBluetooth/QBluetoothUuid>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "comm/BleFrame.h"
#include "comm/BleLink.h"

// Request results.
inline constexpr int kBleOk = 0;
inline constexpr int kBleFailed = 1;

// Fixed identifiers of the maker's Bluetooth LE channel.
inline constexpr char kBleAdvertisedName[] = ";  96";
inline constexpr char kBleServiceUuid[] = "{0783B03E-8535-B5A0-7140-A304D2495CB7}";
inline constexpr char kBleCharacteristicUuid[] = "{0783B03E-8535-B5A0-7140-A304D2495CBA}";
inline constexpr int kBleDiscoveryMs = 6000;
inline constexpr int kBleReplyWaitMs = 3000;
/// How long the connection to a device may take: its services discovered, notifications on.
inline constexpr int kBleConnectWaitMs = 10000;
inline constexpr int kBleWritesPerRequest = 3;

class CModBusBLE
{
public:
    using TAddLogLine = std::function<void(const QString& line)>;
    /// Gives the list position the communication controller keeps (list index, selected device).
    using TIndexSource = std::function<int()>;

    /// replyWaitMs: how long each attempt waits for its reply.
    explicit CModBusBLE(int replyWaitMs = kBleReplyWaitMs);
    ~CModBusBLE();
    CModBusBLE(const CModBusBLE&) = delete;
    CModBusBLE& operator=(const CModBusBLE&) = delete;

    /// Uses the link (without owning it) and switches Bluetooth on; false when there is no usable adapter.
    [[nodiscard]] bool Enable(const std::shared_ptr<BleLink>& link, bool unused);
    /// Empties the found lists and starts a discovery that runs on in the link.
    [[nodiscard]] bool StartDiscovery();
    [[nodiscard]] int GetFoundDeviceCount() const;
    /// Name of the found device at the list index, cut before its first ";"; "0" past the end.
    [[nodiscard]] QString GetFoundDeviceName() const;
    void ResetFoundCount();
    /// The kept entries, "<device name>=<running number>", in the order found.
    [[nodiscard]] QStringList GetFoundEntries() const;
    /// Makes the found device at the selected index the current one; false when there is none.
    bool SelectDevice();
    /// Connects to the current device and returns once its services are discovered and its
    /// notifications are on; false when it is not paired, the discovery did not start, or the services
    /// did not arrive within kBleConnectWaitMs.
    [[nodiscard]] bool DiscoverServices();
    /// The current device's name up to its first ";".
    [[nodiscard]] QString GetDeviceName() const;

    /// Where the list index and the selected index come from (the communication controller).
    void SetIndexSources(TIndexSource deviceIndex, TIndexSource selectedDevice);
    /// Receives the "Dispositivo: " lines, which go to the log window without date and time.
    void SetAddLogLine(TAddLogLine addLogLine);

    /// Functions 1, 2, 43, 70 and 72. 0 when the device answered correctly, 1 otherwise, also for a
    /// function this medium cannot carry. buffer: count words for 70 and 72, ceil(count / 8) elements
    /// for 1 and 2; may be null for 43.
    [[nodiscard]] int Request(int16_t slave, int16_t function, int16_t address, int16_t count,
                              int16_t* buffer);
    /// Functions 0 to 3 (read count words into buffer) and 16 (write count words from buffer).
    [[nodiscard]] int RequestEncapsulated(int16_t slave, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                          int16_t function, int16_t address, int16_t count, int16_t* buffer);
    /// The code of the exception the device answered the last request's last write with (it refused the
    /// request); 0 when that write got no exception reply.
    [[nodiscard]] int GetExceptionCode() const;
    /// Objects of the last identification reply: 0 to 2 by position, 3 only when more than three were
    /// announced; "0" for anything else.
    [[nodiscard]] QByteArray GetIdentificationObject(int index) const;

private:
    void OnDiscoverLEDevice(const BleAdvertisement& advertisement);
    void OnServicesDiscovered(const QString& deviceId, const QList<BleService>& services);
    void OnCharacteristicRead(const QString& deviceId, const QByteArray& value);
    enum class TRequestLog
    {
        None,
        BeforeWrite,
        AfterWrite
    };
    std::shared_ptr<BleLink> Link() const;
    void InstallDiscoveryHandlers(BleLink& link);
    /// Up to three writes of the frame built for each new sequence number, each waiting for its reply.
    int Exchange(const TBleRequestInfo& info, int16_t* buffer, TRequestLog requestLog,
                 const std::function<QByteArray(uint8_t sequence)>& buildFrame);
    /// True when an accepted reply arrived within the reply wait.
    bool WaitForReply();
    /// Waits on m_replyArrived (lock held on m_replyMutex) until done() or the time is up; the main
    /// thread keeps its windows painted meanwhile. The result of done().
    bool WaitFor(std::unique_lock<std::mutex>& lock, int milliseconds, const std::function<bool()>& done);
    bool FindModbusCharacteristic(BleLink& link);

    const int m_replyWaitMs;
    std::weak_ptr<BleLink> m_link; // the main window owns it
    TIndexSource m_deviceIndex;
    TIndexSource m_selectedDevice;
    TAddLogLine m_addLogLine;

    // Link, found devices, current device and characteristic: written by the link's handlers,
    // read by the scan and the requests.
    mutable std::mutex m_listMutex;
    // Position i of both lists is one kept device.
    QStringList m_foundDevices; // link handles
    QStringList m_foundNames;   // "<device name>=<running number>"
    int m_foundCount = 0;
    QString m_device;
    QString m_deviceName;

    // The characteristic requests are written to (service, characteristic).
    QBluetoothUuid m_service;
    QBluetoothUuid m_characteristic;

    // The request in progress, shared with the notification handler.
    mutable std::mutex m_replyMutex;
    std::condition_variable m_replyArrived;
    bool m_waiting = false;
    QString m_servicesDevice; // the device whose services were discovered last
    TBleRequestInfo m_request;
    int16_t* m_replyBuffer = nullptr;
    bool m_replyReceived = false;
    QByteArray m_partialReply; // the notifications of a split reply so far
    bool m_error = false;
    int m_replyException = 0; // the exception code of the handled reply
    int m_exceptionCode = 0;  // of the last request's last write
    QString m_replyLog;       // the handled reply's log line
    QList<QByteArray> m_identificationObjects;
    int m_objectCount = 0;
};
