/*
 * Implements the HID backend on hidapi. Enumerating copies the library's linked list into
 * THidDeviceInfo values, and opening a path wraps the native device in a handle that owns it and
 * closes it when destroyed. A read gives 1 for a report, 0 for a time-out and -1 for an error.
 */
#include <mutex>

#include <hidapi.h>

#include "firmware/THidBackend.h"

namespace {
constexpr int kMaxReportBytes = 128;

// A string that hidapi could not supply is null and becomes an empty QString.
QString FromWide(const wchar_t* text) { return text != nullptr ? QString::fromWCharArray(text) : QString(); }

class THidapiHandle : public THidHandle
{
public:
    explicit THidapiHandle(hid_device* device)
        : m_device(device, &hid_close)
    {
    }

    bool Write(const QByteArray& report) override
    {
        // hid_write returns -1 on failure, otherwise a byte count. It takes the first byte of the
        // report as the report id.
        return hid_write(m_device.get(), reinterpret_cast<const unsigned char*>(report.constData()),
                         static_cast<size_t>(report.size())) >= 0;
    }

    int Read(QByteArray* report, int timeoutMs) override
    {
        unsigned char buffer[kMaxReportBytes];
        // At most 128 bytes are taken per call, and a time-out of -1 blocks until a report comes.
        const int count = hid_read_timeout(m_device.get(), buffer, sizeof(buffer), timeoutMs);
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            return 0;
        }
        *report = QByteArray(reinterpret_cast<const char*>(buffer), count);
        return 1;
    }

private:
    std::unique_ptr<hid_device, decltype(&hid_close)> m_device;
};

class THidapiBackend : public THidBackend
{
public:
    THidapiBackend()
    {
        // However many backends are created, and on whichever threads, hid_init runs once per
        // process.
        static std::once_flag once;
        std::call_once(once, [] { hid_init(); });
    }

    QList<THidDeviceInfo> Enumerate() override
    {
        QList<THidDeviceInfo> devices;
        // Zero for both ids matches every device. With none found the list is null: the loop is
        // skipped and freeing it does nothing.
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* info = list; info != nullptr; info = info->next) {
            THidDeviceInfo device;
            device.path = QByteArray(info->path);
            device.vendorId = info->vendor_id;
            device.productId = info->product_id;
            device.releaseNumber = info->release_number;
            device.serialNumber = FromWide(info->serial_number);
            device.productName = FromWide(info->product_string);
            device.vendorName = FromWide(info->manufacturer_string);
            devices.append(device);
        }
        hid_free_enumeration(list);
        return devices;
    }

    std::unique_ptr<THidHandle> Open(const QByteArray& path) override
    {
        hid_device* device = hid_open_path(path.constData());
        if (device == nullptr) {
            return nullptr;
        }
        return std::make_unique<THidapiHandle>(device);
    }
};
} // namespace

std::shared_ptr<THidBackend> CreateHidapiBackend() { return std::make_shared<THidapiBackend>(); }
