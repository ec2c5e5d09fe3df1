/*
 * Turns a device id into a device object and has that object read a firmware file. Open clears the
 * results of the previous file, settles the id, replaces the caller's device, gives it the port
 * and baud rate, and copies version and image length from it only when the file passes.
 * CreateDevice is static and cannot reach m_error, so an unknown id comes back as null and Open
 * turns that into the error code.
 */
#include "firmware/TBremit.h"

#include "firmware/TController.h"
#include "firmware/TIoModule.h"
#include "firmware/TIoTDevice.h"
#include "firmware/TLoggerModels.h"
#include "firmware/TXmitter.h"

TBremit::TBremit(uint8_t portNumber, TDeviceContext context)
    : m_context(std::move(context))
    , m_portNumber(portNumber)
{
}

// Ids 96 and 97 share a class, which is therefore the one constructor here that also takes the id.
std::unique_ptr<TDevice> TBremit::CreateDevice(uint16_t deviceId, const TDeviceContext& context)
{
    switch (deviceId) {
    case 96:
    case 97:
        return std::make_unique<TQ40M12>(context, deviceId);
    case 128:
        return std::make_unique<TPirrowUSB>(context);
    case 129:
        return std::make_unique<TPirrowStick>(context);
    case 176:
        return std::make_unique<THumvarClimate>(context);
    case 179:
        return std::make_unique<TQP392>(context);
    case 256:
        return std::make_unique<TWalvinIoT>(context);
    case 512:
        return std::make_unique<TQuendalBLE>(context);
    case 528:
        return std::make_unique<TQuendalUSB>(context);
    case 544:
        return std::make_unique<TQuendal3G>(context);
    case 560:
        return std::make_unique<TOstave>(context);
    case 577:
        return std::make_unique<TQuendalWiFi>(context);
    case 579:
        return std::make_unique<TQuendalWiFiPro>(context);
    case 580:
        return std::make_unique<TQuendalEthPro>(context);
    case 592:
        return std::make_unique<TQuendalRTU>(context);
    case 608:
        return std::make_unique<TQuendalLTE>(context);
    case 609:
        return std::make_unique<TOstaveBoxLTE>(context);
    case 624:
        return std::make_unique<THumvarAirPlus>(context);
    case 640:
        return std::make_unique<TZelbrookAirPlus>(context);
    case 768:
        return std::make_unique<TMarloxConnect>(context);
    case 769:
        return std::make_unique<TMarloxPlexor>(context);
    case 784:
        return std::make_unique<TMarloxOEE_WRL>(context);
    case 785:
        return std::make_unique<TMarloxOEE_ETH>(context);
    case 786:
        return std::make_unique<TMarloxIoT_WRL>(context);
    case 787:
        return std::make_unique<TMarloxIoT_ETH>(context);
    default:
        return nullptr;
    }
}

void TBremit::Open(const QString& path, uint16_t deviceId, std::unique_ptr<TDevice>& device)
{
    // Cleared first so that a failed open reports version 0 and length 0, not the previous file's.
    // The old device goes too, ending its progress thread before a probe is made.
    m_fileVersion = 0;
    m_imageLength = 0;
    device.reset();
    if (deviceId == 0) {
        // The probe lives only inside this block. If it does not identify, the id stays 0, which
        // has no case in CreateDevice, and the open ends with the no-class error.
        const std::unique_ptr<TDevice> probe = CreateDevice(kProbeDeviceId, m_context);
        probe->SetCommPort(m_portNumber);
        if (probe->Identify() == 1) {
            deviceId = probe->GetDeviceIdFromDevice();
        }
    }
    device = CreateDevice(deviceId, m_context);
    if (device == nullptr) {
        m_error = BREMIT_ERROR_NO_DEVICE_CLASS;
        return;
    }
    device->SetCommPort(m_portNumber);
    device->SetBaudRate(kSessionBaudRate);
    m_error = static_cast<uint8_t>(device->OpenFirmwareFile(path));
    if (m_error == BREMIT_ERROR_NONE) {
        m_fileVersion = device->GetFileVersion();
        m_imageLength = device->GetImageLength();
    }
}
