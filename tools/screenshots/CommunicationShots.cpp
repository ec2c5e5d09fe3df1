// The serial-port settings frame with a stored connection: two present ports, one shown by its
// /dev/serial/by-id name (a shipped model on the maker's USB adapter).

#include "ScreenshotRegistry.h"
#include "services/CConfigurationController.h"
#include "ui/scan/TFrameCommunication.h"

namespace {
// Shows the port settings frame over two invented ports and a stored connection that uses the
// first of them. The frame's settings come from the program-wide configuration, so the set-up
// saves the current parameters, stores its own, and the clean-up puts the saved ones back.
class FramePorts : public ISerialPortEnumerator
{
public:
    std::vector<TSerialPortInfo> AvailablePorts() const override
    {
        return {{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB serial"), true,
                 CSerialPortEnumerator::kMakerUsbVendorId},
                {QStringLiteral("/dev/ttyS0"), QString(), false, 0}};
    }
    bool CanOpen(const QString&) const override { return true; }
    QString ByIdName(const QString& path) const override
    {
        // Just the USB port has a by-id name; the other path gets an empty string.
        return path == QStringLiteral("/dev/ttyUSB0")
                   ? QStringLiteral("/dev/serial/by-id/usb-Karvo_KC480-if00")
                   : QString();
    }
};

// Shared by the set-up and the clean-up, two separate lambdas that capture nothing.
ParametersCommunication g_saved;

ORVALIS_SCREENSHOT(
    kCommunication, "scan-serial-port-settings",
    [] {
        // Must be read before the shot's parameters are stored, or the clean-up would restore
        // those instead.
        g_saved = CConfigurationController::GetCommunicationParameters();
        ParametersCommunication parameters = g_saved;
        // The same path as the first entry of FramePorts, so the stored port is among the present
        // ones.
        parameters.Port = "/dev/ttyUSB0";
        parameters.BaudRateIndex = 4;
        parameters.DataBits = 0;
        parameters.Parity = 2;
        parameters.StopBits = 0;
        parameters.Timeout = 3000;
        parameters.Address = 1;
        parameters.TcpProtocolType = 0;
        parameters.TcpPort = 502;
        parameters.IpUrl = QStringLiteral("192.168.0.20");
        parameters.IpUrlAnsi = "192.168.0.20";
        CConfigurationController::SetCommunicationParameters(parameters);
        auto* frame = new TFrameCommunication(nullptr, FramePorts());
        frame->resize(780, 560);
        return frame;
    },
    [] { CConfigurationController::SetCommunicationParameters(g_saved); });
} // namespace
