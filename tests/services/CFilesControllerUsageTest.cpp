/*
 * Checks the program names and the two usage queues that CFilesController keeps, using real INI
 * files in a temporary folder. The fixture points the data root there before each test, so the
 * static controller calls and the tests' own IniFile objects meet at the same paths. A test seeds
 * a file through IniFile or the controller, makes the call, then reads back through the controller
 * or a newly opened IniFile. Names are stored per device key as PROG1 to PROG10, while a queue
 * stores each record in a numbered section and is full once sections 1 to 255 exist.
 */
#include "services/CFilesControllerUsage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/IniFile.h"

namespace {
class CFilesControllerUsageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is process-wide state and has to be set before a file name is asked for. The
        // folder is created here because some tests write with IniFile before the controller has
        // stored anything.
        CConfigurationController::SetDataRoot(m_root.path());
        QDir().mkpath(CConfigurationController::GetUserDataFolder());
    }
    // Runs before m_root deletes its folder, so no later test inherits a path to a folder that is
    // gone.
    void TearDown() override { CConfigurationController::SetDataRoot(QString()); }

    // Names count from 1 but the list from 0: "Prog 3" sits at index 2.
    static QStringList Defaults()
    {
        QStringList names;
        for (int i = 1; i <= 10; ++i) {
            names << QStringLiteral("Prog %1").arg(i);
        }
        return names;
    }

    // Builds a queue with exactly the given section numbers, gaps included. A failed assertion
    // leaves only this helper, not the test that called it.
    static void FillQueue(const QString& fileName, const QList<int>& sections)
    {
        IniFile file(fileName);
        for (const int section : sections) {
            file.WriteString(QString::number(section), QStringLiteral("VERSION"), QStringLiteral("1"));
            file.WriteString(QString::number(section), QStringLiteral("DATA"), QStringLiteral("1,"));
        }
        ASSERT_TRUE(file.UpdateFile());
    }

    QTemporaryDir m_root;
};

TEST_F(CFilesControllerUsageTest, ProgramNamesOfANewDeviceAreTheDefaults)
{
    EXPECT_EQ(CFilesController::LoadProgramNames(QStringLiteral("OFFLINE")), Defaults());
}

TEST_F(CFilesControllerUsageTest, MissingProgramNamesTakeTheirDefaults)
{
    IniFile file(CFilesController::GetProgramNamesFileName());
    file.WriteString(QStringLiteral("SN123"), QStringLiteral("PROG3"), QStringLiteral("Forno"));
    ASSERT_TRUE(file.UpdateFile());
    QStringList expected = Defaults();
    // PROG3 belongs to index 2. The other nine keys are absent from the section, so their defaults
    // must fill in around it.
    expected[2] = QStringLiteral("Forno");
    EXPECT_EQ(CFilesController::LoadProgramNames(QStringLiteral("SN123")), expected);
}

TEST_F(CFilesControllerUsageTest, ProgramNamesRoundTripAndKeepOtherKeys)
{
    IniFile file(CFilesController::GetProgramNamesFileName());
    file.WriteString(QStringLiteral("SN1"), QStringLiteral("OTHER"), QStringLiteral("kept"));
    ASSERT_TRUE(file.UpdateFile());
    QStringList names;
    // One name more than is stored. The eleventh is dropped without an error code, so the load
    // returns "Ramp 1" to "Ramp 10" and no PROG11 key appears.
    for (int i = 1; i <= 11; ++i) {
        names << QStringLiteral("Ramp %1").arg(i);
    }
    EXPECT_EQ(CFilesController::SaveProgramNames(QStringLiteral("SN1"), names), CFilesController::kFilesOk);
    EXPECT_EQ(CFilesController::LoadProgramNames(QStringLiteral("SN1")), names.mid(0, 10));
    // Opened again after the save, because the first IniFile object was filled before the
    // controller wrote.
    const IniFile reread(CFilesController::GetProgramNamesFileName());
    EXPECT_EQ(reread.ReadString(QStringLiteral("SN1"), QStringLiteral("OTHER"), {}), QStringLiteral("kept"));
    EXPECT_FALSE(reread.ValueExists(QStringLiteral("SN1"), QStringLiteral("PROG11")));
}

TEST_F(CFilesControllerUsageTest, TooFewProgramNamesWriteThoseGiven)
{
    // The code reports the short list but does not mean a refusal: A and B are stored as PROG1 and
    // PROG2, and a load completes them with "Prog 3" to "Prog 10".
    EXPECT_EQ(
        CFilesController::SaveProgramNames(QStringLiteral("SN2"), {QStringLiteral("A"), QStringLiteral("B")}),
        CFilesController::kFilesTooFewNames);
    QStringList expected = Defaults();
    expected[0] = QStringLiteral("A");
    expected[1] = QStringLiteral("B");
    EXPECT_EQ(CFilesController::LoadProgramNames(QStringLiteral("SN2")), expected);
}

TEST_F(CFilesControllerUsageTest, DeviceKeyThatBreaksTheFileIsRefused)
{
    // The key becomes a section name. A closing bracket or a line break could end the header early
    // or start another section; an empty key and one with a leading blank are refused as well.
    for (const QString& key :
         {QStringLiteral("SN]1"), QStringLiteral("SN\n[X]"), QString(), QStringLiteral(" SN")}) {
        EXPECT_EQ(CFilesController::SaveProgramNames(key, Defaults()), CFilesController::kFilesInvalidName);
    }
    // Each test has its own folder, so a missing file proves that refusal comes before anything is
    // written.
    EXPECT_FALSE(QFile::exists(CFilesController::GetProgramNamesFileName()));
}

TEST_F(CFilesControllerUsageTest, QueueFillsTheFirstGap)
{
    // Sections 1 and 3 are taken, so the first record goes to 2. The next search passes 1, 2 and 3
    // and ends at 4, which shows that existing records are neither moved nor overwritten.
    FillQueue(CFilesController::GetUsageQueueFileName(), {1, 3});
    ASSERT_EQ(CFilesController::QueueUsageRecord(QStringLiteral("2152,4,0,"), 2152),
              CFilesController::kFilesOk);
    ASSERT_EQ(CFilesController::QueueUsageRecord(QStringLiteral("2152,5,0,"), 2152),
              CFilesController::kFilesOk);
    const IniFile file(CFilesController::GetUsageQueueFileName());
    EXPECT_EQ(file.ReadString(QStringLiteral("2"), QStringLiteral("DATA"), {}), QStringLiteral("2152,4,0,"));
    EXPECT_EQ(file.ReadString(QStringLiteral("4"), QStringLiteral("DATA"), {}), QStringLiteral("2152,5,0,"));
    // The list comparison also fixes the order of the keys: VERSION is written before DATA, and
    // nothing else is added.
    EXPECT_EQ(file.ReadSection(QStringLiteral("2")),
              (QStringList{QStringLiteral("VERSION"), QStringLiteral("DATA")}));
}

TEST_F(CFilesControllerUsageTest, FullQueueDropsTheRecord)
{
    QList<int> all;
    for (int i = 1; i <= 255; ++i) {
        all << i;
    }
    FillQueue(CFilesController::GetDeviceUsageQueueFileName(), all);
    // The whole file is compared byte for byte afterwards, so neither replacing an old record nor
    // adding section 256 would go unnoticed.
    const QByteArray before = [] {
        QFile file(CFilesController::GetDeviceUsageQueueFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_EQ(CFilesController::QueueDeviceUsageRecord(QStringLiteral("1,"), 78),
              CFilesController::kFilesQueueFull);
    QFile file(CFilesController::GetDeviceUsageQueueFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(CFilesControllerUsageTest, NumbersAreUnsignedAndDataIsKeptAsGiven)
{
    // 40001 is above 32767, the largest signed 16-bit value; read as signed it would be stored as
    // -25535. In the same way 65535 would become -1.
    ASSERT_EQ(CFilesController::QueueUsageRecord(QStringLiteral("40001,1,"), 40001),
              CFilesController::kFilesOk);
    ASSERT_EQ(CFilesController::QueueDeviceUsageRecord(QStringLiteral("-1,7,"), 65535),
              CFilesController::kFilesOk);
    const IniFile program(CFilesController::GetUsageQueueFileName());
    EXPECT_EQ(program.ReadString(QStringLiteral("1"), QStringLiteral("VERSION"), {}),
              QStringLiteral("40001"));
    EXPECT_EQ(program.ReadString(QStringLiteral("1"), QStringLiteral("DATA"), {}),
              QStringLiteral("40001,1,"));
    // The device queue keeps its number under ID, where the program queue uses VERSION. The "-1"
    // inside the data is text and must not be turned into an unsigned number.
    const IniFile device(CFilesController::GetDeviceUsageQueueFileName());
    EXPECT_EQ(device.ReadString(QStringLiteral("1"), QStringLiteral("ID"), {}), QStringLiteral("65535"));
    EXPECT_EQ(device.ReadString(QStringLiteral("1"), QStringLiteral("DATA"), {}), QStringLiteral("-1,7,"));
}
} // namespace
