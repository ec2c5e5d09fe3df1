// A simulated device serving a description file (with plugged modules and a password) on a real
// medium or the simulated Bluetooth LE link, and the program's connection set to it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "ServedDescription.h"
#include "comm/BleSimulatedLink.h"
#include "support/SimulatedBle.h"

class ServedDevice
{
public:
    struct TModule
    {
        int slot;
        QString path;
    };

    bool Start(const QString& path, SimLink::Medium medium, const QList<TModule>& modules = {},
               std::optional<uint16_t> password = std::nullopt, bool freshProgramState = true)
    {
        if (!Load(path, modules, password)) {
            return false;
        }
        QString error;
        link = SimLink::Start(simulator, medium, 0, &error);
        if (!link) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        if (freshProgramState) {
            ServedDescription::UseLine(*link, medium, 1);
        } else {
            UseLineOnly(medium);
        }
        return true;
    }

    /// The same over the simulated Bluetooth LE link: the device is found and connected as the scan
    /// screen does, and the program's state starts afresh.
    bool StartOverBle(const QString& path)
    {
        if (!Load(path, {}, std::nullopt)) {
            return false;
        }
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetPassword(QString());
        CCommunicationController::CloseTcp();
        ble = TestSupport::SimulatedBleDevice(simulator, QStringLiteral("Device;0001"));
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = ServedDescription::kReplyTimeoutMs;
        parameters.ProtocolType = CCommunicationController::kProtocolBle;
        CConfigurationController::SetCommunicationParameters(parameters);
        if (!TestSupport::ConnectSimulatedBle(ble)) {
            ADD_FAILURE() << "the simulated Bluetooth LE device was not connected";
            return false;
        }
        return true;
    }

    ~ServedDevice()
    {
        CCommunicationController::CloseTcp();
        link.reset();
        ble.reset(); // it answers through the simulator
    }

    /// Points the program's connection at the line, leaving the rest of its state alone.
    void UseLineOnly(SimLink::Medium medium)
    {
        CCommunicationController::CloseTcp();
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = ServedDescription::kReplyTimeoutMs;
        parameters.BaudRateIndex = 7;
        parameters.Parity = 2;
        if (medium == SimLink::Medium::Pty) {
            parameters.ProtocolType = CCommunicationController::kProtocolSerial;
            parameters.Port = link->PtyPath().toUtf8();
        } else {
            parameters.ProtocolType = CCommunicationController::kProtocolTcp;
            parameters.TcpProtocolType = medium == SimLink::Medium::ModbusTcp ? 0 : 1;
            parameters.IpUrl = QStringLiteral("127.0.0.1");
            parameters.IpUrlAnsi = "127.0.0.1";
            parameters.TcpPort = link->Port();
        }
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    Device description;
    DescriptionDevice::TServedDevice served;
    DeviceSimulator simulator{1};
    std::unique_ptr<SimLink> link;
    std::shared_ptr<BleSimulatedLink> ble;

private:
    /// Loads the description and its modules and serves the device they build.
    bool Load(const QString& path, const QList<TModule>& modules, std::optional<uint16_t> password)
    {
        QString error;
        if (!DescriptionDevice::LoadDescription(path, description, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        DescriptionDevice::TOptions options;
        options.password = password.value_or(DescriptionDevice::DefaultPassword());
        for (const TModule& module : modules) {
            DescriptionDevice::TPluggedModule plugged{module.slot, {}, module.path};
            if (!DescriptionDevice::LoadDescription(module.path, plugged.description, &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
            options.modules.append(plugged);
        }
        if (!DescriptionDevice::Build(description, options, &served, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        DescriptionDevice::Serve(simulator, served);
        return true;
    }
};
