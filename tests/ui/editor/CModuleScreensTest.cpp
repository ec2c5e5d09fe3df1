// The module pages and module registers of a rack device decided without a window: where a module's
// registers sit in each slot, exactly which of them a removed module takes along, and how module
// screens join the tab records without touching the catalogue's screens.
#include "ui/editor/CModuleScreens.h"

#include <gtest/gtest.h>

#include "../connections/ConnectionsFixture.h"
#include "logic/CRegisterLookup.h"
#include "model/CRegisterValueCache.h"

using namespace ConnectionsFixture;
namespace RL = CRegistersLogicController;

namespace {
constexpr uint16_t kRackId = 40;
constexpr uint16_t kModuleId = 41;
constexpr uint32_t kModuleVersion = 10; // firmware 100

// A register built with an empty last argument. The first test expects such a register to give a
// slot value but no register in the device.
std::shared_ptr<CRegister> WithoutMnemonic(const QString& id, uint16_t address, const QString& defaultValue)
{
    return Physical(id, address, defaultValue, false, QString());
}

// The rack starts with two registers, at addresses 1 and 2. Its 4 rows and 2 columns make the 8
// slots that SetUp gives m_slots, so the two have to change together.
TModel Rack()
{
    TModel m;
    m.identifier = kRackId;
    m.product = QStringLiteral("K40");
    // A register of the rack's own whose name a module copy also takes.
    m.registers = {Physical(QStringLiteral("HR_RACK"), 1, QStringLiteral("1")),
                   Physical(QStringLiteral("HR_A_EXT_MOD_2"), 2, QStringLiteral("9"))};
    m.rackRows = 4;
    m.rackColumns = 2;
    m.compatible = {QString::number(kModuleId)};
    return m;
}

// Three registers, one for each way a slot copy can turn out. HR_A moves with the slot. HR_B,
// built with true as its fourth argument, keeps address 100 in both slots. HR_C gives a value but
// no register. The defaults 7, empty and x are expected as the values 7, 0 and 0.
TModel Module()
{
    TModel m;
    m.identifier = kModuleId;
    m.product = QStringLiteral("IO2");
    m.moduleSize = QStringLiteral("1");
    m.registers = {Physical(QStringLiteral("HR_A"), 100, QStringLiteral("7")),
                   Physical(QStringLiteral("HR_B"), 100, QString(), true),
                   WithoutMnemonic(QStringLiteral("HR_C"), 5, QStringLiteral("x"))};
    return m;
}

// Makes new entries at each call, so two screens built from the same names share no entry.
SharedList<RegisterIdentification> Ids(const QStringList& names)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& name : names) {
        list->append(std::make_shared<RegisterIdentification>(name));
    }
    return list;
}

// The id doubles as the second text of the information. The names go into the screen's own
// register list, while the list inside the information stays empty.
std::shared_ptr<InterfaceScreen> Screen(const QString& id, const QStringList& registers,
                                        bool afterModules = false)
{
    return std::make_shared<InterfaceScreen>(
        ScreenInformation(id, id, QString(), QString(), afterModules, false, QString(), Ids({})),
        CustomProperties(), Ids(registers));
}

// Builds one category for each inner list, in order, so a list's position in the argument becomes
// the tab index that the tests read.
std::shared_ptr<InterfaceStructure>
InterfaceOf(const TModel& m, const QList<QList<std::shared_ptr<InterfaceScreen>>>& categories)
{
    auto list = MakeSharedList<Category>();
    for (const auto& screens : categories) {
        auto shared = MakeSharedList<InterfaceScreen>();
        *shared = screens;
        list->append(
            std::make_shared<Category>(CategoryInformation(QString(), QString(), QString()), shared));
    }
    return std::make_shared<InterfaceStructure>(
        list, InterfaceIdentification(1, Identity(m)), MakeSharedList<CategoryOrder>(), MonitoringScreen(),
        MakeSharedList<PAInformation>(), RASInformation(), RTSInformation(), DiagInfo(),
        ViewModeIdentification(), MakeSharedList<PAInformation>());
}

// The caller picks the size. Id and version are fixed to the key that SetUp puts into m_map,
// because a module with another id or version would not find its description there.
CModule PlacedModule(int size)
{
    CModule module;
    (void)module.SetSize(size);
    (void)module.SetId(kModuleId);
    (void)module.SetVersion(kModuleVersion);
    (void)module.SetName(QStringLiteral("IO2"));
    return module;
}

// Holds a rack, a module description, the catalogue with both and eight empty slots. The tests
// place modules in m_slots themselves and hand the result to CModuleScreens.
class CModuleScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value cache is reached through static calls and outlives a test, so it is emptied
        // before and after each one.
        RL::ClearValues();
        m_rack = Model(Rack());
        m_module = Model(Module());
        // Category 1 shares the id SCR_B with the module, and category 2 has a screen marked to
        // come after the modules, which gives merging and ordering something to work on. The
        // catalogue gets this same pointer, so a test can look at the catalogue's screens through
        // it.
        m_rackInterface = InterfaceOf(Rack(), {{Screen(QStringLiteral("SCR_BASIC"), {})},
                                               {Screen(QStringLiteral("SCR_A"), {QStringLiteral("HR_RACK")}),
                                                Screen(QStringLiteral("SCR_B"), {QStringLiteral("HR_RACK")})},
                                               {Screen(QStringLiteral("SCR_C"), {QStringLiteral("HR_RACK")}),
                                                Screen(QStringLiteral("SCR_AFTER"), {}, true)}});
        SetCatalogue({m_rack, m_module},
                     {m_rackInterface,
                      InterfaceOf(Module(), {{Screen(QStringLiteral("SCR_M_BASIC"), {})},
                                             {Screen(QStringLiteral("SCR_B"), {QStringLiteral("HR_A")}),
                                              Screen(QStringLiteral("SCR_NEW"), {QStringLiteral("HR_C")})},
                                             {Screen(QStringLiteral("SCR_MC"), {QStringLiteral("HR_A")})}})});
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_rack), CConfigurationController::kConfigOk);
        // The description of a module is looked up by id and version together, here 41 and 10.
        m_map[CModuleMap::ModuleKey(kModuleId, kModuleVersion)] = m_module;
        ASSERT_EQ(m_slots.SetSlotCount(8), CSlots::kSlotCountSet);
    }

    void TearDown() override
    {
        // Module registers were added to m_rack itself, the object handed to the catalogue, so
        // they are taken out before the catalogue is reset.
        m_rack->GetDeviceRegisters().RemoveModuleRegisters();
        ResetCatalogue();
        RL::ClearValues();
    }

    // Gives the first register with the name, or null when there is none. Once a module sits in
    // slot 2, the name HR_A_EXT_MOD_2 stands twice in the list, and this lookup cannot tell the
    // two apart.
    std::shared_ptr<CRegister> Held(const QString& identifier) const
    {
        for (const auto& reg : std::as_const(*m_rack->GetDeviceRegisters().GetRegisters())) {
            if (reg->GetInformation()->GetUniqueIdentifier() == identifier) {
                return reg;
            }
        }
        return nullptr;
    }

    std::shared_ptr<Device> m_rack;
    std::shared_ptr<Device> m_module;
    std::shared_ptr<InterfaceStructure> m_rackInterface;
    TModuleMap m_map;
    // Positions count from 0 here, while register suffixes and screen numbers count from 1.
    CSlots m_slots;
};
} // namespace

// Checks both results of AddSlotRegisters: the values it returns and the registers it adds to the
// rack. HR_A is expected 50 addresses further on in the next slot, at 2700 and then 2750.
TEST_F(CModuleScreensTest, ModuleRegistersSitAtTheirSlotsAddressesWithTheirDefaults)
{
    ASSERT_EQ(m_slots.InsertModule(PlacedModule(1), 0), CSlots::kModuleInserted);
    ASSERT_EQ(m_slots.InsertModule(PlacedModule(1), 1), CSlots::kModuleInserted);
    std::vector<CModuleScreens::TSlotValue> values;
    for (int n : {1, 2}) {
        // The slot number n counts from 1 and GetSlot from 0, so slot 2 is read with GetSlot(1)
        // and gives names ending in _EXT_MOD_2.
        const auto added = CModuleScreens::AddSlotRegisters(*m_rack, n, m_slots.GetSlot(n - 1), m_map);
        values.insert(values.end(), added.begin(), added.end());
    }
    const struct
    {
        const char* identifier;
        int address; // -1: not in the device
        int64_t value;
    } kExpected[] = {
        {"HR_A_EXT_MOD_1", 2700, 7}, {"HR_B_EXT_MOD_1", 100, 0}, {"HR_C_EXT_MOD_1", -1, 0},
        {"HR_A_EXT_MOD_2", 2750, 7}, {"HR_B_EXT_MOD_2", 100, 0}, {"HR_C_EXT_MOD_2", -1, 0},
    };
    // The loop uses one index for both lists, so their sizes must agree before it starts.
    ASSERT_EQ(values.size(), std::size(kExpected));
    for (size_t i = 0; i < values.size(); ++i) {
        const QString identifier = QString::fromLatin1(kExpected[i].identifier);
        SCOPED_TRACE(kExpected[i].identifier);
        EXPECT_EQ(values[i].uniqueIdentifier, identifier);
        EXPECT_EQ(values[i].value, kExpected[i].value);
        if (kExpected[i].address < 0) {
            EXPECT_EQ(Held(identifier), nullptr);
            continue;
        }
        // HR_A_EXT_MOD_2 is also a register of the rack's own: the module's copy is the one added.
        int found = 0;
        // Counts by name and address together, as the name alone would also match the rack's own
        // register at address 2 beside the copy at 2750.
        for (const auto& reg : std::as_const(*m_rack->GetDeviceRegisters().GetRegisters())) {
            const auto information = std::dynamic_pointer_cast<PhysicalInformation>(reg->GetInformation());
            if (information->GetUniqueIdentifier() == identifier &&
                information->GetAddress() == kExpected[i].address) {
                ++found;
            }
        }
        EXPECT_EQ(found, 1);
    }
}

// Uses slot 2, where the rack has a register with the name of a module copy. The rack holds 2
// registers before, 4 with the module, as HR_C adds none, and must be back at 2 afterwards.
TEST_F(CModuleScreensTest, RemovingAModuleTakesExactlyTheRegistersItAddedAndEmptiesTheSlot)
{
    ASSERT_EQ(m_slots.InsertModule(PlacedModule(1), 1), CSlots::kModuleInserted);
    const qsizetype before = m_rack->GetDeviceRegisters().GetRegisters()->size();
    (void)CModuleScreens::AddSlotRegisters(*m_rack, 2, m_slots.GetSlot(1), m_map);
    // Puts the module's id, 41, into the slot's value, so the 0 expected at the end has to come
    // from the removal.
    RL::SetValue(QStringLiteral("HR_ID_EXT_MOD_2"), kModuleId);
    EXPECT_EQ(m_rack->GetDeviceRegisters().GetRegisters()->size(), before + 2);

    // The module's registers carry no register attribute: they go all the same.
    EXPECT_EQ(CModuleScreens::RemoveSlotRegisters(*m_rack, 2, m_slots, m_map), 2);
    EXPECT_EQ(m_rack->GetDeviceRegisters().GetRegisters()->size(), before);
    EXPECT_EQ(Held(QStringLiteral("HR_B_EXT_MOD_2")), nullptr);
    // The name alone proves little here. Address 2 shows that the rack's register stayed and the
    // module's copy went.
    const auto own = Held(QStringLiteral("HR_A_EXT_MOD_2"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<PhysicalInformation>(own->GetInformation())->GetAddress(), 2);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_ID_EXT_MOD_2")), 0);
}

// Runs collecting and merging as one path: CollectTabRecords splits the rack's screens into tabs,
// after-modules screens and resource ids, and AddModuleScreens then extends the tabs with the help
// of the other two. The modules sit at slots 1 and 4, and the one of size 2 still gives a single
// set of screens, numbered 1.
TEST_F(CModuleScreensTest, ModuleScreensFollowTheDevicesAndMergeIntoCopiesOfItsScreens)
{
    ASSERT_EQ(m_slots.InsertModule(PlacedModule(2), 0), CSlots::kModuleInserted);
    ASSERT_EQ(m_slots.InsertModule(PlacedModule(1), 3), CSlots::kModuleInserted);
    CTabStructure::TCollectedTabs collected = CTabStructure::CollectTabRecords(*m_rackInterface);
    std::vector<Tab_Config> tabs = collected.tabs;
    CModuleScreens::AddModuleScreens(tabs, collected.afterModules, collected.resourceScreenIds, m_slots,
                                     m_map);

    // Writes a screen as id/module number, with 0 for the rack's own, so one list comparison
    // covers order, merging and numbering.
    const auto names = [](const Tab_Config& record) {
        QStringList list;
        for (const auto& screen : record.screens) {
            const ScreenInformation information = screen->GetScreenInformation();
            list.append(information.GetUniqueIdentifier() + QLatin1Char('/') +
                        QString::number(information.GetModuleNumber()));
        }
        return list;
    };
    // SCR_AFTER was held back while collecting and now stands behind the screens of both modules.
    EXPECT_EQ(names(tabs.at(2)), QStringList({QStringLiteral("SCR_C/0"), QStringLiteral("SCR_MC/1"),
                                              QStringLiteral("SCR_MC/4"), QStringLiteral("SCR_AFTER/0")}));
    // SCR_B stands once, because the module's screen of that id is merged into the rack's. SCR_NEW
    // has no counterpart there and comes once for each module.
    EXPECT_EQ(names(tabs.at(1)), QStringList({QStringLiteral("SCR_A/0"), QStringLiteral("SCR_B/0"),
                                              QStringLiteral("SCR_NEW/1"), QStringLiteral("SCR_NEW/4")}));
    EXPECT_EQ(tabs.at(2).screens.at(2)->GetRegisters()->first()->GetUniqueIdentifier(),
              QStringLiteral("HR_A_EXT_MOD_4"));
    // The merged screen lists the rack's register first, then HR_A of the module in slot 1 and
    // HR_A of the one in slot 4.
    QStringList merged;
    for (const auto& entry : std::as_const(*tabs.at(1).screens.at(1)->GetRegisters())) {
        merged.append(entry->GetUniqueIdentifier());
    }
    EXPECT_EQ(merged, QStringList({QStringLiteral("HR_RACK"), QStringLiteral("HR_A_EXT_MOD_1"),
                                   QStringLiteral("HR_A_EXT_MOD_4")}));
    // The catalogue's screen keeps its own list.
    const auto catalogued = m_rackInterface->GetCategories()->at(1)->GetScreens()->at(1);
    // Different pointers show that the merge went into a copy, and the size of 1 that the original
    // did not receive the two module names.
    EXPECT_NE(catalogued, tabs.at(1).screens.at(1));
    EXPECT_EQ(catalogued->GetRegisters()->size(), 1);
}

// Compares eight empty slots with the same slots after a module went to position 3. An empty slot
// is logged as module 0, and position 3 as Slot 4.
TEST_F(CModuleScreensTest, CompareSlotsLogsEachSlotAndCountsTheChanged)
{
    CSlots after = m_slots;
    ASSERT_EQ(after.InsertModule(PlacedModule(1), 3), CSlots::kModuleInserted);
    QStringList log;
    std::vector<bool> changed;
    EXPECT_EQ(CModuleScreens::CompareSlots(changed, m_slots, after,
                                           [&log](const QString& line) { log.append(line); }),
              1);
    EXPECT_EQ(log.size(), 8);
    EXPECT_EQ(log.at(3), QStringLiteral("Slot 4 - Module 0 changed to 41"));
    EXPECT_EQ(log.at(0), QStringLiteral("Slot 1 unchanged"));
    EXPECT_EQ(changed, std::vector<bool>({false, false, false, true, false, false, false, false}));
    // An empty log function is accepted, and comparing a rack with itself counts no change.
    EXPECT_EQ(CModuleScreens::CompareSlots(changed, after, after, {}), 0);
}
