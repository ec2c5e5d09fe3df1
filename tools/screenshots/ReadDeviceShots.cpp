// The configuration screen of a device read from the simulated device over TCP: a controller, and the
// rack head with four expansion modules placed from what the device reports; the controller reached
// over USB as well, whose tool bar offers the firmware update.

#include "ReadDeviceShots.h"

#include <memory>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QToolButton>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "ScreenshotRegistry.h"
#include "ScreenshotSupport.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "session/CDevicePassword.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"

namespace {
// Runs a simulated device, connects the program to it over local TCP and opens the main form on
// what it reports. ServedDeviceWindow does the serving and connecting, and ReadDeviceWindow goes
// on to open a configuration page. The simulator and its link are kept in one static object, since
// they must go on answering after the builder returns. ForgetDevice ends the connection and
// releases them, so it belongs after each shot that serves a device.
struct TReadDevice
{
    std::unique_ptr<DeviceSimulator> simulator;
    // Declared after the simulator so that it is destroyed first: members go in reverse order, and
    // the link was started on that simulator.
    std::unique_ptr<SimLink> link;
};

// Null while nothing is served. Storing a new pair destroys the previous one.
std::unique_ptr<TReadDevice> s_device;

// Returns a shared pointer, so the device stays valid after the list is gone, or null when no
// product has that name.
std::shared_ptr<Device> Catalogued(const QString& productName)
{
    // The list is built for the call: it must outlive the loop.
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const auto& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

} // namespace

// The pointer is borrowed: it is null before a device is served and must not be used after
// ForgetDevice.
DeviceSimulator* ServedSimulator() { return s_device ? s_device->simulator.get() : nullptr; }

// Returns the form on every path, even when a step fails and no device is served, so callers have
// to check what they got.
TFormMain* ServedDeviceWindow(const QString& productName, const QStringList& modules)
{
    DescriptionDevice::InstallProgramReaders();
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    TFrameConfigurationScreen::RegisterFactory();
    CDevicePassword::SetCountryProvider([] { return QStringLiteral("US"); });
    auto* form = new TFormMain;
    form->show();
    (void)ScreenshotRegistry::WaitFor([form] { return form->IsDescriptionsLoaded(); });
    // Looked up after the wait above, since the catalogue has to be loaded before a product can be
    // found in it.
    const std::shared_ptr<Device> device = Catalogued(productName);
    if (!device) {
        return form;
    }
    DescriptionDevice::TOptions options;
    // Modules get the odd numbers 1, 3, 5 and 7 in list order. A name missing from the catalogue
    // is skipped but still uses up its number, so the others keep theirs.
    for (int index = 0; index < modules.size(); ++index) {
        if (const std::shared_ptr<Device> module = Catalogued(modules.at(index))) {
            options.modules.append({index * 2 + 1, *module, modules.at(index)});
        }
    }
    DescriptionDevice::TServedDevice served;
    QString error;
    const auto removeDerived = [&device] { device->GetDeviceRegisters().RemoveModuleRegisters(); };
    const bool built = DescriptionDevice::Build(*device, options, &served, &error);
    // Runs before the result is checked, so the catalogue's device loses its module registers
    // whether or not the build succeeded.
    removeDerived();
    if (!built) {
        return form;
    }
    s_device = std::make_unique<TReadDevice>();
    s_device->simulator = std::make_unique<DeviceSimulator>(1);
    // The registers are in place before the link starts, so the first request already finds them.
    DescriptionDevice::Serve(*s_device->simulator, served);
    s_device->link = SimLink::Start(*s_device->simulator, SimLink::Medium::ModbusTcp, 0, &error);
    if (!s_device->link) {
        return form;
    }
    ParametersCommunication parameters;
    // Matches the 1 given to the simulator above; the two have to be changed together.
    parameters.Address = 1;
    parameters.Timeout = 1000;
    parameters.ProtocolType = CCommunicationController::kProtocolTcp;
    parameters.IpUrl = QStringLiteral("127.0.0.1");
    parameters.IpUrlAnsi = "127.0.0.1";
    // The port is asked of the running link, not fixed here, so this must come after a successful
    // start.
    parameters.TcpPort = s_device->link->Port();
    CConfigurationController::SetCommunicationParameters(parameters);
    if (CConfigurationController::SetCurrentDevice(*device) != CConfigurationController::kConfigOk) {
        return form;
    }
    // Emptied so that the values shown come from the device and not from an earlier shot.
    CRegistersLogicController::ClearValues();
    form->SetCurrentDeviceCopy(*device);
    if (device->HasRack()) {
        (void)form->LoadCompatibleModules(*device);
        (void)form->ReadExternalModules(*device);
    }
    return form;
}

// Opens the configuration on the given page. The mode goes unchanged to ShowConfigurationScreen;
// the USB shots pass 1.
QWidget* ReadDeviceWindow(const QString& productName, const QStringList& modules, int page, uint8_t mode)
{
    TFormMain* form = ServedDeviceWindow(productName, modules);
    // An early return in ServedDeviceWindow carries no error, so the current device's name is
    // compared before going on.
    if (CConfigurationController::GetCurrentDevice().GetAbout().GetProductName() != productName) {
        return form;
    }
    form->ShowConfigurationScreen(true, false, mode, QString());
    if (auto* configuration = dynamic_cast<TFrameConfigurationScreen*>(form->ConfigurationScreen())) {
        (void)ScreenshotRegistry::WaitFor([configuration] {
            return configuration->AreListPagesBuilt() && configuration->IsBasicPageBuilt();
        });
        configuration->SelectConfigPage(page);
    }
    ScreenshotSupport::Settle();
    return form;
}

// The client side of the connection is closed before the simulator and its link are destroyed.
// With nothing served the final reset does nothing.
void ForgetDevice()
{
    TScreenFrames::SetConfigurationFactory({});
    TScreenFrames::SetFactory(4, {});
    CDevicePassword::SetCountryProvider({});
    CCommunicationController::CloseTcp();
    if (const std::shared_ptr<Device> rack = Catalogued(QStringLiteral("KR800"))) {
        rack->GetDeviceRegisters().RemoveModuleRegisters();
    }
    s_device.reset();
}

namespace {
// The constant exists for its initializer, which registers the shots during static initialization,
// before main runs.
const bool s_registered = [] {
    ScreenshotRegistry::Register(
        QStringLiteral("read-device-kc480"),
        [] { return ReadDeviceWindow(QStringLiteral("KC480"), {}, TFrameConfigurationScreen::kResourcesPage); },
        ForgetDevice);
    ScreenshotRegistry::Register(
        QStringLiteral("read-device-kr800-modules"),
        [] {
            return ReadDeviceWindow(QStringLiteral("KR800"),
                                    {QStringLiteral("KM4AI"), QStringLiteral("KM8DI"),
                                     QStringLiteral("KM2AO"), QStringLiteral("KM4RO")},
                                    TFrameConfigurationScreen::kResourcesPage);
        },
        ForgetDevice);
    // Reached over USB, the tool bar offers the firmware update of the open device; then the mouse over it.
    ScreenshotRegistry::Register(
        QStringLiteral("read-device-kc480-usb"),
        [] {
            return ReadDeviceWindow(QStringLiteral("KC480"), {}, TFrameConfigurationScreen::kResourcesPage,
                                    1);
        },
        ForgetDevice);
    ScreenshotRegistry::Register(
        QStringLiteral("read-device-kc480-usb-hover"),
        [] {
            // ReadDeviceWindow returns the main form on both of its paths, so the cast holds.
            auto* form = static_cast<TFormMain*>(
                ReadDeviceWindow(QStringLiteral("KC480"), {}, TFrameConfigurationScreen::kResourcesPage, 1));
            if (auto* button = form->findChild<QToolButton*>(QStringLiteral("btnFirmwareUpdate"))) {
                // Calls the hover handler directly, so the real mouse position plays no part.
                form->ButtonMouseEnter(button);
            }
            return static_cast<QWidget*>(form);
        },
        ForgetDevice);
    return true;
}();
} // namespace
