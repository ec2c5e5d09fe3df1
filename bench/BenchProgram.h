// What the benchmarks that read shipped descriptions from the simulated device share: the program's
// catalogue of the shipped samples and a description by product name.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QPair>

#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CModBusTCP.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"
#include "session/CDevicePassword.h"

namespace BenchProgram {
inline constexpr int kBaudIndex115200 = 7;
inline constexpr int kBaudRate = 115200;
inline constexpr int kReplyTimeoutMs = 500;

inline QString Shipped(const char* file)
{
    return QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/") + QLatin1String(file);
}

inline void EnsureProgram()
{
    static int argc = 1;
    static char name[] = "orvalis_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        static QCoreApplication application(argc, argv);
    }
    // Every time: the benchmarks run before this one (in whichever order the filter picks them) may
    // have made the application and pointed the catalogue at descriptions of their own.
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS));
    CDescriptionsController::SetDeviceLoader({});
    CDescriptionsController::SetInterfaceLoader({});
    CDescriptionsController::BuildCatalogue();
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CDevicePassword::SetCountryProvider([] { return QStringLiteral("PT"); });
}

inline std::shared_ptr<Device> Catalogued(const QString& productName)
{
    // The list is built for the call: it must outlive the loop.
    const SharedList<Device> devices = CDescriptionsController::GetDeviceList();
    for (const std::shared_ptr<Device>& device : std::as_const(*devices)) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

/// Serves a built device and points the program's connection at it: a pseudo-terminal at 115200 baud,
/// or loopback Modbus TCP or RTU over TCP. Null with the reason when it cannot.
inline std::unique_ptr<SimLink> ServeBuiltOnLine(const DescriptionDevice::TServedDevice& built,
                                                 SimLink::Medium medium, DeviceSimulator& simulator,
                                                 QString* error)
{
    DescriptionDevice::Serve(simulator, built);
    auto link = SimLink::Start(simulator, medium, 0, error);
    if (!link) {
        return nullptr;
    }
    const bool serial = medium == SimLink::Medium::Pty;
    ParametersCommunication parameters;
    parameters.Address = 1;
    parameters.Timeout = kReplyTimeoutMs;
    parameters.BaudRateIndex = kBaudIndex115200;
    parameters.Parity = 2;
    if (serial) {
        parameters.ProtocolType = CCommunicationController::kProtocolSerial;
        parameters.Port = link->PtyPath().toUtf8();
    } else {
        parameters.ProtocolType = CCommunicationController::kProtocolTcp;
        parameters.IpUrlAnsi = "127.0.0.1";
        parameters.TcpPort = link->Port();
        parameters.TcpProtocolType = medium == SimLink::Medium::RtuOverTcp ? CModBusTCP::kVariantRtuOverTcp
                                                                           : CModBusTCP::kVariantModbusTcp;
    }
    CConfigurationController::SetCommunicationParameters(parameters);
    return link;
}

/// The same over a pseudo-terminal or loopback Modbus TCP.
inline std::unique_ptr<SimLink> ServeBuiltOnLine(const DescriptionDevice::TServedDevice& built, bool serial,
                                                 DeviceSimulator& simulator, QString* error)
{
    return ServeBuiltOnLine(built, serial ? SimLink::Medium::Pty : SimLink::Medium::ModbusTcp, simulator,
                            error);
}

/// Serves the shipped description (with the modules plugged in their 1-based slots) and points the
/// program's connection at it over the medium. Null with the reason when it cannot.
inline std::unique_ptr<SimLink> ServeOnLine(const char* description,
                                            const QList<QPair<int, const char*>>& modules,
                                            SimLink::Medium medium, uint16_t password,
                                            DeviceSimulator& simulator, QString* error)
{
    Device served;
    if (!DescriptionDevice::LoadDescription(Shipped(description), served, error)) {
        return nullptr;
    }
    DescriptionDevice::TOptions options;
    options.password = password;
    for (const auto& [slot, file] : modules) {
        DescriptionDevice::TPluggedModule module{slot, {}, Shipped(file)};
        if (!DescriptionDevice::LoadDescription(module.source, module.description, error)) {
            return nullptr;
        }
        options.modules.append(module);
    }
    DescriptionDevice::TServedDevice built;
    if (!DescriptionDevice::Build(served, options, &built, error)) {
        return nullptr;
    }
    return ServeBuiltOnLine(built, medium, simulator, error);
}

/// The same over a pseudo-terminal at 115200 baud or loopback Modbus TCP.
inline std::unique_ptr<SimLink> ServeOnLine(const char* description,
                                            const QList<QPair<int, const char*>>& modules, bool serial,
                                            uint16_t password, DeviceSimulator& simulator, QString* error)
{
    return ServeOnLine(description, modules, serial ? SimLink::Medium::Pty : SimLink::Medium::ModbusTcp,
                       password, simulator, error);
}
} // namespace BenchProgram
