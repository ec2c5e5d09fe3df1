// The hardware variant of a read device and whether its model may be converted: the variant read from
// the simulated device, the variant's screens from the cache, and the catalogue's newer descriptions.

#include "session/CHardwareVariant.h"

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "ModuleDescriptions.h"
#include "ServedDevice.h"
#include "model/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"

namespace RL = CRegistersLogicController;
using namespace ServedDescription;

namespace {
// One row holds the number put into the simulated device and the two results it must give.
// hardwareType serves as both input and expected hardwareSet, and text is the expected variant
// line.
struct TVariantCase
{
    const char* name;
    uint16_t hardwareType;
    // An empty text means that no variant of the description matches, and it also selects the
    // branch of the test that expects a log line and no screens.
    const char* text;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TVariantCase& row, std::ostream* os) { *os << row.name; }

// Types 0 and 1 each match a variant of the KC480 description. Type 5 matches none, so it covers a
// device that answers properly with a number the description does not know.
const TVariantCase kVariantCases[] = {
    {"First", 0, "KC480-R - KC480 relay outputs"},
    {"Second", 1, "KC480-RA - KC480 relay and analog output"},
    {"None", 5, ""},
};

class HardwareVariantReadTest : public ::testing::TestWithParam<TVariantCase>
{
};

TEST_P(HardwareVariantReadTest, TheDeviceTellsItsVariant)
{
    (void)Catalogue();
    UseShippedCatalogue();
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp));
    constexpr uint16_t kHardwareTypeAddress = 12;
    // The registers are taken from the simulator, changed in a local map and handed back, so the
    // other values served for the device stay as they were. This has to happen before the read
    // below.
    RegisterMap registers = served.simulator.Registers();
    registers.SetHolding(kHardwareTypeAddress, GetParam().hardwareType);
    served.simulator.SetRegisters(registers);
    std::shared_ptr<Device> device;
    // The loop has no break, so if several entries carry the product name KC480 the last one is
    // used. With no such entry the pointer stays null and the assertion below ends the test before
    // it is dereferenced.
    for (const auto& entry : std::as_const(*Catalogue())) {
        if (entry->GetAbout().GetProductName() == QLatin1String("KC480")) {
            device = entry;
        }
    }
    ASSERT_TRUE(device);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
    // The value cache is shared by the tests in this program. Clearing it makes sure that the
    // variant comes from the simulated device and not from a value an earlier test left behind.
    RL::ClearValues();
    const InterfaceStructure interface = CDescriptionsController::GetInterfaceStructure(*device);
    // No row uses -1, so the later comparison with hardwareType also proves that the read has
    // written the variable.
    int hardwareSet = -1;
    QStringList log;
    const QString text = CHardwareVariant::ReadHardwareVariant(
        interface, hardwareSet, [&log](const QString& line) { log.append(line); });
    EXPECT_EQ(text, QString::fromLatin1(GetParam().text));
    // This holds for the row without a match too: type 5 gives an empty text, yet hardwareSet
    // becomes 5. The number read is reported whether or not a variant fits it.
    EXPECT_EQ(hardwareSet, GetParam().hardwareType);
    // The call gets neither the text nor hardwareSet, so it depends on what ReadHardwareVariant
    // left behind. Asking for the screens before the read would test something else.
    const QStringList screens = CHardwareVariant::GetVariantScreens(interface);
    if (text.isEmpty()) {
        // The whole log is compared, so a second line or a changed wording fails the test. In the
        // branch below, a match must log nothing at all.
        EXPECT_EQ(log, QStringList({QStringLiteral("PA HardwareTypeValue not match")}));
        EXPECT_TRUE(screens.isEmpty());
    } else {
        EXPECT_TRUE(log.isEmpty());
        EXPECT_TRUE(screens.contains(QStringLiteral("SCR_OUTPUTS")));
    }
}

// The row name becomes the last part of the test name, so it has to be unique within the table and
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, HardwareVariantReadTest, ::testing::ValuesIn(kVariantCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(HardwareVariantTest, WithoutVariantsTheHardwareSetIsKeptAndAllScreensShow)
{
    // 77 is an arbitrary mark. An interface without variants must leave it alone, unlike the row
    // with type 5 above, where variants exist and the number read replaces the old one.
    int hardwareSet = 77;
    QStringList log;
    EXPECT_TRUE(
        CHardwareVariant::ReadHardwareVariant(InterfaceStructure(), hardwareSet, [&log](const QString& line) {
            log.append(line);
        }).isEmpty());
    EXPECT_EQ(hardwareSet, 77);
    // The same line is logged as for an unknown type, so the log alone does not tell "no variants
    // described" from "no variant matched".
    EXPECT_EQ(log, QStringList({QStringLiteral("PA HardwareTypeValue not match")}));
    EXPECT_TRUE(CHardwareVariant::GetVariantScreens(InterfaceStructure()).isEmpty());
}

struct TFirmwareCase
{
    const char* name;
    uint16_t firmware;
    // The expected answer to whether the firmware is at least as new as the newest catalogued
    // description of the same device, both divided by ten.
    bool newest;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFirmwareCase& row, std::ostream* os) { *os << row.name; }

// The newest catalogued version for identifier 50 is 210, which counts as 21. Firmware 150 gives
// 15 and is older, 219 gives 21 and is equal, and 250 gives 25 and is newer. Equal counts as
// newest, so a difference in the last digit does not matter.
const TFirmwareCase kFirmwareCases[] = {
    {"OlderThanCatalogued", 150, false},
    {"NewestCatalogued", 219, true},
    {"NewerThanCatalogued", 250, true},
};

class NewestFirmwareTest : public ::testing::TestWithParam<TFirmwareCase>
{
};

TEST_P(NewestFirmwareTest, ComparesVersionsDividedByTen)
{
    // The entry for identifier 51 has version 990 and must be ignored. If it counted, 219 and 250
    // would become 21 and 25 against 99, and both rows expecting true would fail.
    const auto catalogue =
        ModuleDescriptions::List({ModuleDescriptions::Description(50, 100, QStringLiteral("A"), 0, {}),
                                  ModuleDescriptions::Description(50, 210, QStringLiteral("A"), 0, {}),
                                  ModuleDescriptions::Description(51, 990, QStringLiteral("B"), 0, {})});
    EXPECT_EQ(CHardwareVariant::IsNewestFirmwareDescription(catalogue, 50, GetParam().firmware),
              GetParam().newest);
}

INSTANTIATE_TEST_SUITE_P(Versions, NewestFirmwareTest, ::testing::ValuesIn(kFirmwareCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ModelChangeTest, IsOfferedForAVariantModelOrANewerDescription)
{
    const auto newer = ModuleDescriptions::Description(50, 210, QStringLiteral("A"), 0, {});
    const auto catalogue = ModuleDescriptions::List({newer});
    // This differs from plain just by the register HR_HTYP, so that register alone explains why
    // the first call below returns true and the call with plain and the same arguments returns
    // false.
    const auto withType = ModuleDescriptions::Description(
        50, 100, QStringLiteral("A"), 0, {{QStringLiteral("HR_HTYP"), 12, false, QStringLiteral("T"), {}}});
    const auto plain = ModuleDescriptions::Description(50, 100, QStringLiteral("A"), 0, {});
    // It starts as true so that the first call has to reset it. The variable is then reused, and
    // each check of it depends on the call just before.
    bool newerAvailable = true;
    // With 2 as the second argument the catalogue's 210 does not count as newer, although the
    // description has 100. The offer rests on HR_HTYP alone and the flag is false.
    EXPECT_TRUE(CHardwareVariant::IsModelChangeAvailable(*withType, 2, catalogue, newerAvailable));
    EXPECT_FALSE(newerAvailable);
    EXPECT_FALSE(CHardwareVariant::IsModelChangeAvailable(*plain, 2, catalogue, newerAvailable));
    // With 1 as the second argument the versions are compared: 210 gives 21 and 100 gives 10, so
    // the change is offered without a type register and the flag turns true.
    EXPECT_TRUE(CHardwareVariant::IsModelChangeAvailable(*plain, 1, catalogue, newerAvailable));
    EXPECT_TRUE(newerAvailable);
    // The newest description compared with itself gives 21 against 21, so nothing is offered and
    // the flag left true by the previous call is cleared.
    EXPECT_FALSE(CHardwareVariant::IsModelChangeAvailable(*newer, 1, catalogue, newerAvailable));
    EXPECT_FALSE(newerAvailable);
}
} // namespace

namespace {
std::shared_ptr<PAInformation> Variant(const QString& identification, const QString& registerName,
                                       const QString& value)
{
    auto screens = MakeSharedStringList();
    screens->append(identification + QStringLiteral("_SCREEN"));
    return std::make_shared<PAInformation>(identification, QStringLiteral("variant"), QString(), registerName,
                                           value, MakeSharedList<RegisterIdentification>(), screens, 0);
}

// Builds an interface in which everything but the variant list is empty. The variants keep the
// order of the arguments, which matters because the tests below rely on an earlier match winning
// over a later one.
InterfaceStructure WithVariants(std::initializer_list<std::shared_ptr<PAInformation>> variants)
{
    auto pas = MakeSharedList<PAInformation>();
    for (const auto& variant : variants) {
        pas->append(variant);
    }
    return InterfaceStructure(MakeSharedList<Category>(), InterfaceIdentification(),
                              MakeSharedList<CategoryOrder>(), MonitoringScreen(), pas, RASInformation(),
                              RTSInformation(), DiagInfo(), ViewModeIdentification(),
                              MakeSharedList<PAInformation>());
}
} // namespace

TEST(HardwareVariantSplitSetTest, BothHalvesOfTheHardwareSetAreReadAndJoined)
{
    const auto device = ModuleDescriptions::Description(
        60, 100, QStringLiteral("SPLIT"), 0,
        {{QStringLiteral("HR_INFO_HW_SET_HI"), 10, false, QStringLiteral("HI"), {}},
         {QStringLiteral("HR_INFO_HW_SET_LO"), 11, false, QStringLiteral("LO"), {}}});
    DeviceSimulator simulator(1);
    RegisterMap registers;
    // The high half goes to address 10 and the low half to address 11, as described above. Joined
    // they give 1 * 65536 + 2 = 65538, a number that neither register could hold alone.
    registers.SetHolding(10, 0x0001);
    registers.SetHolding(11, 0x0002);
    simulator.SetRegisters(registers);
    QString error;
    const auto link = SimLink::Start(simulator, SimLink::Medium::ModbusTcp, 0, &error);
    ASSERT_TRUE(link) << error.toStdString();
    UseLine(*link, SimLink::Medium::ModbusTcp, 1);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
    RL::ClearValues();
    // A has the value of the high half alone and must not match, since the joined number is what
    // counts. B matches by its value 65538 although its register HR_OTHER is not in the device
    // description. C would accept any device, but B stands before it.
    const InterfaceStructure interface =
        WithVariants({Variant(QStringLiteral("A"), QStringLiteral("HR_INFO_HW_SET_HI"), QStringLiteral("1")),
                      Variant(QStringLiteral("B"), QStringLiteral("HR_OTHER"), QStringLiteral("65538")),
                      Variant(QStringLiteral("C"), QStringLiteral("VR_HTYP"), QStringLiteral("0"))});
    int hardwareSet = 0;
    EXPECT_EQ(CHardwareVariant::ReadHardwareVariant(interface, hardwareSet, {}),
              QStringLiteral("B - variant"));
    // The joined number needs more than 16 bits, so a result cut to one register would show up
    // here as 2.
    EXPECT_EQ(hardwareSet, 65538);
    // A variant on "VR_HTYP" matches whatever the device holds, once no earlier variant did.
    const InterfaceStructure anyDevice =
        WithVariants({Variant(QStringLiteral("A"), QStringLiteral("HR_INFO_HW_SET_HI"), QStringLiteral("1")),
                      Variant(QStringLiteral("C"), QStringLiteral("VR_HTYP"), QStringLiteral("0"))});
    EXPECT_EQ(CHardwareVariant::ReadHardwareVariant(anyDevice, hardwareSet, {}),
              QStringLiteral("C - variant"));
    // The connection is held outside this test, so it is closed here to keep it from reaching the
    // next one. The simulated link still exists at this point and goes away when the test returns.
    CCommunicationController::CloseTcp();
}
