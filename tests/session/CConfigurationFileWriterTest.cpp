#include "session/CConfigurationFileWriter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "model/CRegisterValueCache.h"
#include "model/RegisterIdentification.h"
#include "services/CConfigurationController.h"
#include "services/IniFile.h"
#include "session/CConfigurationFileReader.h"

namespace {
namespace CR = CRegistersLogicController;
namespace Writer = CConfigurationFileWriter;

SharedList<RegisterIdentification> RegisterListOf(const Device& device)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const std::shared_ptr<CRegister>& reg : *device.GetDeviceRegisters().GetRegisters()) {
        list->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    return list;
}

class CConfigurationFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CR::ClearValues();
    }
    void TearDown() override
    {
        CR::ClearValues();
        CConfigurationController::ResetState();
    }

    void UseDevice(const Device& device)
    {
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    }

    QString Path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    QTemporaryDir m_folder;
};

struct TRangeCase
{
    int64_t value;
    int32_t written;
};

TEST_F(CConfigurationFileWriterTest, ValuesOutsideTheWrittenRangeBecomeZero)
{
    const TRangeCase cases[] = {{65535, 65535}, {65536, 0},       {-65536, -65536},
                                {-65537, 0},    {CR::NoValue, 0}, {-1, -1}};
    for (const TRangeCase& row : cases) {
        EXPECT_EQ(Writer::RangeValue(row.value), row.written) << row.value;
    }
}

TEST_F(CConfigurationFileWriterTest, SavedConfigurationReopensWithTheSameValues)
{
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), 512);
    CR::SetValue(QStringLiteral("HR_OFFSET"), -300);
    CR::SetValue(QStringLiteral("HR_STATUS"), 4);
    CR::SetValue(QStringLiteral("HR_HTYP"), 70000); // out of range in its section, whole as HARDWARE TYPE
    CR::SetValue(QStringLiteral("HR_PASS"), 1234);
    QString error;
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("saved.orvc"), device, RegisterListOf(device),
                                             QStringLiteral("KX-A - Relay"), QStringLiteral("2.1.5.02"),
                                             &error),
              Writer::kWriteOk)
        << error.toStdString();

    const IniFile file(Path("saved.orvc"));
    EXPECT_EQ(file.ReadSections(),
              (QStringList{"INFO", "DEVICE", "REGISTERS_WRITABLE", "REGISTERS_NOT_WRITABLE"}));
    EXPECT_EQ(file.ReadSection(QStringLiteral("DEVICE")),
              (QStringList{"ID", "FIRMWARE", "HARDWARE", "VERSION", "PA", "HARDWARE TYPE"}));
    EXPECT_EQ(file.ReadString(QStringLiteral("DEVICE"), QStringLiteral("HARDWARE TYPE"), {}), "70000");
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_NOT_WRITABLE"), QStringLiteral("HR_HTYP"), {}), "0");
    EXPECT_FALSE(file.ValueExists(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_PASS")));

    CR::ClearValues();
    CConfigurationFileReader::LoadedConfiguration loaded;
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("saved.orvc"), FileTestModels::Catalogue(),
                                                          &loaded, nullptr),
              CConfigurationFileReader::kReadOk);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 512);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_OFFSET")), -300);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_STATUS")), 4);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), 70000);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_PASS")), CR::NoValue);
    EXPECT_EQ(loaded.device.GetIdentification().GetFirmwareVersion(), 120);
}

TEST_F(CConfigurationFileWriterTest, AllWritableConfigurationHasOneSectionAndStillReopens)
{
    const Device device =
        FileTestModels::MakeModel(QStringLiteral("KX100"), 4801, 120, 2,
                                  {FileTestModels::MakeRegister(QStringLiteral("HR_SP"), true),
                                   FileTestModels::MakeRegister(QStringLiteral("HR_PASS"), true)});
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), 9);
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("writable.orvc"), device, RegisterListOf(device), {}, {},
                                             nullptr),
              Writer::kWriteOk);
    EXPECT_FALSE(IniFile(Path("writable.orvc")).SectionExists(QStringLiteral("REGISTERS_NOT_WRITABLE")));
    CR::ClearValues();
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("writable.orvc"), FileTestModels::Catalogue(),
                                                          nullptr, nullptr),
              CConfigurationFileReader::kReadOk);
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_SP")), 9);
}

TEST_F(CConfigurationFileWriterTest, OverwritingKeepsForeignSectionsAndDropsTheOlderLayout)
{
    {
        QFile old(Path("old.orvc"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[REGISTERS]\nHR_SP=1\n[SM9]\nX_EXT_MOD_9=3\n[SM2]\nY_EXT_MOD_2=1\n[NOTES]\nA=b\n");
    }
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    ASSERT_EQ(
        Writer::WriteConfigurationFile(Path("old.orvc"), device, RegisterListOf(device), {}, {}, nullptr),
        Writer::kWriteOk);
    const IniFile file(Path("old.orvc"));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("REGISTERS")));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("SM2")));
    EXPECT_TRUE(file.SectionExists(QStringLiteral("SM9")));
    EXPECT_TRUE(file.SectionExists(QStringLiteral("NOTES")));
    EXPECT_FALSE(file.ValueExists(QStringLiteral("DEVICE"), QStringLiteral("PA")));
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_SP"), {}), "0");
}

TEST_F(CConfigurationFileWriterTest, RackModelWritesModuleRegistersBySlot)
{
    auto registers = QList<std::shared_ptr<CRegister>>{
        FileTestModels::MakeRegister(QStringLiteral("HR_HTYP"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_RANGE_EXT_MOD_3"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_MOD_ID_EXT_MOD_3"), false)};
    const Device rack =
        FileTestModels::MakeModel(QStringLiteral("KR8"), 5000, 10, 1, registers, RackDimensions(4, 2));
    UseDevice(rack);
    CR::SetValue(QStringLiteral("HR_HW_SET_HI"), 1);
    CR::SetValue(QStringLiteral("HR_HW_SET_LO"), 2);
    CR::SetValue(QStringLiteral("HR_MOD_ID_EXT_MOD_3"), 31);
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("rack.orvc"), rack, RegisterListOf(rack), {}, {}, nullptr),
              Writer::kWriteOk);
    const IniFile file(Path("rack.orvc"));
    EXPECT_EQ(file.ReadString(QStringLiteral("DEVICE"), QStringLiteral("HARDWARE TYPE"), {}), "65538");
    EXPECT_EQ(file.ReadSection(QStringLiteral("SM3")),
              (QStringList{"HR_RANGE_EXT_MOD_3", "HR_MOD_ID_EXT_MOD_3"}));
    EXPECT_EQ(file.ReadSection(QStringLiteral("REGISTERS_WRITABLE")), QStringList{"HR_HTYP"});
}

TEST_F(CConfigurationFileWriterTest, UnwritableFolderIsReportedAndWritesNothing)
{
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    const QString path = Path("missing-folder/saved.orvc");
    QString error;
    EXPECT_EQ(Writer::WriteConfigurationFile(path, device, RegisterListOf(device), {}, {}, &error),
              Writer::kWriteFailed);
    EXPECT_EQ(error, QStringLiteral("Unable to write to ") + path);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(CConfigurationFileWriterTest, SaveWithoutDialogGoesToTheWorkFolderUnderTheModelName)
{
    CConfigurationController::SetDirectory(m_folder.path());
    EXPECT_EQ(Writer::AutomaticPath(FileTestModels::Controller()), Path("KX100.orvc"));
}
} // namespace
