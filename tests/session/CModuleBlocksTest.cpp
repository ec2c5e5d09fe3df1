// The register blocks of the plugged modules written through the rack against the simulated rack over
// TCP: each block reaches its module through the tunnel with the slot group of its slot, a "file" block
// only when switched on, a module without description is told and skipped, and a failing block stops
// the writing.

#include "session/CModuleBlocks.h"

#include <gtest/gtest.h>

#include "ServedDevice.h"
#include "support/TestSupport.h"
#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "session/CModuleRack.h"

namespace RL = CRegistersLogicController;
namespace CC = CCommunicationController;
using namespace ServedDescription;

namespace {
constexpr int kEncapsulated = 43;
constexpr int kTunnel = 5;
constexpr int kSettingsStart = 6010;
constexpr int kSettingsEnd = 6011;

// The same description is served in slots 2 and 5 and also loaded into m_module, so both slots
// have identical registers and blocks and can be told apart by slot number alone.
QString ModuleFixture() { return TestSupport::FixturePath(QStringLiteral("devsim/block-session-module.kdd")); }

// Must give the name under which the rack registers a module's register for that slot. With
// another name a test would set a value that no block picks up.
QString SlotName(const char* identifier, int slot)
{
    return QString::fromLatin1(identifier) + CModuleRack::kModuleSuffix + QString::number(slot);
}

// The order of the names is the order of the addresses: for the block from 6010 to 6011, HR_FILTER
// comes first and HR_SCALE second.
TRegisterList Ids(const QStringList& identifiers)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const QString& identifier : identifiers) {
        list->append(std::make_shared<RegisterIdentification>(identifier));
    }
    return list;
}

// Hands out the catalogue's own device and not a copy, so whatever a test adds to it stays there
// until it is removed. If the product is missing, the test is marked as failed and an empty device
// is returned, so callers never get a null pointer.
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

/// The module writes of the record: slot group and first address with the words written.
struct TModuleWrite
{
    int slotGroup = 0;
    int address = 0;
    QList<uint16_t> values;
    // Compares slot group, address and words together, which lets a test check a whole list of
    // writes, order included, with one EXPECT_EQ.
    bool operator==(const TModuleWrite& other) const = default;
};

// GoogleTest finds this overload through the namespace of the type and uses it to show a mismatch
// in readable form.
void PrintTo(const TModuleWrite& write, std::ostream* out)
{
    *out << "group " << write.slotGroup << " @" << write.address << " [";
    for (const uint16_t value : write.values) {
        *out << value << " ";
    }
    *out << "]";
}

// Keeps the writes that went to a module and drops those to the rack itself. The first two tunnel
// bytes must be the same for every module write, so they are checked here; the third tells the
// slot group and is left to the tests to compare.
std::vector<TModuleWrite> ModuleWrites(const DeviceSimulator& simulator)
{
    std::vector<TModuleWrite> writes;
    for (const SimWrite& write : simulator.Writes()) {
        if (write.module) {
            EXPECT_EQ(write.tunnel[0], kEncapsulated);
            EXPECT_EQ(write.tunnel[1], kTunnel);
            writes.push_back({write.tunnel[2], write.address, write.values});
        }
    }
    return writes;
}

// Each test calls Open first, then changes values under their slot names, then calls Write and
// looks at what the simulator recorded. The register values live outside the fixture, which is why
// Open clears them.
class CModuleBlocksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_rackDevice = CatalogueEntry(QStringLiteral("KR800"));
        m_module = std::make_shared<Device>();
        QString error;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(ModuleFixture(), *m_module, &error)) << error.toStdString();
    }

    // The rack device belongs to the shared catalogue. Without this the registers of slots 2 and 5
    // would still be on it when the next test opens the rack.
    void TearDown() override { m_rackDevice->GetDeviceRegisters().RemoveModuleRegisters(); }

    /// The rack served over TCP with the block module in slots 2 and 5, opened as the program does:
    /// modules placed, their registers added, their blocks read.
    void Open()
    {
        ASSERT_TRUE(m_served.Start(Shipped(QStringLiteral("KR800.kdd")), SimLink::Medium::ModbusTcp,
                                   {{2, ModuleFixture()}, {5, ModuleFixture()}}));
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_rackDevice), CConfigurationController::kConfigOk);
        // Values left by an earlier test would otherwise decide which blocks count as changed.
        RL::ClearValues();
        SharedList<Device> catalogue = MakeSharedList<Device>();
        catalogue->append(m_module);
        ASSERT_EQ(CModuleRack::LoadCompatibleModules(*m_rackDevice, catalogue, m_rack, m_descriptions, {}), 0);
        ASSERT_EQ(CModuleRack::ReadExternalModules(*m_rackDevice, m_descriptions, m_rack, {}),
                  CModuleRack::kModulesRead);
        // Reads the settings block of both slots, so that each of its registers has a value from
        // the device. A later write can then tell a changed block from an unchanged one, and send
        // the read word for a register the test did not touch.
        for (const int slot : {2, 5}) {
            ASSERT_EQ(CC::ReadRegisterBlockEncapsulated(Ids({SlotName("HR_FILTER", slot), SlotName("HR_SCALE", slot)}),
                                                        kSettingsStart, kSettingsEnd, kEncapsulated, kTunnel,
                                                        CModuleBlocks::SlotGroup(slot), 3),
                      CC::kResultOk);
        }
        // Drops the traffic of the opening, so that the tests see just the requests and writes
        // they cause themselves.
        m_served.simulator.ClearRequests();
    }

    // The blocks are collected anew on each call, so a switch or module changed since the last
    // call is taken into account. Returns 0 when the writing went through, also when there was
    // nothing to write.
    int Write(bool offline = false)
    {
        return CModuleBlocks::WriteModuleBlocks(CModuleBlocks::CollectModuleBlocks(m_rack, m_descriptions, Log()),
                                                offline, Log());
    }

    // The sink keeps a pointer to the fixture and appends to m_log, which therefore holds the
    // lines of both the collecting and the writing, over all calls in a test.
    CModuleRack::TLog Log()
    {
        return [this](const QString& line) { m_log.append(line); };
    }

    std::shared_ptr<Device> m_rackDevice;
    std::shared_ptr<Device> m_module;
    ServedDevice m_served;
    CSlots m_rack;
    TModuleMap m_descriptions;
    QStringList m_log;
};
} // namespace

TEST_F(CModuleBlocksTest, EachChangedModuleBlockReachesItsModuleWithTheGroupOfItsSlot)
{
    Open();
    // Taken before any change, because a block goes out whole: these two registers are not
    // touched, yet their words must appear beside the changed ones.
    const int64_t scale2 = RL::GetValue(SlotName("HR_SCALE", 2));
    const int64_t filter5 = RL::GetValue(SlotName("HR_FILTER", 5));
    RL::SetValue(SlotName("HR_FILTER", 2), 42);
    RL::SetValue(SlotName("HR_SCALE", 5), 7);

    ASSERT_EQ(Write(), 0) << m_log.join(u'\n').toStdString();

    // One register changed per slot gives one write of two words per slot: 42 with the old scale
    // for slot 2, then the old filter with 7 for slot 5. The order is that of the slots.
    const std::vector<TModuleWrite> expected = {
        {CModuleBlocks::kFirstSlotGroup, kSettingsStart, {42, static_cast<uint16_t>(scale2)}},
        {CModuleBlocks::kSecondSlotGroup, kSettingsStart, {static_cast<uint16_t>(filter5), 7}}};
    EXPECT_EQ(ModuleWrites(m_served.simulator), expected);
    // Looks into the memory of the simulated modules, where slot 2 answers to group 3 and slot 5
    // to group 7. This shows that the words arrived, beyond the write being recorded.
    EXPECT_EQ(m_served.simulator.Module({kEncapsulated, kTunnel, 3}).Holding(kSettingsStart), 42);
    EXPECT_EQ(m_served.simulator.Module({kEncapsulated, kTunnel, 7}).Holding(kSettingsEnd), 7);
    // Two log lines before each block, the block numbered within its module.
    EXPECT_EQ(m_log.count(QStringLiteral("Trying to write block 0: 6010 -> 6011")), 2);
    EXPECT_EQ(m_log.count(QStringLiteral("---")), 2);

    // Nothing changed since: nothing goes out again.
    m_served.simulator.ClearRequests();
    // A register counts as unchanged when its set and read values agree. No read follows the
    // write, so the test records the written words as read.
    RL::SetReadValue(SlotName("HR_FILTER", 2), 42);
    RL::SetReadValue(SlotName("HR_SCALE", 5), 7);
    ASSERT_EQ(Write(), 0);
    EXPECT_TRUE(ModuleWrites(m_served.simulator).empty());
    // An offline configuration writes every block whatever was read.
    ASSERT_EQ(Write(true), 0);
    // Two writes are the settings blocks of the two slots. The "file" blocks stay out even
    // offline, as their switches were not set.
    EXPECT_EQ(ModuleWrites(m_served.simulator).size(), 2u);
}

TEST_F(CModuleBlocksTest, AFileBlockIsWrittenOnlyWhileItsSwitchHoldsOne)
{
    Open();
    struct TCase
    {
        int64_t switchValue;
        bool written;
    };
    // The row with 2 shows that the switch needs exactly 1 and not just a value other than zero.
    // The row with 1 comes last, after the others have shown the block left out.
    for (const TCase& row : {TCase{RL::NoValue, false}, TCase{0, false}, TCase{2, false}, TCase{1, true}}) {
        RL::SetValue(SlotName("VR_BLOCK_TABLE", 2), row.switchValue); // NoValue: none
        const QList<CModuleBlocks::TModuleBlock> blocks =
            CModuleBlocks::CollectModuleBlocks(m_rack, m_descriptions, {});
        const bool tableOfSlot2 = std::any_of(blocks.cbegin(), blocks.cend(), [](const auto& block) {
            return block.slotNumber == 2 && block.startAddress == 6020;
        });
        // Both slots hold the same module, so a switch looked up without its slot would let the
        // block of slot 5 through as well.
        const bool tableOfSlot5 = std::any_of(blocks.cbegin(), blocks.cend(), [](const auto& block) {
            return block.slotNumber == 5 && block.startAddress == 6020;
        });
        EXPECT_EQ(tableOfSlot2, row.written) << "switch " << row.switchValue;
        EXPECT_FALSE(tableOfSlot5) << "the switch of another slot";
    }
    RL::SetValue(SlotName("VR_BLOCK_TABLE", 2), 1);
    RL::SetValue(SlotName("HR_TABLE", 2), 9);
    ASSERT_EQ(Write(), 0);
    // The settings block of slot 2 is collected too, but still equals what Open read, so the table
    // block is the single write.
    const std::vector<TModuleWrite> writes = ModuleWrites(m_served.simulator);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes.front().slotGroup, CModuleBlocks::kFirstSlotGroup);
    EXPECT_EQ(writes.front().address, 6020);
    EXPECT_EQ(writes.front().values.value(0), 9);
    // The number is the block's place within the module and not a count of writes: the settings
    // block is 0 and was skipped, and the table block is still 1.
    EXPECT_TRUE(m_log.contains(QStringLiteral("Trying to write block 1: 6020 -> 6021")));
}

// A hidden register's value that it cannot take goes out as its default, as the device's own hidden
// registers do; never as the low word of the value, nor as the no-value marker's bits.
struct THiddenValueCase
{
    const char* name;
    const char* id;
    int64_t value;
    // The words expected at 6020 and 6021. They go out in one write, so each row also shows that
    // the other register keeps its own value.
    uint16_t tableWritten;
    uint16_t sizeWritten;
};

void PrintTo(const THiddenValueCase& row, std::ostream* os) { *os << row.name; }

// HR_TABLE_SIZE falls back to 16 for 500 and for no value. HR_TABLE has no limits, but 70000 is
// above the 65535 a word can hold, so its default 0 goes out; cutting it to the low word would
// have given 4464.
const THiddenValueCase kHiddenValueCases[] = {
    {"InItsLimits", "HR_TABLE_SIZE", 32, 9, 32},
    {"OutsideItsLimits", "HR_TABLE_SIZE", 500, 9, 16},
    {"WithoutAValue", "HR_TABLE_SIZE", RL::NoValue, 9, 16},
    {"BeyondTheWordOfARegisterWithoutLimits", "HR_TABLE", 70000, 0, 20},
};

// The base is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CModuleBlocksHiddenValueTest : public CModuleBlocksTest,
                                     public ::testing::WithParamInterface<THiddenValueCase>
{
};

TEST_P(CModuleBlocksHiddenValueTest, GoesAsTheDefaultWhereTheRegisterCannotTakeIt)
{
    const THiddenValueCase& row = GetParam();
    Open();
    RL::SetValue(SlotName("VR_BLOCK_TABLE", 2), 1);
    RL::SetValue(SlotName("HR_TABLE", 2), 9);
    RL::SetValue(SlotName("HR_TABLE_SIZE", 2), 20);
    // Must come after the two lines above: it replaces one of the valid values 9 and 20 with the
    // row's value, and the other remains as the neighbour in the block.
    RL::SetValue(SlotName(row.id, 2), row.value);

    ASSERT_EQ(Write(), 0) << m_log.join(u'\n').toStdString();
    const std::vector<TModuleWrite> writes = ModuleWrites(m_served.simulator);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes.front(), (TModuleWrite{CModuleBlocks::kFirstSlotGroup, 6020, {row.tableWritten, row.sizeWritten}}));
}

INSTANTIATE_TEST_SUITE_P(Values, CModuleBlocksHiddenValueTest, ::testing::ValuesIn(kHiddenValueCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CModuleBlocksTest, AModuleWithoutDescriptionIsToldAndTheOthersAreWritten)
{
    Open();
    // A module placed straight into the rack, past the description map, is how a slot comes to
    // hold one that has no description.
    CModule unknown;
    ASSERT_EQ(unknown.SetSize(1), CModule::kSizeAccepted);
    ASSERT_EQ(unknown.SetId(303), CModule::kValueAccepted);
    ASSERT_EQ(unknown.SetVersion(99), CModule::kValueAccepted);
    // The index counts from 0 while the log counts slots from 1, so index 3 is reported as slot 4.
    // That lies between the two described modules.
    ASSERT_EQ(m_rack.InsertModule(unknown, 3), CSlots::kModuleInserted);
    // The change is in a slot behind the unknown module, so its write proves that the collecting
    // went on after the skipped one.
    RL::SetValue(SlotName("HR_SCALE", 5), 6);

    // A module without description is not an error for the caller: the result is still 0.
    ASSERT_EQ(Write(), 0);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Module 303 version 99 in slot 4 has no description: not written")))
        << m_log.join(u'\n').toStdString();
    const std::vector<TModuleWrite> writes = ModuleWrites(m_served.simulator);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes.front().slotGroup, CModuleBlocks::kSecondSlotGroup);
}

TEST_F(CModuleBlocksTest, AFailedBlockStopsTheWritingWithItsCode)
{
    Open();
    // Both slots get a change, so a second write would be due if the first failure did not end the
    // run.
    RL::SetValue(SlotName("HR_FILTER", 2), 43);
    RL::SetValue(SlotName("HR_FILTER", 5), 44);
    m_served.simulator.SetFault({SimFault::Exception, -1, 0, 4});
    EXPECT_NE(Write(), 0);
    m_served.simulator.SetFault({});
    // Nothing was taken, and the block of slot 5 was never asked for.
    EXPECT_TRUE(ModuleWrites(m_served.simulator).empty());
    // A Modbus TCP frame starts with a 7-byte header, so the tunnel bytes sit at 7, 8 and 9, and
    // the slot group is the last of them. The size is checked first because at(9) needs ten bytes.
    for (const QByteArray& frame : m_served.simulator.Requests()) {
        ASSERT_GE(frame.size(), 10);
        EXPECT_NE(static_cast<uint8_t>(frame.at(9)), CModuleBlocks::kSecondSlotGroup);
    }
    // The separator is logged for each block that is tried, so a single one means that the block
    // of slot 5 was not even begun.
    EXPECT_EQ(m_log.count(QStringLiteral("---")), 1);
}
