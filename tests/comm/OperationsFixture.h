// The communication operations against the simulated device on a real medium: a pseudo-terminal
// (RTU), loopback TCP (Modbus TCP and RTU over TCP) or the simulated Bluetooth LE link. Sets the
// current connection and device, keeps the stored password in memory and collects the log lines.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "SampleDevice.h"
#include "SimLink.h"
#include "comm/BleOperations.h"
#include "comm/BleSimulatedLink.h"
#include "comm/CCommunicationOperations.h"
#include "comm/CModBusBLE.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/MemoryPasswordStore.h"
#include "support/SimulatedBle.h"

namespace CommTest {
enum class TMedium
{
    Pty,
    ModbusTcp,
    RtuOverTcp,
    Ble,
};

inline std::string MediumName(TMedium medium)
{
    switch (medium) {
    case TMedium::Pty:
        return "Pty";
    case TMedium::ModbusTcp:
        return "ModbusTcp";
    case TMedium::RtuOverTcp:
        return "RtuOverTcp";
    case TMedium::Ble:
        return "Ble";
    }
    return "Unknown";
}

inline void PrintTo(TMedium medium, std::ostream* os) { *os << MediumName(medium); }

/// Whether the line shows the number as a value of its own, not as digits of a longer one: a log line
/// naming port 44711 does not show the password 4711.
inline bool ShowsNumber(const QString& line, int number)
{
    const QRegularExpression value(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(number));
    return value.match(line).hasMatch();
}

inline const TMedium kAllMedia[] = {TMedium::Pty, TMedium::ModbusTcp, TMedium::RtuOverTcp, TMedium::Ble};

class OperationsFixture
{
public:
    static constexpr int kReplyTimeoutMs = 300;

    /// Starts the simulated device serving `registers` on the medium and makes `device` current.
    void Start(TMedium medium, const RegisterMap& registers, const Device& device)
    {
        m_medium = medium;
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CConfigurationController::SetPassword(QString::number(kSamplePassword));
        CRegistersLogicController::ClearValues();
        CLogController::SetLogSink([this](const QString& line) {
            std::lock_guard lock(m_linesMutex);
            const qsizetype dash = line.indexOf(QStringLiteral(" - "));
            m_lines.append(line == QStringLiteral("-----") || dash < 0 ? line : line.mid(dash + 3));
        });
        simulator.SetRegisters(registers);
        simulator.SetPassword(kSamplePassword, kSampleAuthenticationAddress);
        ParametersCommunication parameters;
        parameters.Address = 1;
        parameters.Timeout = kReplyTimeoutMs;
        parameters.BaudRateIndex = 7;
        parameters.Parity = 2;
        if (medium == TMedium::Ble) {
            StartBle();
            parameters.ProtocolType = CCommunicationController::kProtocolBle;
        } else {
            QString error;
            const SimLink::Medium linkMedium = medium == TMedium::Pty         ? SimLink::Medium::Pty
                                               : medium == TMedium::ModbusTcp ? SimLink::Medium::ModbusTcp
                                                                              : SimLink::Medium::RtuOverTcp;
            link = SimLink::Start(simulator, linkMedium, 0, &error);
            ASSERT_TRUE(link) << error.toStdString();
            if (medium == TMedium::Pty) {
                parameters.ProtocolType = CCommunicationController::kProtocolSerial;
                parameters.Port = link->PtyPath().toUtf8();
            } else {
                parameters.ProtocolType = CCommunicationController::kProtocolTcp;
                parameters.TcpProtocolType = medium == TMedium::ModbusTcp ? 0 : 1;
                parameters.IpUrl = QStringLiteral("127.0.0.1");
                parameters.IpUrlAnsi = "127.0.0.1";
                parameters.TcpPort = link->Port();
            }
        }
        CConfigurationController::SetCommunicationParameters(parameters);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
        CRegistersLogicController::ClearValues();
    }

    void Stop()
    {
        CCommunicationController::CloseTcp();
        link.reset();
        bleLink.reset(); // the simulated BLE device answers through the simulator: it goes first
        CLogController::SetLogSink({});
    }

    QStringList Lines()
    {
        std::lock_guard lock(m_linesMutex);
        return m_lines;
    }

    void ClearLines()
    {
        std::lock_guard lock(m_linesMutex);
        m_lines.clear();
    }

    /// The function codes of the requests the device received, in order.
    QList<int> Functions() const
    {
        QList<int> functions;
        const int offset = m_medium == TMedium::ModbusTcp ? 7 : 1;
        for (const QByteArray& request : simulator.Requests()) {
            functions.append(request.size() > offset ? static_cast<uint8_t>(request.at(offset)) : -1);
        }
        return functions;
    }

    /// Start address and count of every plain request the device received, in order.
    QList<std::pair<int, int>> Ranges() const
    {
        QList<std::pair<int, int>> ranges;
        const int offset = m_medium == TMedium::ModbusTcp ? 8 : 2;
        for (const QByteArray& request : simulator.Requests()) {
            const auto word = [&](int at) {
                return (static_cast<uint8_t>(request.at(at)) << 8) | static_cast<uint8_t>(request.at(at + 1));
            };
            ranges.append({word(offset), word(offset + 2)});
        }
        return ranges;
    }

    bool IsSerial() const { return m_medium == TMedium::Pty; }
    bool IsTcp() const { return m_medium == TMedium::ModbusTcp || m_medium == TMedium::RtuOverTcp; }
    bool IsBle() const { return m_medium == TMedium::Ble; }

    DeviceSimulator simulator{1};
    std::unique_ptr<SimLink> link;
    std::shared_ptr<BleSimulatedLink> bleLink;

private:
    void StartBle()
    {
        bleLink = TestSupport::SimulatedBleDevice(simulator, QStringLiteral("Sample;0001"));
        ASSERT_TRUE(TestSupport::ConnectSimulatedBle(bleLink));
    }

    TMedium m_medium = TMedium::Pty;
    std::mutex m_linesMutex;
    QStringList m_lines;
};

/// Parameterised over the media; each test starts the sample device.
class MediumTest : public ::testing::TestWithParam<TMedium>, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }
    void StartSample(bool multipleRead = true, bool multipleWrite = true)
    {
        Start(GetParam(), SampleRegisters(), SampleDevice(multipleRead, multipleWrite));
    }
};

inline TRegisterList Ids(std::initializer_list<QString> identifiers)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const QString& identifier : identifiers) {
        list->append(std::make_shared<RegisterIdentification>(identifier));
    }
    return list;
}

inline int64_t Cached(const QString& identifier)
{
    return CRegistersLogicController::GetReadValue(identifier);
}
} // namespace CommTest
