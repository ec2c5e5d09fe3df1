// A shipped description served by the simulated device on a real medium, made the current device,
// for the monitoring screen's tests; a rack head gets modules plugged in its rack.
#pragma once

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ServedDevice.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "session/CModuleRack.h"
#include "ui/monitor/TFrameMonitoring.h"

namespace MonitoringTest {
inline constexpr int kWaitMs = 60000;

inline std::shared_ptr<Device> CatalogueEntry(const QString& productName)
{
    for (const std::shared_ptr<Device>& device : std::as_const(*ServedDescription::Catalogue())) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    return nullptr;
}

inline int RegisterAddress(const QString& identifier)
{
    return CRegistersLogicController::FindRegister(identifier)->GetInformation()->GetAddress();
}

class MonitoringFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CRegistersLogicController::ClearValues();
        // The screen finds its monitoring description in the program's catalogue, which a main window
        // of an earlier test may have made of other descriptions.
        ServedDescription::UseShippedCatalogue();
    }

    void TearDown() override
    {
        m_screen.reset();
        if (m_device) {
            m_device->GetDeviceRegisters().RemoveModuleRegisters();
        }
        CRegistersLogicController::ClearValues();
        CConfigurationController::ResetState();
    }

    /// Serves the product (with modules for a rack) and makes it the current device; the rack and the
    /// module descriptions as the main window would have them.
    bool Serve(const QString& productName, SimLink::Medium medium,
               const QList<ServedDevice::TModule>& modules = {}, bool placeModules = true)
    {
        m_medium = medium;
        if (!m_served.Start(ServedDescription::Shipped(productName + QStringLiteral(".kdd")), medium,
                            modules)) {
            return false;
        }
        m_device = CatalogueEntry(productName);
        if (!m_device ||
            CConfigurationController::SetCurrentDevice(*m_device) != CConfigurationController::kConfigOk) {
            ADD_FAILURE() << "not catalogued: " << productName.toStdString();
            return false;
        }
        CRegistersLogicController::ClearValues();
        if (m_device->HasRack() && placeModules) {
            (void)CModuleRack::LoadCompatibleModules(*m_device, ServedDescription::Catalogue(),
                                                     m_context.rack, m_context.moduleDescriptions, {});
            if (CModuleRack::ReadExternalModules(*m_device, m_context.moduleDescriptions, m_context.rack,
                                                 {}) != CModuleRack::kModulesRead) {
                ADD_FAILURE() << "the rack was not read";
                return false;
            }
        }
        return true;
    }

    void SetHolding(const QString& identifier, uint16_t value)
    {
        RegisterMap map = m_served.simulator.Registers();
        map.SetHolding(static_cast<uint16_t>(RegisterAddress(identifier)), value);
        m_served.simulator.SetRegisters(map);
    }

    void SetBits(const QList<std::pair<uint16_t, bool>>& coils,
                 const QList<std::pair<uint16_t, bool>>& inputs)
    {
        RegisterMap map = m_served.simulator.Registers();
        for (const auto& [address, on] : coils) {
            map.SetCoil(address, on);
        }
        for (const auto& [address, on] : inputs) {
            map.SetDiscreteInput(address, on);
        }
        m_served.simulator.SetRegisters(map);
    }

    /// Shorter replies time-out, for the tests of a silent device.
    void UseReplyTimeout(int milliseconds)
    {
        ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
        parameters.Timeout = milliseconds;
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    TFrameMonitoring&
    OpenScreen(std::unique_ptr<CMonitoringReader> reader = std::make_unique<CCommunicationReader>())
    {
        m_screen = std::make_unique<TFrameMonitoring>(nullptr, m_context, std::move(reader));
        m_screen->resize(1200, 700);
        m_screen->show();
        return *m_screen;
    }

    /// Waits for `cycles` more whole cycles of the screen.
    bool WaitCycles(int cycles)
    {
        const int target = m_screen->CompletedCycles() + cycles;
        return QTest::qWaitFor([&] { return m_screen->CompletedCycles() >= target; }, kWaitMs);
    }

    ServedDevice m_served;
    SimLink::Medium m_medium = SimLink::Medium::ModbusTcp;
    std::shared_ptr<Device> m_device;
    TMonitoringContext m_context;
    std::unique_ptr<TFrameMonitoring> m_screen;
};
} // namespace MonitoringTest
