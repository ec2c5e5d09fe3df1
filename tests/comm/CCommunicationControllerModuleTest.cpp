// Expansion-module blocks through the device that holds them: encapsulated block reads and window
// writes, against the simulated device on every medium.

#include <gtest/gtest.h>

#include "OperationsFixture.h"

namespace CC = CCommunicationController;
using namespace CommTest;

namespace {
const DeviceSimulator::Tunnel kTunnel = {43, 5, 3};
constexpr int kFunctionRead = 3;
constexpr int kFunctionWrite = 16;

QString ModuleId(int address) { return QStringLiteral("HR_M%1_EXT_MOD_1").arg(address); }

/// The device's own registers at 2000-2005 and a module's at the same addresses (2003 not described).
Device ModuleDevice()
{
    SampleDeviceBuilder builder;
    builder.Protocol(3, 6, 16, true, true);
    for (int address = 2000; address < 2006; ++address) {
        builder.Physical(QStringLiteral("HR_OWN%1").arg(address), address);
        if (address != 2003) {
            builder.Physical(ModuleId(address), address, address != 2001);
        }
    }
    builder.Rack(1, 4);
    return builder.Build();
}

RegisterMap OwnRegisters()
{
    RegisterMap map;
    for (uint16_t address = 2000; address < 2006; ++address) {
        map.SetHolding(address, 1);
    }
    return map;
}

RegisterMap ModuleMap()
{
    RegisterMap map;
    for (uint16_t address = 2000; address < 2006; ++address) {
        map.SetHolding(address, static_cast<uint16_t>(0xFFF0 + address - 2000));
    }
    return map;
}

class ModuleTest : public MediumTest
{
protected:
    void StartModule()
    {
        Start(GetParam(), OwnRegisters(), ModuleDevice());
        simulator.SetModule(kTunnel, ModuleMap());
    }

    uint16_t ModuleHeld(int address) const
    {
        return simulator.Module(kTunnel).Holding(static_cast<uint16_t>(address)).value_or(0xDEAD);
    }

    int ReadModule()
    {
        return CC::ReadRegisterBlockEncapsulated(
            Ids({ModuleId(2000), ModuleId(2001), ModuleId(2002), ModuleId(2005)}), 2000, 2005, kTunnel[0],
            kTunnel[1], kTunnel[2], kFunctionRead);
    }
};

TEST_P(ModuleTest, ReadsTheModuleBlockThroughTheDevice)
{
    StartModule();
    ASSERT_EQ(ReadModule(), CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 1);
    EXPECT_EQ(Cached(ModuleId(2000)), -16);
    // Every line applies the register's signedness here, as to the device's own blocks.
    EXPECT_EQ(Cached(ModuleId(2001)), 0xFFF1);
    EXPECT_EQ(Cached(ModuleId(2005)), -11);
    EXPECT_EQ(Cached(QStringLiteral("HR_OWN2000")), CRegistersLogicController::NoValue);
    const QByteArray request = simulator.Requests().constFirst();
    const int unitAt = GetParam() == TMedium::ModbusTcp ? 6 : 0;
    EXPECT_EQ(request.mid(unitAt, 5).toHex(), "012b050303");
}

TEST_P(ModuleTest, AnEmptySlotFailsTheReadAndStoresNothing)
{
    Start(GetParam(), OwnRegisters(), ModuleDevice());
    CRegistersLogicController::SetReadValue(ModuleId(2000), 5);
    EXPECT_EQ(ReadModule(), IsTcp() ? CC::kSingleReadError : CC::kMultipleReadError);
    EXPECT_EQ(Cached(ModuleId(2000)), 5);
    EXPECT_EQ(Cached(ModuleId(2001)), CRegistersLogicController::NoValue);
}

// A module whose registers are not in the loaded description was not read at all: reporting success
// would let the caller show whatever the cache held before.
TEST_P(ModuleTest, AListOfRegistersTheDeviceDoesNotHoldFailsWithoutARequest)
{
    StartModule();
    CRegistersLogicController::SetReadValue(QStringLiteral("HR_M2000_EXT_MOD_7"), 5);
    EXPECT_EQ(CC::ReadRegisterBlockEncapsulated(Ids({QStringLiteral("HR_M2000_EXT_MOD_7")}), 2000, 2005,
                                                kTunnel[0], kTunnel[1], kTunnel[2], kFunctionRead),
              IsTcp() ? CC::kSingleReadError : CC::kMultipleReadError);
    EXPECT_EQ(simulator.RequestCount(), 0);
    EXPECT_EQ(Cached(QStringLiteral("HR_M2000_EXT_MOD_7")), 5);
}

TEST_P(ModuleTest, AnEmptyListIsStillNothingToRead)
{
    StartModule();
    EXPECT_EQ(CC::ReadRegisterBlockEncapsulated(Ids({}), 2000, 2005, kTunnel[0], kTunnel[1], kTunnel[2],
                                                kFunctionRead),
              CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 0);
}

TEST_P(ModuleTest, WritesAChangedModuleRegisterAndKeepsItsNeighbours)
{
    StartModule();
    ASSERT_EQ(ReadModule(), CC::kResultOk);
    CRegistersLogicController::SetValue(ModuleId(2002), 7);
    ASSERT_EQ(CC::WriteRegisters(Ids({ModuleId(2002)}), {7}, 2000, 2005, kTunnel[0], kTunnel[1], kTunnel[2],
                                 kFunctionWrite, false, false),
              CC::kResultOk);
    EXPECT_EQ(ModuleHeld(2002), 7);
    // The neighbours keep their values, the undescribed 2003 included, and the device's own registers
    // at the same addresses are not touched.
    for (int address : {2000, 2001, 2003, 2004, 2005}) {
        EXPECT_EQ(ModuleHeld(address), 0xFFF0 + address - 2000) << address;
    }
    EXPECT_EQ(simulator.Registers().Holding(2002), 1);
    EXPECT_EQ(simulator.RequestCount(), 3); // the read, then 2000-2002 and 2004-2005 around 2003
}

TEST_P(ModuleTest, AnUnchangedWindowIsNotWritten)
{
    StartModule();
    ASSERT_EQ(ReadModule(), CC::kResultOk);
    ASSERT_EQ(CC::WriteRegisters(Ids({ModuleId(2002)}), {-14}, 2000, 2005, kTunnel[0], kTunnel[1], kTunnel[2],
                                 kFunctionWrite, false, false),
              CC::kResultOk);
    EXPECT_EQ(simulator.RequestCount(), 1);
}

TEST_P(ModuleTest, AFailedWindowWriteIsReported)
{
    Start(GetParam(), OwnRegisters(), ModuleDevice());
    EXPECT_EQ(CC::WriteRegisters(Ids({ModuleId(2002)}), {7}, 2000, 2005, kTunnel[0], kTunnel[1], kTunnel[2],
                                 kFunctionWrite, false, true),
              CC::kWriteError);
}

INSTANTIATE_TEST_SUITE_P(Media, ModuleTest, ::testing::ValuesIn(kAllMedia),
                         [](const auto& row) { return MediumName(row.param); });

class ModuleRefusalTest : public ModuleTest
{
};

// A module that refuses a block written through the device: the blocks before it are on the module,
// the refused one is noted by the listed registers it carried, and the module holds none of them.
TEST_P(ModuleRefusalTest, ARefusedBlockIsNotedByItsRegistersAndStoresNothing)
{
    StartModule();
    simulator.RefuseModuleWrites(kTunnel, {2004, 2004, 2});
    ASSERT_EQ(ReadModule(), CC::kResultOk);
    CRegistersLogicController::SetValue(ModuleId(2002), 7);
    CRegistersLogicController::SetValue(ModuleId(2004), 9);
    EXPECT_EQ(CC::WriteRegisters(Ids({ModuleId(2002), ModuleId(2004)}), {7, 9}, 2000, 2005, kTunnel[0],
                                 kTunnel[1], kTunnel[2], kFunctionWrite, false, false),
              CC::kWriteError);
    const CC::TRefusedWrite refused = CC::TakeRefusedWrite();
    EXPECT_EQ(refused.first.toStdString(), ModuleId(2004).toStdString());
    EXPECT_EQ(refused.last.toStdString(), ModuleId(2004).toStdString());
    EXPECT_EQ(refused.code, 2);
    EXPECT_FALSE(refused.nothingTaken);
    EXPECT_EQ(ModuleHeld(2002), 7);
    EXPECT_EQ(ModuleHeld(2004), 0xFFF4);
    EXPECT_EQ(ModuleHeld(2005), 0xFFF5);
    // The device's own register at that address is no module's: it takes the same write.
    simulator.ClearRefusals();
    simulator.RefuseWrites({2004, 2004, 2});
    EXPECT_EQ(CC::WriteRegisters(Ids({ModuleId(2004)}), {9}, 2000, 2005, kTunnel[0], kTunnel[1], kTunnel[2],
                                 kFunctionWrite, false, false),
              CC::kResultOk);
    EXPECT_EQ(ModuleHeld(2004), 9);
    EXPECT_TRUE(CC::TakeRefusedWrite().first.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Media, ModuleRefusalTest, ::testing::ValuesIn(kAllMedia),
                         [](const auto& row) { return MediumName(row.param); });

class ModuleWireTest : public ::testing::Test, public OperationsFixture
{
protected:
    void TearDown() override { Stop(); }
};

TEST_F(ModuleWireTest, CheckZerosEndsTheWriteAtTheSecondEmptyBlock)
{
    SampleDeviceBuilder builder;
    RegisterMap module;
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    // Blocks of 100: A (0-99) holds 5, B (100-199) holds 0, C (200-299) nothing, D (300-310) holds 7.
    const QList<std::pair<int, int64_t>> registers = {{0, 5}, {100, 0}, {300, 7}};
    for (const auto& [address, value] : registers) {
        builder.Physical(ModuleId(address), address);
        list->append(std::make_shared<RegisterIdentification>(ModuleId(address)));
        Q_UNUSED(value);
    }
    for (uint16_t address = 0; address <= 310; ++address) {
        module.SetHolding(address, 9);
    }
    Start(TMedium::ModbusTcp, RegisterMap(), builder.Build());
    simulator.SetModule(kTunnel, module);
    ASSERT_EQ(CC::WriteRegisters(list, {5, 0, 7}, 0, 310, kTunnel[0], kTunnel[1], kTunnel[2], kFunctionWrite,
                                 true, true),
              CC::kResultOk);
    const RegisterMap written = simulator.Module(kTunnel);
    EXPECT_EQ(written.Holding(0), 5);
    EXPECT_EQ(written.Holding(100), 0);
    EXPECT_EQ(written.Holding(300), 9); // D is not reached
    EXPECT_EQ(written.Holding(1), 9);   // no value known: not overwritten
}

TEST_F(ModuleWireTest, AFailedModuleBlockIsAskedOnceMoreWithItsOwnFunctionOnTheSerialLine)
{
    Start(TMedium::Pty, OwnRegisters(), ModuleDevice()); // no module answers behind the tunnel
    EXPECT_EQ(CC::ReadRegisterBlockEncapsulated(Ids({ModuleId(2000), ModuleId(2005)}), 2000, 2005, kTunnel[0],
                                                kTunnel[1], kTunnel[2], kFunctionRead),
              CC::kMultipleReadError);
    // Two tries of the transport's three attempts; unlike the device's own blocks, no try with the
    // maker's read function.
    const QList<QByteArray> requests = simulator.Requests();
    EXPECT_EQ(requests.size(), 6);
    for (const QByteArray& request : requests) {
        EXPECT_EQ(request.at(4), kFunctionRead) << request.toHex().toStdString();
    }
}

// Slave address 255 goes out over Modbus TCP as unit 254, which addresses the device itself: the
// frames are plain whatever the tunnel bytes, so the device's own registers are read and written.
TEST_F(ModuleWireTest, SlaveAddress255ReachesTheDeviceAt254DirectlyOverTcp)
{
    Start(TMedium::ModbusTcp, OwnRegisters(), ModuleDevice());
    simulator.SetModule(kTunnel, ModuleMap());
    ParametersCommunication parameters = CConfigurationController::GetCommunicationParameters();
    parameters.Address = 255;
    CConfigurationController::SetCommunicationParameters(parameters);
    ASSERT_EQ(CC::WriteRegisters(Ids({ModuleId(2002)}), {7}, 2002, 2002, kTunnel[0], kTunnel[1], kTunnel[2],
                                 kFunctionWrite, false, true),
              CC::kResultOk);
    ASSERT_EQ(simulator.RequestCount(), 1);
    const QByteArray request = simulator.Requests().constFirst();
    // After the transaction number, which counts on from the requests before it in this process.
    EXPECT_EQ(request.mid(2).toHex(' '), "00 00 00 09 fe 10 07 d2 00 01 02 00 07");
    EXPECT_EQ(simulator.Registers().Holding(2002), 7);
    EXPECT_EQ(simulator.Module(kTunnel).Holding(2002), 0xFFF2);

    ASSERT_EQ(CC::ReadRegisterBlockEncapsulated(Ids({ModuleId(2000), ModuleId(2002)}), 2000, 2005, kTunnel[0],
                                                kTunnel[1], kTunnel[2], kFunctionRead),
              CC::kResultOk);
    EXPECT_EQ(Cached(ModuleId(2000)), 1);
    EXPECT_EQ(Cached(ModuleId(2002)), 7);
}
} // namespace
