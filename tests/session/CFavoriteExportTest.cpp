// The favourite export file: its exact text, the 32-bit values, an earlier export overwritten, and the
// values read back by key.
#include "session/CFavoriteExport.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "model/CRegisterValueCache.h"
#include "model/Statement.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace {
namespace CR = CRegistersLogicController;

// The arguments go in as 19, 1, 2, 143, while the exported [DEVICE] section lists them as ID=19,
// FIRMWARE=143, HARDWARE=2, VERSION=1. All four numbers differ, so a swapped field shows up in the
// text comparison.
DeviceIdentification Identity()
{
    return DeviceIdentification(19, 1, 2, 143, 0, QString(), QString(), QString(), QString(), QString(),
                                QString());
}

// The file is opened without QIODevice::Text, so line endings reach the comparison exactly as
// written. EXPECT does not stop the helper: if the open fails it reports that and goes on to
// return an empty string.
QString ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// X3 has no value and gets no line at all, not an empty "X3=". The whole text is compared, so the
// order of sections and of the keys inside them is part of the contract.
TEST(CFavoriteExportTest, NewFileHoldsTheThreeSectionsInOrder)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tanks.orvf"));
    ASSERT_TRUE(CFavoriteExport::WriteExport(path, QStringLiteral("Tanks"), Identity(),
                                             {{"X1", 250}, {"X2", -5}, {"X3", std::nullopt}}, nullptr));
    EXPECT_EQ(ReadAll(path), QStringLiteral("[FAVORITE IDENTIFICATION]\nNAME=Tanks\n"
                                            "[DEVICE]\nID=19\nFIRMWARE=143\nHARDWARE=2\nVERSION=1\n"
                                            "[REGISTERS]\nX1=250\nX2=-5\n"));
}

// 4294967296 is 2^32, whose low 32 bits are all zero, hence 0. 4294967295 has all 32 bits set,
// which reads as -1 when signed. ImportedValue goes the other way: its flag tells whether the
// register is signed, so -1 becomes 4294967295 only for an unsigned one, and 250 is the same
// either way.
TEST(CFavoriteExportTest, ValuesKeepTheirLowThirtyTwoBits)
{
    EXPECT_EQ(CFavoriteExport::Low32(4294967296LL), 0);
    EXPECT_EQ(CFavoriteExport::Low32(4294967295LL), -1);
    EXPECT_EQ(CFavoriteExport::Low32(-5), -5);
    EXPECT_EQ(CFavoriteExport::ImportedValue(-1, false), 4294967295LL);
    EXPECT_EQ(CFavoriteExport::ImportedValue(-1, true), -1);
    EXPECT_EQ(CFavoriteExport::ImportedValue(250, false), 250);
}

TEST(CFavoriteExportTest, SecondExportRewritesTheRegistersAndKeepsOtherSections)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tanks.orvf"));
    ASSERT_TRUE(CFavoriteExport::WriteExport(path, "Tanks", Identity(), {{"X1", 250}, {"X2", -5}}, nullptr));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[NOTES]\nWHO=me\n");
    // Closing flushes the buffered section to disk; without it the second export could read the
    // file before [NOTES] is there.
    file.close();
    ASSERT_TRUE(CFavoriteExport::WriteExport(path, "Tanks", Identity(), {{"X2", 7}}, nullptr));
    const QString text = ReadAll(path);
    // X1 was in the first export but not in the second, so its absence shows that the register
    // section is replaced and not merged.
    EXPECT_FALSE(text.contains(QStringLiteral("X1=")));
    EXPECT_TRUE(text.contains(QStringLiteral("[REGISTERS]\nX2=7\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[NOTES]\nWHO=me\n")));
    const auto values = CFavoriteExport::ReadExportValues(path);
    // first() needs a non-empty list, so a wrong size has to end the test here. The size of 1 also
    // shows that WHO=me from [NOTES] is not returned as a register value.
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.first(), std::make_pair(QStringLiteral("X2"), QStringLiteral("7")));
}

// The current device and the register values are reached through static calls and outlive a single
// test, so they are reset both before and after each one.
class CFavoriteExportImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        CR::ClearValues();
        // The last two expressions admit whole numbers from 0 to 100, which is what makes 150 fail
        // below.
        auto limited = FileTestModels::MakeRegister(QStringLiteral("HR_LIMITED"), true);
        limited->SetConstraints(Constraints(std::make_shared<Expression>(QStringLiteral("1")),
                                            std::make_shared<Expression>(QStringLiteral("1")),
                                            std::make_shared<Expression>(QStringLiteral("0")),
                                            std::make_shared<Expression>(QStringLiteral("VALUE > -1")),
                                            std::make_shared<Expression>(QStringLiteral("VALUE < 101"))));
        // HR_SP is unsigned.
        auto unsignedRegister = FileTestModels::MakeRegister(QStringLiteral("HR_SP"), true);
        unsignedRegister->GetInformation()->SetSigned(std::make_shared<Expression>(QStringLiteral("0")));
        const Device device = FileTestModels::MakeModel(
            QStringLiteral("KX200"), 4802, 1, 1,
            {unsignedRegister, limited, FileTestModels::MakeRegister(QStringLiteral("HR_OTHER"), true)});
        // A fatal failure in SetUp keeps the test body from running, so no import is tried without
        // its device.
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    }
    void TearDown() override
    {
        CR::ClearValues();
        CConfigurationController::ResetState();
    }
};

TEST_F(CFavoriteExportImportTest, TakesValuesByKeyOnlyForTheFavouriteAndWithinLimits)
{
    CR::SetValue(QStringLiteral("HR_OTHER"), 1);
    const QStringList favorite = {"HR_SP", "HR_LIMITED"};
    QStringList log;
    // Of the five pairs only HR_SP=42 is stored. HR_LIMITED=150 is over its limit, HR_OTHER is in
    // the model but not in the favourite, HR_GONE is in neither, and "x" is not a number. Each
    // refusal adds one log line in input order, which gives the four entries, and none of them
    // stops the pairs that follow.
    const int stored = CFavoriteExport::StoreImportedValues(
        {{"HR_LIMITED", "150"}, {"HR_OTHER", "9"}, {"HR_SP", "42"}, {"HR_GONE", "3"}, {"HR_LIMITED", "x"}},
        &favorite, &log);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 42);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_LIMITED")), CR::NoValue);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_OTHER")), 1);
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("HR_LIMITED")));
    EXPECT_TRUE(log.at(1).contains(QStringLiteral("HR_OTHER")));
    EXPECT_TRUE(log.at(2).contains(QStringLiteral("HR_GONE")));
}

TEST_F(CFavoriteExportImportTest, UnsignedRegisterReadsANegativeValueThroughItsLowBits)
{
    QStringList log;
    (void)CFavoriteExport::StoreImportedValues({{"HR_SP", "-1"}}, nullptr, &log);
    // A null favourite list applies no key filter, so HR_SP is accepted. Its text "-1" is turned
    // into 4294967295 because the register is unsigned, and this counts as a normal import with
    // nothing logged.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 4294967295LL);
    EXPECT_TRUE(log.isEmpty());
}
} // namespace
