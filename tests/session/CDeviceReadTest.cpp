// Reading a device into the value cache against the simulated device: every shipped description read
// whole, the rack head with its plugged modules, blocks read and skipped, and failures reported.

#include "session/CDeviceRead.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include "ServedDevice.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "session/CModuleRack.h"
#include "support/TestSupport.h"

namespace RL = CRegistersLogicController;
using namespace ServedDescription;

namespace {
/// The English texts until the returned guard goes: the tests after it expect no table loaded.
[[nodiscard]] auto UseEnglishTexts()
{
    // Read before anything is changed, since the guard needs the earlier language to put it back.
    const int language = CConfigurationController::GetLanguage();
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    // The guard must be kept in a named variable; a discarded one would run at once and clear the
    // texts before they are used. It copies the language, because the local is gone by the time it
    // runs.
    return qScopeGuard([language] {
        CTranslationController::ClearTranslations();
        CConfigurationController::SetLanguage(language);
    });
}

// Collects the log of a reading so that a test can check which blocks were tried and in what
// order.
struct TLogLines
{
    QStringList lines;
    CModuleRack::TLog Sink()
    {
        // The sink points back at this object, so the object must stay in place and outlive each
        // call that logs through it.
        return [this](const QString& line) { lines.append(line); };
    }
};

// Returns the object the catalogue list holds, not a copy, so changes made to it are seen by
// others using that list. An unknown name records a failure and returns an empty device, which
// lets callers dereference the result without a null check.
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

/// Every physical register read holds what the simulated device holds at its address.
void ExpectValuesOfTheDevice(const Device& device, const DeviceSimulator& simulator)
{
    // The map is copied once, so all registers are compared against the same state of the
    // simulator.
    const RegisterMap registers = simulator.Registers();
    int compared = 0;
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const std::shared_ptr<RegisterInformation> information = reg->GetInformation();
        // Registers that are not physical or that have direct access are left out of the
        // comparison.
        if (!information->IsPhysical() || information->GetDirectAccess()) {
            continue;
        }
        const QString id = information->GetUniqueIdentifier();
        const int64_t value = RL::GetReadValue(id);
        // NoValue means the reading never reached this register. The assertion leaves this
        // function only; the calling test goes on.
        ASSERT_NE(value, RL::NoValue) << id.toStdString();
        // The cast brings signed values into the 16-bit form the simulator holds: a cached -1
        // becomes 0xFFFF. An address the simulator does not hold is compared as 0xFFFF as well.
        EXPECT_EQ(static_cast<uint16_t>(value), registers.Holding(information->GetAddress()).value_or(0xFFFF))
            << id.toStdString();
        ++compared;
    }
    // Without this check a device whose registers were all skipped would pass with nothing
    // compared.
    EXPECT_GT(compared, 0);
}

struct TShippedCase
{
    QString file;
    SimLink::Medium medium;
};

void PrintTo(const TShippedCase& row, std::ostream* out)
{
    *out << row.file.toStdString() << " over " << MediumName(row.medium);
}

// Pairs each shipped description with both media, so a newly shipped file is covered without a
// change here. Two files give four cases.
std::vector<TShippedCase> ShippedCases()
{
    std::vector<TShippedCase> cases;
    for (const QString& file : ShippedDeviceDescriptions()) {
        for (const SimLink::Medium medium : {SimLink::Medium::Pty, SimLink::Medium::ModbusTcp}) {
            cases.push_back({file, medium});
        }
    }
    return cases;
}

class ShippedDeviceReadTest : public ::testing::TestWithParam<TShippedCase>
{
};

class RackReadTest : public ::testing::TestWithParam<SimLink::Medium>
{
};

// Slot numbers count from 1, while CSlots is indexed from 0: the modules in slots 1, 3, 5 and 8
// are found at indexes 0, 2, 4 and 7. The gaps let a test check that a slot between modules stays
// empty.
const QList<ServedDevice::TModule> kRackModules = {{1, Shipped(QStringLiteral("KM4AI.kdd"))},
                                                   {3, Shipped(QStringLiteral("KM8DI.kdd"))},
                                                   {5, Shipped(QStringLiteral("KM2AO.kdd"))},
                                                   {8, Shipped(QStringLiteral("KM4RO.kdd"))}};

/// The block rack of the fixtures with the tunnel module as the only module the catalogue holds.
class BlockRackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(
            TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd")), *m_module, &error))
            << error.toStdString();
        ASSERT_TRUE(DescriptionDevice::LoadDescription(
            TestSupport::FixturePath(QStringLiteral("reading/block-rack.kdd")), m_rack, &error))
            << error.toStdString();
    }

    void TearDown() override { m_rack.GetDeviceRegisters().RemoveModuleRegisters(); }

    // Brings up the simulated rack and prepares the cache, slots and module map for a reading. The
    // simulator loads the rack file itself, while m_rack is the description the reading works on.
    // Modules passed in are plugged into the simulator only; a test that wants them in m_slots
    // must call ReadExternalModules or InsertModule afterwards.
    void StartDevice(const QList<ServedDevice::TModule>& modules = {})
    {
        ASSERT_TRUE(m_served.Start(TestSupport::FixturePath(QStringLiteral("reading/block-rack.kdd")),
                                   SimLink::Medium::ModbusTcp, modules));
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(m_rack), CConfigurationController::kConfigOk);
        // Drops what an earlier test read, so a value found later comes from this test's reading.
        RL::ClearValues();
        auto catalogue = MakeSharedList<Device>();
        // The list shares m_module, so a test that needs another module must load it into m_module
        // before calling StartDevice.
        catalogue->append(m_module);
        (void)CModuleRack::LoadCompatibleModules(m_rack, catalogue, m_slots, m_map, {});
    }

    // Held by shared pointer because the catalogue list takes its devices that way.
    std::shared_ptr<Device> m_module = std::make_shared<Device>();
    Device m_rack;
    ServedDevice m_served;
    CSlots m_slots;
    TModuleMap m_map;
};
} // namespace

TEST_P(ShippedDeviceReadTest, EveryValueTheDeviceHoldsReachesTheCache)
{
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(GetParam().file), GetParam().medium));
    // The reading uses the catalogue's device, found by product name, while the simulator serves
    // its own loaded description. The two meet only through the registers on the line.
    const std::shared_ptr<Device> device = CatalogueEntry(served.description.GetAbout().GetProductName());
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
    RL::ClearValues();
    TLogLines log;
    // Empty slots and an empty module map limit the reading to the device's own blocks.
    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(*device, CSlots(), {}, log.Sink());
    EXPECT_TRUE(outcome.Ok()) << CDeviceRead::DescribeFailures(outcome).toStdString();
    ExpectValuesOfTheDevice(*device, served.simulator);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedDeviceReadTest, ::testing::ValuesIn(ShippedCases()),
                         [](const auto& row) {
                             // Test names allow letters, digits and underscores only, so the dot
                             // of the file name is replaced: "KC480.kdd" starts the name as
                             // "KC480_kdd_", followed by the medium.
                             return QString(row.param.file).replace(u'.', u'_').toStdString() + "_" +
                                    MediumName(row.param.medium);
                         });

TEST_P(RackReadTest, PluggedModulesArePlacedAndTheirRegistersRead)
{
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KR800.kdd")), GetParam(), kRackModules));
    const std::shared_ptr<Device> rack = CatalogueEntry(QStringLiteral("KR800"));
    // The rack belongs to the catalogue list, so registers added for the modules would stay on it
    // after the test. The guard takes them out on every way out, a failed assertion included.
    const auto removeModules = qScopeGuard([&rack] { rack->GetDeviceRegisters().RemoveModuleRegisters(); });
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*rack), CConfigurationController::kConfigOk);
    RL::ClearValues();
    CSlots rackSlots;
    TModuleMap map;
    TLogLines log;
    // Must come before ReadExternalModules, which looks up the plugged modules in the map filled
    // here.
    ASSERT_EQ(CModuleRack::LoadCompatibleModules(*rack, Catalogue(), rackSlots, map, log.Sink()), 0);
    ASSERT_EQ(CModuleRack::ReadExternalModules(*rack, map, rackSlots, log.Sink()), CModuleRack::kModulesRead)
        << log.lines.join(u'\n').toStdString();
    const struct
    {
        int index;
        const char* name;
    } kPlaced[] = {{0, "KM4AI"}, {2, "KM8DI"}, {4, "KM2AO"}, {7, "KM4RO"}};
    for (const auto& placed : kPlaced) {
        EXPECT_TRUE(rackSlots.GetSlot(placed.index).IsModuleStart()) << placed.index;
        EXPECT_EQ(rackSlots.GetModule(placed.index).GetName(), QString::fromLatin1(placed.name));
    }
    // Index 1 is slot 2, between the modules in slots 1 and 3, and nothing was plugged there.
    EXPECT_TRUE(rackSlots.GetSlot(1).IsEmpty());
    // The suffix carries the slot number, counted from 1. Placing the module has already given its
    // registers default values, before any of them is read.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")), 2); // the module's default first

    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(*rack, rackSlots, map, log.Sink());
    EXPECT_TRUE(outcome.Ok()) << CDeviceRead::DescribeFailures(outcome).toStdString();
    ExpectValuesOfTheDevice(*rack, served.simulator);
    // GetValue would also answer with a default, so GetReadValue is used to show that a value was
    // really read, here for the first and the last module.
    EXPECT_NE(RL::GetReadValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")), RL::NoValue);
    EXPECT_NE(RL::GetReadValue(QStringLiteral("HR_DO1_FUNC_EXT_MOD_8")), RL::NoValue);
}

// The modules are plugged in as before, but the catalogue handed over is empty, so the map knows
// none of them.
TEST_P(RackReadTest, AModuleTheRackDoesNotKnowEndsTheReading)
{
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KR800.kdd")), GetParam(), kRackModules));
    const std::shared_ptr<Device> rack = CatalogueEntry(QStringLiteral("KR800"));
    const auto removeModules = qScopeGuard([&rack] { rack->GetDeviceRegisters().RemoveModuleRegisters(); });
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*rack), CConfigurationController::kConfigOk);
    RL::ClearValues();
    CSlots rackSlots;
    TModuleMap map;
    TLogLines log;
    (void)CModuleRack::LoadCompatibleModules(*rack, MakeSharedList<Device>(), rackSlots, map, {});
    EXPECT_EQ(CModuleRack::ReadExternalModules(*rack, map, rackSlots, log.Sink()),
              CModuleRack::kModuleIncompatible);
    // One line for four plugged modules shows that the first unknown module ends the reading; the
    // others are not looked at.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Incompatible module: 302")}));
    EXPECT_TRUE(rackSlots.GetSlot(0).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Media, RackReadTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::ModbusTcp),
                         [](const auto& row) { return MediumName(row.param); });

TEST_F(BlockRackTest, ReadsTheBlocksInOrderAndSkipsFileAndSwitchedOffBlocks)
{
    StartDevice();
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink());
    EXPECT_TRUE(outcome.Ok()) << CDeviceRead::DescribeFailures(outcome).toStdString();
    // The whole log is compared, so order and omissions both count: blocks 1 and 3 must not appear
    // at all. Block 4 leaves only its line for the try, and the outcome is still Ok.
    EXPECT_EQ(log.lines,
              QStringList({QStringLiteral("---"), QStringLiteral("Trying to read block 0: 0 -> 9"),
                           QStringLiteral("Success reading block 0: 0 -> 9"), QStringLiteral("---"),
                           QStringLiteral("Trying to read block 2: 20 -> 29"),
                           QStringLiteral("Success reading block 2: 20 -> 29"), QStringLiteral("---"),
                           QStringLiteral("Trying to read block 4: 40 -> 49")}));
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_LEVEL")), 42);
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_SETPOINT")), 300);
    // Outside every block read: a rack keeps the default it got before the reading.
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_TABLE")), RL::NoValue);
    // GetReadValue reports only what came from the device, while GetValue falls back on the
    // default, so the pair shows that 7 was not read.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_TABLE")), 7);
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_OPTION")), RL::NoValue);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_OPTION")), 9);
}

TEST_F(BlockRackTest, AFailedBlockStopsTheReadingAndIsReported)
{
    StartDevice();
    SimFaultPlan fault;
    fault.kind = SimFault::Exception;
    m_served.simulator.SetFault(fault);
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink());
    EXPECT_FALSE(outcome.Ok());
    // One failure although several blocks were due: in the normal mode the first failed block ends
    // the reading, so block 2 is never tried.
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.first().block, 0);
    EXPECT_EQ(log.lines.last(), QStringLiteral("ERROR Trying to read block 0: 0 -> 9"));
    EXPECT_FALSE(log.lines.contains(QStringLiteral("Trying to read block 2: 20 -> 29")));
    // Every request is answered with an exception: the device refused the block, and the message names
    // the first and last of its registers.
    const auto englishTexts = UseEnglishTexts();
    const CDeviceRead::TReadFailure& failure = outcome.failures.first();
    ASSERT_FALSE(failure.refusedFirst.isEmpty());
    // The refused registers are kept as identifiers, not addresses. Looking them up shows that
    // both lie within block 0, whose range is 0 to 9.
    EXPECT_GE(RL::FindRegister(failure.refusedFirst)->GetInformation()->GetAddress(), 0);
    EXPECT_LE(RL::FindRegister(failure.refusedLast)->GetInformation()->GetAddress(), 9);
    EXPECT_EQ(CDeviceRead::DescribeFailures(outcome),
              QStringLiteral("The device refused to give the parameters from %1 to %2.")
                  .arg(RL::ParameterText(failure.refusedFirst), RL::ParameterText(failure.refusedLast)));
}

TEST_F(BlockRackTest, ModulesBehindTheirTunnelAreReadForTheirSlots)
{
    // Two modules of the same kind answer at the same addresses, so only the slot can tell them
    // apart. This would catch a reading that sends both requests to one slot or stores both
    // answers under one name.
    StartDevice({{4, TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd"))},
                 {5, TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd"))}});
    ASSERT_EQ(CModuleRack::ReadExternalModules(m_rack, m_map, m_slots, {}), CModuleRack::kModulesRead);
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink());
    EXPECT_TRUE(outcome.Ok()) << CDeviceRead::DescribeFailures(outcome).toStdString();
    for (const int slot : {4, 5}) {
        // The simulated module pulled its defaults into range: gain 100, mode 4.
        EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_GAIN_EXT_MOD_%1").arg(slot)), 100) << slot;
        EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_MODE_EXT_MOD_%1").arg(slot)), 4) << slot;
    }
    // Both modules log the same block range, once for slot 4 and once for slot 5.
    EXPECT_EQ(log.lines.count(QStringLiteral("Success reading block 0: 6000 -> 6003")), 2);
}

TEST_F(BlockRackTest, AFailedModuleIsReportedEvenWhenALaterModuleIsRead)
{
    // The device has the module in slot 6 only; the rack also names one in slot 2.
    StartDevice({{6, TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd"))}});
    // Inserted directly and not through ReadExternalModules, which takes the modules from the
    // device and so would not place one the device lacks. The third argument is the slot.
    ASSERT_EQ(CModuleRack::InsertModule(305, 10, 2, m_map, m_slots, {}), CSlots::kModuleInserted);
    ASSERT_EQ(CModuleRack::InsertModule(305, 10, 6, m_map, m_slots, {}), CSlots::kModuleInserted);
    // Both modules must be in their slots first, because the registers are created from the slots.
    ASSERT_EQ(CModuleRack::CreateModuleRegisters(m_rack, m_slots, m_map, {}), 0);
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink());
    EXPECT_FALSE(outcome.Ok()) << log.lines.join(u'\n').toStdString();
    // Exactly one failure, for slot 2: the success in slot 6 neither hides it nor adds another
    // entry.
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.first().slotNumber, 2);
    const auto englishTexts = UseEnglishTexts();
    EXPECT_EQ(CDeviceRead::DescribeFailures(outcome), QStringLiteral("The module in slot 2 could not be read."));
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_GAIN_EXT_MOD_6")), 100); // the later module was still read
}

// The Monitoring mode also reads blocks 1 and 3, which the normal reading skips, so HR_TABLE and
// HR_OPTION now hold read values and not just defaults.
TEST_F(BlockRackTest, BeforeMonitoringEveryDeviceBlockIsRead)
{
    StartDevice();
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome =
        CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink(), CDeviceRead::TReadMode::Monitoring);
    EXPECT_TRUE(outcome.Ok()) << CDeviceRead::DescribeFailures(outcome).toStdString();
    // The file block and the switched-off block hold values the poller relies on.
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Success reading block 1: 10 -> 19")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Success reading block 3: 30 -> 39")));
    EXPECT_NE(RL::GetReadValue(QStringLiteral("HR_TABLE")), RL::NoValue);
    EXPECT_NE(RL::GetReadValue(QStringLiteral("HR_OPTION")), RL::NoValue);
}

TEST_F(BlockRackTest, BeforeMonitoringAFailedDeviceBlockLeavesTheModulesToBeRead)
{
    StartDevice({{4, TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd"))}});
    // The modules must be placed before the fault is set, or the fault would be used up by the
    // requests that detect them.
    ASSERT_EQ(CModuleRack::ReadExternalModules(m_rack, m_map, m_slots, {}), CModuleRack::kModulesRead);
    // The first device block fails on each of its three tries.
    m_served.simulator.SetFault({SimFault::Exception, 3, 0, 2});
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome =
        CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink(), CDeviceRead::TReadMode::Monitoring);
    ASSERT_EQ(outcome.failures.size(), 1);
    // Slot number 0 marks a failure of the device's own blocks; failures of a module carry its
    // slot.
    EXPECT_EQ(outcome.failures.first().slotNumber, 0);
    // The failed block still ends the reading of the device's other blocks, but not that of the
    // modules. The fault is spent after the three tries, so the module in slot 4 gets a normal
    // answer.
    EXPECT_FALSE(log.lines.contains(QStringLiteral("Trying to read block 2: 20 -> 29")));
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_GAIN_EXT_MOD_4")), 100);
}

TEST_F(BlockRackTest, BeforeMonitoringAModuleGetsItsFirstTwoBlocksRead)
{
    const QString path = TestSupport::FixturePath(QStringLiteral("devsim/three-block-module.kdd"));
    QString error;
    // Loaded over the fixture's usual module before StartDevice puts m_module into the catalogue,
    // so the rack and the simulator agree on the module in slot 4.
    ASSERT_TRUE(DescriptionDevice::LoadDescription(path, *m_module, &error)) << error.toStdString();
    StartDevice({{4, path}});
    ASSERT_EQ(CModuleRack::ReadExternalModules(m_rack, m_map, m_slots, {}), CModuleRack::kModulesRead);
    // Cleared after the modules are placed, so that each value found below was read by ReadDevice.
    RL::ClearValues();
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome =
        CDeviceRead::ReadDevice(m_rack, m_slots, m_map, log.Sink(), CDeviceRead::TReadMode::Monitoring);
    EXPECT_TRUE(outcome.Ok()) << log.lines.join(u'\n').toStdString();
    EXPECT_NE(RL::GetReadValue(QStringLiteral("HR_GAIN_EXT_MOD_4")), RL::NoValue);
    EXPECT_NE(RL::GetReadValue(QStringLiteral("HR_EXTRA_EXT_MOD_4")), RL::NoValue);
    // Blocks count from 0, so block 2, 6002 to 6003, is the third one. It holds HR_MODE, which
    // therefore stays unread, and the missing log line shows that it was not even tried.
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_MODE_EXT_MOD_4")), RL::NoValue);
    EXPECT_FALSE(log.lines.contains(QStringLiteral("Trying to read block 2: 6002 -> 6003")));
}

// The outcome is built by hand, so the wording is checked without a device. The failure spans all
// 16-bit addresses, 0 to 65535, and names no refused registers, which selects the general sentence
// over one that names parameters.
TEST(CDeviceReadTextTest, ADeviceThatAnswersNothingIsToldInWords)
{
    const auto englishTexts = UseEnglishTexts();
    CDeviceRead::TReadOutcome outcome;
    CDeviceRead::TReadFailure failure;
    failure.firstAddress = 0;
    failure.lastAddress = 65535;
    outcome.failures.append(failure);
    EXPECT_EQ(CDeviceRead::DescribeFailures(outcome), QStringLiteral("None of the device's settings could be read."));
}

namespace {
// One way of reaching the device together with how it fails, and the words the user must then see.
struct TRefusedReadCase
{
    const char* name;
    SimLink::Medium medium;
    bool refused;              // the device refuses the block holding PB, or stays silent
    const char* headline;      // the first line of the message
    // Compared as the start of the description only, because the parameter names that follow
    // depend on the request that was refused.
    const char* detail;        // what the message names
    bool overBle = false;      // over the simulated Bluetooth LE link instead of the medium
};

void PrintTo(const TRefusedReadCase& row, std::ostream* out) { *out << row.name; }

// The refused rows expect the same words on each line, so the message must not depend on the
// transport. The medium in the Bluetooth row has no effect, since StartOverBle is given only the
// path.
const TRefusedReadCase kRefusedReadCases[] = {
    {"ModbusTcpRefused", SimLink::Medium::ModbusTcp, true,
     "The device answered the read, but refused to give some of its settings.",
     "The device refused to give the parameters from "},
    {"RtuOverTcpRefused", SimLink::Medium::RtuOverTcp, true,
     "The device answered the read, but refused to give some of its settings.",
     "The device refused to give the parameters from "},
    {"SerialLineRefused", SimLink::Medium::Pty, true,
     "The device answered the read, but refused to give some of its settings.",
     "The device refused to give the parameters from "},
    {"ModbusTcpSilent", SimLink::Medium::ModbusTcp, false, "The device did not answer the read.",
     "None of the device's settings could be read."},
    {"BluetoothLeRefused", SimLink::Medium::ModbusTcp, true,
     "The device answered the read, but refused to give some of its settings.",
     "The device refused to give the parameters from ", true},
};

class RefusedReadTest : public ::testing::TestWithParam<TRefusedReadCase>
{
};
} // namespace

// A device that answers a read with a refusal did answer: the message says it refused, and names the
// parameters of the request it refused, which hold the refused register. A device that stays silent
// keeps the words it always had.
TEST_P(RefusedReadTest, IsToldAsRefusedOnlyWhenTheDeviceAnsweredSo)
{
    const TRefusedReadCase& row = GetParam();
    ServedDevice served;
    const QString path = Shipped(QStringLiteral("KC480.kdd"));
    ASSERT_TRUE(row.overBle ? served.StartOverBle(path) : served.Start(path, row.medium));
    const std::shared_ptr<Device> device = CatalogueEntry(served.description.GetAbout().GetProductName());
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
    // Looked up after SetCurrentDevice, because FindRegister is given only an identifier and no
    // device.
    const auto pb = RL::FindRegister(QStringLiteral("HR_PB"))->GetInformation();
    if (row.refused) {
        // First and last address are the same, so just the one register is refused; a request
        // fails when its range includes it.
        served.simulator.RefuseReads(
            SimRefusal{static_cast<uint16_t>(pb->GetAddress()), static_cast<uint16_t>(pb->GetAddress()), 2});
    } else {
        served.simulator.SetFault({SimFault::NoReply, -1, 0, 0});
    }
    RL::ClearValues();
    TLogLines log;
    const CDeviceRead::TReadOutcome outcome = CDeviceRead::ReadDevice(*device, CSlots(), {}, log.Sink());
    ASSERT_FALSE(outcome.Ok());
    // Refused or silent, the reading must end in a single failure, which the checks below then
    // examine.
    ASSERT_EQ(outcome.failures.size(), 1);
    const CDeviceRead::TReadFailure& failure = outcome.failures.constFirst();
    const auto englishTexts = UseEnglishTexts();
    // FailureHeadline gives a text to be looked up, not the words themselves, so the English table
    // has to be loaded before this line.
    EXPECT_EQ(CTranslationController::GetText(CDeviceRead::FailureHeadline(outcome)).toStdString(), row.headline);
    const QString described = CDeviceRead::DescribeFailures(outcome);
    EXPECT_TRUE(described.startsWith(QLatin1String(row.detail))) << described.toStdString();
    if (row.refused) {
        // The refused request's first and last registers, around PB.
        const int first = RL::FindRegister(failure.refusedFirst)->GetInformation()->GetAddress();
        const int last = RL::FindRegister(failure.refusedLast)->GetInformation()->GetAddress();
        // A request can cover more registers than the refused one, so PB only has to lie between
        // the first and last named, not equal either.
        EXPECT_LE(first, pb->GetAddress());
        EXPECT_GE(last, pb->GetAddress());
        EXPECT_TRUE(described.contains(RL::ParameterText(failure.refusedFirst))) << described.toStdString();
        EXPECT_TRUE(described.contains(RL::ParameterText(failure.refusedLast))) << described.toStdString();
    } else {
        // Empty identifiers tell silence from refusal: with no answer there is no refused request
        // whose parameters could be named.
        EXPECT_TRUE(failure.refusedFirst.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, RefusedReadTest, ::testing::ValuesIn(kRefusedReadCases),
                         [](const auto& row) { return std::string(row.param.name); });
