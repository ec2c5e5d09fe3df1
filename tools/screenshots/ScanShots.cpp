// The scan screen in the main window, with devices found on each page: two simulated devices on
// pseudo-terminals presented as the maker's USB ports, a remembered RS485 device on a pseudo-terminal,
// and over loopback TCP a remembered device and an address range that finds a device at address 2;
// on the Bluetooth LE page two devices of the simulated link, or the machine's own Bluetooth (none
// here), whose nothing-found message is answered by the tool; and the group menu of a remembered tile.

#include <memory>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "SimLink.h"
#include "comm/BleSimulatedLink.h"
#include "comm/CCommunicationController.h"
#include "services/CFilesController.h"
#include "ui/main/TFormMain.h"
#include "ui/main/TScreenFrame.h"
#include "ui/scan/TFormMainScanHost.h"
#include "ui/scan/TFrameDeviceScanScreen.h"

namespace {
// Presents the pseudo-terminals of the simulators as serial ports carrying the maker's USB vendor
// id. ScanWindow creates it empty and fills paths once the links run; each call reads the list as
// it is then.
class ShotPorts : public ISerialPortEnumerator
{
public:
    std::vector<TSerialPortInfo> AvailablePorts() const override
    {
        std::vector<TSerialPortInfo> ports;
        for (const QString& path : paths) {
            ports.push_back(
                {path, QStringLiteral("USB serial"), true, CSerialPortEnumerator::kMakerUsbVendorId});
        }
        return ports;
    }
    bool CanOpen(const QString&) const override { return true; }
    // The first path gets the KC480 name and any other path the KG100 name, so the order in which
    // ScanWindow fills paths decides which device carries which name.
    QString ByIdName(const QString& path) const override
    {
        // Stable names: the pseudo-terminals behind them are numbered anew every run.
        return path == paths.value(0) ? QStringLiteral("/dev/serial/by-id/usb-Maker_KC480_0042-if00")
                                      : QStringLiteral("/dev/serial/by-id/usb-Maker_KG100_0017-if00");
    }
    QStringList paths;
};

// What one scan shot keeps alive. Members are destroyed in reverse order, so the dialog timer and
// the links go before the simulators that the links were started on.
struct TShotDevices
{
    std::vector<Device> descriptions;
    // Held by pointer, so a simulator keeps its address when the vector grows; the links and the
    // Bluetooth answer function refer to it by that address.
    std::vector<std::unique_ptr<DeviceSimulator>> simulators;
    std::vector<std::unique_ptr<SimLink>> links;
    std::shared_ptr<BleSimulatedLink> bluetooth;
    std::unique_ptr<QTimer> dialogAnswer;
};

// Created by ScanWindow and emptied by Release. Serve and BluetoothDevices use it without a check,
// so it must exist before either is called.
std::unique_ptr<TShotDevices> s_devices;

Device Sample(const QString& name)
{
    Device device;
    QString error;
    (void)DescriptionDevice::LoadDescription(
        QCoreApplication::applicationDirPath() + QStringLiteral("/descriptors/") + name, device, &error);
    return device;
}

// Starts a simulator for the description and a link in front of it, both owned by s_devices. The
// returned pointer is borrowed and ends with Release; it is null when the served device cannot be
// built or no link was started.
SimLink* Serve(const Device& description, uint8_t address, SimLink::Medium medium)
{
    DescriptionDevice::TOptions options;
    options.slaveAddress = address;
    DescriptionDevice::TServedDevice served;
    QString error;
    if (!DescriptionDevice::Build(description, options, &served, &error)) {
        return nullptr;
    }
    // Stored before the link starts, because Start works on the stored object and not on a local
    // one.
    s_devices->simulators.push_back(std::make_unique<DeviceSimulator>(address));
    DescriptionDevice::Serve(*s_devices->simulators.back(), served);
    s_devices->links.push_back(SimLink::Start(*s_devices->simulators.back(), medium, 0, &error));
    return s_devices->links.back().get();
}

/// Two devices of the Bluetooth LE model on the simulated link, answered by devsim.
std::shared_ptr<BleSimulatedLink> BluetoothDevices(const Device& model)
{
    auto link = std::make_shared<BleSimulatedLink>();
    const QStringList names = {QStringLiteral("Boiler room"), QStringLiteral("Dryer 2")};
    for (int i = 0; i < names.size(); ++i) {
        DescriptionDevice::TOptions options;
        DescriptionDevice::TServedDevice served;
        QString error;
        if (!DescriptionDevice::Build(model, options, &served, &error)) {
            // A model that cannot be built is skipped, which leaves the link with fewer devices
            // instead of ending the shot.
            continue;
        }
        // Both devices can have Modbus address 1, because each request reaches its simulator
        // through that device's own answer function.
        s_devices->simulators.push_back(std::make_unique<DeviceSimulator>(1));
        DeviceSimulator* simulator = s_devices->simulators.back().get();
        DescriptionDevice::Serve(*simulator, served);
        // The last digit is i + 1, so the devices end in 01 and 02. A request is answered in
        // process: the function passes the frame to the captured simulator and returns only the
        // bytes of its reply.
        link->AddDevice(
            BleSimulatedLink::ModbusDevice(QStringLiteral("C0:FF:EE:00:00:0%1").arg(i + 1), names[i],
                                           BleSimulatedLink::RtuSlave([simulator](const QByteArray& request) {
                                               return simulator->HandleRtuFrame(request).bytes;
                                           })));
    }
    return link;
}

/// The main window on its scan screen, scanning the simulated devices; `page` in front. On the
/// Bluetooth LE page the simulated link stands in for the machine's Bluetooth unless `ownBluetooth`.
QWidget* ScanWindow(int page, const QString& search = {}, bool ownBluetooth = false)
{
    // The readers are installed before Sample loads the first description.
    DescriptionDevice::InstallProgramReaders();
    s_devices = std::make_unique<TShotDevices>();
    const Device kc480 = Sample(QStringLiteral("KC480.kdd"));
    const Device kg100 = Sample(QStringLiteral("KG100.kdd"));
    const Device kr800 = Sample(QStringLiteral("KR800.kdd"));
    const Device bleModel = Sample(QStringLiteral("Q40M12.kdd"));
    // The scan screen gets its models from this list, as LoadedMainWindow installs loaders that
    // return empty lists. The entries are copies, independent of the local devices.
    auto descriptions = MakeSharedList<Device>();
    for (const Device& device : {kc480, kg100, kr800, bleModel}) {
        descriptions->append(std::make_shared<Device>(device));
    }
    auto ports = std::make_shared<ShotPorts>();
    // The two USB devices share address 1 on separate pseudo-terminals. Address 7 matches the
    // remembered RS485 device below, and address 2 lies inside the range 1-3 scanned on the TCP/IP
    // page.
    SimLink* usbA = Serve(kc480, 1, SimLink::Medium::Pty);
    SimLink* usbB = Serve(kg100, 1, SimLink::Medium::Pty);
    SimLink* line = Serve(kr800, 7, SimLink::Medium::Pty);
    SimLink* tcp = Serve(kc480, 2, SimLink::Medium::ModbusTcp);
    // If a link is missing, a blank widget is returned before the devices folder, the screen
    // factory or a main window is touched.
    if (!usbA || !usbB || !line || !tcp) {
        return new QWidget;
    }
    // KC480 has to come first, because ByIdName names the first path after it.
    ports->paths = {usbA->PtyPath(), usbB->PtyPath()};

    // The whole folder is deleted and made anew, so that only the devices and groups written below
    // are remembered. File names are appended directly to this path, which therefore has to end in
    // a separator.
    const QString folder = CFilesController::GetDevicesFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    DeviceRS485 rs485;
    rs485.DeviceID = QStringLiteral("800");
    rs485.ConnectionName = QStringLiteral("Boiler room");
    // Points the remembered device at the pseudo-terminal of the KR800 simulator, whose path is
    // known only after its link has started.
    rs485.COM = line->PtyPath();
    rs485.ModbusAddress = QStringLiteral("7");
    rs485.Baudrate = QStringLiteral("7");
    rs485.DataBits = QStringLiteral("8");
    rs485.Parity = QStringLiteral("2");
    rs485.StopBits = QStringLiteral("0");
    rs485.DeviceName = QStringLiteral("KR800");
    rs485.Timeout = QStringLiteral("300");
    rs485.Device = kr800;
    (void)CFilesController::AddRS485Device(rs485, folder + QStringLiteral("RS485_Devices.ini"));
    DeviceTCP remembered;
    remembered.DeviceID = QStringLiteral("100");
    remembered.ConnectionName = QStringLiteral("Line 2 oven");
    remembered.Protocol = QStringLiteral("0");
    remembered.IpUrl = QStringLiteral("127.0.0.1");
    // Taken from the running link. The entry asks for address 9 on this port, while the simulator
    // behind it was created with address 2.
    remembered.Port = QString::number(tcp->Port());
    remembered.ModbusAddress = QStringLiteral("9");
    remembered.DeviceName = QStringLiteral("KG100");
    remembered.Group = QStringLiteral("Plant A");
    remembered.Timeout = QStringLiteral("300");
    remembered.Device = kg100;
    (void)CFilesController::AddTCPDevice(remembered, folder + QStringLiteral("TCP_IP_Devices.ini"));
    // Groups for the group bar over the TCP/IP and RS485 pages.
    (void)CFilesController::AddGroup(QStringLiteral("Plant A"), folder + QStringLiteral("Groups.ini"));
    (void)CFilesController::AddGroup(QStringLiteral("Lab"), folder + QStringLiteral("Groups.ini"));

    // Has to be in place before the click on the read button below. The function keeps its own
    // shared pointers to the models and ports, so they outlive this call until Release replaces
    // the factory.
    TScreenFrames::SetFactory(1, [descriptions, ports](TFormMain& owner) -> TScreenFrame* {
        auto* screen = new TFrameDeviceScanScreen(&owner, nullptr, descriptions, ports);
        screen->SetHost(std::make_unique<TFormMainScanHost>(owner));
        return screen;
    });
    TFormMain* form = ScreenshotSupport::LoadedMainWindow();
    // The simulated link is handed to the window before the scan screen opens; with ownBluetooth
    // the window keeps the component it already has.
    if (!ownBluetooth) {
        s_devices->bluetooth = BluetoothDevices(bleModel);
        form->SetBluetoothComponent(s_devices->bluetooth);
    }
    form->btnReadDeviceClick();
    // Without a scan screen there is nothing to drive, so the window is shot as it stands.
    auto* screen = form->findChild<TFrameDeviceScanScreen*>();
    if (screen == nullptr) {
        return form;
    }
    if (!search.isEmpty()) {
        form->findChild<QLineEdit*>(QStringLiteral("edtSearch"))->setText(search);
    }
    // Each page has its own sign of being complete. The results of the waits are ignored, so after
    // 30 seconds the shot shows whatever has been found by then.
    switch (page) {
    case TFrameDeviceScanScreen::kUsb:
        (void)ScreenshotRegistry::WaitFor(
            [screen] { return screen->Tiles(TFrameDeviceScanScreen::kUsb).size() == 2; }, 30000);
        break;
    case TFrameDeviceScanScreen::kTcp: {
        screen->SetActivePage(page);
        (void)ScreenshotRegistry::WaitFor(
            [screen] { return screen->Tiles(TFrameDeviceScanScreen::kTcp).size() == 2; }, 30000);
        // The first scan is stopped before the network is changed and scanned again.
        screen->StopScan();
        // Copying the remembered device keeps the host, the port and the time-out. Only the
        // addresses widen: 1-3 covers 1, 2 and 3, and the simulator sits at 2. The group is
        // cleared so that the range does not belong to Plant A.
        DeviceTCP range = remembered;
        range.ConnectionName = QStringLiteral("Loopback 1-3");
        range.ModbusAddress = QStringLiteral("1-3");
        range.ConnectionType = QStringLiteral("1");
        range.Group.clear();
        (void)screen->ApplyTcpNetwork(0, false, range);
        (void)screen->StartTcpScan();
        (void)ScreenshotRegistry::WaitFor(
            [screen] { return !screen->IsWorkerRunning(TFrameDeviceScanScreen::kTcp); }, 30000);
        break;
    }
    case TFrameDeviceScanScreen::kBle: {
        // The nothing-found message is answered as a person would.
        s_devices->dialogAnswer = std::make_unique<QTimer>();
        QObject::connect(s_devices->dialogAnswer.get(), &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->accept();
            }
        });
        // Started before the page is opened, because a modal dialog would hold up this function,
        // while its own event loop still lets the timer fire every 200 ms.
        s_devices->dialogAnswer->start(200);
        screen->SetActivePage(page);
        (void)ScreenshotRegistry::WaitFor(
            [screen] {
                // Complete when the discovery is back in this state, its worker has ended, and
                // either both simulated devices have tiles or the status label is showing, which
                // also covers a machine where nothing is found.
                return screen->BleSequence().GetState() == CBleDiscovery::EnableComponent &&
                       !screen->IsWorkerRunning(TFrameDeviceScanScreen::kBle) &&
                       (screen->Tiles(TFrameDeviceScanScreen::kBle).size() == 2 ||
                        screen->lblStatus_ble->isVisible());
            },
            30000);
        break;
    }
    default:
        screen->SetActivePage(page);
        (void)ScreenshotRegistry::WaitFor(
            [screen, page] { return screen->Tiles(page).size() == 2 && !screen->Rs485ViewList().empty(); },
            30000);
        break;
    }
    // The condition never holds, so this handles events for the full 800 ms and the filter's timer
    // can fire before the shot.
    if (!search.isEmpty()) {
        (void)ScreenshotRegistry::WaitFor([] { return false; }, 800); // the filter's delay
    }
    return form;
}

// Runs while the window still exists. The scan is stopped and the TCP connection closed first, and
// the simulators go last, so that no scan is still talking to a device being destroyed.
void Release()
{
    // There may be no window here, as ScanWindow can return a blank widget instead.
    if (auto* form = FormMain) {
        if (auto* screen = form->findChild<TFrameDeviceScanScreen*>()) {
            screen->StopScan();
        }
    }
    (void)CCommunicationController::CloseTcp();
    TScreenFrames::SetFactory(1, {});
    s_devices.reset();
}

ORVALIS_SCREENSHOT(
    kScanUsb, "scan-0-usb", [] { return ScanWindow(TFrameDeviceScanScreen::kUsb); }, Release);
ORVALIS_SCREENSHOT(
    kScanUsbSearch, "scan-0-usb-search",
    [] { return ScanWindow(TFrameDeviceScanScreen::kUsb, QStringLiteral("kg 1")); }, Release);
ORVALIS_SCREENSHOT(
    kScanBle, "scan-1-bluetooth", [] { return ScanWindow(TFrameDeviceScanScreen::kBle); }, Release);
// The empty search skips both search steps, and true leaves the window its own Bluetooth
// component.
ORVALIS_SCREENSHOT(
    kScanBleUnavailable, "scan-1-bluetooth-no-adapter",
    [] { return ScanWindow(TFrameDeviceScanScreen::kBle, {}, true); }, Release);
ORVALIS_SCREENSHOT(
    kScanTcp, "scan-2-tcp", [] { return ScanWindow(TFrameDeviceScanScreen::kTcp); }, Release);
ORVALIS_SCREENSHOT(
    kScanRs485, "scan-3-rs485", [] { return ScanWindow(TFrameDeviceScanScreen::kRs485); }, Release);

// The group menu of a remembered device on the TCP/IP page, opened by a right click on its tile.
ORVALIS_SCREENSHOT(
    kGroupMenu, "connections-groups",
    [] {
        // Opened on the USB page on purpose: asking for the TCP/IP page would also run the range
        // scan, and this shot needs just the remembered tiles.
        QWidget* window = ScanWindow(TFrameDeviceScanScreen::kUsb);
        auto* screen = window->findChild<TFrameDeviceScanScreen*>();
        if (screen == nullptr) {
            return window;
        }
        screen->SetActivePage(TFrameDeviceScanScreen::kTcp);
        (void)ScreenshotRegistry::WaitFor(
            [screen] { return screen->Tiles(TFrameDeviceScanScreen::kTcp).size() == 2; }, 30000);
        for (ScanTiles::TFrameDeviceImage* tile : screen->Tiles(TFrameDeviceScanScreen::kTcp)) {
            // Tiles with tag 0 are passed over, and only the first other tile is clicked, so a
            // single menu opens.
            if (tile->Tag() != 0) {
                ScreenshotSupport::Click(tile->btnImage, Qt::RightButton);
                break;
            }
        }
        ScreenshotSupport::Settle();
        return window;
    },
    Release);
} // namespace
