/*
 * Keeps a snapshot of the HID devices present and exchanges fixed-size reports with the one whose
 * ids were set by SetSelection. Read and Write both go through Select, which finds that device in
 * the snapshot and opens it if needed, so no separate open call exists. A failed transfer drops
 * the handle and reads the list again, which lets a later call reconnect. One received report can
 * be held over between calls to Read.
 */
#include "firmware/HardDrvHID.h"

#include <algorithm>
#include <cstring>

#include "firmware/TfrmFrames.h"

namespace {
// The whole field is zeroed first and at most size - 1 bytes are copied, so the text always ends
// in a zero byte.
void CopyText(char* field, size_t size, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), std::min(static_cast<size_t>(bytes.size()), size - 1));
}
} // namespace

HidDeviceEntry MakeHidEntry(const THidDeviceInfo& info)
{
    HidDeviceEntry entry{};
    entry.vendorId = info.vendorId;
    entry.productId = info.productId;
    entry.releaseNumber = info.releaseNumber;
    CopyText(entry.serialNumber, sizeof(entry.serialNumber), info.serialNumber);
    CopyText(entry.productName, sizeof(entry.productName), info.productName);
    CopyText(entry.vendorName, sizeof(entry.vendorName), info.vendorName);
    return entry;
}

HardDrvHID::HardDrvHID(std::shared_ptr<THidBackend> backend, TTiming timing)
    : HardDrvInterface(true)
    , m_backend(std::move(backend))
    , m_timing(timing)
{
    // The base class starts with the flag off, and WaitDeviceListChange would then return true at
    // once without polling.
    SetWaitEnabled(true);
    Refresh();
}

HardDrvHID::~HardDrvHID() = default;

void HardDrvHID::Refresh()
{
    m_devices = m_backend != nullptr ? m_backend->Enumerate() : QList<THidDeviceInfo>();
    m_entries.clear();
    for (const THidDeviceInfo& info : std::as_const(m_devices)) {
        m_entries.append(MakeHidEntry(info));
    }
}

void HardDrvHID::SetSelection(uint16_t vendorId, uint16_t productId, uint16_t releaseNumber)
{
    m_vendorId = vendorId;
    m_productId = productId;
    m_releaseNumber = releaseNumber;
}

bool HardDrvHID::Select()
{
    if (m_backend == nullptr) {
        return false;
    }
    // The first pass uses the list already read; only when nothing matches is the list read again
    // for a second try.
    for (int pass = 0; pass < 2; ++pass) {
        for (const THidDeviceInfo& info : std::as_const(m_devices)) {
            if (info.vendorId != m_vendorId || info.productId != m_productId ||
                info.releaseNumber != m_releaseNumber) {
                continue;
            }
            // An open handle is kept while the path is the same, and with it a report held over. A
            // new handle starts without one, so an answer from another device is never returned.
            if (m_selected == nullptr || m_selectedPath != info.path) {
                m_selected = m_backend->Open(info.path);
                m_selectedPath = info.path;
                m_hasReceived = false;
            }
            return m_selected != nullptr;
        }
        Refresh(); // the device may have arrived since the list was read
    }
    m_selected.reset();
    return false;
}

bool HardDrvHID::Read(QByteArray* data, int length)
{
    data->clear();
    if (!Select()) {
        return false;
    }
    // A report held over from an earlier call is used before the device is asked again.
    if (!m_hasReceived) {
        const int got = m_selected->Read(&m_received, static_cast<int>(m_timing.Timeout(ReadTimeoutMs())));
        if (got < 0) {
            m_selected.reset(); // gone: the next select opens it again if it came back
            Refresh();
            return false;
        }
        if (got == 0) {
            return false;
        }
        m_received = m_received.left(kMaxInputBytes);
        m_hasReceived = true;
    }
    // With a 64-byte report and length 32 this returns false and keeps the report; a following
    // call with length 64 gets it without touching the device.
    if (m_received.size() > length) {
        return false;
    }
    *data = m_received;
    m_hasReceived = false;
    return true;
}

bool HardDrvHID::Write(const QByteArray& data)
{
    if (!Select()) {
        return false;
    }
    // An answer read after this write must be the answer to it: drop what came before.
    m_hasReceived = false;
    QByteArray stale;
    while (m_selected->Read(&stale, 0) > 0) {
    }
    // Byte 0 stays zero as the report id. Ten bytes of data fill positions 1 to 10, and positions
    // 11 to 64 stay zero.
    QByteArray report(1 + kReportDataBytes, '\0');
    std::memcpy(report.data() + 1, data.constData(), std::min<size_t>(data.size(), kReportDataBytes));
    if (!m_selected->Write(report)) {
        m_selected.reset();
        Refresh();
        return false;
    }
    TfrmFrames::Log(data.left(kReportDataBytes), TfrmFrames::kDirectionSent);
    return true;
}

void HardDrvHID::RememberDeviceCount()
{
    Refresh();
    m_rememberedCount = static_cast<int>(m_entries.size());
}

bool HardDrvHID::WaitDeviceListChange()
{
    if (!WaitEnabled()) {
        return true;
    }
    Refresh();
    // With 2 remembered and a device that arrived before this call, the list now holds 3 and the
    // wait ends at once.
    const auto before =
        static_cast<uint8_t>(m_rememberedCount >= 0 ? m_rememberedCount : static_cast<int>(m_entries.size()));
    m_rememberedCount = -1;
    if (static_cast<uint8_t>(m_entries.size()) != before) {
        return true;
    }
    TClock& clock = *m_timing.clock;
    const uint64_t end = clock.NowMs() + m_timing.Timeout(kListChangeWaitMs);
    while (clock.NowMs() < end) {
        clock.Sleep(kListPollMs);
        Refresh();
        if (static_cast<uint8_t>(m_entries.size()) != before) {
            return true;
        }
    }
    return false;
}
