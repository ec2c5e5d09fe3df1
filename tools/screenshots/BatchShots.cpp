// The batch send set-up with its address options and password field, over two of the maker's ports.

#include "ScreenshotRegistry.h"
#include "ui/editor/TFrameBatchConfiguration.h"

namespace {
// Shows the batch configuration frame without hardware: a fixed port list stands in for the
// system's, and a device that is empty but for its protection registers gives the frame its
// password rules. BatchFrame hands both to the frame, and the screenshot registration calls it by
// name.
class TShotPorts : public ISerialPortEnumerator
{
public:
    std::vector<TSerialPortInfo> AvailablePorts() const override
    {
        std::vector<TSerialPortInfo> ports(2);
        ports[0].systemLocation = QStringLiteral("/dev/ttyUSB0");
        ports[0].description = QStringLiteral("Karvo USB-RS485 (ttyUSB0)");
        ports[1].systemLocation = QStringLiteral("/dev/ttyUSB1");
        ports[1].description = QStringLiteral("Karvo USB-RS485 (ttyUSB1)");
        for (TSerialPortInfo& port : ports) {
            // The flag and the id are set together on both ports, which marks each as the maker's
            // adapter.
            port.hasVendorIdentifier = true;
            port.vendorIdentifier = CSerialPortEnumerator::kMakerUsbVendorId;
        }
        return ports;
    }
    bool CanOpen(const QString&) const override { return true; }
    QString ByIdName(const QString&) const override { return {}; }
};

QWidget* BatchFrame()
{
    // Static because the frame gets a pointer to it and is still in use after this function
    // returns.
    static const TShotPorts s_ports;
    // The register list is empty; only the protection part is filled in, with passwords of 4 to 6
    // digits.
    const DeviceRegisters registers(MakeSharedList<CRegister>(), IdentificationRegisters(),
                                    CommunicationRegisters(),
                                    ProtectionRegisters(QStringLiteral("HR_AUTH"), QString(), true, 4, 6),
                                    OpenSessionRegisters(), QString());
    const Device device(DeviceIdentification(), About(), QString(), QString(), registers, Communication(),
                        AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(),
                        CompatibleModules(MakeSharedStringList()), ModuleChannels(), RegisterFields(),
                        MakeSharedStringList());
    return new TFrameBatchConfiguration(nullptr, device, false, &s_ports);
}

ORVALIS_SCREENSHOT(kBatchFrame, "batch-configuration", BatchFrame);
} // namespace
