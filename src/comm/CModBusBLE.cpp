/*
 * Carries Modbus requests over one GATT characteristic and pairs each notification with the write
 * that waits for it. The advertisement handler fills two parallel lists during a scan; a request
 * then takes its device from them, looks up the characteristic, writes a frame and sleeps until
 * the notification handler has parsed a reply or the time is up. m_listMutex guards the device and
 * characteristic state and m_replyMutex the exchange in progress; where both are held,
 * m_replyMutex is taken first. A scan must have found the device before a request can succeed,
 * because each request selects it anew from the lists.
 */
#include "comm/CModBusBLE.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThread>

#include "services/CLogController.h"

namespace {
Q_LOGGING_CATEGORY(lcModBusBLE, "orvalis.comm.CModBusBLE", QtInfoMsg)

// Shared by every request of the run; wraps from 255 to 0.
std::atomic<uint8_t> BleSequenceNumber{0};

// Gives the platform's discovery a head start before the scan starts polling the found list.
constexpr int kDiscoveryHeadStartMs = 100;
// While waiting on the main thread, windows are repainted this often.
constexpr auto kMainThreadWaitSlice = std::chrono::milliseconds(10);

bool IsPlainFunction(int function)
{
    return function == 1 || function == 2 || function == 43 || function == 70 || function == 72;
}

bool IsEncapsulatedFunction(int function) { return (function >= 0 && function <= 3) || function == 16; }

// The running number never holds "=", so the name is everything before the last one.
QString EntryName(const QString& entry) { return entry.left(entry.lastIndexOf(QLatin1Char('='))); }

// Two devices with the same name count as one: with "ab=3" kept, a further "ab" is a duplicate
// whatever its device id.
bool HasEntryNamed(const QStringList& entries, const QString& name)
{
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&name](const QString& entry) { return EntryName(entry) == name; });
}

// Looks at two bytes only, so the first piece of a split reply can be judged before the rest is
// there. A single byte never counts as a beginning.
bool BeginsReply(const QByteArray& bytes, uint8_t sequence)
{
    return bytes.size() >= 2 && static_cast<uint8_t>(bytes.at(0)) == kBleFrameStart &&
           static_cast<uint8_t>(bytes.at(1)) == sequence;
}

// The two paths use different write functions, 72 plain and 16 through the tunnel. Exchange asks
// this to decide whether to wait longer before it repeats a frame.
bool IsWrite(const TBleRequestInfo& request)
{
    return request.encapsulated ? request.function == 16 : request.function == 72;
}

QString NameBeforeSemicolon(const QString& name)
{
    const qsizetype cut = name.indexOf(QLatin1Char(';'));
    return cut < 0 ? name : name.left(cut);
}

} // namespace

CModBusBLE::CModBusBLE(int replyWaitMs)
    : m_replyWaitMs(replyWaitMs)
{
}

// The handlers capture this object, while the link belongs to someone else and may live longer, so
// they are taken off here. If the link is already gone there is nothing to do.
CModBusBLE::~CModBusBLE()
{
    // Once the handlers are cleared none of them runs, so nothing reaches this object any more.
    if (const std::shared_ptr<BleLink> link = Link()) {
        link->SetAdvertisementHandler({});
        link->SetServicesHandler({});
        link->SetNotificationHandler({});
    }
}

// The strong pointer keeps the link alive while the caller uses it; null when none was set or it
// has been destroyed. It locks m_listMutex, which is not recursive, so it must not be called with
// that mutex held.
std::shared_ptr<BleLink> CModBusBLE::Link() const
{
    std::lock_guard lock(m_listMutex);
    return m_link.lock();
}

// A replaced link loses its handlers, or it would go on calling into this object beside the new
// one. Null detaches and returns false. The new link stays set even when switching Bluetooth on
// fails.
bool CModBusBLE::Enable(const std::shared_ptr<BleLink>& link, bool /*unused*/)
{
    const std::shared_ptr<BleLink> previous = Link();
    if (previous != nullptr && previous != link) {
        previous->SetAdvertisementHandler({});
        previous->SetServicesHandler({});
        previous->SetNotificationHandler({});
    }
    {
        std::lock_guard lock(m_listMutex);
        m_link = link;
    }
    if (link == nullptr) {
        return false;
    }
    return link->EnableBluetooth();
}

void CModBusBLE::InstallDiscoveryHandlers(BleLink& link)
{
    link.SetAdvertisementHandler([this](const BleAdvertisement& ad) { OnDiscoverLEDevice(ad); });
    link.SetServicesHandler([this](const QString& deviceId, const QList<BleService>& services) {
        OnServicesDiscovered(deviceId, services);
    });
}

// The lists are emptied and the handlers installed before the discovery starts, so an early
// advertisement is neither missed nor wiped. DiscoverServices also depends on the services handler
// installed here. The running number goes on from the previous scan unless ResetFoundCount is
// called: after three devices the next entry ends in "=4".
bool CModBusBLE::StartDiscovery()
{
    const std::shared_ptr<BleLink> link = Link();
    if (link == nullptr) {
        return false;
    }
    {
        std::lock_guard lock(m_listMutex);
        m_foundDevices.clear();
        m_foundNames.clear();
    }
    InstallDiscoveryHandlers(*link);
    if (!link->DiscoverDevices(kBleDiscoveryMs)) {
        return false;
    }
    QThread::msleep(kDiscoveryHeadStartMs);
    return true;
}

void CModBusBLE::OnDiscoverLEDevice(const BleAdvertisement& advertisement)
{
    // All three conditions are needed: a complete local name, a paired device and an exact match,
    // spaces included. The lists then keep deviceName, not the advertised name compared here.
    if (!advertisement.completeLocalName.has_value() || !advertisement.paired ||
        QString::fromUtf8(*advertisement.completeLocalName) != QLatin1String(kBleAdvertisedName)) {
        return;
    }
    bool logIt = false;
    {
        std::lock_guard lock(m_listMutex);
        // The first device has nothing to be compared with and is not announced; each later new
        // name is logged.
        if (!m_foundNames.isEmpty()) {
            if (HasEntryNamed(m_foundNames, advertisement.deviceName)) {
                return;
            }
            logIt = true;
        }
        // Both lists grow under the same lock, so a reader never sees a name without its device
        // handle.
        ++m_foundCount;
        m_foundNames.append(advertisement.deviceName + QLatin1Char('=') + QString::number(m_foundCount));
        m_foundDevices.append(advertisement.deviceId);
        qCDebug(lcModBusBLE) << "found" << advertisement.deviceName << "=" << m_foundCount;
    }
    // The callback is copied under the lock but run after it is released, so it may call this
    // object's getters without a deadlock.
    TAddLogLine addLogLine;
    {
        std::lock_guard lock(m_listMutex);
        addLogLine = m_addLogLine;
    }
    if (logIt && addLogLine) {
        addLogLine(QStringLiteral("Dispositivo: ") + advertisement.deviceName);
    }
}

int CModBusBLE::GetFoundDeviceCount() const
{
    std::lock_guard lock(m_listMutex);
    return static_cast<int>(m_foundNames.size());
}

QString CModBusBLE::GetFoundDeviceName() const
{
    // The index source is outside code, so it is called before the lock is taken. Without a
    // source, position 0 is used.
    const int index = m_deviceIndex ? m_deviceIndex() : 0;
    std::lock_guard lock(m_listMutex);
    if (index < 0 || index >= m_foundNames.size()) {
        return QStringLiteral("0");
    }
    // The running number goes first, then the tail of the name: "ab;cd=2" becomes "ab;cd" and then
    // "ab".
    return NameBeforeSemicolon(EntryName(m_foundNames.at(index)));
}

QStringList CModBusBLE::GetFoundEntries() const
{
    std::lock_guard lock(m_listMutex);
    return m_foundNames;
}

// Restarts the running numbers only. The entries stay, and GetFoundDeviceCount, which counts the
// list, does not change.
void CModBusBLE::ResetFoundCount()
{
    std::lock_guard lock(m_listMutex);
    m_foundCount = 0;
}

// Runs at the start of every exchange, so a changed selection takes effect with the next request.
// The result only tells whether the index was valid; it is true even when there is no link.
bool CModBusBLE::SelectDevice()
{
    const int index = m_selectedDevice ? m_selectedDevice() : 0;
    bool selected = false;
    {
        std::lock_guard lock(m_listMutex);
        if (index >= 0 && index < m_foundDevices.size()) {
            m_device = m_foundDevices.at(index);
            m_deviceName = EntryName(m_foundNames.at(index));
            selected = true;
        } else {
            // With no current device, DiscoverServices fails at its empty check instead of
            // connecting to the one chosen before.
            m_device.clear();
            m_deviceName.clear();
        }
    }
    const std::shared_ptr<BleLink> link = Link();
    if (selected && link != nullptr) {
        link->SetNotificationHandler([this](const QString& deviceId, const QByteArray& value) {
            OnCharacteristicRead(deviceId, value);
        });
    }
    return selected;
}

bool CModBusBLE::DiscoverServices()
{
    QString device;
    {
        std::lock_guard lock(m_listMutex);
        device = m_device;
    }
    const std::shared_ptr<BleLink> link = Link();
    if (link == nullptr || device.isEmpty() || !link->IsPaired(device)) {
        return false;
    }
    {
        std::lock_guard lock(m_replyMutex);
        // Forgotten before the link is asked, so the wait below ends on this discovery and not on
        // an earlier one of the same device.
        m_servicesDevice.clear();
    }
    if (!link->DiscoverServices(device)) {
        return false;
    }
    // Requests need the characteristic and its notifications: the connection is made only once the
    // services handler has run for this device.
    std::unique_lock lock(m_replyMutex);
    // Replies signal the same condition variable, and the test on m_servicesDevice tells the two
    // apart. It is tested before sleeping, so a handler that has already finished is noticed at
    // once.
    if (!WaitFor(lock, kBleConnectWaitMs, [&] { return m_servicesDevice == device; })) {
        qCDebug(lcModBusBLE) << "services of" << device << "not discovered in time";
        return false;
    }
    return true;
}

QString CModBusBLE::GetDeviceName() const
{
    std::lock_guard lock(m_listMutex);
    return NameBeforeSemicolon(m_deviceName);
}

// The first source serves GetFoundDeviceName, the second SelectDevice. Both are stored and read
// without a lock, so set them before other threads scan or send requests.
void CModBusBLE::SetIndexSources(TIndexSource deviceIndex, TIndexSource selectedDevice)
{
    m_deviceIndex = std::move(deviceIndex);
    m_selectedDevice = std::move(selectedDevice);
}

void CModBusBLE::SetAddLogLine(TAddLogLine addLogLine)
{
    std::lock_guard lock(m_listMutex);
    m_addLogLine = std::move(addLogLine);
}

void CModBusBLE::OnServicesDiscovered(const QString& deviceId, const QList<BleService>& services)
{
    const std::shared_ptr<BleLink> link = Link();
    {
        std::lock_guard lock(m_listMutex);
        // Services of a device that is no longer the current one must not replace the
        // characteristic in use.
        if (link == nullptr || deviceId != m_device) {
            return;
        }
    }
    // Notifications are switched on for every characteristic: the device replies on the one it was
    // written to, which is only looked up later by each request.
    for (const BleService& service : services) {
        for (const QBluetoothUuid& characteristic : service.characteristics) {
            {
                std::lock_guard lock(m_listMutex);
                // Each pass overwrites the pair, so the last characteristic of the last non-empty
                // service remains as the fallback for FindModbusCharacteristic.
                m_service = service.uuid;
                m_characteristic = characteristic;
            }
            // A refused subscription is only logged; the walk goes on and the connection still
            // counts as made.
            if (!link->SetCharacteristicNotification(deviceId, service.uuid, characteristic, true)) {
                qCDebug(lcModBusBLE) << "no notification on" << characteristic;
            }
        }
    }
    {
        // Set after the whole walk, so DiscoverServices cannot return while subscriptions are
        // still being switched on.
        std::lock_guard lock(m_replyMutex);
        m_servicesDevice = deviceId;
    }
    m_replyArrived.notify_all();
}

bool CModBusBLE::FindModbusCharacteristic(BleLink& link)
{
    QString device;
    {
        std::lock_guard lock(m_listMutex);
        device = m_device;
    }
    const QBluetoothUuid serviceUuid{QLatin1String(kBleServiceUuid)};
    const QBluetoothUuid characteristicUuid{QLatin1String(kBleCharacteristicUuid)};
    // The link is asked before m_listMutex is taken, so no call into it runs under that lock.
    const QList<BleService> services = link.GetServices(device);
    std::lock_guard lock(m_listMutex);
    for (const BleService& service : services) {
        if (service.uuid == serviceUuid) {
            m_service = service.uuid;
            // When the Modbus service is there but lacks its characteristic, the null UUID makes
            // this method return false, and the fallback is not used.
            m_characteristic =
                service.characteristics.contains(characteristicUuid) ? characteristicUuid : QBluetoothUuid();
            break;
        }
    }
    // Without the Modbus service the characteristic kept from the services walk is used.
    return !m_characteristic.isNull();
}

// Runs on the link's thread. Holding m_replyMutex from the waiting check to the copy means that,
// once stopWaiting has taken the mutex, nothing more is written to the caller's buffer.
void CModBusBLE::OnCharacteristicRead(const QString& deviceId, const QByteArray& value)
{
    {
        std::lock_guard lock(m_replyMutex);
        // A late reply to a request that has returned must not touch the caller's buffer.
        if (!m_waiting || m_replyReceived) {
            return;
        }
        {
            std::lock_guard listLock(m_listMutex);
            if (deviceId != m_device) {
                return;
            }
        }
        // A reply longer than the link's packet comes in pieces: they are joined until the frame's
        // length byte is satisfied. A piece that begins this request's reply anew replaces the
        // pieces of another one.
        QByteArray whole = value;
        // A 30-byte frame arriving as 20 and 10 bytes is kept after the first piece and completed
        // by the second. If the kept bytes already begin this reply, a piece that happens to start
        // with the same two bytes is data and is joined.
        if (!m_partialReply.isEmpty() &&
            !(BeginsReply(value, m_request.sequence) && !BeginsReply(m_partialReply, m_request.sequence))) {
            whole = m_partialReply + value;
        }
        const int length = BleFrame::FrameLength(whole);
        // A length of 0 is handled like an unfinished frame: the bytes are kept and the next piece
        // is added to them.
        if (length == 0 || whole.size() < length) {
            m_partialReply = whole;
            return;
        }
        // Emptied before the verdict, so an ignored frame does not become the front of the next
        // one.
        m_partialReply.clear();
        const TBleReply reply = BleFrame::ParseReply(m_request, whole);
        // m_replyReceived stays false here, so the request goes on waiting for its own reply.
        if (reply.verdict == TBleReply::Verdict::Ignore) {
            return;
        }
        // The waiting request logs it, after its own request line.
        m_replyLog = reply.logLine;
        // A rejected reply also ends the wait, but leaves the caller's buffer and the
        // identification objects untouched.
        m_error = reply.verdict == TBleReply::Verdict::Reject;
        m_replyException = reply.exceptionCode;
        if (!m_error) {
            if (m_request.function == 43 && !m_request.encapsulated) {
                m_identificationObjects = reply.objects;
                m_objectCount = reply.objectCount;
            } else if (m_replyBuffer != nullptr) {
                for (qsizetype i = 0; i < reply.values.size(); ++i) {
                    m_replyBuffer[i] = reply.values.at(i);
                }
            }
        }
        m_replyReceived = true;
    }
    m_replyArrived.notify_all();
}

// False both for silence and for a rejected reply. WaitFor returns with the lock held, so m_error
// belongs to the reply that ended the wait.
bool CModBusBLE::WaitForReply()
{
    std::unique_lock lock(m_replyMutex);
    return WaitFor(lock, m_replyWaitMs, [this] { return m_replyReceived; }) && !m_error;
}

bool CModBusBLE::WaitFor(std::unique_lock<std::mutex>& lock, int milliseconds,
                         const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so early wake-ups and repainting do not lengthen the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const bool onMainThread = QCoreApplication::instance() != nullptr &&
                              QThread::currentThread() == QCoreApplication::instance()->thread();
    // The condition is tested before the time, so a reply that came while events were processed
    // past the deadline still counts.
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        if (onMainThread) {
            // Sleeps at most 10 ms at a time, and less when the deadline is nearer, so painting
            // never waits for the whole reply time.
            m_replyArrived.wait_until(lock, std::min(deadline, now + kMainThreadWaitSlice));
            if (!done()) {
                // Keep the windows painted; user input waits, so that no second request can start.
                lock.unlock();
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                lock.lock();
            }
        } else {
            m_replyArrived.wait_until(lock, deadline);
        }
    }
    return true;
}

int CModBusBLE::Exchange(const TBleRequestInfo& info, int16_t* buffer, TRequestLog requestLog,
                         const std::function<QByteArray(uint8_t)>& buildFrame)
{
    {
        std::lock_guard lock(m_replyMutex);
        // Cleared ahead of the early returns, so a request that fails before writing does not show
        // the exception of an older one.
        m_exceptionCode = 0;
    }
    const std::shared_ptr<BleLink> link = Link();
    if (link == nullptr || !SelectDevice()) {
        return kBleFailed;
    }
    QString device;
    {
        std::lock_guard lock(m_listMutex);
        device = m_device;
    }
    int writeCount = 0;
    bool reconnected = false;
    while (writeCount < kBleWritesPerRequest) {
        const bool haveCharacteristic = FindModbusCharacteristic(*link);
        // Every write gets a number of its own, so its reply can be told from those to earlier
        // writes. The increment comes first: the first frame of the run carries 1, and 0 follows
        // 255.
        const auto sequence = static_cast<uint8_t>(++BleSequenceNumber);
        if (!haveCharacteristic) {
            return kBleFailed;
        }
        const QByteArray frame = buildFrame(sequence);
        QBluetoothUuid service;
        QBluetoothUuid characteristic;
        {
            std::lock_guard lock(m_listMutex);
            service = m_service;
            characteristic = m_characteristic;
        }
        {
            // Cleared before the write, so that a fast reply is not lost.
            std::lock_guard lock(m_replyMutex);
            m_request = info;
            m_request.sequence = sequence;
            m_request.earlierWrites = static_cast<uint8_t>(writeCount);
            m_replyBuffer = buffer;
            m_replyReceived = false;
            m_partialReply.clear();
            m_error = false;
            m_replyException = 0;
            m_exceptionCode = 0;
            m_replyLog.clear();
            m_waiting = true;
        }
        // Must run on each way out once m_waiting is set, because the buffer belongs to the caller
        // and may be gone after the return.
        auto stopWaiting = [this] {
            std::lock_guard lock(m_replyMutex);
            m_waiting = false;
            m_replyBuffer = nullptr;
        };
        const QString requestLine = QStringLiteral("Request: ") + BleFrame::BytesToHexText(frame);
        if (requestLog == TRequestLog::BeforeWrite) {
            CLogController::Log(requestLine);
        }
        if (writeCount > 0) {
            // Some devices drop the subscription after a missed reply.
            (void)link->SetCharacteristicNotification(device, service, characteristic, true);
        }
        bool written = link->WriteCharacteristic(device, service, characteristic, frame);
        if (!written && !reconnected) {
            // The link dropped: connect again to the same device, once, so that the request (and the
            // edits of a send) are not lost to a short loss of the radio.
            reconnected = true;
            qCDebug(lcModBusBLE) << "write failed; connecting again to" << device;
            // The same frame is sent again, since m_request still expects its sequence number. The
            // failed write does not use up one of the three, and a second failure in the same
            // request ends it.
            if (DiscoverServices() && FindModbusCharacteristic(*link)) {
                {
                    std::lock_guard lock(m_listMutex);
                    service = m_service;
                    characteristic = m_characteristic;
                }
                written = link->WriteCharacteristic(device, service, characteristic, frame);
            }
        }
        if (!written) {
            stopWaiting();
            return kBleFailed;
        }
        ++writeCount;
        if (requestLog == TRequestLog::AfterWrite) {
            CLogController::Log(requestLine);
        }
        bool answered = WaitForReply();
        // Silence costs a write two waits, 6000 ms by default, before it is repeated; the last
        // write gets one, as no repeat follows. Three unanswered writes thus take about 15 s,
        // three reads about 9 s. After a rejected reply the second wait returns at once, because
        // m_replyReceived is still set.
        if (!answered && IsWrite(info) && writeCount < kBleWritesPerRequest) {
            // The write's reply may only be late: it is not written again while that reply may still
            // come, so that the device executes it once.
            answered = WaitForReply();
        }
        stopWaiting();
        QString replyLog;
        {
            std::lock_guard lock(m_replyMutex);
            replyLog = m_replyLog;
            // Replaced after each write, so an exception on the first write followed by silence on
            // the third leaves 0.
            m_exceptionCode = m_replyException;
        }
        if (!replyLog.isEmpty()) {
            CLogController::Log(replyLog);
        }
        if (answered) {
            return kBleOk;
        }
    }
    return kBleFailed;
}

int CModBusBLE::Request(int16_t /*slave*/, int16_t function, int16_t address, int16_t count, int16_t* buffer)
{
    // A function this medium cannot carry is refused: pretending it was sent would report a write
    // that never happened.
    if (!IsPlainFunction(function) || (function != 43 && buffer == nullptr)) {
        return kBleFailed;
    }
    // The bits are kept and read as unsigned, so addresses above 32767 fit the signed parameter:
    // -32768 stands for 32768.
    const auto start = static_cast<uint16_t>(address);
    const auto quantity = static_cast<uint16_t>(count);
    // A trial frame with number 0 shows whether the arguments can be framed at all, before a
    // device is selected or a sequence number used.
    if (BleFrame::BuildRequestFrame(0, function, start, quantity, buffer).isEmpty()) {
        return kBleFailed;
    }
    TBleRequestInfo info;
    info.function = function;
    info.expectedCount = quantity;
    const TRequestLog requestLog = function == 43   ? TRequestLog::BeforeWrite
                                   : function == 72 ? TRequestLog::None
                                                    : TRequestLog::AfterWrite;
    // Function 43 gets no reply buffer because its result goes to the identification objects. The
    // frame is rebuilt from the buffer for each write, so the caller must leave the words
    // unchanged until this returns.
    return Exchange(info, function == 43 ? nullptr : buffer, requestLog, [=](uint8_t sequence) {
        return BleFrame::BuildRequestFrame(sequence, function, start, quantity, buffer);
    });
}

int CModBusBLE::RequestEncapsulated(int16_t /*slave*/, uint8_t tunnel1, uint8_t tunnel2, uint8_t tunnel3,
                                    int16_t function, int16_t address, int16_t count, int16_t* buffer)
{
    // Unlike Request, no function here may go without a buffer.
    if (!IsEncapsulatedFunction(function) || buffer == nullptr) {
        return kBleFailed;
    }
    const auto start = static_cast<uint16_t>(address);
    const auto quantity = static_cast<uint16_t>(count);
    if (BleFrame::BuildEncapsulatedFrame(0, tunnel1, tunnel2, tunnel3, function, start, quantity, buffer)
            .isEmpty()) {
        return kBleFailed;
    }
    TBleRequestInfo info;
    info.function = function;
    // Makes IsWrite test for 16 instead of 72, and sends function 43's special handling of
    // identification objects out of play.
    info.encapsulated = true;
    info.expectedCount = quantity;
    return Exchange(info, buffer, function == 16 ? TRequestLog::None : TRequestLog::AfterWrite,
                    [=](uint8_t sequence) {
                        return BleFrame::BuildEncapsulatedFrame(sequence, tunnel1, tunnel2, tunnel3, function,
                                                                start, quantity, buffer);
                    });
}

int CModBusBLE::GetExceptionCode() const
{
    std::lock_guard lock(m_replyMutex);
    return m_exceptionCode;
}

// The objects stay from the last accepted identification reply; other requests and failed ones do
// not change them. With three announced, index 3 gives "0" even if the list holds a fourth entry.
QByteArray CModBusBLE::GetIdentificationObject(int index) const
{
    std::lock_guard lock(m_replyMutex);
    if (index < 0 || index > 3 || index >= m_identificationObjects.size() ||
        (index == 3 && m_objectCount <= 3)) {
        return QByteArrayLiteral("0");
    }
    return m_identificationObjects.at(index);
}
