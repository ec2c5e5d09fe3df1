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

    // Loads the description and its modules, builds the served device, then starts the link and
    // points the connection at it. A failed step records a test failure with its error text and
    // returns false, since the ASSERT macros cannot be used in a function that returns a value;
    // the caller must check the result.
    bool Start(const QString& path, SimLink::Medium medium, const QList<TModule>& modules = {},
               std::optional<uint16_t> password = std::nullopt)
    {
        QString error;
        if (!DescriptionDevice::LoadDescription(path, description, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        DescriptionDevice::TOptions options;
        // Without a password from the caller the device gets the default one.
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
        ServedDescription::UseLine(*link, medium, 1);
        return true;
    }

    ~ServedDevice()
    {
        // The program's connection is closed before the link it talks over goes away.
        CCommunicationController::CloseTcp();
        link.reset();
    }

    Device description;
    DescriptionDevice::TServedDevice served;
    // Declared before link, so it is destroyed after it and outlives the link started on it.
    DeviceSimulator simulator{1};
    std::unique_ptr<SimLink> link;
};
