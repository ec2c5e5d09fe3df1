/*
 * Checks how registers are found by name or address, and how lists of register names are turned
 * into component names or visibility sources. Helpers build small registers and install them as
 * the current device, which is shared state that the fixtures reset before and after a test. Name
 * lookup answers from an index kept between calls, so a table of list changes checks that an index
 * built earlier is not used once it is stale. Another test asks for the indexes of two lists from
 * several threads at once.
 */
#include "logic/CRegisterLookup.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/Device.h"
#include "services/CConfigurationController.h"

namespace {
namespace Logic = CRegistersLogicController;

// The displayable text becomes an Expression here, while Virtual takes a whole Statement so that
// an if can be given. Left out, it is an empty formula that names no register.
std::shared_ptr<CRegister> Physical(const QString& id, uint16_t address, const QString& displayable = {})
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(id);
    information->SetAddress(address);
    const Constraints constraints(std::make_shared<Statement>(), std::make_shared<Expression>(displayable),
                                  std::make_shared<Statement>(), std::make_shared<Statement>(),
                                  std::make_shared<Statement>());
    return std::make_shared<PhysicalRegister>(information, SpecialDependency(), constraints,
                                              VisualFormatting());
}

std::shared_ptr<CRegister> Virtual(const QString& id, uint16_t address, const QStringList& components,
                                   std::shared_ptr<Statement> displayable = std::make_shared<Statement>())
{
    auto information = std::make_shared<VirtualInformation>();
    information->SetUniqueIdentifier(id);
    information->SetAddress(address);
    auto concatenations = MakeSharedList<Concatenation>();
    for (const QString& component : components) {
        concatenations->append(std::make_shared<Concatenation>(component, Expression()));
    }
    const Constraints constraints(std::make_shared<Statement>(), std::move(displayable),
                                  std::make_shared<Statement>(), std::make_shared<Statement>(),
                                  std::make_shared<Statement>());
    return std::make_shared<VirtualRegister>(information, SpecialDependency(), constraints,
                                             Composition(concatenations), VisualFormatting());
}

// Builds fresh entries, so tests can tell by pointer whether a result reuses the input's entries
// or has new ones.
SharedList<RegisterIdentification> Ids(const QStringList& ids)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& id : ids) {
        list->append(std::make_shared<RegisterIdentification>(id));
    }
    return list;
}

QStringList Texts(const SharedList<RegisterIdentification>& list)
{
    QStringList texts;
    for (const auto& entry : *list) {
        texts.append(entry->GetUniqueIdentifier());
    }
    return texts;
}

// Has to return void because it uses ASSERT_EQ. A failure there ends only this helper, and the
// calling test runs on.
void UseDevice(const QList<std::shared_ptr<CRegister>>& registers)
{
    auto list = MakeSharedList<CRegister>();
    list->append(registers);
    const DeviceRegisters deviceRegisters(list, IdentificationRegisters(), CommunicationRegisters(),
                                          ProtectionRegisters(), OpenSessionRegisters(), QString());
    const Device device(DeviceIdentification(), About(), QString(), QString(), deviceRegisters,
                        Communication(), AfterReadRule(), RackDimensions(), LocalModulesList(),
                        RegisterBlockArrays(), CompatibleModules(), ModuleChannels(), RegisterFields(),
                        MakeSharedStringList());
    // No password is stored after a reset, so setting the device cannot fail.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
}

class CRegisterLookupTest : public ::testing::Test
{
protected:
    void SetUp() override { CConfigurationController::ResetState(); }
    void TearDown() override { CConfigurationController::ResetState(); }
};

TEST_F(CRegisterLookupTest, FindsTheVeryRegisterAndTheFirstOfRepeatedIdentifiers)
{
    const auto first = Physical(QStringLiteral("HR_A"), 10);
    const auto second = Physical(QStringLiteral("HR_A"), 11);
    const auto other = Physical(QStringLiteral("HR_B"), 12);
    // The expected HR_A is neither at the front of the list nor the last of its name. Comparing
    // pointers matters because both HR_A registers carry the same identifier.
    UseDevice({other, first, second});
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_A")), first);
    EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_B")), other);
}

TEST_F(CRegisterLookupTest, UnknownOrCaseDifferentIdentifierGivesTheOneDefaultRegister)
{
    UseDevice({Physical(QStringLiteral("HR_A"), 10)});
    const auto lower = Logic::FindRegister(QStringLiteral("hr_a"));
    const auto unknown = Logic::FindRegister(QStringLiteral("HR_NONE"));
    ASSERT_TRUE(lower);
    // Names match case-sensitively, and both misses give the same object. It is neither physical
    // nor virtual and has an empty identifier, so its information can be read without a null
    // check.
    EXPECT_EQ(lower, unknown);
    EXPECT_FALSE(std::dynamic_pointer_cast<PhysicalRegister>(lower));
    EXPECT_FALSE(std::dynamic_pointer_cast<VirtualRegister>(lower));
    ASSERT_TRUE(lower->GetInformation());
    EXPECT_TRUE(lower->GetInformation()->GetUniqueIdentifier().isEmpty());
}

TEST_F(CRegisterLookupTest, EmptyDeviceGivesTheDefaultRegister)
{
    // No device is installed after the reset in SetUp, and an empty name gives the same default
    // object as an unknown one.
    const auto found = Logic::FindRegister(QStringLiteral("HR_A"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found, Logic::FindRegister(QString()));
}

TEST_F(CRegisterLookupTest, IndexOfAListAnswersAsAWalkOfIt)
{
    const auto first = Physical(QStringLiteral("HR_A"), 10);
    const auto lower = Physical(QStringLiteral("hr_a"), 11);
    const auto second = Physical(QStringLiteral("HR_A"), 12);
    auto list = MakeSharedList<CRegister>();
    // The list also holds a default register and a null entry, so building the index must cope
    // with both.
    list->append({first, lower, second, std::make_shared<CRegister>(), nullptr});
    const auto index = Logic::RegisterIndexOf(list);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->byIdentifier.value(QStringLiteral("HR_A")), first);
    EXPECT_EQ(index->byIdentifier.value(QStringLiteral("hr_a")), lower);
    // Variables are upper-case names; the last register of a name gives it.
    EXPECT_EQ(index->variables.value(QStringLiteral("HR_A")), QStringLiteral("HR_A"));
    EXPECT_FALSE(index->variables.contains(QStringLiteral("hr_a")));
    EXPECT_TRUE(Logic::RegisterIndexOf(nullptr)->byIdentifier.isEmpty());
}

// What is looked up after a change of the current register list, once an index was built before it.
struct TListChangeCase
{
    const char* name;
    const char* identifier;
    // Makes the change; the register the identifier must then give, null for the default register.
    std::shared_ptr<CRegister> (*change)();
};

// Returns a copy, but changes made through it reach the current device: a register added by way of
// the copy is found by the next FindRegister. The cases below depend on that sharing.
DeviceRegisters CurrentDeviceRegisters()
{
    return CConfigurationController::GetCurrentDevice().GetDeviceRegisters();
}

const TListChangeCase kListChangeCases[] = {
    {"DeviceReplaced", "HR_A",
     [] {
         // The name is the same as before but the object is new, so an index left from the old
         // device would return the wrong HR_A.
         auto replacing = Physical(QStringLiteral("HR_A"), 20);
         UseDevice({replacing});
         return replacing;
     }},
    {"ListGrownByHand", "HR_ADDED",
     [] {
         auto added = Physical(QStringLiteral("HR_ADDED"), 21);
         // The append goes straight to the list, past AddModuleRegisters; the list grows from one
         // entry to two.
         CurrentDeviceRegisters().GetRegisters()->append(added);
         return added;
     }},
    {"ModuleRegisterAdded", "HR_MOD",
     [] {
         auto module = Physical(QStringLiteral("HR_MOD"), 22);
         CurrentDeviceRegisters().AddModuleRegisters({module});
         return module;
     }},
    {"ModuleRegisterOfADeviceRegistersNameAdded", "HR_A",
     [] {
         // Taken before the module register of the same name joins the list. The device's own
         // register must keep the name.
         const std::shared_ptr<CRegister> deviceRegister = CurrentDeviceRegisters().GetRegisters()->first();
         CurrentDeviceRegisters().AddModuleRegisters({Physical(QStringLiteral("HR_A"), 23)});
         return deviceRegister;
     }},
    {"ModuleRegistersRemoved", "HR_MOD",
     [] {
         DeviceRegisters registers = CurrentDeviceRegisters();
         const auto module = Physical(QStringLiteral("HR_MOD"), 22);
         registers.AddModuleRegisters({module});
         // This lookup makes sure an index containing HR_MOD exists. Without it the removal below
         // would have no outdated entry to drop.
         EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_MOD")), module);
         registers.RemoveModuleRegisters();
         return std::shared_ptr<CRegister>();
     }},
    {"ModuleRegisterRemovedByName", "HR_MOD",
     [] {
         DeviceRegisters registers = CurrentDeviceRegisters();
         const auto module = Physical(QStringLiteral("HR_MOD"), 22);
         registers.AddModuleRegisters({module});
         EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_MOD")), module);
         (void)registers.RemoveModuleRegistersNamed({QStringLiteral("HR_MOD")});
         return std::shared_ptr<CRegister>();
     }},
    // The list keeps its size: only the generation of the lists tells.
    {"ModuleRegisterReplacedInPlace", "HR_MOD_2",
     [] {
         DeviceRegisters registers = CurrentDeviceRegisters();
         const auto replaced = Physical(QStringLiteral("HR_MOD_1"), 22);
         registers.AddModuleRegisters({replaced});
         // The index now covers two entries, HR_A and HR_MOD_1. After the swap the list again has
         // two, HR_A and HR_MOD_2, so a check of the size alone would keep the old index and miss
         // HR_MOD_2.
         EXPECT_EQ(Logic::FindRegister(QStringLiteral("HR_MOD_1")), replaced);
         registers.RemoveModuleRegisters();
         auto replacing = Physical(QStringLiteral("HR_MOD_2"), 22);
         registers.AddModuleRegisters({replacing});
         return replacing;
     }},
};

void PrintTo(const TListChangeCase& row, std::ostream* os) { *os << row.name; }

class CRegisterLookupChangeTest : public ::testing::TestWithParam<TListChangeCase>
{
protected:
    void SetUp() override { CConfigurationController::ResetState(); }
    void TearDown() override { CConfigurationController::ResetState(); }
};

TEST_P(CRegisterLookupChangeTest, LookupFollowsTheChange)
{
    UseDevice({Physical(QStringLiteral("HR_A"), 10)});
    // The default object is kept as the answer for rows that return null. The lookups must come
    // before the change: they build the index that the change then has to outdate.
    const auto fallback = Logic::FindRegister(QStringLiteral("HR_NONE"));
    const QString identifier = QString::fromLatin1(GetParam().identifier);
    (void)Logic::FindRegister(identifier);
    const std::shared_ptr<CRegister> expected = GetParam().change();
    EXPECT_EQ(Logic::FindRegister(identifier), expected ? expected : fallback);
}

INSTANTIATE_TEST_SUITE_P(Changes, CRegisterLookupChangeTest, ::testing::ValuesIn(kListChangeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Workers of two screens may look up in two lists at once: each gets the index of the list it asked
// for, whichever list the one kept index was last built from.
TEST_F(CRegisterLookupTest, ThreadsAskingForTwoListsEachGetTheirOwnIndex)
{
    constexpr int kRegisters = 300;
    constexpr int kThreads = 4;
    constexpr int kRounds = 400;
    SharedList<CRegister> lists[2] = {MakeSharedList<CRegister>(), MakeSharedList<CRegister>()};
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < kRegisters; ++i) {
            // The side is part of the name, so an index of the wrong list is noticed: HR_1_5
            // exists only in lists[1].
            lists[side]->append(
                Physical(QStringLiteral("HR_%1_%2").arg(side).arg(i), static_cast<uint16_t>(i)));
        }
    }
    // Workers only count mismatches, and the main thread asserts once after joining them.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Threads with even and odd t ask for different lists in the same round number,
                // and each switches every round: t 0 goes 0, 1, 0 while t 1 goes 1, 0, 1.
                const int side = (round + t) % 2;
                const int i = (round * 7 + t) % kRegisters;
                const auto index = Logic::RegisterIndexOf(lists[side]);
                if (index->byIdentifier.size() != kRegisters ||
                    index->byIdentifier.value(QStringLiteral("HR_%1_%2").arg(side).arg(i)) !=
                        lists[side]->at(i)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // The workers hold the lists and the counter by reference, so they must end before the
        // count is read and before those go out of scope.
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CRegisterLookupTest, FindsByAddressOnlyPhysicalRegisters)
{
    const auto physical = Physical(QStringLiteral("HR_P"), 0xFFFF);
    // VR_V sits at 40 but is virtual, so that address gives null. HR_P and HR_Q share 0xFFFF, and
    // the first in the list wins.
    UseDevice({Virtual(QStringLiteral("VR_V"), 40, {}), physical, Physical(QStringLiteral("HR_Q"), 0xFFFF)});
    EXPECT_EQ(Logic::FindRegisterByAddress(40), nullptr);
    EXPECT_EQ(Logic::FindRegisterByAddress(0xFFFF), physical);
    // Cut to 16 bits, both 0x1FFFF and -1 would become 0xFFFF and wrongly find HR_P, so the
    // argument must not be narrowed before it is checked.
    EXPECT_EQ(Logic::FindRegisterByAddress(0x1FFFF), nullptr);
    EXPECT_EQ(Logic::FindRegisterByAddress(-1), nullptr);
    EXPECT_EQ(Logic::FindRegisterByAddress(7), nullptr);
}

TEST_F(CRegisterLookupTest, CompositionRegistersAreTheComponentsInOrder)
{
    UseDevice({Physical(QStringLiteral("HR_P"), 1), Virtual(QStringLiteral("VR_AB"), 0, {"HR_A", "HR_B"}),
               Virtual(QStringLiteral("VR_C"), 0, {"HR_C"})});
    EXPECT_EQ(Texts(Logic::GetCompositionRegisters(Ids({"VR_AB"}))), (QStringList{"HR_A", "HR_B"}));
    EXPECT_EQ(Texts(Logic::GetCompositionRegisters(Ids({"HR_P", "VR_AB"}))), (QStringList{"HR_A", "HR_B"}));
    // The order follows the input, not the device, where VR_AB stands before VR_C. An unknown name
    // adds nothing, and neither does the physical HR_P above.
    EXPECT_EQ(Texts(Logic::GetCompositionRegisters(Ids({"VR_C", "HR_UNKNOWN", "VR_AB"}))),
              (QStringList{"HR_C", "HR_A", "HR_B"}));
    const auto input = Ids({"VR_AB"});
    const auto result = Logic::GetCompositionRegisters(input);
    EXPECT_NE(result, input);
    EXPECT_NE(result->first(), input->first());
}

TEST_F(CRegisterLookupTest, VisibilitySourcesAreTheInputEntriesNamedInDisplayableStatements)
{
    const auto ifStatement = std::make_shared<IfConditional>(
        Expression(QStringLiteral("HR_MODE = 2")), std::make_shared<Expression>(QStringLiteral("1")),
        std::make_shared<Expression>(QStringLiteral("HR_ALT")));
    UseDevice({Physical(QStringLiteral("HR_X"), 1, QStringLiteral("HR_ENABLE_EXTRA <> 0")),
               Virtual(QStringLiteral("VR_Y"), 0, {}, ifStatement), Physical(QStringLiteral("HR_Z"), 2)});
    // These include near misses: hr_mode differs in case, HR_X is a register that no displayable
    // text names, and the empty name is left out although any text contains an empty string.
    const auto input = Ids({"HR_ENABLE", "HR_MODE", "HR_X", "hr_mode", "HR_ALT", ""});
    const auto sources = Logic::GetVisibilitySources(input);
    // HR_ENABLE is found as the beginning of HR_ENABLE_EXTRA; the else branch counts too.
    EXPECT_EQ(Texts(sources), (QStringList{"HR_ENABLE", "HR_MODE", "HR_ALT"}));
    ASSERT_EQ(sources->size(), 3);
    // The result holds the input's own entry objects, whereas GetCompositionRegisters makes new
    // ones.
    EXPECT_EQ(sources->at(0), input->at(0));
    EXPECT_EQ(sources->at(2), input->at(4));
}

TEST_F(CRegisterLookupTest, EmptyInputListsGiveEmptyNewLists)
{
    UseDevice({Virtual(QStringLiteral("VR_AB"), 0, {"HR_A"})});
    const auto empty = MakeSharedList<RegisterIdentification>();
    EXPECT_TRUE(Logic::GetCompositionRegisters(empty)->isEmpty());
    EXPECT_TRUE(Logic::GetVisibilitySources(empty)->isEmpty());
    // A null input counts as an empty list, and the result is still a list that can be
    // dereferenced.
    EXPECT_TRUE(Logic::GetCompositionRegisters(nullptr)->isEmpty());
}
} // namespace
