// The hardware variant of a read device and whether its model may be converted: the variant read from
// the simulated device, the variant's screens from the cache, and the catalogue's newer descriptions.

#include "ui/main/CHardwareVariant.h"

#include <gtest/gtest.h>

#include "ModuleDescriptions.h"
#include "ServedDevice.h"
#include "logic/CRegisterValueCache.h"
#include "model/readers/CDescriptionsController.h"

namespace RL = CRegistersLogicController;
using namespace ServedDescription;

namespace {
// An empty text marks the row whose type matches no variant. The test branches on it, so a new row
// needs either the full variant text or an empty string.
struct TVariantCase
{
    const char* name;
    uint16_t hardwareType;
    const char* text;
};

// Type 5 matches no variant of the shipped description, yet the test still expects 5 back as the
// hardware set.
const TVariantCase kVariantCases[] = {
    {"First", 0, "KC480-R - Relay outputs"},
    {"Second", 1, "KC480-RA - Relay and analog output"},
    {"None", 5, ""},
};

class HardwareVariantReadTest : public ::testing::TestWithParam<TVariantCase>
{
};

TEST_P(HardwareVariantReadTest, TheDeviceTellsItsVariant)
{
    (void)Catalogue();
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KC480.kdd")), SimLink::Medium::ModbusTcp));
    constexpr uint16_t kHardwareTypeAddress = 12;
    // The map is copied out, changed at one address and put back whole, so the other registers
    // keep the values that the served description gave them.
    RegisterMap registers = served.simulator.Registers();
    registers.SetHolding(kHardwareTypeAddress, GetParam().hardwareType);
    served.simulator.SetRegisters(registers);
    std::shared_ptr<Device> device;
    // The loop has no break: if several entries carry this product name, the last one is used.
    for (const auto& entry : std::as_const(*Catalogue())) {
        if (entry->GetAbout().GetProductName() == QLatin1String("KC480")) {
            device = entry;
        }
    }
    ASSERT_TRUE(device);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*device), CConfigurationController::kConfigOk);
    // Clearing comes after the device is selected and before the read, so a value left by an
    // earlier row cannot stand in for this row's type.
    RL::ClearValues();
    const InterfaceStructure interface = CDescriptionsController::GetInterfaceStructure(*device);
    // -1 is in no row, so the later comparison with hardwareType shows that the read stored a
    // value.
    int hardwareSet = -1;
    QStringList log;
    const QString text = CHardwareVariant::ReadHardwareVariant(
        interface, hardwareSet, [&log](const QString& line) { log.append(line); });
    EXPECT_EQ(text, QString::fromLatin1(GetParam().text));
    EXPECT_EQ(hardwareSet, GetParam().hardwareType);
    // The call takes no hardware type, so it depends on what the read above left behind. Asked
    // before ReadHardwareVariant, it would have nothing from this device to go by after
    // ClearValues.
    const QStringList screens = CHardwareVariant::GetVariantScreens(interface);
    // An unmatched type gives an empty text, one log line and no screens. A matched one logs
    // nothing, so the log tells the two apart as well.
    if (text.isEmpty()) {
        EXPECT_EQ(log, QStringList({QStringLiteral("PA HardwareTypeValue not match")}));
        EXPECT_TRUE(screens.isEmpty());
    } else {
        EXPECT_TRUE(log.isEmpty());
        EXPECT_TRUE(screens.contains(QStringLiteral("SCR_OUTPUTS")));
    }
}

// The name field becomes the end of the test's name, for example
// Variants/HardwareVariantReadTest.TheDeviceTellsItsVariant/First. GoogleTest therefore needs it
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Variants, HardwareVariantReadTest, ::testing::ValuesIn(kVariantCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(HardwareVariantTest, WithoutVariantsTheHardwareSetIsKeptAndAllScreensShow)
{
    // 77 must survive: an empty interface leaves the caller's value alone, whereas an unmatched
    // type, such as 5 above, overwrites it although both log the same line.
    int hardwareSet = 77;
    QStringList log;
    EXPECT_TRUE(
        CHardwareVariant::ReadHardwareVariant(InterfaceStructure(), hardwareSet, [&log](const QString& line) {
            log.append(line);
        }).isEmpty());
    EXPECT_EQ(hardwareSet, 77);
    EXPECT_EQ(log, QStringList({QStringLiteral("PA HardwareTypeValue not match")}));
    EXPECT_TRUE(CHardwareVariant::GetVariantScreens(InterfaceStructure()).isEmpty());
}

struct TFirmwareCase
{
    const char* name;
    uint16_t firmware;
    bool newest;
};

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
    // The expected answers follow from 210, the highest version listed for type 50: 150 lies below
    // it and gives false, 219 and 250 do not and give true. The 990 belongs to type 51; if it
    // counted, all three rows would give false.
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
    // This description and plain differ just in the HR_HTYP register, so a different answer for
    // the two comes from that register.
    const auto withType = ModuleDescriptions::Description(
        50, 100, QStringLiteral("A"), 0, {{QStringLiteral("HR_HTYP"), 12, false, QStringLiteral("T"), {}}});
    const auto plain = ModuleDescriptions::Description(50, 100, QStringLiteral("A"), 0, {});
    // Starting at true proves that the first call writes false. The flag is then shared by the
    // calls below, so their order matters.
    bool newerAvailable = true;
    EXPECT_TRUE(CHardwareVariant::IsModelChangeAvailable(*withType, 2, catalogue, newerAvailable));
    EXPECT_FALSE(newerAvailable);
    // The catalogue holds 210 against this description's 100, yet with 2 no change is offered. The
    // next call passes 1 and gets true, with the flag raised.
    EXPECT_FALSE(CHardwareVariant::IsModelChangeAvailable(*plain, 2, catalogue, newerAvailable));
    EXPECT_TRUE(CHardwareVariant::IsModelChangeAvailable(*plain, 1, catalogue, newerAvailable));
    EXPECT_TRUE(newerAvailable);
    // The description compared is itself the catalogue's 210, so nothing is newer, and the flag
    // left true by the previous call must be lowered again.
    EXPECT_FALSE(CHardwareVariant::IsModelChangeAvailable(*newer, 1, catalogue, newerAvailable));
    EXPECT_FALSE(newerAvailable);
}
} // namespace
