// The program's connection pointed at a simulated device on any of its media, a device's whole register
// list read as opening it does, and its configuration screen shown: what the end-to-end tests of the
// configuration screen share.
#pragma once

#include <memory>
#include <ostream>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/BleSimulatedLink.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CComposedRegisters.h"
#include "model/Device.h"
#include "model/RegisterInformation.h"
#include "services/CConfigurationController.h"
#include "services/ParametersCommunication.h"
#include "support/SimulatedBle.h"
#include "ui/editor/TFrameConfigurationScreen.h"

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

/// Reads every register of the device over the connection into the value cache and composes the
/// virtual registers from what was read, as opening the device does.
inline ::testing::AssertionResult ReadEveryRegister(const Device& device)
{
    CRegistersLogicController::ClearValues();
    const int result = CCommunicationController::ReadRegisterList(AllRegisters(device), 0, 65535, false);
    if (result != CCommunicationController::kResultOk) {
        return ::testing::AssertionFailure() << "the read ended with " << result;
    }
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        CRegistersLogicController::ComposeValue(reg->GetInformation()->GetUniqueIdentifier());
    }
    return ::testing::AssertionSuccess();
}

/// How long a configuration screen may take to build its pages.
inline constexpr int kScreenBuildTimeoutMs = 60000;

/// Shows the configuration screen of the current device at the size the program gives it, with its page
/// events on, once its list pages (and, when asked, its basic page) are built.
inline ::testing::AssertionResult ShowBuilt(TFrameConfigurationScreen& screen, bool basicPageToo = false)
{
    screen.LoadDevice();
    screen.SetPageEventsEnabled(true);
    screen.resize(1135, 600);
    screen.show();
    if (!QTest::qWaitFor(
            [&] { return screen.AreListPagesBuilt() && (!basicPageToo || screen.IsBasicPageBuilt()); },
            kScreenBuildTimeoutMs)) {
        return ::testing::AssertionFailure() << "the screen's pages were not built in time";
    }
    return ::testing::AssertionSuccess();
}

/// The media a simulated device is reached on: the three lines of SimLink and the simulated Bluetooth LE
/// link.
enum class TLine
{
    ModbusTcp,
    RtuOverTcp,
    Pty,
    Ble,
};

inline std::ostream& operator<<(std::ostream& os, TLine line)
{
    return os << (line == TLine::ModbusTcp    ? "ModbusTcp"
                  : line == TLine::RtuOverTcp ? "RtuOverTcp"
                  : line == TLine::Pty        ? "Pty"
                                              : "Ble");
}

/// A simulated device served on one medium, with the program's connection pointed at it at Modbus
/// address 1 (no stored password). Over Bluetooth LE the device is found and connected as the scan
/// screen does. The simulator must outlive the line.
class TServedLine
{
public:
    TServedLine() = default;
    TServedLine(const TServedLine&) = delete;
    TServedLine& operator=(const TServedLine&) = delete;
    ~TServedLine() { Stop(); }

    /// Serves the simulator on the medium; false, with the reason, when the line cannot be opened.
    bool Start(DeviceSimulator& simulator, TLine line, int replyTimeoutMs, QString* error)
    {
        Stop();
        if (line != TLine::Ble) {
            const SimLink::Medium medium = line == TLine::Pty         ? SimLink::Medium::Pty
                                           : line == TLine::ModbusTcp ? SimLink::Medium::ModbusTcp
                                                                      : SimLink::Medium::RtuOverTcp;
            m_link = SimLink::Start(simulator, medium, 0, error);
            if (!m_link) {
                return false;
            }
            UseLine(*m_link, medium, replyTimeoutMs);
            return true;
        }
        CConfigurationController::SetPassword(QString());
        CCommunicationController::CloseTcp();
        m_ble = TestSupport::SimulatedBleDevice(simulator, QStringLiteral("Device;0001"));
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = replyTimeoutMs;
        parameters.ProtocolType = CCommunicationController::kProtocolBle;
        CConfigurationController::SetCommunicationParameters(parameters);
        if (!TestSupport::ConnectSimulatedBle(m_ble)) {
            if (error != nullptr) {
                *error = QStringLiteral("the simulated Bluetooth LE device was not connected");
            }
            return false;
        }
        return true;
    }

    void Stop()
    {
        CCommunicationController::CloseTcp();
        m_link.reset();
        m_ble.reset();
    }

    /// The SimLink of a line other than Bluetooth LE; null on Bluetooth LE.
    SimLink* Link() const { return m_link.get(); }
    /// The simulated Bluetooth LE link; null on the other lines.
    BleSimulatedLink* Ble() const { return m_ble.get(); }

private:
    std::unique_ptr<SimLink> m_link;
    std::shared_ptr<BleSimulatedLink> m_ble;
};

/// Serves the device its description builds with the options on the medium, makes it the current device
/// and reads it whole; the screen is left to the caller. False, with the reason, at the first step that
/// fails.
inline ::testing::AssertionResult ServeAndRead(const Device& device, const DescriptionDevice::TOptions& options,
                                               DeviceSimulator& simulator, TServedLine& line, TLine medium,
                                               int replyTimeoutMs = kLineReplyTimeoutMs)
{
    DescriptionDevice::TServedDevice served;
    QString error;
    if (!DescriptionDevice::Build(device, options, &served, &error)) {
        return ::testing::AssertionFailure() << error.toStdString();
    }
    DescriptionDevice::Serve(simulator, served);
    if (!line.Start(simulator, medium, replyTimeoutMs, &error)) {
        return ::testing::AssertionFailure() << error.toStdString();
    }
    if (CConfigurationController::SetCurrentDevice(device) != CConfigurationController::kConfigOk) {
        return ::testing::AssertionFailure() << "the device was not made current";
    }
    return ReadEveryRegister(device);
}

/// The shipped model served with its description's default password on the medium, made current, read
/// whole and shown on a new configuration screen; `closeAfterRead` closes the connection between the
/// read and the screen, as the program does once a device is opened. False, with the reason, at the
/// first step that fails.
inline ::testing::AssertionResult ServeReadAndShow(const QString& productName, std::shared_ptr<Device>& device,
                                                   DeviceSimulator& simulator, TServedLine& line, TLine medium,
                                                   std::unique_ptr<TFrameConfigurationScreen>& screen,
                                                   bool closeAfterRead = false)
{
    device = CatalogueDevice(productName);
    if (!device) {
        return ::testing::AssertionFailure() << "not in the catalogue: " << productName.toStdString();
    }
    DescriptionDevice::TOptions options;
    options.password = DescriptionDevice::DefaultPassword();
    if (::testing::AssertionResult read = ServeAndRead(*device, options, simulator, line, medium); !read) {
        return read;
    }
    if (closeAfterRead) {
        CCommunicationController::CloseTcp();
    }
    screen = std::make_unique<TFrameConfigurationScreen>(nullptr, QStringList(), false);
    return ShowBuilt(*screen);
}
} // namespace ConfigurationTest
