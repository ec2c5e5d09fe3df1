/*
 * Opens saved configuration files and checks which device description is chosen, which values
 * reach the register value cache and which result code a damaged or unknown file gives. The cache
 * is shared state behind free functions, so the tests empty it around their work. A table of
 * fixtures drives the main test, and smaller ones cover the last line of a text, the log, the
 * matching of descriptions and the modules of a rack. In the main test a refused file must leave
 * the cache as it was, while an opened one replaces its content.
 */
#include "session/CConfigurationFileReader.h"

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "support/TestSupport.h"

namespace {
namespace CR = CRegistersLogicController;
namespace Reader = CConfigurationFileReader;
constexpr int64_t kNone = CR::NoValue;

// The cache keeps two numbers for a register, and a file may fill only one. In the current layout
// HR_STATUS comes back as current value -12 with no read value, while HR_SP gets 250 for both.
struct TValue
{
    const char* id;
    int64_t current;
    int64_t read;
};

struct TOpenCase
{
    const char* name;
    const char* fixture;
    int result;
    uint16_t firmwareChosen; // of the description chosen; 0 when refused
    // Refused rows leave this empty, because the test returns before it looks at values.
    std::vector<TValue> values;
};

void PrintTo(const TOpenCase& row, std::ostream* out) { *out << row.name; }

// The layout decides whether a read-only register gets a read value: HR_STATUS has none when it
// comes from the current layout, but 5 and 5 from the older one. HR_HTYP is the exception, with 3
// for both even in the current layout.
const TOpenCase kOpenCases[] = {
    {"CurrentLayout",
     "current-layout.orvc",
     Reader::kReadOk,
     120,
     {{"HR_SP", 250, 250}, {"HR_OFFSET", -40, -40}, {"HR_STATUS", -12, kNone}, {"HR_HTYP", 3, 3}}},
    {"OlderLayoutWinsOverTheCurrentSections",
     "older-layout.orvc",
     Reader::kReadOk,
     120,
     {{"HR_SP", 300, 300}, {"HR_STATUS", 5, 5}, {"MOD_ID_EXT_MOD_1", kNone, kNone}}},
    {"OnlyWritableRegisters",
     "all-writable.orvc",
     Reader::kReadOk,
     120,
     {{"HR_SP", 410, 410}, {"HR_OFFSET", 3, 3}}},
    {"OnlyReadOnlyRegisters", "none-writable.orvc", Reader::kReadOk, 120, {{"HR_STATUS", 8, kNone}}},
    {"NotANumberLeavesNoValue",
     "value-not-a-number.orvc",
     Reader::kReadOk,
     120,
     {{"HR_SP", kNone, kNone},
      {"HR_OFFSET", kNone, kNone},
      {"HR_HTYP", kNone, kNone},
      {"HR_STATUS", 12, kNone}}},
    {"NoRegisterSectionIsRefused", "no-register-section.orvc", Reader::kReadLayoutRefused, 0, {}},
    {"WithoutVersionIsRefused", "without-version.orvc", Reader::kReadLayoutRefused, 0, {}},
    {"FirmwareOfNoModelIsRefused", "unknown-firmware.orvc", Reader::kReadNoModel, 0, {}},
    {"EmptyIdentifierMatchesNoModel", "empty-identifier.orvc", Reader::kReadNoModel, 0, {}},
    {"MissingFileIsRefused", "absent.orvc", Reader::kReadLayoutRefused, 0, {}},
    // Files cut short while they were written or copied.
    {"CutInsideAKeyIsRefused", "cut-inside-key.orvc", Reader::kReadCutShort, 0, {}},
    {"CutInsideAValueIsRefused", "cut-inside-value.orvc", Reader::kReadCutShort, 0, {}},
    {"CutInsideASectionLineIsRefused", "cut-inside-section-line.orvc", Reader::kReadCutShort, 0, {}},
    {"LastLineWithoutEqualsIsRefused", "last-line-without-equals.orvc", Reader::kReadCutShort, 0, {}},
    {"ZerosAfterTheCutAreRefused", "zeros-after-cut.orvc", Reader::kReadCutShort, 0, {}},
    {"CutAtALineEndBeforeTheReadOnlyRegistersIsRefused",
     "cut-at-a-line-end.orvc",
     Reader::kReadCutShort,
     0,
     {}},
    // What files of the other writers may lack.
    {"OneSectionNamingEveryRegisterOpens",
     "older-writer-one-section.orvc",
     Reader::kReadOk,
     120,
     {{"HR_SP", 250, 250}, {"HR_STATUS", 6, 6}, {"HR_HTYP", 3, 3}}},
    {"OtherDescriptionVersionMayLackRegisters",
     "older-description-version.orvc",
     Reader::kReadOk,
     120,
     {{"HR_SP", 250, 250}, {"HR_STATUS", kNone, kNone}}},
    {"RackWithoutSetRegistersKeepsItsOwnType",
     "rack-type-from-absent-set-registers.orvc",
     Reader::kReadOk,
     10,
     {{"HR_RACK", 3, 3}, {"HR_HTYP", 4, 4}}},
    {"LastLineACommentOpens", "ends-with-a-comment.orvc", Reader::kReadOk, 120, {{"HR_STATUS", 6, kNone}}},
};

class CConfigurationFileReaderTest : public ::testing::TestWithParam<TOpenCase>
{
protected:
    // Clearing comes first because the cache outlives a single test. The planted register then
    // tells the two outcomes apart: 77 is still there after a refusal and gone after an opening.
    void SetUp() override
    {
        CR::ClearValues();
        // What the cache held before the file must not survive a successful opening.
        CR::SetReadValue(QStringLiteral("HR_LEFT_OVER"), 77);
    }
    void TearDown() override { CR::ClearValues(); }
};

TEST_P(CConfigurationFileReaderTest, OpensFixtureIntoTheValueCache)
{
    const TOpenCase& row = GetParam();
    Reader::LoadedConfiguration loaded;
    QStringList log;
    const int result =
        Reader::LoadConfiguration(TestSupport::FixturePath(QStringLiteral("config/") + row.fixture),
                                  FileTestModels::Catalogue(), &loaded, &log);
    // Ends the test on a wrong result, so the branch below can rely on the code being the one the
    // row names.
    ASSERT_EQ(result, row.result);
    // The reader has to reach its refusal before it touches the cache. A file refused halfway
    // through would otherwise leave a mixture of old and new values.
    if (result != Reader::kReadOk) {
        EXPECT_EQ(CR::GetValue(QStringLiteral("HR_LEFT_OVER")), 77) << "a refused file changed the cache";
        return;
    }
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_LEFT_OVER")), kNone);
    // This is the firmware of the description picked from the catalogue, which may differ from the
    // number in the file because firmware is matched by tens.
    EXPECT_EQ(loaded.device.GetIdentification().GetFirmwareVersion(), row.firmwareChosen);
    for (const TValue& value : row.values) {
        const QString id = QLatin1String(value.id);
        EXPECT_EQ(CR::GetValue(id), value.current) << value.id;
        EXPECT_EQ(CR::GetReadValue(id), value.read) << value.id;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CConfigurationFileReaderTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct TLastLineCase
{
    const char* name;
    // A QByteArray with an explicit length, since a plain C string would stop at the first zero
    // byte. The ZeroBytes row counts 12 bytes of text and two zeros, hence 14.
    QByteArray text;
    bool cut;
};

void PrintTo(const TLastLineCase& row, std::ostream* out) { *out << row.name; }

// The line end decides about an empty value: "KEY=" followed by it is whole, and "KEY=" as the
// very last bytes counts as cut. A closed section line such as "[B]" is whole even without a line
// end, but "[B" is not.
const TLastLineCase kLastLineCases[] = {
    {"KeyLineWithItsEnd", "[A]\r\nKEY=1\r\n", false},
    {"KeyLineWithoutItsEnd", "[A]\r\nKEY=1", false},
    {"EmptyValueWithItsEnd", "[A]\r\nKEY=\r\n", false},
    {"CutRightAfterTheEqualsSign", "[A]\r\nKEY=", true},
    {"CutInsideTheKey", "[A]\r\nKE", true},
    {"SectionLineWithoutItsEnd", "[A]\r\nKEY=1\r\n[B]", false},
    {"CutInsideASectionLine", "[A]\r\nKEY=1\r\n[B", true},
    {"CommentWithoutItsEnd", "[A]\r\nKEY=1\r\n;note", false},
    {"ZeroBytes", QByteArray("[A]\r\nKEY=1\r\n\0\0", 14), true},
};

class EndsInsideALineTest : public ::testing::TestWithParam<TLastLineCase>
{
};

TEST_P(EndsInsideALineTest, TellsACutLastLineFromAWholeOne)
{
    EXPECT_EQ(Reader::EndsInsideALine(GetParam().text), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(Texts, EndsInsideALineTest, ::testing::ValuesIn(kLastLineCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CConfigurationFileReaderLogTest, EveryValueThatIsNotANumberIsNamedInTheLog)
{
    QStringList log;
    ASSERT_EQ(
        Reader::LoadConfiguration(TestSupport::FixturePath(QStringLiteral("config/value-not-a-number.orvc")),
                                  FileTestModels::Catalogue(), nullptr, &log),
        Reader::kReadOk);
    // Checked before the entries are read by position, because at() must not be given an index
    // beyond the list.
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log.at(0).contains(QStringLiteral("HR_SP")));
    EXPECT_TRUE(log.at(1).contains(QStringLiteral("HR_OFFSET")));
    EXPECT_TRUE(log.at(2).contains(QStringLiteral("HARDWARE TYPE")));
    // This test has no fixture class to tidy up after it, so it empties the shared cache itself.
    CR::ClearValues();
}

// Firmware is compared after dropping the last digit: 129 and 120 both give 12, so 129 finds the
// description 120, and 135 finds 130. For 140 the catalogue has no entry with 14. Hardware 3 finds
// nothing, though firmware 120 exists with hardware 2.
TEST(CConfigurationFileReaderMatchTest, FirmwareComparesByTensAndHardwareExactly)
{
    const SharedList<Device> catalogue = FileTestModels::Catalogue();
    EXPECT_EQ(Reader::MatchDescription(catalogue, 4801, 129, 2)->GetIdentification().GetFirmwareVersion(),
              120);
    EXPECT_EQ(Reader::MatchDescription(catalogue, 4801, 135, 2)->GetIdentification().GetFirmwareVersion(),
              130);
    EXPECT_FALSE(Reader::MatchDescription(catalogue, 4801, 140, 2).has_value());
    EXPECT_FALSE(Reader::MatchDescription(catalogue, 4801, 120, 3).has_value());
    // Identity numbers are 16-bit: 4801 + 65536 names the same model.
    EXPECT_TRUE(Reader::MatchDescription(catalogue, 4801 + 65536, 120, 2).has_value());
    // A missing catalogue is answered with no match, so callers may pass null.
    EXPECT_FALSE(Reader::MatchDescription(nullptr, 4801, 120, 2).has_value());
}

TEST(CConfigurationFileReaderRackTest, SlotSectionsNameTheModulesOfTheRack)
{
    CR::ClearValues();
    Reader::LoadedConfiguration loaded;
    ASSERT_EQ(Reader::LoadConfiguration(TestSupport::FixturePath(QStringLiteral("config/rack-modules.orvc")),
                                        FileTestModels::Catalogue(), &loaded, nullptr),
              Reader::kReadOk);
    ASSERT_TRUE(loaded.moduleModel.has_value());
    EXPECT_EQ(loaded.moduleModel->GetAbout().GetProductName(), QStringLiteral("KR8"));
    // Slot 2 names module 0: no module, but its values are kept; slot 9 lies beyond the 8 slots.
    ASSERT_EQ(loaded.modules.size(), 2U);
    // Modules come in slot order with their real slot number. The empty slot 2 takes no entry, so
    // the second entry is slot 3.
    EXPECT_EQ(loaded.modules.at(0).identifier, 31U);
    EXPECT_EQ(loaded.modules.at(0).version, 12U);
    EXPECT_EQ(loaded.modules.at(0).slotNumber, 1);
    EXPECT_EQ(loaded.modules.at(1).identifier, 32U);
    EXPECT_EQ(loaded.modules.at(1).version, 20U);
    EXPECT_EQ(loaded.modules.at(1).slotNumber, 3);
    EXPECT_EQ(CR::GetReadValue(QStringLiteral("HR_RANGE_EXT_MOD_2")), 6);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_MOD_ID_EXT_MOD_9")), kNone);
    // 65538 is 1 * 65536 + 2, so a hardware type cut to 16 bits would show up here as 2.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), 65538);
    CR::ClearValues();
}
} // namespace
