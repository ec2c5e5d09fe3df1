// Helpers for the tests of the simulated device made from a description: the shipped descriptions,
// the program's catalogue of them, and the connection to a simulated line.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include <QtCore/QDir>
#include <QtCore/QStringList>

#include "DescriptionDevice.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace ServedDescription {
inline constexpr int kReplyTimeoutMs = 1000;

inline QString ShippedFolder() { return QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS); }

inline QString Shipped(const QString& file) { return ShippedFolder() + QLatin1Char('/') + file; }

/// The device descriptions that ship: every ".kdd" file and the JSON files named as device descriptions.
inline QStringList ShippedDeviceDescriptions()
{
    const QDir dir(ShippedFolder());
    QStringList files = dir.entryList({QStringLiteral("*.kdd")}, QDir::Files, QDir::Name);
    const QStringList json = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    std::copy_if(json.begin(), json.end(), std::back_inserter(files),
                 [](const QString& file) { return file.contains(QLatin1String("KDD")); });
    return files;
}

/// The program's catalogue of the shipped descriptions, built once.
inline SharedList<Device> Catalogue()
{
    static SharedList<Device> s_catalogue = [] {
        DescriptionDevice::InstallProgramReaders();
        CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
        CDescriptionsController::BuildCatalogue();
        SharedList<Device> devices = CDescriptionsController::GetDeviceList();
        CDeviceDescriptionController::SetDescriptorsFolder(QString());
        return devices;
    }();
    return s_catalogue;
}

/// The program's catalogue (devices and their interface descriptions) made of the shipped descriptions
/// again, for tests that look up interfaces after others installed descriptions of their own.
inline void UseShippedCatalogue()
{
    DescriptionDevice::InstallProgramReaders();
    CDeviceDescriptionController::SetDescriptorsFolder(ShippedFolder());
    CDescriptionsController::BuildCatalogue();
    CDeviceDescriptionController::SetDescriptorsFolder(QString());
}

/// A fresh program state talking to `link` at `address`, with the default password stored.
inline void UseLine(const SimLink& link, SimLink::Medium medium, int address)
{
    CConfigurationController::ResetState();
    CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    CConfigurationController::SetPassword(QString());
    CCommunicationController::CloseTcp();
    ParametersCommunication parameters;
    parameters.Address = address;
    parameters.Timeout = kReplyTimeoutMs;
    parameters.BaudRateIndex = 7;
    parameters.Parity = 2;
    if (medium == SimLink::Medium::Pty) {
        parameters.ProtocolType = CCommunicationController::kProtocolSerial;
        parameters.Port = link.PtyPath().toUtf8();
    } else {
        parameters.ProtocolType = CCommunicationController::kProtocolTcp;
        parameters.TcpProtocolType = medium == SimLink::Medium::ModbusTcp ? 0 : 1;
        parameters.IpUrl = QStringLiteral("127.0.0.1");
        parameters.IpUrlAnsi = "127.0.0.1";
        parameters.TcpPort = link.Port();
    }
    CConfigurationController::SetCommunicationParameters(parameters);
}

inline void SetAddress(int address)
{
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Address = address;
    CConfigurationController::SetCommunicationParameters(parameters);
}

inline std::string MediumName(SimLink::Medium medium)
{
    switch (medium) {
    case SimLink::Medium::Pty:
        return "Pty";
    case SimLink::Medium::ModbusTcp:
        return "ModbusTcp";
    case SimLink::Medium::RtuOverTcp:
        return "RtuOverTcp";
    }
    return "Unknown";
}

/// Every register of the device, in description order.
inline TRegisterList AllRegisters(const Device& device)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        list->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    return list;
}
} // namespace ServedDescription
