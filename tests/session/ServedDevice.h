// A simulated device serving a description file (with plugged modules and a password) on a real
// medium, and the program's connection set to it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "ServedDescription.h"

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

    ~ServedDevice()
    {
        CCommunicationController::CloseTcp();
        link.reset();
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
};
