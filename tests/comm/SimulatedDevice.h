// The simulated device the transport tests talk to over a real medium (pty or loopback TCP).
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "SimLink.h"

namespace CommTest {
inline constexpr uint16_t kAuthenticationAddress = 500;
inline constexpr uint16_t kOpenSessionAddress = 501;
inline constexpr uint16_t kPassword = 1234;
inline const DeviceSimulator::Tunnel kModuleTunnel = {43, 5, 3};

/// Holding 100-109 = 1000 + offset, 500-501 = 0, input 0-3, coils 0-9 = 1,0,1,1,0,0,0,0,1,0,
/// discrete 0-7, identification ACME / P-2706 / V2.15 / 17; a module behind tunnel 43 5 3.
inline RegisterMap StandardRegisters()
{
    RegisterMap map;
    for (uint16_t i = 0; i < 10; ++i) {
        map.SetHolding(static_cast<uint16_t>(100 + i), static_cast<uint16_t>(1000 + i));
        map.SetCoil(i, i == 0 || i == 2 || i == 3 || i == 8);
    }
    map.SetHolding(kAuthenticationAddress, 0);
    map.SetHolding(kOpenSessionAddress, 0);
    for (uint16_t i = 0; i < 8; ++i) {
        map.SetInput(i, static_cast<uint16_t>(i * 3));
        map.SetDiscreteInput(i, i % 2 == 1);
    }
    map.SetIdentification(0, "ACME");
    map.SetIdentification(1, "P-2706");
    map.SetIdentification(2, "V2.15");
    map.SetIdentification(3, "17");
    return map;
}

inline RegisterMap ModuleRegisters()
{
    RegisterMap map;
    for (uint16_t i = 0; i < 4; ++i) {
        map.SetHolding(static_cast<uint16_t>(2000 + i), static_cast<uint16_t>(0xFFF0 + i));
    }
    return map;
}

/// A device on the given medium, with the standard registers, its password and one module.
class SimulatedDevice
{
public:
    explicit SimulatedDevice(SimLink::Medium medium)
    {
        device.SetRegisters(StandardRegisters());
        device.SetModule(kModuleTunnel, ModuleRegisters());
        device.SetPassword(kPassword, kAuthenticationAddress);
        QString error;
        link = SimLink::Start(device, medium, 0, &error);
        EXPECT_TRUE(link) << error.toStdString();
    }

    DeviceSimulator device{1};
    std::unique_ptr<SimLink> link;
};
} // namespace CommTest
