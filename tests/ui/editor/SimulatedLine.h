// The program's connection pointed at a simulated device, and a device's whole register list: what the
// end-to-end tests of the configuration screen share.
#pragma once

#include <memory>

#include "DescriptionDevice.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "model/Device.h"
#include "model/RegisterInformation.h"
#include "services/CConfigurationController.h"
#include "services/ParametersCommunication.h"

namespace ConfigurationTest {

/// How long the program waits for a reply of the simulated device, unless a test says otherwise.
inline constexpr int kLineReplyTimeoutMs = 1000;

/// Talks to the simulated device on `link` at Modbus address 1: its pseudo-terminal as an RTU line,
/// or loopback Modbus TCP; no stored password, and no connection left from an earlier test.
inline void UseLine(const SimLink& link, SimLink::Medium medium, int replyTimeoutMs = kLineReplyTimeoutMs)
{
    CConfigurationController::SetPassword(QString());
    CCommunicationController::CloseTcp();
    ParametersCommunication parameters;
    parameters.Address = 1;
    parameters.Timeout = replyTimeoutMs;
    parameters.BaudRateIndex = 7;
    parameters.Parity = 2;
    if (medium == SimLink::Medium::Pty) {
        parameters.ProtocolType = CCommunicationController::kProtocolSerial;
        parameters.Port = link.PtyPath().toUtf8();
    } else {
        parameters.ProtocolType = CCommunicationController::kProtocolTcp;
        parameters.TcpProtocolType = medium == SimLink::Medium::RtuOverTcp ? 1 : 0;
        parameters.IpUrl = QStringLiteral("127.0.0.1");
        parameters.IpUrlAnsi = "127.0.0.1";
        parameters.TcpPort = link.Port();
    }
    CConfigurationController::SetCommunicationParameters(parameters);
}

/// The device its description builds with these options, served by the simulator on a new link of the
/// medium; null, with the reason, when the device cannot be built or the link not opened.
inline std::unique_ptr<SimLink> ServeOnLink(const Device& device, const DescriptionDevice::TOptions& options,
                                            DeviceSimulator& simulator, SimLink::Medium medium, QString* error)
{
    DescriptionDevice::TServedDevice served;
    if (!DescriptionDevice::Build(device, options, &served, error)) {
        return nullptr;
    }
    DescriptionDevice::Serve(simulator, served);
    return SimLink::Start(simulator, medium, 0, error);
}

/// Every register of the device, in its description's order.
inline TRegisterList AllRegisters(const Device& device)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        list->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    return list;
}
} // namespace ConfigurationTest
