// The tab structure decided without a window: tab records, device families, hardware variants,
// decorations, the upgrade link and the page and model-change rules.
#include "ui/editor/CTabStructure.h"

#include <gtest/gtest.h>

#include "model/CRegisterValueCache.h"

namespace {
// Without a name the id is used for both texts. A module screen gets number 3, which the badge
// test expects back as text, and other screens get 0.
std::shared_ptr<InterfaceScreen> Screen(const QString& id, bool afterModules = false,
                                        bool moduleScreen = false, const QString& name = QString())
{
    ScreenInformation information(id, name.isEmpty() ? id : name, QString(), QString(), afterModules, false,
                                  QString(), MakeSharedList<RegisterIdentification>());
    information.SetModuleScreen(moduleScreen);
    information.SetModuleNumber(moduleScreen ? 3 : 0);
    return std::make_shared<InterfaceScreen>(information, CustomProperties(),
                                             MakeSharedList<RegisterIdentification>());
}

// The name fills the first two texts of the category, and the test reads it back as the caption of
// the tab.
std::shared_ptr<Category> MakeCategory(const QString& name,
                                       const QList<std::shared_ptr<InterfaceScreen>>& screens)
{
    auto list = MakeSharedList<InterfaceScreen>();
    list->append(screens);
    return std::make_shared<Category>(CategoryInformation(name, name, QString()), list);
}
} // namespace

// Three categories become three tabs in the same order. C1 is marked to come after the modules, so
// it leaves its tab for a list of its own, from which it can be added behind the module screens.
TEST(CTabStructureTest, CollectsCategoriesAndKeepsAfterModulesScreensApart)
{
    auto categories = MakeSharedList<Category>();
    categories->append(MakeCategory(QStringLiteral("Basic"), {Screen(QStringLiteral("B0"))}));
    categories->append(MakeCategory(QStringLiteral("Resources"),
                                    {Screen(QStringLiteral("R0")), Screen(QStringLiteral("R1"))}));
    categories->append(MakeCategory(
        QStringLiteral("Cycles"),
        {Screen(QStringLiteral("C0")), Screen(QStringLiteral("C1"), true), Screen(QStringLiteral("C2"))}));
    const InterfaceStructure ui(categories, {}, MakeSharedList<CategoryOrder>(), MonitoringScreen(),
                                MakeSharedList<PAInformation>(), RASInformation(), RTSInformation(),
                                DiagInfo(), ViewModeIdentification(), MakeSharedList<PAInformation>());
    const CTabStructure::TCollectedTabs collected = CTabStructure::CollectTabRecords(ui);
    ASSERT_EQ(collected.tabs.size(), 3U);
    EXPECT_EQ(collected.tabs[1].caption, QStringLiteral("Resources"));
    // The ids come from the second category alone, the one in which AddModuleScreens merges
    // screens of equal id.
    EXPECT_EQ(collected.resourceScreenIds, QStringList({QStringLiteral("R0"), QStringLiteral("R1")}));
    // Two of the three screens remain. With C1 held apart, C2 moves up to index 1.
    ASSERT_EQ(collected.tabs[2].screens.size(), 2);
    EXPECT_EQ(collected.tabs[2].screens[1]->GetScreenInformation().GetUniqueIdentifier(),
              QStringLiteral("C2"));
    ASSERT_EQ(collected.afterModules.size(), 1);
    EXPECT_EQ(collected.afterModules[0]->GetScreenInformation().GetUniqueIdentifier(), QStringLiteral("C1"));
}

// Families do not follow the order of the identifiers: 65, 66 and 70 give 1, 2 and 6. The largest
// 16-bit value, 65535, gets a family too, the same 2 as 66.
TEST(CTabStructureTest, DeviceFamilyByIdentifier)
{
    const std::pair<uint16_t, int> cases[] = {{32, 0},    {65, 1},    {78, 1},    {208, 3}, {48, 4},
                                              {1003, 5},  {70, 6},    {2, 7},     {17, 8},  {96, 9},
                                              {1298, 10}, {1024, 11}, {1312, 12}, {66, 2},  {65535, 2}};
    // The identifier is added to the message because a failure inside the loop would otherwise not
    // tell which row it belongs to.
    for (const auto& [identifier, family] : cases) {
        EXPECT_EQ(CTabStructure::DeviceFamilyOf(identifier), family) << identifier;
    }
}

// The second argument names the screens a variant shows, and an empty list sets no limit. With A
// and C given, position 1 drops out, while position 3 stays although M is not listed, because it
// is a module screen.
TEST(CTabStructureTest, VariantShowsItsScreensAndEveryModuleScreen)
{
    const QList<std::shared_ptr<InterfaceScreen>> screens = {
        Screen(QStringLiteral("A")), Screen(QStringLiteral("B")), Screen(QStringLiteral("C")),
        Screen(QStringLiteral("M"), false, true)};
    EXPECT_EQ(CTabStructure::ShownScreenPositions(screens, {}), QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(CTabStructure::ShownScreenPositions(screens, {QStringLiteral("A"), QStringLiteral("C")}),
              QList<int>({0, 2, 3}));
    // The badge is the module number as text, the 3 that Screen sets, and stays empty for a screen
    // of the device itself.
    EXPECT_EQ(CTabStructure::ScreenBadge(screens[3]->GetScreenInformation()), QStringLiteral("3"));
    EXPECT_EQ(CTabStructure::ScreenBadge(screens[0]->GetScreenInformation()), QString());
}

// The decision is taken from a text. An empty one counts like 0, and 10 shows that a zero digit
// inside a larger number does not turn the button off.
TEST(CTabStructureTest, RampSoakButtonByTotalProgramsText)
{
    EXPECT_FALSE(CTabStructure::OffersRampSoak(QStringLiteral("0")));
    EXPECT_FALSE(CTabStructure::OffersRampSoak(QString()));
    EXPECT_TRUE(CTabStructure::OffersRampSoak(QStringLiteral("10")));
    // The id here is P, so the screen has to be recognised by its name.
    EXPECT_TRUE(CTabStructure::IsProgramsScreen(
        Screen(QStringLiteral("P"), false, false, QStringLiteral("Programas"))->GetScreenInformation()));
}

TEST(CTabStructureTest, UpgradeLink)
{
    EXPECT_EQ(CTabStructure::UpgradeLinkText(true, QStringLiteral("192.168.4.1"), 49152,
                                             QStringLiteral("10.0.0.2")),
              QStringLiteral("192.168.4.1/upgrade"));
    EXPECT_EQ(
        CTabStructure::UpgradeLinkText(true, QStringLiteral("192.168.4.1"), 502, QStringLiteral("10.0.0.2")),
        QStringLiteral("10.0.0.2/upgrade"));
    EXPECT_EQ(CTabStructure::UpgradeLinkText(false, QString(), 0, QStringLiteral("0.0.0.0")), QString());
}

// Values above 0 show the page, while 0 and negative ones hide it. NoValue shows it as well, so a
// page is not hidden merely because nothing is held for its register.
TEST(CTabStructureTest, PageShownByItsDisplayRegister)
{
    EXPECT_FALSE(CTabStructure::IsPageShownByValue(0));
    EXPECT_FALSE(CTabStructure::IsPageShownByValue(-4));
    EXPECT_TRUE(CTabStructure::IsPageShownByValue(1));
    EXPECT_TRUE(CTabStructure::IsPageShownByValue(CRegistersLogicController::NoValue));
}

namespace {
// One row of the rule: the variants described, the value held and the expected answer. The
// variants differ in their type value, as the test gives them all the same type register.
struct TVariantRuleCase
{
    const char* name;
    QStringList typeValues; // one variant on HR_HTYP per value; "-" stands for a null entry
    int64_t held;           // what the cache holds for HR_HTYP
    bool offered;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TVariantRuleCase& row, std::ostream* os) { *os << row.name; }

// The model change is offered when at least one variant's value differs from the held one. With
// variants 1 and 2 and 2 held, variant 1 differs, so it is offered. With 0x10002 held, the low
// sixteen bits are 2, which equals the single variant, so it is not.
const TVariantRuleCase kVariantRuleCases[] = {
    {"NoVariants", {}, 0, false},
    {"OnlyTheDevicesVariant", {QStringLiteral("2")}, 2, false},
    {"AnotherVariantThanTheDevices", {QStringLiteral("1"), QStringLiteral("2")}, 2, true},
    {"LowSixteenBitsCompared", {QStringLiteral("2")}, 0x10002, false},
    {"NullEntriesPassedOver", {QStringLiteral("-"), QStringLiteral("2")}, 2, false},
    {"NothingHeldDiffersFromEveryVariant", {QStringLiteral("2")}, CRegistersLogicController::NoValue, true},
};

class ChangeModelRuleTest : public ::testing::TestWithParam<TVariantRuleCase>
{
protected:
    // The cache is static, so a value left for HR_HTYP would still be held in the next test.
    void TearDown() override { CRegistersLogicController::ClearValues(); }
};
} // namespace

// Turns the row into a list of variants and a held value. The rule is given the list alone, so the
// held value has to reach it through the cache.
TEST_P(ChangeModelRuleTest, OfferedWhenAVariantOtherThanTheDevicesIsDescribed)
{
    const QString typeRegister = QStringLiteral("HR_HTYP");
    auto variants = MakeSharedList<PAInformation>();
    for (const QString& value : GetParam().typeValues) {
        // A null entry goes into the list as it is, which checks that the rule steps over it and
        // still looks at the variants behind it.
        variants->append(value == QLatin1String("-")
                             ? nullptr
                             : std::make_shared<PAInformation>(
                                   QStringLiteral("V") + value, QString(), QString(), typeRegister, value,
                                   MakeSharedList<RegisterIdentification>(), MakeSharedStringList(), 0));
    }
    // Clearing comes before setting, or the row's value would be lost again.
    CRegistersLogicController::ClearValues();
    CRegistersLogicController::SetValue(typeRegister, GetParam().held);
    EXPECT_EQ(CTabStructure::IsChangeModelAvailable(variants), GetParam().offered);
}

// The row's name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters and digits without spaces.
INSTANTIATE_TEST_SUITE_P(Variants, ChangeModelRuleTest, ::testing::ValuesIn(kVariantRuleCases),
                         [](const auto& row) { return std::string(row.param.name); });
