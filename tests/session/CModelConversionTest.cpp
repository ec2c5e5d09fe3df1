/*
 * Checks how a configuration is carried from one device model to another, or to a newer firmware
 * of the same model. Choose picks a procedure from a list entry and the catalogue, and Apply runs
 * it; the procedures are also called directly here. They work on shared state: the current device
 * in CConfigurationController, the register cache, and a second copy of the description reached
 * through callbacks. Tests therefore set the device first and the register values after it. A
 * successful conversion must switch all of these together, and a failed one must leave them as
 * they were.
 */
#include "session/CModelConversion.h"

#include <tuple>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include "FileTestModels.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "services/IniFile.h"

namespace {
namespace CR = CRegistersLogicController;
namespace MC = CModelConversion;
using FileTestModels::MakeModel;
using FileTestModels::MakeRegister;

constexpr int64_t kNoValue = CR::NoValue;

/// A writable register whose stored value is ten times the shown one.
std::shared_ptr<CRegister> ScaledRegister(const QString& identifier, const QString& defaultValue)
{
    // The numbers in the tables below trace this: a carried value of 1 is stored as 10 by
    // VALUE*10, while a default of 11 is written as 11 and not as 110.
    std::shared_ptr<CRegister> reg = MakeRegister(identifier, true, defaultValue);
    reg->SetVisualFormatting(VisualFormatting(
        TypeConversion(),
        ValueTransformation(nullptr, std::make_shared<Expression>(QStringLiteral("VALUE*10"))),
        std::make_shared<ComplexRepresentation>(), std::make_shared<StringRepresentation>(), AffixAppend()));
    return reg;
}

/// The old model of the table conversions (identifier 10); HR_PASS is its authentication register.
Device OldModel()
{
    // HR_OLD and HR_OLD_RO have no counterpart in the new model. They exist for the tests on
    // values that get lost, one writable and one not.
    return MakeModel(QStringLiteral("KA10"), 10, 100, 1,
                     {MakeRegister(QStringLiteral("HR_A"), true, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_B"), true, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_C"), true, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_TYPE"), true, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_RO"), false, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_PASS"), true, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_OLD"), true, QStringLiteral("0")),
                      MakeRegister(QStringLiteral("HR_OLD_RO"), false, QStringLiteral("0"))});
}

/// The new model (identifier 20): every default differs from the old values; HR_A and HR_RO scale.
Device NewModel()
{
    // The constraints are borrowed from a register made as not writable, so HR_RO has the VALUE*10
    // expression but cannot be set. Its old value 4 must arrive as 4, neither scaled to 40 nor
    // replaced by the default 55.
    std::shared_ptr<CRegister> readOnly = ScaledRegister(QStringLiteral("HR_RO"), QStringLiteral("55"));
    readOnly->SetConstraints(MakeRegister(QStringLiteral("HR_X"), false)->GetConstraints());
    return MakeModel(QStringLiteral("KB20"), 20, 100, 1,
                     {ScaledRegister(QStringLiteral("HR_A"), QStringLiteral("11")),
                      MakeRegister(QStringLiteral("HR_B"), true, QStringLiteral("22")),
                      MakeRegister(QStringLiteral("HR_C"), true, QStringLiteral("33")),
                      MakeRegister(QStringLiteral("HR_TYPE"), true, QStringLiteral("44")), readOnly,
                      MakeRegister(QStringLiteral("HR_X"), true, QStringLiteral("66")),
                      MakeRegister(QStringLiteral("HR_PASS"), true, QStringLiteral("0"))});
}

// The description is passed for two texts of the entry. The identifier stays 0 for a variant of
// the current model and is given when the entry stands for another model.
std::shared_ptr<PAInformation> Entry(const QString& code, const QString& description, const QString& address,
                                     const QString& value, int32_t deviceIdentifier = 0)
{
    return std::make_shared<PAInformation>(code, description, description, address, value,
                                           MakeSharedList<RegisterIdentification>(), MakeSharedStringList(),
                                           deviceIdentifier);
}

// Holds the second description copy and the temporary folder for conversion tables. The current
// device and the cache are static and outlive a test, so they are reset both before and after it.
class CModelConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CR::ClearValues();
        // The callbacks let the conversion read and replace m_mainCopy without knowing the
        // fixture. They capture this, so m_copy must not be used after the fixture is gone.
        m_copy.get = [this] { return m_mainCopy; };
        m_copy.set = [this](const Device& device) { m_mainCopy = device; };
    }
    void TearDown() override
    {
        CR::ClearValues();
        CConfigurationController::ResetState();
    }

    // Sets the current device and the second copy to the same description, the state every
    // conversion test starts from. A failed assertion leaves this helper but not the calling test.
    void UseDevice(const Device& device)
    {
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
        m_mainCopy = device;
    }

    /// The old model current with HR_A 1, HR_B 2, HR_C 3, HR_TYPE 5, HR_RO 4, HR_PASS 1234.
    void UseOldModelWithValues()
    {
        UseDevice(OldModel());
        // HR_OLD and HR_OLD_RO are left out, so a row that needs a value in them has to set it.
        // Each other number is different, which makes a value in the wrong register visible.
        const std::pair<const char*, int64_t> values[] = {{"HR_A", 1},    {"HR_B", 2},  {"HR_C", 3},
                                                          {"HR_TYPE", 5}, {"HR_RO", 4}, {"HR_PASS", 1234}};
        for (const auto& [name, value] : values) {
            CR::SetValue(QLatin1String(name), value);
        }
    }

    IniFile Table(const char* text)
    {
        // The name is made of the old and the new identifier, 10 and 20. Tests that pass the
        // IniFile directly do not depend on it, but Apply finds the table by this name.
        const QString path = m_folder.filePath(QStringLiteral("10_20.ini"));
        QFile file(path);
        // An EXPECT is used because the fatal assertions need a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        // The file has to be closed before IniFile opens it by name, or the text may still sit in
        // the buffer.
        file.close();
        return IniFile(path);
    }

    /// The conversion entry of the new model: no variant register, so every register starts at its default.
    static SharedList<PAInformation> Entries()
    {
        auto entries = MakeSharedList<PAInformation>();
        entries->append(
            Entry(QStringLiteral("KB20"), QStringLiteral("KB20 new"), QString(), QStringLiteral("0"), 20));
        return entries;
    }

    QTemporaryDir m_folder;
    Device m_mainCopy;
    MC::TDescriptionCopy m_copy;
};

uint16_t IdentifierOf(const Device& device) { return device.GetIdentification().GetDeviceIdentifier(); }

TEST(CModelConversionNewestTest, KeepsTheNewestOfEachRunOfOneIdentifier)
{
    auto list = MakeSharedList<Device>();
    // The first three entries form a run of identifier 1 and yield 20. The two entries with
    // version 7 yield the earlier one, which is renamed "first" below to tell them apart. Then 30
    // stands alone, and the last pair yields 65535. That makes four results from eight entries.
    const std::pair<uint16_t, uint16_t> descriptions[] = {{1, 20}, {1, 10}, {1, 15},    {2, 7},
                                                          {2, 7},  {1, 30}, {3, 65535}, {3, 1}};
    for (const auto& [identifier, firmware] : descriptions) {
        list->append(std::make_shared<Device>(
            MakeModel(QStringLiteral("K%1").arg(identifier), identifier, firmware, 1, {})));
    }
    (*list)[3] = std::make_shared<Device>(MakeModel(QStringLiteral("first"), 2, 7, 1, {}));
    const SharedList<Device> newest = MC::SelectNewestDescriptions(list);
    ASSERT_EQ(newest->size(), 4);
    EXPECT_EQ(newest->at(0)->GetIdentification().GetFirmwareVersion(), 20);
    EXPECT_EQ(newest->at(1)->GetAbout().GetProductName(), QStringLiteral("first")); // equal versions
    EXPECT_EQ(newest->at(2)->GetIdentification().GetFirmwareVersion(), 30);    // not adjacent: its own run
    // Taken as a signed 16-bit number, 65535 would be -1 and lose against version 1.
    EXPECT_EQ(newest->at(3)->GetIdentification().GetFirmwareVersion(), 65535); // unsigned comparison
}

TEST_F(CModelConversionTest, VariantDefaultsResetEditedValuesButNotTheAuthentication)
{
    // HR_OFFSET has no default text, HR_HTYP is not writable and has a default that differs from
    // both variants, and HR_PASS has a default that must not be applied.
    UseDevice(MakeModel(QStringLiteral("KX100"), 4801, 120, 2,
                        {MakeRegister(QStringLiteral("HR_SP"), true, QStringLiteral("20")),
                         MakeRegister(QStringLiteral("HR_OFFSET"), true),
                         MakeRegister(QStringLiteral("HR_HTYP"), false, QStringLiteral("2")),
                         MakeRegister(QStringLiteral("HR_PASS"), true, QStringLiteral("9053"))}));
    CR::SetValue(QStringLiteral("HR_SP"), 75);
    CR::SetValue(QStringLiteral("HR_OFFSET"), 3);
    CR::SetValue(QStringLiteral("HR_PASS"), 1111);
    auto variants = MakeSharedList<PAInformation>();
    variants->append(Entry(QStringLiteral("KX100-A"), QStringLiteral("KX100 a"), QStringLiteral("HR_HTYP"),
                           QStringLiteral("4")));
    variants->append(
        Entry(QStringLiteral("KX100-B"), QStringLiteral("KX100 b"), QStringLiteral("HR_HTYP"), QString()));
    MC::TFailure failure;

    // The code is given in lower case while the entry has capitals, so the lookup ignores case.
    // HR_HTYP then takes the entry's 4 and not its own default 2, although the register is not
    // writable for the user.
    ASSERT_EQ(MC::ApplyVariantDefaults(QStringLiteral("kx100-a"), variants, failure), MC::kConversionOk);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 20);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_OFFSET")), 0); // an empty default is 0
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), 4);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_PASS")), 1111);

    ASSERT_EQ(MC::ApplyVariantDefaults(QStringLiteral("KX100-B"), variants, failure), MC::kConversionOk);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), 0); // an empty type value is 0

    // The value is edited again because the earlier calls have reset it to 20. Without this, an
    // unwanted reset by the unknown entry would not be noticed.
    CR::SetValue(QStringLiteral("HR_SP"), 75);
    // An unknown code is not an error: the result is kConversionOk even though nothing happens.
    ASSERT_EQ(MC::ApplyVariantDefaults(QStringLiteral("KX100-Z"), variants, failure), MC::kConversionOk);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 75); // unknown entry: nothing written
}

TEST_F(CModelConversionTest, VariantDefaultsWithABadNumberWriteNothingAndNameIt)
{
    // HR_SP has a good default and stands before the bad one. That it still holds 75 at the end
    // shows that a bad number further down the list prevents the earlier registers from being
    // changed too. The text 1e3 is refused because exponents are not accepted.
    UseDevice(MakeModel(QStringLiteral("KX100"), 4801, 120, 2,
                        {MakeRegister(QStringLiteral("HR_SP"), true, QStringLiteral("20")),
                         MakeRegister(QStringLiteral("HR_LIMIT"), true, QStringLiteral("1e3"))}));
    CR::SetValue(QStringLiteral("HR_SP"), 75);
    auto variants = MakeSharedList<PAInformation>();
    variants->append(
        Entry(QStringLiteral("KX100-A"), QString(), QStringLiteral("HR_HTYP"), QStringLiteral("1")));
    MC::TFailure failure;
    EXPECT_EQ(MC::ApplyVariantDefaults(QStringLiteral("KX100-A"), variants, failure),
              MC::kConversionBadNumber);
    // The failure carries the register and the text exactly as the description has it, so a
    // message can point to the entry at fault.
    EXPECT_EQ(failure.registerId, QStringLiteral("HR_LIMIT"));
    EXPECT_EQ(failure.value, QStringLiteral("1e3"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 75);
}

// A row pairs the text of a conversion table with the values expected after converting the old
// model to the new one.
struct TTableCase
{
    const char* name;
    const char* table;
    // Set after the common values, so an entry here replaces one of them, for example HR_B 2 with
    // no value at all.
    QList<std::pair<const char*, int64_t>> oldValues; // besides UseOldModelWithValues'
    // Names the registers that matter for the row. Others are not compared.
    QList<std::pair<const char*, int64_t>> expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TTableCase& row, std::ostream* os) { *os << row.name; }

// [Unique_ID] names the target register. With HR_A=HR_X the old 1 goes to HR_X unscaled and HR_A
// gets its default 11. A register mapped to itself is translated through its own section: HR_C
// holds 3, and 3=30 gives 30. Unmapped registers are carried by name, so HR_A 1 becomes 10.
// [No_writing] keeps the default, as with HR_B 22, but does not stop a self-mapped priority
// register. Names are compared with case, so hr_c does not divert HR_C.
const TTableCase kTableCases[] = {
    {"NoTableCarriesEveryValueThroughTheReverseTransformation",
     "",
     {},
     {{"HR_A", 10}, {"HR_B", 2}, {"HR_C", 3}, {"HR_TYPE", 5}, {"HR_RO", 4}, {"HR_X", 66}, {"HR_PASS", 1234}}},
    {"MappedToAnotherRegisterGoesThereUntouched",
     "[Unique_ID]\nHR_A=HR_X\n",
     {},
     {{"HR_X", 1}, {"HR_A", 11}, {"HR_B", 2}}},
    {"SelfMappedRegisterReadsItsValueAsKey",
     "[Unique_ID]\nHR_C=HR_C\n[HR_C]\n1=99\n3=30\n",
     {},
     {{"HR_C", 30}, {"HR_A", 10}}},
    {"NegativeEntryIsWidenedToSixtyFourBits",
     "[Unique_ID]\nHR_TYPE=HR_TYPE\n[HR_TYPE]\n5=-2\n",
     {},
     {{"HR_TYPE", -2}}},
    {"PriorityAndNoWritingIsStillConverted",
     "[Unique_ID]\nHR_C=HR_C\n[Priority]\nHR_C=\n[No_writing]\nHR_C=\n[HR_C]\n3=31\n",
     {},
     {{"HR_C", 31}}},
    {"NoWritingKeepsTheNewDefault", "[No_writing]\nHR_B=\n", {}, {{"HR_B", 22}, {"HR_C", 3}}},
    {"PriorityMappedToAnotherRegisterWritesUnderTheMappedOne",
     "[Unique_ID]\nHR_A=HR_X\n[Priority]\nHR_A=\n",
     {},
     {{"HR_X", 1}, {"HR_A", 11}}},
    {"RegisterWithoutValueStaysWithoutOne",
     "[Unique_ID]\nHR_B=HR_B\nHR_C=HR_C\n[HR_B]\n2=20\n[HR_C]\n3=30\n",
     {{"HR_B", kNoValue}},
     {{"HR_B", kNoValue}, {"HR_C", 30}}},
    {"MembershipIsDecidedByExactNames", "[Unique_ID]\nhr_c=HR_X\n", {}, {{"HR_C", 3}, {"HR_X", 66}}},
};

class CModelConversionTableTest : public CModelConversionTest,
                                  public ::testing::WithParamInterface<TTableCase>
{
};

TEST_P(CModelConversionTableTest, ConvertsThroughTheTable)
{
    UseOldModelWithValues();
    // The order matters: these values override the common ones, and both must be in the cache
    // before the conversion reads it.
    for (const auto& [name, value] : GetParam().oldValues) {
        CR::SetValue(QLatin1String(name), value);
    }
    const IniFile table = Table(GetParam().table);
    MC::TFailure failure;
    // On failure the message shows the register and the value, which tells which line of the table
    // was not understood.
    ASSERT_EQ(MC::ConvertRegisters(QStringLiteral("KB20"), Entries(), table, NewModel(), m_copy, failure),
              MC::kConversionOk)
        << failure.registerId.toStdString() << " " << failure.value.toStdString();
    // Both the current device and the second copy must have moved to the new model. One of them
    // left at 10 would mix two descriptions.
    EXPECT_EQ(IdentifierOf(CConfigurationController::GetCurrentDevice()), 20);
    EXPECT_EQ(IdentifierOf(m_mainCopy), 20);
    for (const auto& [name, value] : GetParam().expected) {
        EXPECT_EQ(CR::GetValue(QLatin1String(name)), value) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, CModelConversionTableTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The table must make the conversion fail. registerId and value are what the failure has to name.
struct TFailureCase
{
    const char* name;
    const char* table;
    const char* registerId;
    const char* value;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFailureCase& row, std::ostream* os) { *os << row.name; }

// The value reported depends on what went wrong. HR_C holds 3 and its section has no key 3, so the
// old value 3 is named; for 5=five the key exists and the unusable text is named. In the first row
// HR_A is carried as a priority register before HR_C fails, so there is already something to undo.
const TFailureCase kFailureCases[] = {
    {"ValueWithoutEntry", "[Unique_ID]\nHR_A=HR_X\nHR_C=HR_C\n[Priority]\nHR_A=\n[HR_C]\n1=2\n", "HR_C", "3"},
    {"EntryNotANumber", "[Unique_ID]\nHR_TYPE=HR_TYPE\n[HR_TYPE]\n5=five\n", "HR_TYPE", "five"},
    {"PriorityValueWithoutEntry", "[Unique_ID]\nHR_B=HR_B\n[Priority]\nHR_B=\n", "HR_B", "2"},
};

class CModelConversionFailureTest : public CModelConversionTest,
                                    public ::testing::WithParamInterface<TFailureCase>
{
};

TEST_P(CModelConversionFailureTest, FailureRestoresDeviceCopyAndCacheAndNamesRegisterAndValue)
{
    UseOldModelWithValues();
    // Puts something into the read values as well. Otherwise comparing them at the end would
    // compare two empty sets and prove nothing.
    CR::SetReadValue(QStringLiteral("HR_RO"), 4);
    // Taken after all values are set and before the conversion, so it is the state that a failure
    // must bring back.
    const CR::CacheSnapshot before = CR::TakeSnapshot();
    const IniFile table = Table(GetParam().table);
    MC::TFailure failure;
    EXPECT_EQ(MC::ConvertRegisters(QStringLiteral("KB20"), Entries(), table, NewModel(), m_copy, failure),
              MC::kConversionBadNumber);
    EXPECT_EQ(failure.registerId, QLatin1String(GetParam().registerId));
    EXPECT_EQ(failure.value, QLatin1String(GetParam().value));
    // The conversion has to work with the new description to write its registers, so a failure
    // must put back the description as well as the values, in both places.
    EXPECT_EQ(IdentifierOf(CConfigurationController::GetCurrentDevice()), 10);
    EXPECT_EQ(IdentifierOf(m_mainCopy), 10);
    const CR::CacheSnapshot after = CR::TakeSnapshot();
    EXPECT_EQ(after.currentValues, before.currentValues);
    EXPECT_EQ(after.readValues, before.readValues);
}

INSTANTIATE_TEST_SUITE_P(Tables, CModelConversionFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& row) { return std::string(row.param.name); });

using Reason = MC::TNotCarried::Reason;

// A row lists the old values to set and what the conversion must report as lost. These are not
// failures: each of these conversions succeeds.
struct TNotCarriedCase
{
    const char* name;
    const char* table;
    QList<std::pair<const char*, int64_t>> oldValues; // besides UseOldModelWithValues'
    // What is told: reason, the old register, where the table sends it.
    QList<std::tuple<Reason, const char*, const char*>> told;
};

void PrintTo(const TNotCarriedCase& row, std::ostream* os) { *os << row.name; }

// A loss is reported when a writable register holds a value other than its default and has nowhere
// to go. HR_OLD has the default 0, so 7 is told and 0 is not. A read-only register, one without a
// value and one listed in [No_writing] are passed over. If the table names a target that the new
// model lacks, the report also gives that target, whether or not the register is in [Priority].
const TNotCarriedCase kNotCarriedCases[] = {
    {"ASetValueWithoutARegisterInTheNewModel", "", {{"HR_OLD", 7}}, {{Reason::NoRegister, "HR_OLD", ""}}},
    {"AValueAtItsDefaultLosesNothing", "", {{"HR_OLD", 0}}, {}},
    {"AValueNobodyCanSetLosesNothing", "", {{"HR_OLD_RO", 9}}, {}},
    {"ARegisterWithoutValueLosesNothing", "", {{"HR_OLD", kNoValue}}, {}},
    {"LeftOutByTheTableOnPurpose", "[No_writing]\nHR_OLD=\n", {{"HR_OLD", 7}}, {}},
    {"SentByTheTableToARegisterTheNewModelLacks",
     "[Unique_ID]\nHR_B=HR_GONE\n",
     {},
     {{Reason::MappedToMissing, "HR_B", "HR_GONE"}}},
    {"SentFirstByTheTableToARegisterTheNewModelLacks",
     "[Unique_ID]\nHR_B=HR_GONE\n[Priority]\nHR_B=\n",
     {},
     {{Reason::MappedToMissing, "HR_B", "HR_GONE"}}},
    {"ATableNamingRegistersOfNeitherModelChangesNothingElse",
     "[Unique_ID]\nHR_NOWHERE=HR_B\n[Priority]\nHR_NOWHERE=\n",
     {},
     {}},
};

class CModelConversionNotCarriedTest : public CModelConversionTest,
                                       public ::testing::WithParamInterface<TNotCarriedCase>
{
};

TEST_P(CModelConversionNotCarriedTest, TellsWhatTheNewModelHasNoPlaceFor)
{
    UseOldModelWithValues();
    for (const auto& [name, value] : GetParam().oldValues) {
        CR::SetValue(QLatin1String(name), value);
    }
    const IniFile table = Table(GetParam().table);
    MC::TFailure failure;
    // The list is an optional last argument. The tests above leave it out, and the conversion
    // works the same way without it.
    MC::TNotCarriedList notCarried;
    ASSERT_EQ(MC::ConvertRegisters(QStringLiteral("KB20"), Entries(), table, NewModel(), m_copy, failure,
                                   &notCarried),
              MC::kConversionOk);
    // This has to be a fatal check, because the loop below reads as many entries as the row
    // expects and would run past a shorter list.
    ASSERT_EQ(notCarried.size(), static_cast<size_t>(GetParam().told.size()));
    for (qsizetype i = 0; i < GetParam().told.size(); ++i) {
        const auto& [reason, identifier, target] = GetParam().told.at(i);
        EXPECT_EQ(notCarried.at(static_cast<size_t>(i)).reason, reason);
        EXPECT_EQ(notCarried.at(static_cast<size_t>(i)).identifier, QLatin1String(identifier));
        EXPECT_EQ(notCarried.at(static_cast<size_t>(i)).target, QLatin1String(target));
    }
    // Reporting a loss must not disturb the other registers. No row maps HR_C, so its 3 has to
    // arrive in all of them.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_C")), 3) << "the rest is carried over as before";
}

INSTANTIATE_TEST_SUITE_P(Tables, CModelConversionNotCarriedTest, ::testing::ValuesIn(kNotCarriedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CModelConversionTest, ANewerFirmwareWithoutARegisterTellsTheValueSetThere)
{
    UseDevice(FileTestModels::Controller(120));
    // Three values are set, and the newer model has a register just for HR_SP. HR_OFFSET must be
    // told as lost, while HR_STATUS must not, although it is missing there too.
    CR::SetValue(QStringLiteral("HR_SP"), 75);
    CR::SetValue(QStringLiteral("HR_OFFSET"), 12);
    CR::SetValue(QStringLiteral("HR_STATUS"), 3);
    const Device newer = MakeModel(QStringLiteral("KX100"), 4801, 130, 2,
                                   {MakeRegister(QStringLiteral("HR_SP"), true, QStringLiteral("20")),
                                    MakeRegister(QStringLiteral("HR_HTYP"), false, QStringLiteral("2")),
                                    MakeRegister(QStringLiteral("HR_PASS"), true, QStringLiteral("9053"))});
    MC::TFailure failure;
    MC::TNotCarriedList notCarried;
    // An empty code and an empty variant list are accepted: the conversion keeps the shared values
    // without applying any variant.
    ASSERT_EQ(MC::ConvertToNewFirmware(QString(), MakeSharedList<PAInformation>(), newer, m_copy, failure,
                                       &notCarried),
              MC::kConversionOk);
    ASSERT_EQ(notCarried.size(), 1u);
    EXPECT_EQ(notCarried.front().reason, Reason::NoRegister);
    EXPECT_EQ(notCarried.front().identifier, QStringLiteral("HR_OFFSET"));
    // The lost value is reported as text, so that it can be shown next to the register name.
    EXPECT_EQ(notCarried.front().value, QStringLiteral("12"));
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 75);
}

TEST_F(CModelConversionTest, NewerFirmwareKeepsSharedValuesAndStartsNewRegistersAtDefaults)
{
    UseDevice(FileTestModels::Controller(120));
    CR::SetValue(QStringLiteral("HR_SP"), 75);
    CR::SetValue(QStringLiteral("HR_HTYP"), 1);
    CR::SetValue(QStringLiteral("HR_PASS"), 4321);
    // The defaults differ from the values set above, so each check below can tell a kept value
    // from a default. HR_RAMP is new and has no old value to keep.
    Device newer = MakeModel(QStringLiteral("KX100"), 4801, 130, 2,
                             {MakeRegister(QStringLiteral("HR_SP"), true, QStringLiteral("20")),
                              MakeRegister(QStringLiteral("HR_RAMP"), true, QStringLiteral("9")),
                              MakeRegister(QStringLiteral("HR_HTYP"), false, QStringLiteral("2")),
                              MakeRegister(QStringLiteral("HR_PASS"), true, QStringLiteral("9053"))});
    auto variants = MakeSharedList<PAInformation>();
    // The variant asks for type 3, the newer description defaults to 2 and the device had 1. The
    // three numbers show which source wins in the end.
    variants->append(
        Entry(QStringLiteral("KX100-A"), QString(), QStringLiteral("HR_HTYP"), QStringLiteral("3")));
    MC::TFailure failure;
    // The saved values take precedence over the defaults of the newer description: HR_SP ends at
    // 75 and not 20, and HR_PASS at 4321 and not 9053. Just HR_RAMP, without a saved value, shows
    // its default 9.
    ASSERT_EQ(MC::ConvertToNewFirmware(QStringLiteral("KX100-A"), variants, newer, m_copy, failure),
              MC::kConversionOk);
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetFirmwareVersion(), 130);
    EXPECT_EQ(m_mainCopy.GetIdentification().GetFirmwareVersion(), 130);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_SP")), 75);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_RAMP")), 9);
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_HTYP")), 1); // the saved variant comes back
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_PASS")), 4321);
}

TEST_F(CModelConversionTest, NewerFirmwareWithABadDefaultChangesNothing)
{
    UseDevice(FileTestModels::Controller(120));
    CR::SetValue(QStringLiteral("HR_SP"), 75);
    const CR::CacheSnapshot before = CR::TakeSnapshot();
    // The text x20 is not a number, so the default of the newer description cannot be used. HR_SP
    // is shared by both versions and already has the value 75, yet its bad default still stops the
    // conversion.
    const Device newer = MakeModel(QStringLiteral("KX100"), 4801, 130, 2,
                                   {MakeRegister(QStringLiteral("HR_SP"), true, QStringLiteral("x20"))});
    auto variants = MakeSharedList<PAInformation>();
    variants->append(
        Entry(QStringLiteral("KX100-A"), QString(), QStringLiteral("HR_HTYP"), QStringLiteral("3")));
    MC::TFailure failure;
    EXPECT_EQ(MC::ConvertToNewFirmware(QStringLiteral("KX100-A"), variants, newer, m_copy, failure),
              MC::kConversionBadNumber);
    EXPECT_EQ(failure.registerId, QStringLiteral("HR_SP"));
    EXPECT_EQ(failure.value, QStringLiteral("x20"));
    // The firmware version tells the two descriptions apart, since product and identifier are the
    // same. Both copies must still be at 120.
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetIdentification().GetFirmwareVersion(), 120);
    EXPECT_EQ(m_mainCopy.GetIdentification().GetFirmwareVersion(), 120);
    EXPECT_EQ(CR::TakeSnapshot().currentValues, before.currentValues);
}

// A row gives the text of a list item and the procedure, product and firmware that must be chosen
// for it. In the row with kind None the last two are fillers and are not compared.
struct TChoiceCase
{
    const char* name;
    const char* itemText;
    MC::TChoice::Kind kind;
    const char* product; // of the new description
    uint16_t firmware;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TChoiceCase& row, std::ostream* os) { *os << row.name; }

// The product is taken from the description after the separator and not from the code. KX1000 must
// not be taken for KX100, which it starts with, so whole names are compared. In the last row the
// code mentions KX100 but the description names no known product, so nothing is chosen.
const TChoiceCase kChoiceCases[] = {
    {"SameProductSameFirmware", "KX100-A - KX100 relay", MC::TChoice::Kind::VariantDefaults, "KX100", 120},
    {"SameProductNewerFirmware", "KX100-A - KX100 relay", MC::TChoice::Kind::NewFirmware, "KX100", 130},
    {"LongerProductNameIsAnotherProduct", "KX1000 - KX1000 panel", MC::TChoice::Kind::Table, "KX1000", 5},
    {"ShortProductName", "K7 - K7 mini", MC::TChoice::Kind::Table, "K7", 1},
    {"NothingMatches", "KX100-A - Relay outputs", MC::TChoice::Kind::None, "", 0},
};

class CModelConversionChoiceTest : public ::testing::TestWithParam<TChoiceCase>
{
};

TEST_P(CModelConversionChoiceTest, ChoosesTheProcedureByTheProductTheDescriptionNames)
{
    // The first two rows have the same item text, and the catalogue alone makes the difference:
    // with firmware 130 loaded the choice is the newer firmware, without it the defaults of the
    // current one.
    const bool newerLoaded = GetParam().kind != MC::TChoice::Kind::VariantDefaults;
    auto catalogue = MakeSharedList<Device>();
    catalogue->append(std::make_shared<Device>(FileTestModels::Controller(120)));
    if (newerLoaded) {
        catalogue->append(std::make_shared<Device>(FileTestModels::Controller(130)));
    }
    catalogue->append(std::make_shared<Device>(MakeModel(QStringLiteral("KX1000"), 4802, 5, 1, {})));
    catalogue->append(std::make_shared<Device>(MakeModel(QStringLiteral("K7"), 7, 1, 1, {})));
    const MC::TChoice choice =
        MC::Choose(QLatin1String(GetParam().itemText), FileTestModels::Controller(120), catalogue);
    EXPECT_EQ(choice.kind, GetParam().kind);
    if (GetParam().kind == MC::TChoice::Kind::None) {
        // The description that matched nothing is handed back, so the caller can tell which
        // product was looked for.
        EXPECT_EQ(choice.targetProduct, QStringLiteral("Relay outputs"));
        return;
    }
    ASSERT_TRUE(choice.newDevice);
    EXPECT_EQ(choice.newDevice->GetAbout().GetProductName(), QLatin1String(GetParam().product));
    EXPECT_EQ(choice.newDevice->GetIdentification().GetFirmwareVersion(), GetParam().firmware);
    // The code is the text before the first " -". In "KX100-A - KX100 relay" that is KX100-A,
    // because the hyphen inside the code has no space before it.
    EXPECT_EQ(choice.code, QString::fromLatin1(GetParam().itemText).section(QStringLiteral(" -"), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Items, CModelConversionChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(CModelConversionNewestFirmwareTest, KeepsTheCurrentVariant)
{
    auto catalogue = MakeSharedList<Device>();
    catalogue->append(std::make_shared<Device>(FileTestModels::Controller(120)));
    catalogue->append(std::make_shared<Device>(FileTestModels::Controller(130)));
    // No list item is parsed here. The code goes in ready-made and must come out unchanged, so
    // that the move to firmware 130 stays on the same variant.
    const MC::TChoice choice =
        MC::ChooseNewestFirmware(QStringLiteral("KX100-B"), FileTestModels::Controller(120), catalogue);
    EXPECT_EQ(choice.kind, MC::TChoice::Kind::NewFirmware);
    EXPECT_EQ(choice.code, QStringLiteral("KX100-B"));
    ASSERT_TRUE(choice.newDevice);
    EXPECT_EQ(choice.newDevice->GetIdentification().GetFirmwareVersion(), 130);
}

TEST_F(CModelConversionTest, ApplyReadsTheTableOfThePairFromTheFolder)
{
    UseOldModelWithValues();
    (void)Table("[Unique_ID]\nHR_A=HR_X\n");
    // The choice is filled in by hand, without Choose, and its code stays empty. The table
    // conversion still has to succeed, even with no entry lists given.
    MC::TChoice choice;
    choice.kind = MC::TChoice::Kind::Table;
    choice.newDevice = std::make_shared<Device>(NewModel());
    MC::TFailure failure;
    // Apply gets just the folder and must build the name 10_20.ini from the identifiers of the
    // current and the new device.
    ASSERT_EQ(MC::Apply(choice, nullptr, nullptr, m_folder.path(), m_copy, failure), MC::kConversionOk);
    // HR_X would be 66 by default. The 1 comes from the old HR_A, which proves that the table in
    // the folder was found and used.
    EXPECT_EQ(CR::GetValue(QStringLiteral("HR_X")), 1);
    EXPECT_EQ(MC::ConversionFileName(QStringLiteral("/c"), 512, 528), QStringLiteral("/c/512_528.ini"));
}
} // namespace

// The change-model lists name a variant by its code and its description in the program's language.
TEST(CModelConversionItemTextTest, VariantDescriptionIsTranslated)
{
    // The path is joined from two string literals at compile time, so the macro has to expand to a
    // literal and not to an expression.
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_SHIPPED_DESCRIPTORS "/../strings"));
    const PAInformation variant(QStringLiteral("KC480-R"), QStringLiteral("KC480 relay outputs"), QString(),
                                QString(), QString(), MakeSharedList<RegisterIdentification>(),
                                MakeSharedStringList(), 0);
    // The language is changed after loading and again below without a new load, so ItemText must
    // look up the translation at each call. The code in front stays the same in both languages.
    CConfigurationController::SetLanguage(3);
    EXPECT_EQ(MC::ItemText(variant), QStringLiteral("KC480-R - KC480 à sorties relais"));
    CConfigurationController::SetLanguage(0);
    EXPECT_EQ(MC::ItemText(variant), QStringLiteral("KC480-R - KC480 com saídas a relé"));
    // The translations are static and would change the texts that later tests see. The language is
    // left at 0.
    CTranslationController::ClearTranslations();
}
