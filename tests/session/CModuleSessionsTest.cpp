// The write sessions of a rack device and its modules against the simulated rack: opened in order
// around a module write over TCP, the device session alone over a serial line, and an opening that
// fails part-way closes what it opened and writes nothing for what it could not read.

#include "session/CModuleSessions.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include "ServedDevice.h"
#include "comm/CCommunicationOperations.h"
#include "comm/ModbusFrame.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "session/CModuleRack.h"

namespace RL = CRegistersLogicController;
namespace CC = CCommunicationController;
using namespace ServedDescription;

namespace {
// Two session modules: a one-slot module in slot 1 and a two-slot module in slots 3 and 4.
const QList<ServedDevice::TModule> kModules = {{1, Shipped(QStringLiteral("KM4AI.kdd"))},
                                               {3, Shipped(QStringLiteral("KM2AO.kdd"))}};

std::shared_ptr<Device> CatalogueEntry(const QString& productName)
{
    for (const std::shared_ptr<Device>& device : std::as_const(*Catalogue())) {
        if (device->GetAbout().GetProductName() == productName) {
            return device;
        }
    }
    ADD_FAILURE() << "no catalogued " << productName.toStdString();
    return std::make_shared<Device>();
}

int AddressOf(const QString& identifier)
{
    const auto information =
        std::dynamic_pointer_cast<PhysicalInformation>(RL::FindRegister(identifier)->GetInformation());
    return information ? information->GetAddress() : -1;
}

TRegisterList One(const QString& identifier)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    list->append(std::make_shared<RegisterIdentification>(identifier));
    return list;
}

/// One request as the wire carried it: function and first address.
struct TRequest
{
    int function = 0;
    int address = 0;
    bool operator==(const TRequest& other) const = default;
};

void PrintTo(const TRequest& request, std::ostream* out)
{
    *out << request.function << "@" << request.address;
}

/// The requests of Modbus TCP frames (unit, function, address after the MBAP header); the link's
/// retries of a refused request count once.
std::vector<TRequest> TcpRequests(const DeviceSimulator& simulator)
{
    std::vector<TRequest> requests;
    QByteArray previous;
    for (const QByteArray& frame : simulator.Requests()) {
        // A retry repeats the frame after its transaction number.
        if (frame.size() >= 10 && frame.mid(2) != previous) {
            requests.push_back({static_cast<uint8_t>(frame.at(7)), (static_cast<uint8_t>(frame.at(8)) << 8) |
                                                                       static_cast<uint8_t>(frame.at(9))});
        }
        previous = frame.mid(2);
    }
    return requests;
}

/// The requests of RTU frames (slave, function, address).
std::vector<TRequest> RtuRequests(const DeviceSimulator& simulator)
{
    std::vector<TRequest> requests;
    for (const QByteArray& frame : simulator.Requests()) {
        if (frame.size() >= 4) {
            requests.push_back({static_cast<uint8_t>(frame.at(1)), (static_cast<uint8_t>(frame.at(2)) << 8) |
                                                                       static_cast<uint8_t>(frame.at(3))});
        }
    }
    return requests;
}

class CModuleSessionsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_rack = CatalogueEntry(QStringLiteral("KR800")); }

    void TearDown() override { m_rack->GetDeviceRegisters().RemoveModuleRegisters(); }

    /// Serves the rack with its modules and opens it as the program does: modules read and placed.
    void Open(SimLink::Medium medium)
    {
        ASSERT_TRUE(m_served.Start(Shipped(QStringLiteral("KR800.kdd")), medium, kModules));
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_rack), CConfigurationController::kConfigOk);
        RL::ClearValues();
        ASSERT_EQ(CModuleRack::LoadCompatibleModules(*m_rack, Catalogue(), m_context.rack,
                                                     m_context.descriptions, {}),
                  0);
        ASSERT_EQ(CModuleRack::ReadExternalModules(*m_rack, m_context.descriptions, m_context.rack, {}),
                  CModuleRack::kModulesRead);
        m_context.device = CConfigurationController::GetCurrentDevice();
        m_context.log = [this](const QString& line) { m_log.append(line); };
        m_served.simulator.ClearRequests();
    }

    int Address(const char* identifier, int slot = 0) const
    {
        const QString name = QString::fromLatin1(identifier);
        return AddressOf(slot == 0 ? name : name + QStringLiteral("_EXT_MOD_") + QString::number(slot));
    }

    /// Writes one module register as a module block is written: the maker's multiple write.
    int WriteModuleRegister(const QString& identifier, int64_t value)
    {
        const int address = AddressOf(identifier);
        return CC::WriteRegisters(One(identifier), {value}, address, address, 0, 0, 0,
                                  ModbusFrame::kMakerWriteMultiple, false, true);
    }

    std::shared_ptr<Device> m_rack;
    ServedDevice m_served;
    CModuleSessions::TSessionContext m_context;
    QStringList m_log;
};
} // namespace

TEST_F(CModuleSessionsTest, OverTcpEachModuleAndThenTheDeviceOpenAroundAModuleWrite)
{
    Open(SimLink::Medium::ModbusTcp);
    const QString moduleRegister = QStringLiteral("HR_AI1_TYPE_EXT_MOD_1");
    const int moduleAddress = AddressOf(moduleRegister);
    ASSERT_GE(moduleAddress, 2600);
    // Without its session the module refuses the write.
    EXPECT_NE(WriteModuleRegister(moduleRegister, 3), 0);
    EXPECT_NE(m_served.simulator.Registers().Holding(static_cast<uint16_t>(moduleAddress)), 3);
    m_served.simulator.ClearRequests();

    ASSERT_EQ(CModuleSessions::OpenModuleSessions(m_context), 0) << m_log.join(u'\n').toStdString();
    EXPECT_TRUE(m_served.simulator.IsModuleSessionOpen(static_cast<uint16_t>(Address("HR_OPEN_SESSION", 1))));
    EXPECT_TRUE(m_served.simulator.IsModuleSessionOpen(static_cast<uint16_t>(Address("HR_OPEN_SESSION", 3))));
    EXPECT_TRUE(m_served.simulator.IsSessionOpen());
    EXPECT_EQ(WriteModuleRegister(moduleRegister, 3), 0);
    EXPECT_EQ(m_served.simulator.Registers().Holding(static_cast<uint16_t>(moduleAddress)), 3);
    (void)CModuleSessions::CloseModuleSessions(m_context);

    const TRequest module1[] = {{ModbusFrame::kMakerRead, Address("HR_PASSWORD_AUTH", 1)},
                                {ModbusFrame::kMakerWriteMultiple, Address("HR_OPEN_SESSION", 1)}};
    const TRequest module3[] = {{ModbusFrame::kMakerRead, Address("HR_PASSWORD_AUTH", 3)},
                                {ModbusFrame::kMakerWriteMultiple, Address("HR_OPEN_SESSION", 3)}};
    const TRequest block = {ModbusFrame::kMakerWriteMultiple, moduleAddress};
    const std::vector<TRequest> requests = TcpRequests(m_served.simulator);
    // Opening: module 1, module 3, then the device; the block; closing: module 1, module 3, the device.
    ASSERT_GE(requests.size(), 10u);
    EXPECT_EQ(requests.at(0), module1[0]);
    EXPECT_EQ(requests.at(1), module1[1]);
    EXPECT_EQ(requests.at(2), module3[0]);
    EXPECT_EQ(requests.at(3), module3[1]);
    const auto blockAt = std::find(requests.begin(), requests.end(), block);
    ASSERT_NE(blockAt, requests.end());
    const auto closing = std::find(blockAt, requests.end(), module1[0]);
    ASSERT_NE(closing, requests.end());
    EXPECT_GT(blockAt - requests.begin(), 4); // the device session came between
    ASSERT_LT(closing + 3, requests.end());
    EXPECT_EQ(*(closing + 1), module1[1]);
    EXPECT_EQ(*(closing + 2), module3[0]);
    EXPECT_EQ(*(closing + 3), module3[1]);
    EXPECT_EQ(m_log.first(), QStringLiteral("Open Session"));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Close Session")));
    // Closing writes a value other than the password: every session has ended.
    EXPECT_FALSE(m_served.simulator.IsModuleSessionOpen(static_cast<uint16_t>(Address("HR_OPEN_SESSION", 1))));
    EXPECT_FALSE(m_served.simulator.IsModuleSessionOpen(static_cast<uint16_t>(Address("HR_OPEN_SESSION", 3))));
    EXPECT_FALSE(m_served.simulator.IsSessionOpen());
}

TEST_F(CModuleSessionsTest, OverASerialLineOnlyTheDeviceSessionOpens)
{
    Open(SimLink::Medium::Pty);
    ASSERT_EQ(CModuleSessions::OpenModuleSessions(m_context), 0);
    EXPECT_TRUE(m_served.simulator.IsSessionOpen());
    EXPECT_FALSE(
        m_served.simulator.IsModuleSessionOpen(static_cast<uint16_t>(Address("HR_OPEN_SESSION", 1))));
    const std::vector<TRequest> requests = RtuRequests(m_served.simulator);
    ASSERT_FALSE(requests.empty());
    for (const TRequest& request : requests) {
        for (const char* moduleRegister : {"HR_PASSWORD_AUTH", "HR_OPEN_SESSION"}) {
            EXPECT_NE(request.address, Address(moduleRegister, 1));
            EXPECT_NE(request.address, Address(moduleRegister, 3));
        }
    }
}

TEST_F(CModuleSessionsTest, AnUnreadableModulePasswordEndsTheOpeningAndClosesWhatWasOpened)
{
    Open(SimLink::Medium::ModbusTcp);
    RegisterMap registers = m_served.simulator.Registers();
    registers.RemoveHolding(static_cast<uint16_t>(Address("HR_PASSWORD_AUTH", 3)));
    m_served.simulator.SetRegisters(registers);

    EXPECT_EQ(CModuleSessions::OpenModuleSessions(m_context), CModuleSessions::kModulePasswordNotRead);
    const std::vector<TRequest> expected = {
        {ModbusFrame::kMakerRead, Address("HR_PASSWORD_AUTH", 1)},
        {ModbusFrame::kMakerWriteMultiple, Address("HR_OPEN_SESSION", 1)},
        {ModbusFrame::kMakerRead, Address("HR_PASSWORD_AUTH", 3)},
        // Nothing written for module 3, no device session: module 1 is closed again.
        {ModbusFrame::kMakerRead, Address("HR_PASSWORD_AUTH", 1)},
        {ModbusFrame::kMakerWriteMultiple, Address("HR_OPEN_SESSION", 1)},
    };
    EXPECT_EQ(TcpRequests(m_served.simulator), expected);
    EXPECT_FALSE(m_served.simulator.IsSessionOpen());
}

TEST_F(CModuleSessionsTest, AFirstUnreadablePasswordWritesNothing)
{
    Open(SimLink::Medium::ModbusTcp);
    RegisterMap registers = m_served.simulator.Registers();
    registers.RemoveHolding(static_cast<uint16_t>(Address("HR_PASSWORD_AUTH", 1)));
    m_served.simulator.SetRegisters(registers);

    EXPECT_EQ(CModuleSessions::OpenModuleSessions(m_context), CModuleSessions::kModulePasswordNotRead);
    const std::vector<TRequest> expected = {{ModbusFrame::kMakerRead, Address("HR_PASSWORD_AUTH", 1)}};
    EXPECT_EQ(TcpRequests(m_served.simulator), expected);
}

// The read that starts the device session's end is only there to refresh the cache: a device that
// misses its replies (each attempt of it) still gets the ending write, and its session is over.
TEST_F(CModuleSessionsTest, TheDeviceSessionEndsThoughTheReadBeforeTheEndGetsNoReply)
{
    Open(SimLink::Medium::Pty);
    ASSERT_EQ(CModuleSessions::OpenModuleSessions(m_context), 0);
    ASSERT_TRUE(m_served.simulator.IsSessionOpen());
    const QString openSession = m_rack->GetDeviceRegisters().GetOpenSessionRegisters().GetUniqueIdentifier();
    const int sessionAddress = AddressOf(openSession);
    ASSERT_GE(sessionAddress, 0);
    m_served.simulator.ClearRequests();
    m_served.simulator.SetFault({SimFault::NoReply, 3});

    (void)CModuleSessions::CloseModuleSessions(m_context);

    // The three replies missed were those of the read of the open-session register.
    const std::vector<TRequest> requests = RtuRequests(m_served.simulator);
    ASSERT_GE(requests.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests.at(i).address, sessionAddress) << i;
    }
    const QList<SimWrite> writes = m_served.simulator.Writes();
    ASSERT_FALSE(writes.isEmpty()) << m_log.join(u'\n').toStdString();
    EXPECT_EQ(writes.last().address, sessionAddress);
    EXPECT_NE(writes.last().values, QList<uint16_t>({m_served.simulator.Password()}));
    EXPECT_FALSE(m_served.simulator.IsSessionOpen());
}
