/*
 * Opens exported favourite files against a catalogue of models and checks what the import leaves
 * behind. Each test starts with a different device already current and a few register values in
 * the cache, then calls Open, which keeps the model's favourites in a temporary folder. The
 * results are read from three places: the current device, the register cache and the model's own
 * favourites file. A successful import changes all three, while a refused one must leave them as
 * they were.
 */
#include "session/CFavoriteFileReader.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CFilesControllerFavorites.h"
#include "services/MemoryPasswordStore.h"
#include "support/TestSupport.h"

namespace {
namespace CR = CRegistersLogicController;
namespace Favorites = CFavoriteFileReader;

class CFavoriteFileReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CR::ClearValues();
        const Device before = FileTestModels::Rack();
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(before), CConfigurationController::kConfigOk);
        // These seeds make later changes visible. 99 differs from the default of 1 that an import
        // gives HR_STATUS, 4321 must survive an import, and the read value 5 is held apart from
        // the current value of HR_SP.
        CR::SetValue(QStringLiteral("HR_PASS"), 4321);
        CR::SetValue(QStringLiteral("HR_STATUS"), 99);
        CR::SetReadValue(QStringLiteral("HR_SP"), 5);
    }
    void TearDown() override
    {
        CR::ClearValues();
        CConfigurationController::ResetState();
    }

    // Both output pointers may be null, for tests that only need the result code. The fixture is
    // only the source; the favourite is added to a file in m_folder.
    int Open(const char* fixture, Favorites::ImportedFavorite* imported = nullptr, QStringList* log = nullptr)
    {
        return Favorites::OpenFavoriteFile(TestSupport::FixturePath(QStringLiteral("config/") + fixture),
                                           FileTestModels::Catalogue(), m_folder.path(), imported, log);
    }

    // The target is named after the product the favourite belongs to, not after the file that was
    // opened.
    QString ModelFavorites() const { return m_folder.filePath(QStringLiteral("KX100.orvf")); }
    static QString CurrentModel()
    {
        return CConfigurationController::GetCurrentDevice().GetAbout().GetProductName();
    }

    // The test framework builds a new fixture object for each test, so each one starts with an
    // empty folder.
    QTemporaryDir m_folder;
};

TEST_F(CFavoriteFileReaderTest, ImportsIntoTheModelAndSetsDefaultsThenTheFavouriteValues)
{
    Favorites::ImportedFavorite imported;
    ASSERT_EQ(Open("favorite-setup.orvf", &imported), Favorites::kFavoriteOk);
    EXPECT_EQ(CurrentModel(), QStringLiteral("KX100"));
    EXPECT_EQ(imported.device.GetIdentification().GetFirmwareVersion(), 120);
    // The values come back as text, in the order of the favourite's registers; the cache checks
    // below see the same two as numbers.
    EXPECT_EQ(imported.values, (QStringList{"275", "-5"}));
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(ModelFavorites());
    ASSERT_EQ(favorites.size(), 1U);
    EXPECT_EQ(favorites.at(0).Name, QStringLiteral("Setup"));
    // Favourite values as current values only; defaults for the rest; the password register untouched.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 275);
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_SP")), 5);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_OFFSET")), -5);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_STATUS")), 1);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), 2);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_PASS")), 4321);
}

// The first import stores "Setup" in the KX100 file, so the second favourite of that name becomes
// "Setup(2)". The second one has no values, and HR_SP therefore falls from the imported 275 to its
// default of 20.
TEST_F(CFavoriteFileReaderTest, TakenNameIsMadeUniqueAndAnEmptyFavouriteStillOpens)
{
    ASSERT_EQ(Open("favorite-setup.orvf"), Favorites::kFavoriteOk);
    Favorites::ImportedFavorite imported;
    ASSERT_EQ(Open("favorite-empty.orvf", &imported), Favorites::kFavoriteOk);
    EXPECT_TRUE(imported.values.isEmpty());
    const std::vector<strFavorite> favorites = CFilesController::ReadFavorites(ModelFavorites());
    ASSERT_EQ(favorites.size(), 2U);
    EXPECT_EQ(favorites.at(1).Name, QStringLiteral("Setup(2)"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 20);
}

// F1 to F7 fill the list, so the import has to notice this before it switches the device or writes
// defaults. Otherwise KR8 would no longer be current and HR_STATUS would have lost its 99.
TEST_F(CFavoriteFileReaderTest, FullFavouriteListChangesNothing)
{
    for (int index = 1; index <= CFilesController::kMaxFavorites; ++index) {
        ASSERT_EQ(CFilesController::AddFavorite(ModelFavorites(), QStringLiteral("F%1").arg(index), {}),
                  CFilesController::kFilesOk);
    }
    EXPECT_EQ(Open("favorite-setup.orvf"), Favorites::kFavoriteListFull);
    EXPECT_EQ(CurrentModel(), QStringLiteral("KR8"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_STATUS")), 99);
    EXPECT_EQ(CFilesController::ReadFavorites(ModelFavorites()).size(), 7U);
}

struct TRefusedCase
{
    // Used as the suffix of the generated test name, so it must be unique and hold only letters
    // and digits.
    const char* name;
    const char* fixture;
    int result;
};

// The test framework finds this overload by argument type; without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const TRefusedCase& row, std::ostream* out) { *out << row.name; }

// A file lacking the favourite identification and a configuration file give the same code. A
// proper export for a model that is not in the catalogue gets a separate one.
const TRefusedCase kRefusedCases[] = {
    {"NotAnExport", "favorite-without-identification.orvf", Favorites::kFavoriteNotExported},
    {"UnknownModel", "favorite-unknown-model.orvf", Favorites::kFavoriteNoModel},
    {"ConfigurationFile", "current-layout.orvc", Favorites::kFavoriteNotExported},
};

// The base fixture is not parameterised, so the parameter interface is added beside it; SetUp,
// TearDown and Open are inherited unchanged.
class CFavoriteFileRefusedTest : public CFavoriteFileReaderTest,
                                 public ::testing::WithParamInterface<TRefusedCase>
{
};

TEST_P(CFavoriteFileRefusedTest, LeavesDeviceCacheAndFavouritesAlone)
{
    EXPECT_EQ(Open(GetParam().fixture), GetParam().result);
    EXPECT_EQ(CurrentModel(), QStringLiteral("KR8"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_STATUS")), 99);
    // The folder began empty, so an empty listing shows that a refused import does not even create
    // a favourites file.
    EXPECT_TRUE(CFilesController::ListFiles(m_folder.path(), QStringLiteral("orvf")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, CFavoriteFileRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// One unreadable value does not fail the import: the call still returns success, HR_SP stays at
// the default of 20, and the single log line names the register.
TEST_F(CFavoriteFileReaderTest, ValueThatIsNotANumberKeepsTheDefaultAndIsLogged)
{
    QStringList log;
    ASSERT_EQ(Open("favorite-value-not-a-number.orvf", nullptr, &log), Favorites::kFavoriteOk);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 20);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_OFFSET")), 7);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("HR_SP")));
}
} // namespace
