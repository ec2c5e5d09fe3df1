/*
 * Exercises the favorites part of CFilesController against real INI files in a temporary folder. A
 * favorite is a numbered section with a Name and its registers, and the tests go through the add,
 * save, delete, import and count calls, then check the result with ReadFavorites or by opening the
 * file with IniFile. Indexes passed to the calls start at 0, while section names start at "1". The
 * import tests first need a current device, because register identifiers are turned into display
 * texts through it.
 */
#include "services/CFilesControllerFavorites.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "model/Device.h"
#include "services/CConfigurationController.h"
#include "services/IniFile.h"

namespace {
class CFilesControllerFavoritesTest : public ::testing::Test
{
protected:
    // The current device is static state of CConfigurationController, so one left by an earlier
    // test would change which registers an import knows.
    void SetUp() override { CConfigurationController::ResetState(); }
    void TearDown() override
    {
        CConfigurationController::ResetState();
        // The rack provider is static too. An empty one is put back so that the lambda of the rack
        // test does not serve later tests.
        CFilesController::SetRackProvider({});
    }

    // Only builds the name. The folder is new for each test, so the file does not exist until a
    // test writes it.
    QString Path() const { return m_folder.path() + QStringLiteral("/model.orvf"); }

    // Fills the file up to the limit: F1 to F7 in sections "1" to "7", so favorite Fn is read at
    // index n-1. The first register text carries the number, which lets a test see whether a
    // favorite kept its own registers.
    void AddSeven()
    {
        for (int i = 1; i <= 7; ++i) {
            ASSERT_EQ(
                CFilesController::AddFavorite(Path(), QStringLiteral("F%1").arg(i),
                                              {QStringLiteral("(A%1) a").arg(i), QStringLiteral("(B) b")}),
                CFilesController::kFilesOk);
        }
    }

    // A current device with one register HR_SP (mnemonic SP, name Setpoint), no rack.
    static void UseDeviceWithSetpoint()
    {
        auto reg = std::make_shared<PhysicalRegister>();
        // The identifier is what an export file uses as key. Mnemonic and expanded name together
        // give the stored text, here "(SP) Setpoint".
        reg->GetInformation()->SetUniqueIdentifier(QStringLiteral("HR_SP"));
        reg->GetInformation()->SetMnemonic(QStringLiteral("SP"));
        reg->GetInformation()->SetExpandedName(QStringLiteral("Setpoint"));
        auto registers = MakeSharedList<CRegister>();
        registers->append(reg);
        const Device device({}, {}, {}, {}, DeviceRegisters(registers, {}, {}, {}, {}, {}), {}, {}, {}, {},
                            {}, {}, {}, {}, MakeSharedStringList());
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    }

    QTemporaryDir m_folder;
};

TEST_F(CFilesControllerFavoritesTest, EighthFavoriteIsRefusedAndSevenAreRead)
{
    AddSeven();
    EXPECT_EQ(CFilesController::AddFavorite(Path(), QStringLiteral("F8"), {}),
              CFilesController::kFilesListFull);
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(Path());
    ASSERT_EQ(favorites.size(), 7U);
    EXPECT_EQ(favorites.at(6).Name, QStringLiteral("F7"));
    EXPECT_EQ(favorites.at(6).Registers, (QStringList{"(A7) a", "(B) b"}));
}

TEST_F(CFilesControllerFavoritesTest, DeletingMovesTheLaterFavoritesDown)
{
    AddSeven();
    // Index 1 is F2 in section "2". F3 to F7 each move down one section, so F7 ends at index 5 in
    // section "6".
    ASSERT_EQ(CFilesController::DeleteFavorite(Path(), 1), CFilesController::kFilesOk);
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(Path());
    ASSERT_EQ(favorites.size(), 6U);
    EXPECT_EQ(favorites.at(1).Name, QStringLiteral("F3"));
    EXPECT_EQ(favorites.at(5).Name, QStringLiteral("F7"));
    // Read from the file itself, to show that the moved section holds each key once and that
    // section "7" is gone and not just empty.
    EXPECT_EQ(IniFile(Path()).ReadSection(QStringLiteral("2")),
              (QStringList{"Name", "Register1", "Register2"}));
    EXPECT_FALSE(IniFile(Path()).SectionExists(QStringLiteral("7")));
}

TEST_F(CFilesControllerFavoritesTest, SavingReplacesEveryKeyOfThatFavoriteOnly)
{
    AddSeven();
    // Index 2 is F3, which had two registers. The new content has one, so a Register2 left behind
    // would show up as a second entry in Registers.
    ASSERT_EQ(CFilesController::SaveFavorite(Path(), 2, QStringLiteral("New"), {QStringLiteral("(X) x")}),
              CFilesController::kFilesOk);
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(Path());
    EXPECT_EQ(favorites.at(2).Name, QStringLiteral("New"));
    EXPECT_EQ(favorites.at(2).Registers, QStringList{"(X) x"});
    EXPECT_EQ(favorites.at(3).Name, QStringLiteral("F4"));
    EXPECT_FALSE(CFilesController::IsFavoriteNameFree(QStringLiteral("New"), Path()));
    // F3 was overwritten, so its name can be used again.
    EXPECT_TRUE(CFilesController::IsFavoriteNameFree(QStringLiteral("F3"), Path()));
}

TEST_F(CFilesControllerFavoritesTest, EmptySectionReadsAsAnEmptyFavorite)
{
    IniFile file(Path());
    file.WriteString(QStringLiteral("1"), QStringLiteral("Name"), QStringLiteral("A"));
    file.WriteString(QStringLiteral("2"), QStringLiteral("Name"), QStringLiteral("B"));
    // Writing a key and deleting it again leaves section "2" present but without keys.
    file.DeleteKey(QStringLiteral("2"), QStringLiteral("Name"));
    // Has to come before the read, because ReadFavorites gets the path and not this object.
    ASSERT_TRUE(file.UpdateFile());
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(Path());
    // The empty section still counts and keeps its position; it does not end the list.
    ASSERT_EQ(favorites.size(), 2U);
    EXPECT_TRUE(favorites.at(1).Name.isEmpty());
    EXPECT_TRUE(CFilesController::IsFavoriteNameFree(QStringLiteral("B"), Path()));
}

TEST_F(CFilesControllerFavoritesTest, ModuleTextListsEachModuleStartOnce)
{
    // The flag marks the slot where a module starts. Slot 2 repeats number 12 without the flag and
    // is skipped, while slot 5 starts another 12 and is listed again. The number in brackets is
    // the slot, counted from 1, and each entry ends with a comma.
    const std::vector<CFilesController::RackSlot> rack = {
        {true, 12}, {false, 12}, {true, 34}, {false, 0}, {true, 12}};
    EXPECT_EQ(CFilesController::BuildModuleText(rack), QStringLiteral("12(1),34(3),12(5),"));
    EXPECT_EQ(CFilesController::BuildModuleText({}), QString());
}

TEST_F(CFilesControllerFavoritesTest, ImportLeavesOutUnknownRegistersAndFindsAFreeName)
{
    UseDeviceWithSetpoint();
    // "Fav" and "Fav(2)" are both taken, so the imported "Fav" has to go on to "Fav(3)".
    ASSERT_EQ(CFilesController::AddFavorite(Path(), QStringLiteral("Fav"), {}), CFilesController::kFilesOk);
    ASSERT_EQ(CFilesController::AddFavorite(Path(), QStringLiteral("Fav(2)"), {}),
              CFilesController::kFilesOk);
    const QString exportPath = m_folder.path() + QStringLiteral("/export.ini");
    IniFile exported(exportPath);
    exported.WriteString(QStringLiteral("FAVORITE IDENTIFICATION"), QStringLiteral("NAME"),
                         QStringLiteral("Fav"));
    // The device has no HR_GONE, so its value 7 must be dropped along with the register; otherwise
    // the values would no longer line up with the registers.
    exported.WriteString(QStringLiteral("REGISTERS"), QStringLiteral("HR_GONE"), QStringLiteral("7"));
    exported.WriteString(QStringLiteral("REGISTERS"), QStringLiteral("HR_SP"), QStringLiteral("250"));
    ASSERT_TRUE(exported.UpdateFile());

    QStringList values;
    ASSERT_TRUE(CFilesController::ImportFavorite(exportPath, Path(), values));
    EXPECT_EQ(values, QStringList{"250"});
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(Path());
    ASSERT_EQ(favorites.size(), 3U);
    EXPECT_EQ(favorites.at(2).Name, QStringLiteral("Fav(3)"));
    EXPECT_EQ(favorites.at(2).Registers, QStringList{"(SP) Setpoint"});
}

TEST_F(CFilesControllerFavoritesTest, ImportOnARackKeepsTheSlotsAndRecordsTheRack)
{
    // A rack model with HR_SP of its own and the same register of a module in slot 3.
    auto registers = MakeSharedList<CRegister>();
    // Both registers share mnemonic and name. Only the _EXT_MOD_3 ending tells them apart, and it
    // becomes "(Slot 3)" in the stored text.
    for (const QString& id : {QStringLiteral("HR_SP"), QStringLiteral("HR_SP_EXT_MOD_3")}) {
        auto reg = std::make_shared<PhysicalRegister>();
        reg->GetInformation()->SetUniqueIdentifier(id);
        reg->GetInformation()->SetMnemonic(QStringLiteral("SP"));
        reg->GetInformation()->SetExpandedName(QStringLiteral("Setpoint"));
        registers->append(reg);
    }
    const Device device({}, {}, {}, {}, DeviceRegisters(registers, {}, {}, {}, {}, {}), {}, {},
                        RackDimensions(4, 2), {}, {}, {}, {}, {}, MakeSharedStringList());
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    // Modules start in slots 1 and 3, which gives the Module text "302(1),303(3),".
    CFilesController::SetRackProvider([] {
        return std::vector<CFilesController::RackSlot>{{true, 302}, {false, 0}, {true, 303}, {false, 0}};
    });
    const QString exportPath = m_folder.path() + QStringLiteral("/export.orvf");
    IniFile exported(exportPath);
    exported.WriteString(QStringLiteral("FAVORITE IDENTIFICATION"), QStringLiteral("NAME"),
                         QStringLiteral("A"));
    // Listed before HR_SP, the reverse of the device's order, so the checks below show that
    // values, keys and registers follow the export file.
    exported.WriteString(QStringLiteral("REGISTERS"), QStringLiteral("HR_SP_EXT_MOD_3"), QStringLiteral("7"));
    exported.WriteString(QStringLiteral("REGISTERS"), QStringLiteral("HR_SP"), QStringLiteral("250"));
    ASSERT_TRUE(exported.UpdateFile());

    QStringList values;
    QStringList keys;
    ASSERT_TRUE(CFilesController::ImportFavorite(exportPath, Path(), values, &keys));
    EXPECT_EQ(values, (QStringList{"7", "250"}));
    EXPECT_EQ(keys, (QStringList{"HR_SP_EXT_MOD_3", "HR_SP"}));
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(Path());
    ASSERT_EQ(favorites.size(), 1U);
    EXPECT_EQ(favorites.at(0).Registers, (QStringList{"(SP) Setpoint (Slot 3)", "(SP) Setpoint"}));
    EXPECT_EQ(favorites.at(0).Module, QStringLiteral("302(1),303(3),"));
}

TEST_F(CFilesControllerFavoritesTest, ImportIntoAFullFileChangesNothing)
{
    AddSeven();
    QStringList values;
    EXPECT_FALSE(
        CFilesController::ImportFavorite(m_folder.path() + QStringLiteral("/none.ini"), Path(), values));
    EXPECT_EQ(CFilesController::ReadFavorites(Path()).size(), 7U);
}

TEST_F(CFilesControllerFavoritesTest, CountsFavoritesOfAllFiles)
{
    EXPECT_EQ(CFilesController::CountFavoriteLists(m_folder.path() + QLatin1Char('/')), 0);
    AddSeven();
    // The limit of seven holds per file: this one accepts a favorite although the other is full,
    // and the folder total is 7 + 1 = 8.
    ASSERT_EQ(CFilesController::AddFavorite(m_folder.path() + QStringLiteral("/other.orvf"),
                                            QStringLiteral("X"), {}),
              CFilesController::kFilesOk);
    EXPECT_EQ(CFilesController::CountFavoriteLists(m_folder.path() + QLatin1Char('/')), 8);
    EXPECT_TRUE(CFilesController::HasFavorites(Path()));
}
} // namespace
