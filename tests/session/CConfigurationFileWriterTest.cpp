/*
 * Saves configurations into a temporary folder and checks the resulting file, mostly by opening it
 * again with the configuration file reader. The writer draws on the shared register value cache
 * and is tested with a current device set in the configuration controller, so the fixture resets
 * both around a test. A typical test chooses a device, puts values in the cache, writes, empties
 * the cache and loads, so that what is then found can only come from the file. Other tests compare
 * exact bytes, overwrite existing or damaged files, carry over values a model cannot take, or make
 * the write fail.
 */
#include "session/CConfigurationFileWriter.h"

#include <array>
#include <cerrno>
#include <vector>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "ServedDescription.h"
#include "logic/CComposedRegisters.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "model/RegisterIdentification.h"
#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/FileWriter.h"
#include "services/IniFile.h"
#include "session/CConfigurationFileReader.h"
#include "session/CModuleRack.h"
#include "support/TestSupport.h"

namespace {
namespace CR = CRegistersLogicController;
namespace Writer = CConfigurationFileWriter;

// Lists the identifiers of the model's registers in the order of its description, with nothing
// filtered out. Whatever is absent from a saved file, such as the password or a register without a
// value, was therefore left out by the writer and not by this list.
SharedList<RegisterIdentification> RegisterListOf(const Device& device)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const std::shared_ptr<CRegister>& reg : *device.GetDeviceRegisters().GetRegisters()) {
        list->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    return list;
}

// Base of the plain tests and of the parameterized ones. The latter add WithParamInterface and not
// TestWithParam, because TestWithParam brings its own ::testing::Test and the class would then
// have two of them.
class CConfigurationFileWriterTest : public ::testing::Test
{
protected:
    // The controller and the cache outlive a test, so both are reset before it as well as after
    // it. A test therefore does not depend on which one ran earlier in the same process.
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

    // Returns void because the ASSERT macros need it. A failure leaves only this helper: the
    // calling test is marked as failed but goes on.
    void UseDevice(const Device& device)
    {
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
    }

    // Only builds the name and creates nothing, so a path into a folder that does not exist can be
    // asked for too.
    QString Path(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    // The folder is deleted with the fixture object. The framework builds a new fixture for each
    // test, so files of the same name in two tests do not meet.
    QTemporaryDir m_folder;
};

// Reads without text translation, so line ends are compared as they are on disk. A file that
// cannot be opened gives an empty string, which differs from the non-empty contents the tests
// expect.
std::string ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

struct TRangeCase
{
    const char* name;
    int64_t value;
    // Whether a key is expected in the file; false also means that the register comes back without
    // a value.
    bool written;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TRangeCase& row, std::ostream* os) { *os << row.name; }

// Every value the format holds is saved unchanged and comes back unchanged; a register without a value
// gets no key and comes back without one.
const TRangeCase kRangeCases[] = {
    {"Zero", 0, true},
    {"HighestSixteenBit", 65535, true},
    {"JustAboveSixteenBit", 65536, true},
    {"LowestSeventeenBitNegative", -65536, true},
    {"BelowSeventeenBitNegative", -65537, true},
    {"ThirtyTwoBit", 305419896, true},
    {"HighestThirtyTwoBit", 2147483647, true},
    {"LowestThirtyTwoBit", -2147483647 - 1, true},
    {"AboveThirtyTwoBit", 2147483648LL, false},
    {"NoValue", CR::NoValue, false},
};

class CConfigurationFileWriterRangeTest : public CConfigurationFileWriterTest,
                                          public ::testing::WithParamInterface<TRangeCase>
{
};

// The same number goes to a writable and to a read-only register, so both register sections are
// tested for each row. The test first looks for the keys in the file and then loads it into an
// emptied cache.
TEST_P(CConfigurationFileWriterRangeTest, ValueReadsBackAsSaved)
{
    const TRangeCase& row = GetParam();
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), row.value);
    CR::SetValue(QStringLiteral("HR_STATUS"), row.value);
    ASSERT_EQ(
        Writer::WriteConfigurationFile(Path("range.orvc"), device, RegisterListOf(device), {}, {}, nullptr),
        Writer::kWriteOk);
    // Looks for the key itself and not for its value, so a number that was left out is told apart
    // from one written wrongly.
    const IniFile file(Path("range.orvc"));
    EXPECT_EQ(file.ValueExists(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_SP")), row.written);
    EXPECT_EQ(file.ValueExists(QStringLiteral("REGISTERS_NOT_WRITABLE"), QStringLiteral("HR_STATUS")),
              row.written);

    // Without this the values set above would still be in the cache, and the comparison below
    // could pass although the file brought nothing.
    CR::ClearValues();
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("range.orvc"), FileTestModels::Catalogue(),
                                                          nullptr, nullptr),
              CConfigurationFileReader::kReadOk);
    // 2147483648 is one more than a signed 32-bit number can hold, so its row expects no key and
    // NoValue after loading. 2147483647 is still written and comes back as itself.
    const int64_t expected = row.written ? row.value : CR::NoValue;
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), expected);
    // The read value is checked only for the writable register, because the reader gives a
    // register from the read-only section a current value alone.
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_SP")), expected);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_STATUS")), expected);
}

INSTANTIATE_TEST_SUITE_P(Values, CConfigurationFileWriterRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Goes the whole way with one model: the order of the sections and keys in the file, the password
// left out, and the values after reopening. The type 70000 does not fit in 16 bits, so it also
// shows that neither of its two places in the file shortens it.
TEST_F(CConfigurationFileWriterTest, SavedConfigurationReopensWithTheSameValues)
{
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), 512);
    CR::SetValue(QStringLiteral("HR_OFFSET"), -300);
    CR::SetValue(QStringLiteral("HR_STATUS"), 4);
    CR::SetValue(QStringLiteral("HR_HTYP"), 70000); // whole, in its section and as HARDWARE TYPE
    CR::SetValue(QStringLiteral("HR_PASS"), 1234);
    QString error;
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("saved.orvc"), device, RegisterListOf(device),
                                             QStringLiteral("KX-A - Relay"), QStringLiteral("2.1.5.02"),
                                             &error),
              Writer::kWriteOk)
        << error.toStdString();

    const IniFile file(Path("saved.orvc"));
    // The order counts here as well as the names, because the lists are compared element by
    // element.
    EXPECT_EQ(file.ReadSections(),
              (QStringList{"INFO", "DEVICE", "REGISTERS_WRITABLE", "REGISTERS_NOT_WRITABLE"}));
    EXPECT_EQ(file.ReadSection(QStringLiteral("DEVICE")),
              (QStringList{"ID", "FIRMWARE", "HARDWARE", "VERSION", "PA", "HARDWARE TYPE"}));
    EXPECT_EQ(file.ReadString(QStringLiteral("DEVICE"), QStringLiteral("HARDWARE TYPE"), {}), "70000");
    EXPECT_EQ(file.ReadString(QStringLiteral("REGISTERS_NOT_WRITABLE"), QStringLiteral("HR_HTYP"), {}),
              "70000");
    // The password register was given 1234 above, so its absence is the writer's decision and not
    // the result of a missing value. For the same reason it has no value after reopening.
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

// One file with values that its model cannot use: what the reader must report, and where a save
// must put it. Entries are section, key and text, and the text is compared as it stands, so "not a
// number" is a legitimate one.
struct TNotTakenCase
{
    const char* name;
    const char* fixture;
    // section, key and text of each value the model cannot take, in file order
    std::vector<std::array<const char*, 3>> notTaken;
    // The later occurrences of a key that was already read. In the first file HR_SP stands with
    // 250 and again with 270: 250 is used and 270 is listed here.
    std::vector<std::array<const char*, 3>> repeated;
    // where the saved file holds them
    std::vector<std::array<const char*, 3>> saved;
};

void PrintTo(const TNotTakenCase& row, std::ostream* os) { *os << row.name; }

// Values of a file that the model's description cannot take (registers it lacks, as after a rename or
// a removal, and numbers the format cannot hold) come through a save as the file had them; a key named
// twice is told, its first value used.
const TNotTakenCase kNotTakenCases[] = {
    {"CurrentLayout",
     "values-not-taken.orvc",
     {{"REGISTERS_WRITABLE", "HR_RENAMED_SP", "260"},
      {"REGISTERS_WRITABLE", "HR_OFFSET", "4000000000"},
      {"REGISTERS_NOT_WRITABLE", "HR_GONE", "not a number"}},
     {{"REGISTERS_WRITABLE", "HR_SP", "270"}},
     {{"REGISTERS_WRITABLE", "HR_SP", "250"},
      {"REGISTERS_WRITABLE", "HR_RENAMED_SP", "260"},
      {"REGISTERS_WRITABLE", "HR_OFFSET", "4000000000"},
      {"REGISTERS_NOT_WRITABLE", "HR_GONE", "not a number"}}},
    {"OlderLayoutGoesToTheWritableSection",
     "values-not-taken-older-layout.orvc",
     {{"REGISTERS", "HR_OLD_OFFSET", "-40"}},
     {},
     {{"REGISTERS_WRITABLE", "HR_SP", "300"}, {"REGISTERS_WRITABLE", "HR_OLD_OFFSET", "-40"}}},
};

class CConfigurationFileNotTakenTest : public CConfigurationFileWriterTest,
                                       public ::testing::WithParamInterface<TNotTakenCase>
{
};

// Loads the fixture, compares the two reported lists, saves with the list of values not taken and
// checks where they went. The second load shows that the saved file can go through the same steps
// again without losing one of them.
TEST_P(CConfigurationFileNotTakenTest, AreToldAndASaveKeepsThemAsTheFileHadThem)
{
    const TNotTakenCase& row = GetParam();
    CConfigurationFileReader::LoadedConfiguration loaded;
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(
                  TestSupport::FixturePath(QStringLiteral("config/") + QLatin1String(row.fixture)),
                  FileTestModels::Catalogue(), &loaded, nullptr),
              CConfigurationFileReader::kReadOk);
    // Turns the reader's values into plain strings, so that they can be compared with the table
    // and printed in a failure message.
    const auto listed = [](const std::vector<Writer::FileValue>& values) {
        std::vector<std::array<std::string, 3>> texts;
        for (const Writer::FileValue& value : values) {
            texts.push_back({value.section.toStdString(), value.key.toStdString(), value.text.toStdString()});
        }
        return texts;
    };
    // The table holds pointers to characters, and comparing those would compare addresses. Copying
    // them into strings makes the comparison look at the text.
    const auto expected = [](const std::vector<std::array<const char*, 3>>& values) {
        std::vector<std::array<std::string, 3>> texts;
        for (const auto& value : values) {
            texts.push_back({value[0], value[1], value[2]});
        }
        return texts;
    };
    EXPECT_EQ(listed(loaded.notTaken), expected(row.notTaken));
    EXPECT_EQ(listed(loaded.repeated), expected(row.repeated));

    UseDevice(loaded.device);
    QString error;
    // The reported values are handed back to the writer as its last argument. The cache cannot
    // supply them: it holds numbers, and "not a number" is not one, so without this argument the
    // texts would be missing from the new file.
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("saved.orvc"), loaded.device, RegisterListOf(loaded.device),
                                             {}, QStringLiteral("2.1.5.02"), &error, loaded.notTaken),
              Writer::kWriteOk)
        << error.toStdString();
    const IniFile file(Path("saved.orvc"));
    // A save does not continue the older layout. The value -40 of HR_OLD_OFFSET came from
    // REGISTERS and has to be found under REGISTERS_WRITABLE.
    EXPECT_FALSE(file.SectionExists(QStringLiteral("REGISTERS")));
    for (const auto& [section, key, text] : row.saved) {
        // The default text differs from every expected one, so a missing key fails the comparison
        // and does not pass as an empty value.
        EXPECT_EQ(file.ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("(none)")),
                  QLatin1String(text))
            << section << " " << key;
    }

    // Opened again, the same values are still the ones the model cannot take.
    CConfigurationFileReader::LoadedConfiguration reopened;
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("saved.orvc"), FileTestModels::Catalogue(),
                                                          &reopened, nullptr),
              CConfigurationFileReader::kReadOk);
    // Only the number is compared, because the section may have changed: HR_OLD_OFFSET is reported
    // from REGISTERS the first time and stands in REGISTERS_WRITABLE after the save.
    EXPECT_EQ(reopened.notTaken.size(), row.notTaken.size());
}

// A value the user gave the register since is the one saved, not the file's text.
TEST_F(CConfigurationFileWriterTest, AValueGivenSinceReplacesTheKeptText)
{
    CConfigurationFileReader::LoadedConfiguration loaded;
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(
                  TestSupport::FixturePath(QStringLiteral("config/values-not-taken.orvc")),
                  FileTestModels::Catalogue(), &loaded, nullptr),
              CConfigurationFileReader::kReadOk);
    UseDevice(loaded.device);
    // The file had 4000000000 for this register, which the reader could not take. From here on the
    // cache holds a number for it while the kept text is still in loaded.notTaken, so the writer
    // has two candidates for one key.
    CR::SetValue(QStringLiteral("HR_OFFSET"), -12);
    QString error;
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("saved.orvc"), loaded.device, RegisterListOf(loaded.device),
                                             {}, QStringLiteral("2.1.5.02"), &error, loaded.notTaken),
              Writer::kWriteOk);
    const IniFile file(Path("saved.orvc"));
    // The whole section is compared, which also shows that HR_OFFSET stands there once. The
    // model's own registers come first, and the kept HR_RENAMED_SP, which the model lacks, follows
    // them.
    EXPECT_EQ(file.ReadSectionValues(QStringLiteral("REGISTERS_WRITABLE")),
              (QStringList{"HR_SP=250", "HR_OFFSET=-12", "HR_RENAMED_SP=260"}));
}

INSTANTIATE_TEST_SUITE_P(Files, CConfigurationFileNotTakenTest, ::testing::ValuesIn(kNotTakenCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CConfigurationFileWriterTest, AllWritableConfigurationKeepsBothSectionsAndReopens)
{
    // The model is built here because it must have no read-only register. Its identity of 4801,
    // firmware 120 and hardware 2 equals that of a description in the test catalogue, so the saved
    // file can be opened against that catalogue below.
    const Device device =
        FileTestModels::MakeModel(QStringLiteral("KX100"), 4801, 120, 2,
                                  {FileTestModels::MakeRegister(QStringLiteral("HR_SP"), true),
                                   FileTestModels::MakeRegister(QStringLiteral("HR_PASS"), true)});
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), 9);
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("writable.orvc"), device, RegisterListOf(device), {}, {},
                                             nullptr),
              Writer::kWriteOk);
    // The section has to be there even with no key in it. The reader refuses a file that was cut
    // before its read-only registers, so leaving the section out could make a complete file look
    // like a cut one.
    EXPECT_TRUE(IniFile(Path("writable.orvc")).SectionExists(QStringLiteral("REGISTERS_NOT_WRITABLE")));
    CR::ClearValues();
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("writable.orvc"), FileTestModels::Catalogue(),
                                                          nullptr, nullptr),
              CConfigurationFileReader::kReadOk);
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_SP")), 9);
}

// Saves over a file that already has sections. The older REGISTERS section and the slot sections
// SM2, SM9 and SM16 must disappear, or their old values would stand beside the new ones. SM17 and
// NOTES are not the writer's own and stay.
TEST_F(CConfigurationFileWriterTest, OverwritingKeepsForeignSectionsAndDropsTheOlderLayout)
{
    {
        // The inner block ends the life of the QFile, which flushes and closes it. The writer then
        // finds the complete old content.
        QFile old(Path("old.orvc"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[REGISTERS]\nHR_SP=1\n[SM9]\nX_EXT_MOD_9=3\n[SM2]\nY_EXT_MOD_2=1\n[SM16]\nZ_EXT_MOD_16=4\n"
                  "[SM17]\nW_EXT_MOD_17=5\n[NOTES]\nA=b\n");
    }
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    ASSERT_EQ(
        Writer::WriteConfigurationFile(Path("old.orvc"), device, RegisterListOf(device), {}, {}, nullptr),
        Writer::kWriteOk);
    const IniFile file(Path("old.orvc"));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("REGISTERS")));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("SM2")));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("SM9")));
    EXPECT_FALSE(file.SectionExists(QStringLiteral("SM16")));
    EXPECT_TRUE(file.SectionExists(QStringLiteral("SM17")));
    EXPECT_TRUE(file.SectionExists(QStringLiteral("NOTES")));
    // An empty variant text writes no PA key at all, not an empty one.
    EXPECT_FALSE(file.ValueExists(QStringLiteral("DEVICE"), QStringLiteral("PA")));
    // The old file had HR_SP=1, but the cache has no value for the register. Values come from the
    // cache and are not taken over from the file being replaced.
    EXPECT_FALSE(file.ValueExists(QStringLiteral("REGISTERS_WRITABLE"), QStringLiteral("HR_SP")));
}

// Registers whose name ends in a slot go to the section of that slot, writable and read-only ones
// together, and stay out of the two general sections. The hardware type of this rack is made from
// the two set registers: 1 * 65536 + 2 = 65538, and not the 7 in HR_HTYP.
TEST_F(CConfigurationFileWriterTest, RackModelWritesModuleRegistersBySlot)
{
    auto registers = QList<std::shared_ptr<CRegister>>{
        FileTestModels::MakeRegister(QStringLiteral("HR_HTYP"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_HW_SET_HI"), false),
        FileTestModels::MakeRegister(QStringLiteral("HR_HW_SET_LO"), false),
        FileTestModels::MakeRegister(QStringLiteral("HR_RANGE_EXT_MOD_3"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_MOD_ID_EXT_MOD_3"), false)};
    const Device rack =
        FileTestModels::MakeModel(QStringLiteral("KR8"), 5000, 10, 1, registers, RackDimensions(4, 2));
    UseDevice(rack);
    CR::SetValue(QStringLiteral("HR_HW_SET_HI"), 1);
    CR::SetValue(QStringLiteral("HR_HW_SET_LO"), 2);
    CR::SetValue(QStringLiteral("HR_MOD_ID_EXT_MOD_3"), 31);
    CR::SetValue(QStringLiteral("HR_RANGE_EXT_MOD_3"), 4);
    CR::SetValue(QStringLiteral("HR_HTYP"), 7);
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("rack.orvc"), rack, RegisterListOf(rack), {}, {}, nullptr),
              Writer::kWriteOk);
    const IniFile file(Path("rack.orvc"));
    EXPECT_EQ(file.ReadString(QStringLiteral("DEVICE"), QStringLiteral("HARDWARE TYPE"), {}), "65538");
    // Within the slot section the keys follow the order of the register list, so the writable
    // HR_RANGE_EXT_MOD_3 stands before the read-only HR_MOD_ID_EXT_MOD_3.
    EXPECT_EQ(file.ReadSection(QStringLiteral("SM3")),
              (QStringList{"HR_RANGE_EXT_MOD_3", "HR_MOD_ID_EXT_MOD_3"}));
    EXPECT_EQ(file.ReadSection(QStringLiteral("REGISTERS_WRITABLE")), QStringList{"HR_HTYP"});
}

struct THardwareTypeCase
{
    const char* name;
    bool rack;
    QStringList setRegisters; // the hardware-set registers the model has
    // The number expected both under HARDWARE TYPE in the file and in HR_HTYP after reopening. It
    // is 7 where HR_HTYP counts, and 1 * 65536 + 2 = 65538 where the two set registers do.
    int expected;
};

// HR_HTYP holds 7, HR_HW_SET_HI 1 and HR_HW_SET_LO 2: the set registers count only where a rack has both.
const THardwareTypeCase kHardwareTypeCases[] = {
    {"RackWithSetRegisters", true, {"HR_HW_SET_HI", "HR_HW_SET_LO"}, 65538},
    {"RackWithoutSetRegisters", true, {}, 7},
    {"RackWithHalfTheSetRegisters", true, {"HR_HW_SET_HI"}, 7},
    {"NoRackWithSetRegisters", false, {"HR_HW_SET_HI", "HR_HW_SET_LO"}, 7},
};

void PrintTo(const THardwareTypeCase& row, std::ostream* out) { *out << row.name; }

class CConfigurationFileWriterHardwareTypeTest : public CConfigurationFileWriterTest,
                                                 public ::testing::WithParamInterface<THardwareTypeCase>
{
};

// Builds a model with just the registers of the row, saves it and reads it back. The model differs
// from row to row while the values in the cache are the same, so a difference in the result can
// only come from the model.
TEST_P(CConfigurationFileWriterHardwareTypeTest, HardwareTypeComesFromTheRegistersTheModelHasAndReadsBack)
{
    const THardwareTypeCase& row = GetParam();
    QList<std::shared_ptr<CRegister>> registers = {
        FileTestModels::MakeRegister(QStringLiteral("HR_HTYP"), false)};
    for (const QString& name : row.setRegisters) {
        registers.append(FileTestModels::MakeRegister(name, false));
    }
    // Default dimensions stand for a model that is no rack. In that case the set registers are
    // ignored even when the model has both of them.
    const Device model = FileTestModels::MakeModel(QStringLiteral("KR8"), 5000, 10, 1, registers,
                                                   row.rack ? RackDimensions(4, 2) : RackDimensions());
    UseDevice(model);
    CR::SetValue(QStringLiteral("HR_HTYP"), 7);
    // Both set registers get a value even in rows whose model lacks them. The writer must
    // therefore ask the model which registers exist, since their values in the cache would lead it
    // to 65538.
    CR::SetValue(QStringLiteral("HR_HW_SET_HI"), 1);
    CR::SetValue(QStringLiteral("HR_HW_SET_LO"), 2);
    ASSERT_EQ(
        Writer::WriteConfigurationFile(Path("type.orvc"), model, RegisterListOf(model), {}, {}, nullptr),
        Writer::kWriteOk);
    // The default 0 is not expected in any row, so a missing HARDWARE TYPE key fails here.
    EXPECT_EQ(
        IniFile(Path("type.orvc")).ReadInteger(QStringLiteral("DEVICE"), QStringLiteral("HARDWARE TYPE"), 0),
        row.expected);

    CR::ClearValues();
    // A catalogue with this one model, so that the reader matches the file against exactly the
    // registers it was saved with.
    auto catalogue = MakeSharedList<Device>();
    catalogue->append(std::make_shared<Device>(model));
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("type.orvc"), catalogue, nullptr, nullptr),
              CConfigurationFileReader::kReadOk);
    // In the first row HR_HTYP was 7 when saved and is 65538 now: on reading, HARDWARE TYPE takes
    // precedence over the value stored for the register itself.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), row.expected);
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_HTYP")), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Models, CConfigurationFileWriterHardwareTypeTest,
                         ::testing::ValuesIn(kHardwareTypeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A product of the shipped description and the modules to put into it. The list is empty for
// products tested without modules.
struct TShippedCase
{
    const char* name;
    const char* product;
    std::vector<std::pair<int, const char*>> modules; // slot from 1, module product
};

void PrintTo(const TShippedCase& row, std::ostream* out) { *out << row.name; }

const TShippedCase kShippedCases[] = {
    {"KC480", "KC480", {}},
    {"KG100", "KG100", {}},
    {"KL400", "KL400", {}},
    {"KR800WithModules", "KR800", {{1, "KM4AI"}, {3, "KM8DI"}, {5, "KM2AO"}, {8, "KM4RO"}}},
    {"KT210", "KT210", {}},
    {"Q40M12", "Q40M12", {}},
};

// Returns the catalogue's own object and not a copy, so registers added to the model through this
// pointer change the shared one. A name that is not in the catalogue gives null, which callers
// check before use.
std::shared_ptr<Device> ShippedModel(const QString& product)
{
    for (const std::shared_ptr<Device>& device : std::as_const(*ServedDescription::Catalogue())) {
        if (device->GetAbout().GetProductName() == product) {
            return device;
        }
    }
    return nullptr;
}

// Tells the registers that say which module sits in a slot from the other module registers. They
// cannot take an invented number, because the reader works out the placed modules from what was
// saved for them.
bool IsModuleIdentity(const QString& identifier)
{
    return identifier.startsWith(QLatin1String("HR_ID_EXT_MOD_")) ||
           identifier.startsWith(QLatin1String("HR_FW_VERSION_EXT_MOD_"));
}

class CConfigurationFileShippedTest : public CConfigurationFileWriterTest,
                                      public ::testing::WithParamInterface<TShippedCase>
{
};

// Gives the registers of a shipped product distinct values, records them, saves, clears the cache,
// loads and compares them one by one. For the rack, modules are placed first and their registers
// added to the model, so that these go through the file as well.
TEST_P(CConfigurationFileShippedTest, EveryRegisterComesBackAsSaved)
{
    const TShippedCase& row = GetParam();
    const std::shared_ptr<Device> model = ShippedModel(QLatin1String(row.product));
    ASSERT_TRUE(model) << row.product;
    // A guard and not a last line, because a failed ASSERT returns from the test early. The module
    // registers must come off the shared model in that case too, or a later test would find them
    // there.
    const auto removeModules = qScopeGuard([&model] { model->GetDeviceRegisters().RemoveModuleRegisters(); });
    CSlots rack;
    TModuleMap map;
    std::vector<CConfigurationFileReader::FileModule> placed;
    if (!row.modules.empty()) {
        // The order of the three rack calls matters. This one fills the map of modules that fit
        // the model, InsertModule looks up in that map what it places in a slot, and
        // CreateModuleRegisters then adds registers for what the rack holds.
        ASSERT_EQ(CModuleRack::LoadCompatibleModules(*model, ServedDescription::Catalogue(), rack, map, {}),
                  0);
        for (const auto& [slot, product] : row.modules) {
            const std::shared_ptr<Device> module = ShippedModel(QLatin1String(product));
            ASSERT_TRUE(module) << product;
            const uint32_t identifier = module->GetIdentification().GetDeviceIdentifier();
            // The rack works with firmware in tens: a module with firmware 120 has version 12. The
            // register value set further down is the version times ten, which gives 120 again.
            const uint32_t version = module->GetIdentification().GetFirmwareVersion() / 10U;
            ASSERT_GE(CModuleRack::InsertModule(identifier, version, slot, map, rack, {}), 0) << product;
            // The rows name their slots in ascending order, so this list can be compared with the
            // loaded modules position by position.
            placed.push_back({identifier, version, slot});
        }
        ASSERT_EQ(CModuleRack::CreateModuleRegisters(*model, rack, map, {}), 0);
    }
    UseDevice(*model);
    const QString password = model->GetDeviceRegisters().GetProtectionRegisters().GetAutentication();

    // Values of every kind: negative, beyond 16 bits, the 32-bit ends, small ones that name options.
    const int64_t kinds[] = {-1234, 65536, -70000, 2147483647, -2147483647 - 1, 3, 100000, 0};
    int index = 0;
    // Counts the registers that belong to a slot. A row with modules must have some, or it would
    // pass without having tested them.
    int moduleRegisters = 0;
    QStringList texts;
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*model->GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        moduleRegisters += id.contains(QLatin1String("_EXT_MOD_")) ? 1 : 0;
        if (IsModuleIdentity(id)) {
            // The slot is the number after the last underscore, taken whole: a name ending in
            // "_MOD_12" gives 12 and not 2.
            const auto slot = id.mid(id.lastIndexOf(QLatin1Char('_')) + 1).toInt();
            const auto module = std::find_if(placed.begin(), placed.end(),
                                             [slot](const auto& entry) { return entry.slotNumber == slot; });
            // A slot where no module starts reads 0, as from the device.
            const int64_t identity = module == placed.end()                  ? 0
                                     : id.startsWith(QLatin1String("HR_ID")) ? module->identifier
                                                                             : module->version * 10;
            // Identity registers are set from the modules placed above and skip the invented
            // values below. They also do not move the index, so the sequence of values does not
            // depend on them.
            CR::SetValue(id, identity);
            continue;
        }
        // Worked through: index 0 takes -1234, and index 8 takes the same kind after one round,
        // moved to -1233. Index 9 turns 65536 into 65535. Positive kinds move down and the others
        // up, so the two 32-bit ends move inwards and remain numbers the file can hold.
        const auto kind = static_cast<size_t>(index) % std::size(kinds);
        // Each register its own value: the kind moved by how often the kinds went round.
        CR::SetValue(id, kinds[kind] + (kinds[kind] > 0 ? -1 : 1) * (index / int(std::size(kinds))));
        ++index;
    }
    // Composed texts go over their components last.
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*model->GetDeviceRegisters().GetRegisters())) {
        // The cast gives null for an ordinary register. Only one that is composed of other
        // registers, with at least one part, goes on to receive a text.
        const auto* composed = dynamic_cast<const VirtualRegister*>(reg.get());
        if (composed == nullptr || !composed->GetComposition().GetConcatenations() ||
            composed->GetComposition().GetConcatenations()->isEmpty()) {
            continue;
        }
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        // A result of 0 means the text was taken. The dotted address is tried only when the name
        // was refused, and a register that takes neither is left out of the texts and compared by
        // its display text.
        if (CR::SetComposedText(id, QStringLiteral("line-7.plant")) == 0 ||
            CR::SetComposedText(id, QStringLiteral("10.20.30.40")) == 0) {
            texts << id;
        }
    }
    // The snapshot is taken after all values are set and not during the loops, because setting a
    // composed text changes the values of the registers it is made of.
    QHash<QString, int64_t> values;
    QHash<QString, QString> shown;
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*model->GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        values.insert(id, CR::GetValue(id));
        // The shown text is recorded besides the number, so that a value which comes back equal
        // but is displayed differently is noticed as well.
        shown.insert(id, texts.contains(id) ? CR::GetComposedText(*reg, true)
                                            : CR::GetDisplayText(id, true, false));
    }
    if (!row.modules.empty()) {
        EXPECT_GT(moduleRegisters, 0);
    }
    // Protects against a test that passes because it did nothing: a model without registers would
    // satisfy all the comparisons below.
    EXPECT_GT(index, 10) << "registers given a value";

    QString error;
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("shipped.orvc"), *model, RegisterListOf(*model),
                                             QStringLiteral("variant"), QStringLiteral("1.0.0.01"), &error),
              Writer::kWriteOk)
        << error.toStdString();
    const IniFile file(Path("shipped.orvc"));
    CR::ClearValues();
    CConfigurationFileReader::LoadedConfiguration loaded;
    QStringList log;
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("shipped.orvc"),
                                                          ServedDescription::Catalogue(), &loaded, &log),
              CConfigurationFileReader::kReadOk)
        << log.join(u'\n').toStdString();
    // A successful result is not enough here: any line in the log would mean that the reader had
    // something to report about a file the writer has just made.
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(loaded.device.GetAbout().GetProductName(), QLatin1String(row.product));
    // The sizes must agree before the loop, which reads both lists with the same index.
    ASSERT_EQ(loaded.modules.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(loaded.modules.at(i).identifier, placed.at(i).identifier);
        EXPECT_EQ(loaded.modules.at(i).version, placed.at(i).version);
        EXPECT_EQ(loaded.modules.at(i).slotNumber, placed.at(i).slotNumber);
    }
    for (const std::shared_ptr<CRegister>& reg : std::as_const(*model->GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        // Adds the identifier to a failure message, since the checks in this loop are the same for
        // hundreds of possible registers.
        SCOPED_TRACE(id.toStdString());
        // The password was given a value like the others but is not saved, so it has to come back
        // empty and is left out of the comparisons below.
        if (id == password) {
            EXPECT_EQ(CR::GetValue(id), CR::NoValue);
            continue;
        }
        EXPECT_EQ(CR::GetValue(id), values.value(id));
        // HARDWARE TYPE gives HR_HTYP as read value wherever its register stands.
        const bool asRead =
            !file.ValueExists(QStringLiteral("REGISTERS_NOT_WRITABLE"), id) || id == QLatin1String("HR_HTYP");
        // A register under REGISTERS_NOT_WRITABLE gets a current value only, so its read value
        // stays empty. The others, including read-only registers in a slot section, get the same
        // number for both.
        EXPECT_EQ(CR::GetReadValue(id), asRead ? values.value(id) : CR::NoValue);
        EXPECT_EQ(texts.contains(id) ? CR::GetComposedText(*reg, true) : CR::GetDisplayText(id, true, false),
                  shown.value(id));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, CConfigurationFileShippedTest, ::testing::ValuesIn(kShippedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Pins the file down byte by byte: the order of sections and keys, the single line feed as line
// end and no blank lines. Any change in the writer's output shows up here, even one the reader
// would accept.
TEST_F(CConfigurationFileWriterTest, ControllerFileIsWrittenExactly)
{
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), -70000);
    CR::SetValue(QStringLiteral("HR_STATUS"), 4);
    CR::SetValue(QStringLiteral("HR_PASS"), 1234);
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("golden.orvc"), device, RegisterListOf(device),
                                             QStringLiteral("KX-A"), QStringLiteral("2.1.5.02"), nullptr),
              Writer::kWriteOk);
    // HR_OFFSET and HR_HTYP have no value: no key, and HARDWARE TYPE is the missing value's low 32 bits.
    EXPECT_EQ(ReadBytes(Path("golden.orvc")), std::string("[INFO]\n"
                                                          "APPLICATION=Orvalis Windows\n"
                                                          "VERSION=2.1.5.02\n"
                                                          "[DEVICE]\n"
                                                          "ID=4801\n"
                                                          "FIRMWARE=120\n"
                                                          "HARDWARE=2\n"
                                                          "VERSION=7\n"
                                                          "PA=KX-A\n"
                                                          "HARDWARE TYPE=-1\n"
                                                          "[REGISTERS_WRITABLE]\n"
                                                          "HR_SP=-70000\n"
                                                          "[REGISTERS_NOT_WRITABLE]\n"
                                                          "HR_STATUS=4\n"));
}

// Saves a rack with registers for slots 1, 8 and 12 and compares the exact file, then loads it.
// The two-digit slot must get its own section SM12, and the reader must not let it stand in for
// slot 2.
TEST_F(CConfigurationFileWriterTest, ModuleSectionsTakeTheWholeSlotNumber)
{
    // Slot 12's registers once went to "SM2" (the last digit), where the reader took them for slot 2's.
    const QList<std::shared_ptr<CRegister>> registers = {
        FileTestModels::MakeRegister(QStringLiteral("HR_RACK"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_RANGE_EXT_MOD_1"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_MOD_ID_EXT_MOD_8"), false),
        FileTestModels::MakeRegister(QStringLiteral("HR_MOD_FW_VERSION_EXT_MOD_8"), false),
        FileTestModels::MakeRegister(QStringLiteral("HR_RANGE_EXT_MOD_8"), true),
        FileTestModels::MakeRegister(QStringLiteral("HR_MOD_ID_EXT_MOD_12"), false),
        FileTestModels::MakeRegister(QStringLiteral("HR_MOD_FW_VERSION_EXT_MOD_12"), false),
        FileTestModels::MakeRegister(QStringLiteral("HR_RANGE_EXT_MOD_12"), true)};
    const Device rack =
        FileTestModels::MakeModel(QStringLiteral("KR8"), 5000, 10, 1, registers, RackDimensions(4, 2));
    UseDevice(rack);
    CR::SetValue(QStringLiteral("HR_RACK"), 3);
    CR::SetValue(QStringLiteral("HR_MOD_ID_EXT_MOD_8"), 31);
    CR::SetValue(QStringLiteral("HR_MOD_FW_VERSION_EXT_MOD_8"), 20);
    CR::SetValue(QStringLiteral("HR_RANGE_EXT_MOD_8"), 100000);
    CR::SetValue(QStringLiteral("HR_MOD_ID_EXT_MOD_12"), 44);
    CR::SetValue(QStringLiteral("HR_MOD_FW_VERSION_EXT_MOD_12"), 30);
    CR::SetValue(QStringLiteral("HR_RANGE_EXT_MOD_12"), 7);
    // The empty arguments do not act alike: the empty version still writes "VERSION=", while the
    // empty variant leaves PA out. This model has neither HR_HTYP nor the set registers, and so
    // its file has no HARDWARE TYPE line.
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("rack.orvc"), rack, RegisterListOf(rack), {}, {}, nullptr),
              Writer::kWriteOk);
    // Slot 1's register has no value: no key and no section; no register of the model is read-only.
    EXPECT_EQ(ReadBytes(Path("rack.orvc")), std::string("[INFO]\n"
                                                        "APPLICATION=Orvalis Windows\n"
                                                        "VERSION=\n"
                                                        "[DEVICE]\n"
                                                        "ID=5000\n"
                                                        "FIRMWARE=10\n"
                                                        "HARDWARE=1\n"
                                                        "VERSION=7\n"
                                                        "[REGISTERS_WRITABLE]\n"
                                                        "HR_RACK=3\n"
                                                        "[REGISTERS_NOT_WRITABLE]\n"
                                                        "[SM8]\n"
                                                        "HR_MOD_ID_EXT_MOD_8=31\n"
                                                        "HR_MOD_FW_VERSION_EXT_MOD_8=20\n"
                                                        "HR_RANGE_EXT_MOD_8=100000\n"
                                                        "[SM12]\n"
                                                        "HR_MOD_ID_EXT_MOD_12=44\n"
                                                        "HR_MOD_FW_VERSION_EXT_MOD_12=30\n"
                                                        "HR_RANGE_EXT_MOD_12=7\n"));

    CR::ClearValues();
    // The model exists only in this test, so the reader is given a catalogue that holds it.
    auto catalogue = MakeSharedList<Device>();
    catalogue->append(std::make_shared<Device>(rack));
    CConfigurationFileReader::LoadedConfiguration loaded;
    ASSERT_EQ(CConfigurationFileReader::LoadConfiguration(Path("rack.orvc"), catalogue, &loaded, nullptr),
              CConfigurationFileReader::kReadOk);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_RACK")), 3);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_RANGE_EXT_MOD_8")), 100000);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_RANGE_EXT_MOD_1")), CR::NoValue);
    // The rack has eight slots: slot 12's section is beyond it and lends nothing to another slot.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_MOD_ID_EXT_MOD_12")), CR::NoValue);
    // Slot 12 was saved with module 44, yet only the module of slot 8 is reported, since the
    // section lies beyond the rack.
    ASSERT_EQ(loaded.modules.size(), 1U);
    EXPECT_EQ(loaded.modules.front().slotNumber, 8);
    EXPECT_EQ(loaded.modules.front().identifier, 31U);
}

// The folder in the path does not exist and the writer is not expected to create it. The failure
// has to come back as a result code and as a message with the path and the system's reason.
TEST_F(CConfigurationFileWriterTest, UnwritableFolderIsReportedAndWritesNothing)
{
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    const QString path = Path("missing-folder/saved.orvc");
    QString error;
    EXPECT_EQ(Writer::WriteConfigurationFile(path, device, RegisterListOf(device), {}, {}, &error),
              Writer::kWriteFailed);
    // The expected reason is built from ENOENT with the same function, so the test does not depend
    // on the wording or language of the system text.
    EXPECT_EQ(error, QStringLiteral("Unable to write to %1: %2").arg(path, FileWriter::ReasonOf(ENOENT)));
    EXPECT_FALSE(QFile::exists(path));
}

// The file size limit equals the length of the old file, 15 bytes, and a new configuration is
// longer than that. The write must fail with EFBIG, tell the caller and the log, and leave the old
// bytes in place.
TEST_F(CConfigurationFileWriterTest, FullDiskKeepsTheOldFileAndSaysSo)
{
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), 512);
    const QString path = Path("old.orvc");
    const QByteArray old("[OTHER]\nKEEP=1\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(old), old.size());
    }
    // 0: the writer said it saved; 2: it failed but neither the error nor the log said so.
    const int result = TestSupport::RunWithFileSizeLimit(static_cast<long>(old.size()), [&] {
        QStringList lines;
        // The log lines are collected here so that the check below can look for the path in them.
        CLogController::SetLogSink([&lines](const QString& line) { lines << line; });
        QString error;
        if (Writer::WriteConfigurationFile(path, device, RegisterListOf(device), {}, {}, &error) ==
            Writer::kWriteOk) {
            return 0;
        }
        // Both ways of telling must have worked: the error text with path and reason, and at least
        // one log line that names the file. Either one missing gives 2.
        const bool told =
            error == QStringLiteral("Unable to write to %1: %2").arg(path, FileWriter::ReasonOf(EFBIG)) &&
            !lines.filter(path).isEmpty();
        return told ? 1 : 2;
    });
    EXPECT_EQ(result, 1);
    // An unchanged old file means the new content did not go straight over it: a write that
    // started in place would have replaced its first bytes before reaching the limit.
    EXPECT_EQ(ReadBytes(path), old.toStdString());
}

// The automatic path is the set directory, the product name and the extension, here KX100.orvc.
// Only the name is computed; nothing is saved.
TEST_F(CConfigurationFileWriterTest, SaveWithoutDialogGoesToTheWorkFolderUnderTheModelName)
{
    CConfigurationController::SetDirectory(m_folder.path());
    EXPECT_EQ(Writer::AutomaticPath(FileTestModels::Controller()), Path("KX100.orvc"));
}
} // namespace

// A file a crash left filled with zeros (whole, or its blocks after a foreign section): saved over, the
// zeros were kept in lines no section claims, and the program refused its own new file as cut short.
namespace {
struct TZeroFileCase
{
    const char* name;
    // Kept as a QByteArray because the zeros are part of the content and would end a plain C
    // string.
    QByteArray old;
};
void PrintTo(const TZeroFileCase& row, std::ostream* out) { *out << row.name; }
// The zeros stand in three places: as the whole file, after a section the writer keeps, and before
// the first section. The last two matter because zeros there sit beside lines that belong to the
// old file.
const TZeroFileCase kZeroFileCases[] = {
    {"AllZeros", QByteArray(4096, '\0')},
    {"ZerosAfterAForeignSection", QByteArray("[NOTES]\nA=b\n") + QByteArray(512, '\0')},
    {"ZerosBeforeAnySection", QByteArray(100, '\0') + QByteArray("\n[INFO]\nAPPLICATION=x\n")},
};
class CConfigurationFileOverZerosTest : public CConfigurationFileWriterTest,
                                        public ::testing::WithParamInterface<TZeroFileCase>
{
};
} // namespace

// Writes the damaged bytes, saves a configuration over them and opens the result. The reader
// refuses zeros after the text as a cut file, so the opening succeeds only if the save did not
// carry them along.
TEST_P(CConfigurationFileOverZerosTest, TheSavedFileOpensWithItsValues)
{
    {
        QFile old(Path("damaged.orvc"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Compares the number of bytes written with the full length, so the test does not go on
        // with only part of the damage in the file.
        ASSERT_EQ(old.write(GetParam().old), GetParam().old.size());
    }
    const Device device = FileTestModels::Controller(120);
    UseDevice(device);
    CR::SetValue(QStringLiteral("HR_SP"), 512);
    ASSERT_EQ(Writer::WriteConfigurationFile(Path("damaged.orvc"), device, RegisterListOf(device), {}, {},
                                             nullptr),
              Writer::kWriteOk);
    CR::ClearValues();
    QStringList log;
    EXPECT_EQ(CConfigurationFileReader::LoadConfiguration(Path("damaged.orvc"), FileTestModels::Catalogue(), nullptr,
                                                          &log),
              CConfigurationFileReader::kReadOk)
        << log.join('\n').toStdString();
    // Reaching kReadOk alone would not show that the registers were read; the value set before the
    // save has to be back in the emptied cache.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 512);
}

INSTANTIATE_TEST_SUITE_P(Files, CConfigurationFileOverZerosTest, ::testing::ValuesIn(kZeroFileCases),
                         [](const auto& row) { return std::string(row.param.name); });
