// Applying edited values and the send list over a sample description (the KC480 with its default
// values): reading a row's text back, which shown values are changes, validation against the limits,
// and which registers a send writes.
#include "ui/pages/CEditApplication.h"

#include <sys/stat.h>

#include <functional>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>

#include <gtest/gtest.h>

#include "ConfigurationFixture.h"
#include "DescriptionDevice.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/CConversionResult.h"
#include "logic/COptionLists.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CConfigurationController.h"
#include "ui/pages/CSendList.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {

// Keeps the order of the ids, which several cases rely on: the first refused value and the order
// of single writes are both judged against it.
SharedList<RegisterIdentification> List(const QStringList& ids)
{
    auto list = MakeSharedList<RegisterIdentification>();
    for (const QString& id : ids) {
        list->append(std::make_shared<RegisterIdentification>(id));
    }
    return list;
}

QStringList Ids(const SharedList<RegisterIdentification>& list)
{
    QStringList ids;
    // std::as_const keeps the range loop on const iterators, so a shared Qt container is not
    // detached just by being read.
    for (const auto& entry : std::as_const(*list)) {
        ids.append(entry->GetUniqueIdentifier());
    }
    return ids;
}

class CEditApplicationTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        // The validation messages are compared word for word further down, so the language has to
        // be fixed before a test runs.
        UseEnglish();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs against a
        // device that did not load.
        ASSERT_TRUE(UseDevice(QStringLiteral("KC480")));
        // As read from the device: every cached value is the value last read.
        for (const auto& reg : std::as_const(
                 *CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters())) {
            const QString id = reg->GetInformation()->GetUniqueIdentifier();
            // A register without a value gets no read value either; there is nothing the device
            // could have reported for it.
            if (RL::GetValue(id) != RL::NoValue) {
                // With the read value equal to the cached one the online send list starts empty,
                // and whatever a test changes afterwards is the only difference it can find.
                RL::SetReadValue(id, RL::GetValue(id));
            }
        }
    }

    /// What the rows show: the given values, and no value for a register without a row.
    CEditApplication::TShownValue Shown(const QHash<QString, int64_t>& rows)
    {
        // The hash is captured by copy because callers pass a temporary. An id that is not in it
        // yields NoValue, which StoreEditedValues takes as "no row", not as a value to store.
        return [rows](const QString& id) { return rows.value(id, RL::NoValue); };
    }
};

struct TNumberCase
{
    const char* name;
    const char* id;
    const char* text;
    // The raw register value, without a decimal point; NoValue where the text is no number.
    int64_t expected;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TNumberCase& row, std::ostream* os) { *os << row.name; }

// The raw value is the shown number times ten to the power of the register's decimals: "12.5" in
// HR_PB (one decimal) gives 125, "1.5" in HR_IR (two) gives 150. A unit behind the number is
// ignored. An empty text or a lone separator counts as 0, while "abc" gives NoValue, so an emptied
// row and a wrong one stay distinguishable.
const TNumberCase kNumberCases[] = {
    {"WholeNumberOnOneDecimal", "HR_PB", "12", 120},
    {"DecimalOnOneDecimal", "HR_PB", "12.5", 125},
    {"ShownWithSuffix", "HR_PB", "12.0 %", 120},
    {"TwoDecimals", "HR_IR", "1.5", 150},
    {"Plain", "HR_FILTER", "7", 7},
    {"PlainWithSuffix", "HR_FILTER", "7 s", 7},
    {"EmptyIsZero", "HR_FILTER", "", 0},
    {"LoneSeparatorIsZero", "HR_FILTER", ".", 0},
    {"Negative", "HR_OFFSET", "-5", -5},
    {"NotANumber", "HR_FILTER", "abc", RL::NoValue},
};

// Uses WithParamInterface, not TestWithParam, because the fixture already derives from the
// GoogleTest base class and a second copy of it would make the class ambiguous.
class CEditNumberTest : public CEditApplicationTest, public ::testing::WithParamInterface<TNumberCase>
{
};

TEST_P(CEditNumberTest, ReadsARowsTextAsTheRawValue)
{
    // The id is passed along with the text because the decimals belong to the register: a whole
    // "12" becomes 120 in HR_PB, while "7" stays 7 in HR_FILTER.
    EXPECT_EQ(CEditApplication::ValueOfNumberText(QString::fromLatin1(GetParam().id),
                                                  QString::fromUtf8(GetParam().text)),
              GetParam().expected);
}

// The row's name becomes part of the test name, so names in the table must be unique and consist
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Texts, CEditNumberTest, ::testing::ValuesIn(kNumberCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

TEST_F(CEditApplicationTest, TimeTextsAreMinutes)
{
    // Hours times 60 plus minutes: 1 * 60 + 5 = 65. The leading blank of a padded hour must not
    // spoil the reading.
    EXPECT_EQ(CEditApplication::ValueOfTimeText(QStringLiteral(" 1:05")), 65);
    EXPECT_EQ(CEditApplication::ValueOfTimeText(QStringLiteral("00:00")), 0);
    EXPECT_EQ(CEditApplication::ValueOfTimeText(QStringLiteral("12:30")), 750);
    // Unreadable text gives NoValue and not 0, because 0 is what "00:00" legitimately means.
    EXPECT_EQ(CEditApplication::ValueOfTimeText(QStringLiteral("ab")), RL::NoValue);
}

TEST_F(CEditApplicationTest, OptionPositionsAndValuesMapBothWays)
{
    const QString id = QStringLiteral("HR_BAUD");
    const SharedStringList options = RL::GetOptionList(id, false);
    // Checks the pointer before the size, and demands at least two options: with an empty list the
    // loop below would pass without testing anything.
    ASSERT_TRUE(options && options->size() > 1);
    for (int k = 0; k < options->size(); ++k) {
        const int64_t value = CEditApplication::ValueOfOption(id, k);
        EXPECT_NE(value, RL::NoValue);
        // Going from position to value and back must end at the same position, which also fails if
        // two options share one value.
        EXPECT_EQ(CEditApplication::OptionIndexOfValue(id, value), k);
    }
    // The first position behind the list has no value, and a value that no option carries has no
    // position (-1). The two directions report failure differently, so callers must not mix up the
    // checks.
    EXPECT_EQ(CEditApplication::ValueOfOption(id, static_cast<int>(options->size())), RL::NoValue);
    EXPECT_EQ(CEditApplication::OptionIndexOfValue(id, 999), -1);
}

TEST_F(CEditApplicationTest, NoRowAndTheCachedValueAreNoChange)
{
    const auto displayed =
        List({QStringLiteral("HR_FILTER"), QStringLiteral("HR_PB"), QStringLiteral("HR_IR")});
    // HR_PB shows its cached value, HR_IR has no row: nothing changes, also not to 0.
    const auto application = CEditApplication::StoreEditedValues(
        displayed, Shown({{QStringLiteral("HR_FILTER"), RL::GetValue(QStringLiteral("HR_FILTER"))},
                          {QStringLiteral("HR_PB"), RL::GetValue(QStringLiteral("HR_PB"))}}));
    // Two different reasons lead to "unchanged" here: a shown value equal to the cached one, and
    // NoValue for the register without a row.
    EXPECT_FALSE(application.changed);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_IR")), 100);
}

TEST_F(CEditApplicationTest, AValueWithinLimitsIsStored)
{
    const auto application = CEditApplication::StoreEditedValues(
        List({QStringLiteral("HR_FILTER"), QStringLiteral("HR_PB")}),
        Shown({{QStringLiteral("HR_FILTER"), 7}, {QStringLiteral("HR_PB"), 120}}));
    // Both values lie inside their limits. The next test shows values that do not: 25 for
    // HR_FILTER and 6000 for HR_PB.
    EXPECT_TRUE(application.stored);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_FILTER")), 7);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PB")), 120);
}

TEST_F(CEditApplicationTest, OnlyTheFirstRefusedValueIsReportedAndNothingIsStored)
{
    // The list order matters: 300 for HR_IR is acceptable, 25 for HR_FILTER is the first one
    // refused, and 6000 for HR_PB would be refused too but must not be the one reported.
    const auto application = CEditApplication::StoreEditedValues(
        List({QStringLiteral("HR_IR"), QStringLiteral("HR_FILTER"), QStringLiteral("HR_PB")}),
        Shown({{QStringLiteral("HR_IR"), 300},
               {QStringLiteral("HR_FILTER"), 25},
               {QStringLiteral("HR_PB"), 6000}}));
    // "changed" and "stored" are separate answers: the rows differ from the cache, yet nothing was
    // written. A caller that looks only at "changed" would take a refusal for a success.
    EXPECT_TRUE(application.changed);
    EXPECT_FALSE(application.stored);
    EXPECT_EQ(application.validation.mnemonic, QStringLiteral("FILT"));
    EXPECT_EQ(application.validation.message,
              QStringLiteral("The value 25 s of \"Input filter\" (FILT) is outside its limits."));
    // HR_IR keeps its old 100 although its own new value was fine. All candidates are checked
    // before the first is written, so a refusal never leaves a half-applied page.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_IR")), 100);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_FILTER")), 0);
}

TEST_F(CEditApplicationTest, AHiddenRegistersInvalidValueBecomesItsDefault)
{
    // With the on/off control mode the proportional band is not shown.
    RL::SetValue(QStringLiteral("HR_CTRL_MODE"), 1);
    // The precondition of the case: the same 6000 in a register that is shown would be refused,
    // not replaced.
    ASSERT_FALSE(RL::IsDisplayable(QStringLiteral("HR_PB")));
    // The list is input and output at once: ValidateValues puts the replacement into the caller's
    // entry, so it has to be a variable and stay parallel to the list of registers.
    QList<int64_t> values = {6000};
    const auto validation = CEditApplication::ValidateValues(List({QStringLiteral("HR_PB")}), values);
    EXPECT_TRUE(validation.ok);
    // 50 is the raw default of HR_PB, 5.0 with its one decimal. Validation succeeds because the
    // replaced value is the one that counts.
    EXPECT_EQ(values, QList<int64_t>({50}));
}

TEST_F(CEditApplicationTest, AMissingValueIsNamedWithItsOwnText)
{
    // Handed to ValidateValues directly, since StoreEditedValues would read NoValue as a register
    // without a row and skip it.
    QList<int64_t> values = {RL::NoValue};
    const auto validation = CEditApplication::ValidateValues(List({QStringLiteral("HR_FILTER")}), values);
    EXPECT_FALSE(validation.ok);
    // There is no number to quote, so the message differs from the one for a value outside its
    // limits.
    EXPECT_EQ(validation.message, QStringLiteral("\"Input filter\" (FILT) has no value."));
}

TEST_F(CEditApplicationTest, LimitsThatDependOnOtherCandidatesSeeThem)
{
    // The set point may rise above the old high limit when the high limit rises with it.
    const auto application = CEditApplication::StoreEditedValues(
        List({QStringLiteral("HR_SPHL"), QStringLiteral("HR_SP")}),
        Shown({{QStringLiteral("HR_SPHL"), 2000}, {QStringLiteral("HR_SP"), 1500}}));
    // HR_SP must be checked against the candidate 2000 of the same call. Checked against the
    // cached high limit, 1500 would be refused and the user would have to save twice.
    EXPECT_TRUE(application.stored);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), 1500);
}

TEST_F(CEditApplicationTest, ALoadedFileFillsTheFileRegistersComponents)
{
    // A lone line feed gets a carriage return in front of it; the next line makes sure that an
    // existing pair stays as it is and does not grow a second carriage return.
    EXPECT_EQ(CEditApplication::ExpandLineEnds(QByteArray("AB\nCD")), QByteArray("AB\r\nCD"));
    EXPECT_EQ(CEditApplication::ExpandLineEnds(QByteArray("A\r\nB")), QByteArray("A\r\nB"));
    // The folder has a dot in its name as well, so the name must be cut at the last slash and not
    // be derived from a dot.
    EXPECT_EQ(CEditApplication::FileNameOfPath(QStringLiteral("/home/user/certs.d/ca.pem")),
              QStringLiteral("ca.pem"));
}

// The send list.

TEST_F(CEditApplicationTest, ARegisterReadFromTheDeviceAndChangedIsTheOnlyOneSent)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    // The flag false asks for the online list, which holds registers whose cached value differs
    // from the read one. SetUp made them equal, so nothing is due.
    EXPECT_TRUE(CSendList::CollectRegistersToSend(device, false)->isEmpty());
    // SetValue changes the cached value and leaves the read value alone; that difference is what
    // puts the register on the list.
    RL::SetValue(QStringLiteral("HR_FILTER"), 7);
    EXPECT_EQ(Ids(CSendList::CollectRegistersToSend(device, false)),
              QStringList({QStringLiteral("HR_FILTER")}));
}

TEST_F(CEditApplicationTest, AnOfflineConfigurationSendsEveryWritableRegisterButTheAuthentication)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    // With the flag true the read values play no part. SetUp made them all equal to the cached
    // ones, and the list is still filled.
    const QStringList sent = Ids(CSendList::CollectRegistersToSend(device, true));
    const QString authentication = device.GetDeviceRegisters().GetProtectionRegisters().GetAutentication();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const auto information = reg->GetInformation();
        const QString id = information->GetUniqueIdentifier();
        // The expectation is worked out anew for each register: not directly accessed, physical,
        // writable and holding a value. The authentication register is left out only if the device
        // names one; an empty id excludes nothing.
        const bool expected = !information->GetDirectAccess() && information->IsPhysical() &&
                              RL::IsWritable(id) && RL::GetValue(id) != RL::NoValue &&
                              (authentication.isEmpty() || id != authentication);
        EXPECT_EQ(sent.contains(id), expected) << id.toStdString();
    }
    // Two fixed ids back up the loop, which compares one calculation with another and would also
    // pass if both sides were false for every register.
    EXPECT_TRUE(sent.contains(QStringLiteral("HR_FILTER")));
    EXPECT_FALSE(sent.contains(QStringLiteral("HR_ID")));
}

TEST_F(CEditApplicationTest, AnOfflineRegisterWithoutAValueIsNotSent)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    // Takes away the default that otherwise puts HR_FILTER on the offline list, as the test before
    // shows.
    RL::SetValue(QStringLiteral("HR_FILTER"), RL::NoValue);
    EXPECT_FALSE(Ids(CSendList::CollectRegistersToSend(device, true)).contains(QStringLiteral("HR_FILTER")));
}

// A composed register is the display of its components: an edited address or text is sent as the
// components that changed, and the composed register itself never, not even when its cached number
// is out of step with what was read.
TEST_F(CEditApplicationTest, ComposedRegistersAreSentAsTheirChangedComponentsOnly)
{
    // SetUp recorded read values for the KC480. They say nothing about this device, so they are
    // recorded again below.
    ASSERT_TRUE(UseDevice(QStringLiteral("KG100")));
    const Device device = CConfigurationController::GetCurrentDevice();
    // Set before the read values are taken, so this preparation does not itself show up as a
    // change to send.
    RL::SetValue(QStringLiteral("HR_DHCP"), 0);
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        RL::SetReadValue(id, RL::GetValue(id));
    }
    // Writes the address into its components, two octets to a register: HR_IP_1 takes 192.168 and
    // HR_IP_2 takes 1.10, which is 1 * 256 + 10 = 266.
    ASSERT_EQ(RL::SetComposedText(QStringLiteral("VR_IP"), QStringLiteral("192.168.1.10")),
              RL::kConversionOk);
    RL::ComposeValue(QStringLiteral("VR_SERIAL"));
    // Second pass over the registers: from here on the address ending in .10 counts as what the
    // device holds. Without it the components written above would be on the list as changes.
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const QString id = reg->GetInformation()->GetUniqueIdentifier();
        RL::SetReadValue(id, RL::GetValue(id));
    }
    // Puts the composed register's own number out of step while its components still match. The
    // online list has to stay empty, so the number alone must not trigger a write.
    RL::SetValue(QStringLiteral("VR_IP"), 12345);
    EXPECT_TRUE(CSendList::CollectRegistersToSend(device, false)->isEmpty());

    ASSERT_EQ(RL::SetComposedText(QStringLiteral("VR_IP"), QStringLiteral("192.168.1.20")),
              RL::kConversionOk);
    // Only the last octet moved from 10 to 20, so only the register that holds the third and
    // fourth octets differs from what was read.
    EXPECT_EQ(Ids(CSendList::CollectRegistersToSend(device, false)),
              QStringList({QStringLiteral("HR_IP_2")}));
    // The high byte holds the first octet of each pair: 192 is 0xC0 and 168 is 0xA8, then 1 and 20
    // give 0x0114.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_IP_1")), 0xC0A8);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_IP_2")), 0x0114);
    // Offline the unchanged half of the address is sent too, since nothing is compared, but still
    // as components.
    const QStringList offline = Ids(CSendList::CollectRegistersToSend(device, true));
    EXPECT_TRUE(offline.contains(QStringLiteral("HR_IP_1")));
    EXPECT_FALSE(offline.contains(QStringLiteral("VR_IP")));
}

TEST_F(CEditApplicationTest, SingleWritesFollowTheDescriptionsList)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    // The description names HR_ADDR, HR_BAUD and HR_PARITY; only those sent go singly, in its order.
    EXPECT_EQ(CSendList::SingleWriteRegisters(
                  device,
                  List({QStringLiteral("HR_FILTER"), QStringLiteral("HR_BAUD"), QStringLiteral("HR_ADDR")})),
              QStringList({QStringLiteral("HR_ADDR"), QStringLiteral("HR_BAUD")}));
}

TEST_F(CEditApplicationTest, TheCloseConfigurationRegisterDecidesTheReturn)
{
    const Device device = CConfigurationController::GetCurrentDevice();
    const QString closeConfig = device.GetDeviceRegisters().GetCloseConfig();
    // With an empty id the loop below would set a value for no register, and its results would
    // mean nothing.
    ASSERT_FALSE(closeConfig.isEmpty());
    struct
    {
        // NoValue returns true while -1 returns false, so the missing value must be compared with
        // NoValue itself and not be taken for just another negative number.
        int64_t value;
        bool returns;
    } const cases[] = {{0, false}, {1, true}, {RL::NoValue, true}, {-1, false}};
    for (const auto& row : cases) {
        RL::SetValue(closeConfig, row.value);
        // The value is added to the output because all cases run in one test and a failure would
        // otherwise not tell which one it was.
        EXPECT_EQ(CSendList::ReturnsAfterSend(device), row.returns) << row.value;
    }
}

namespace {
struct TSlotCase
{
    const char* name;
    // Filled by position in the table below: whether the read succeeded, whether the slot is a
    // continuation, the configured identifier and version, then the reported identifier and
    // version.
    CSendList::TSlotCheck slot;
    bool passes;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSlotCase& row, std::ostream* os) { *os << row.name; }

// The reported version carries one more digit than the configured one: 125 / 10 = 12 matches, 135
// / 10 = 13 does not. An empty slot reporting 9 matches as well, as 9 / 10 = 0. A continuation
// passes even though its read flag is false, so that flag has to be looked at before a failed read
// is refused.
const TSlotCase kSlotCases[] = {
    {"SameModule", {true, false, 42, 12, 42, 125}, true},
    {"EmptySlotReportsNothing", {true, false, 0, 0, 0, 9}, true},
    {"ContinuationWhateverItReports", {false, true, 42, 12, 7, 999}, true},
    {"OtherVersion", {true, false, 42, 12, 42, 135}, false},
    {"OtherIdentifierSameVersion", {true, false, 42, 12, 43, 120}, false},
    {"BothDiffer", {true, false, 42, 12, 43, 135}, false},
    {"ReadFailed", {false, false, 42, 12, 42, 125}, false},
};

// Needs no device or configuration: the decision depends on the values in the slot check alone.
class CSendListSlotTest : public ::testing::TestWithParam<TSlotCase>
{
};

TEST_P(CSendListSlotTest, ChecksAFittedModuleAgainstTheConfiguredOne)
{
    EXPECT_EQ(CSendList::SlotPasses(GetParam().slot), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(Slots, CSendListSlotTest, ::testing::ValuesIn(kSlotCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

namespace {
class CLoadFileRegisterTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        Device device;
        QString error;
        // The folder macro is a string literal that the compiler joins with the path. The error
        // text is printed on failure, so a broken description tells its reason.
        ASSERT_TRUE(DescriptionDevice::LoadDescription(
            QStringLiteral(ORVALIS_FIXTURES_DIR "/xml7/complete.kdd"), device, &error))
            << error.toStdString();
        // The register functions work on the current device, so it must be set before a test reads
        // or writes a value. No defaults are filled in, which is why an untouched register still
        // reads as NoValue.
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
        // The messages in English, for these cases only: the others expect the tables empty.
        UseEnglish();
    }

    QString WriteFile(const QByteArray& bytes)
    {
        // The same path every time: opening for writing truncates the file, so a second call
        // within a test replaces the earlier bytes.
        const QString path = m_folder.filePath(QStringLiteral("certificate.pem"));
        QFile file(path);
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file object goes out of scope here, which flushes and closes it, so the bytes are on
        // disk before the caller loads the path.
        return path;
    }
};
} // namespace

TEST_F(CLoadFileRegisterTest, StoresTheBytesTwoToARegisterWithExpandedLineEnds)
{
    // The five bytes on disk become six, as the line feed is expanded first; the size in HR_CS
    // below is the expanded one.
    EXPECT_EQ(CEditApplication::LoadFileRegister(QStringLiteral("VR_NAME"), WriteFile(QByteArray("AB\nCD")), 0),
              CEditApplication::kFileLoaded);
    EXPECT_EQ(RL::GetValue(QStringLiteral("VR_NAME")), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CE")), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CS")), 6);
    // First byte high, second byte low: 'A' and 'B' are 0x41 and 0x42, so 65 * 256 + 66 = 16706.
    // The inserted line end fills the next register, 13 * 256 + 10 = 3338, and "CD" gives 17220.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CD_1")), 16706);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CD_2")), 3338);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CD_3")), 17220);

    // Clears the first load, so the values checked next can only come from the second one.
    RL::ClearValues();
    (void)CEditApplication::LoadFileRegister(QStringLiteral("VR_NAME"), WriteFile(QByteArray("abc")), 0);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CD_1")), 24930);
    // An odd number of bytes leaves the last low byte at 0: 'c' alone is 99 * 256 = 25344.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CD_2")), 25344);
}

TEST_F(CLoadFileRegisterTest, AFileNotSmallerThanTheMaximumOnlyClearsTheFileRegister)
{
    // The limit is exclusive: 2048 bytes are refused and 2047 are taken, which is also the number
    // the message names.
    constexpr int kMaxSize = 2048;
    QString message;
    // The content has no line ends, so expanding them does not alter the size and the limit is met
    // exactly.
    EXPECT_EQ(CEditApplication::LoadFileRegister(QStringLiteral("VR_NAME"), WriteFile(QByteArray(kMaxSize, 'x')),
                                                 0, &message),
              CEditApplication::kFileTooLarge);
    // The refusal marks the file register with 0 but leaves HR_CE without a value. An unreadable
    // file, by contrast, changes no register at all.
    EXPECT_EQ(RL::GetValue(QStringLiteral("VR_NAME")), 0);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CE")), RL::NoValue);
    EXPECT_TRUE(message.contains(QStringLiteral("certificate.pem"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("2047"))) << "the largest file it takes: " << message.toStdString();
    EXPECT_EQ(CEditApplication::LoadFileRegister(QStringLiteral("VR_NAME"),
                                                 WriteFile(QByteArray(kMaxSize - 1, 'x')), 0),
              CEditApplication::kFileLoaded);
    EXPECT_EQ(RL::GetValue(QStringLiteral("VR_NAME")), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_CS")), kMaxSize - 1);
}

// A file that cannot be read is no empty file: loaded as one, it would replace the certificate on the
// device with nothing. It changes nothing, and the user is told why; a pipe or a device is no file to
// read (a pipe would hold the window until a writer comes, a device never ends).
namespace {
struct TUnreadableFileCase
{
    const char* name;
    // A function and not a fixed path, because the temporary folder is known only when the test
    // runs and some cases must first create something in it.
    std::function<QString(const QString& folder)> make; // the path handed to the load
    const char* reason;
};
void PrintTo(const TUnreadableFileCase& row, std::ostream* out) { *out << row.name; }
const TUnreadableFileCase kUnreadableFileCases[] = {
    {"Missing", [](const QString& folder) { return folder + QStringLiteral("/gone.pem"); },
     "the file does not exist"},
    {"Folder",
     [](const QString& folder) {
         // A folder that carries a certificate's name: the ending says nothing about whether the
         // path can be read as a file.
         QDir().mkpath(folder + QStringLiteral("/certs.pem"));
         return folder + QStringLiteral("/certs.pem");
     },
     "it is not an ordinary file"},
    {"Pipe",
     [](const QString& folder) {
         const QString path = folder + QStringLiteral("/pipe.pem");
         // No writer ever opens this pipe, so the kind of file must be checked before opening it.
         // If the pipe cannot be created, the empty path makes the test stop at its own assertion.
         return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
     },
     "it is not an ordinary file"},
    {"Device", [](const QString&) { return QStringLiteral("/dev/zero"); }, "it is not an ordinary file"},
};

class CLoadUnreadableFileTest : public CLoadFileRegisterTest,
                                public ::testing::WithParamInterface<TUnreadableFileCase>
{
};
} // namespace

TEST_P(CLoadUnreadableFileTest, ChangesNothingAndTellsWhy)
{
    // Loads a good file first, so there is something that a failed load could destroy.
    ASSERT_EQ(CEditApplication::LoadFileRegister(QStringLiteral("VR_NAME"), WriteFile(QByteArray("AB\nCD")), 0),
              CEditApplication::kFileLoaded);
    // All current values are compared, not just those of the file register, so a stray write to
    // any register is noticed.
    const auto before = RL::TakeSnapshot().currentValues;
    const QString path = GetParam().make(m_folder.path());
    ASSERT_FALSE(path.isEmpty());
    QString message;
    EXPECT_EQ(CEditApplication::LoadFileRegister(QStringLiteral("VR_NAME"), path, 0, &message),
              CEditApplication::kFileUnreadable);
    EXPECT_EQ(RL::TakeSnapshot().currentValues, before) << "the file loaded before stays whole";
    // Here the message names the full path. The two-argument arg() replaces both places in one
    // pass, so a percent sign and digit inside the path would not be taken for a place to fill.
    EXPECT_EQ(message, QStringLiteral("The file %1 cannot be read: %2. Nothing was loaded.")
                           .arg(path, QString::fromUtf8(GetParam().reason)));
}

INSTANTIATE_TEST_SUITE_P(Files, CLoadUnreadableFileTest, ::testing::ValuesIn(kUnreadableFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A decimal-point change on a rack device (the authored KRDP): the device's own registers keep the
// quantities they showed in place of the after-write rules.
namespace {
const QString kDecimalPoint = QStringLiteral("HR_INPUT_DPPO_1");
const QString kSetPoint = QStringLiteral("HR_SP");
const QString kAlarm = QStringLiteral("HR_ALARM");
const QString kOffset = QStringLiteral("HR_OFFSET");
// Its value tells whether the after-write rule ran: the rule leaves the new decimals here,
// otherwise it stays 0.
const QString kRuleMark = QStringLiteral("HR_RULE_MARK");

struct TDecimalPointCase
{
    const char* name;
    // Whether the device keeps its rack. Rescaling needs the rack and the flag below; with either
    // missing the after-write rules run as usual.
    bool rack;
    bool decimalPointChange;
    // Types 0, 1 and 2 rescale in the table below, 9 does not.
    int64_t inputType;
    int64_t oldDecimals;
    int64_t newDecimals;
    int64_t setPoint; ///< raw values before and after; the offset's limits are -500 and 500
    int64_t alarm;
    int64_t offset;
    int64_t setPointAfter;
    int64_t alarmAfter;
    int64_t offsetAfter;
    const char* setPointShown; ///< with the new decimals
    const char* alarmShown;
    int64_t ruleMark; ///< the decimal point's after-write rule copies the value here; 0 when it did not run
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDecimalPointCase& row, std::ostream* os) { *os << row.name; }

// The raw value is multiplied by ten to the power of new minus old decimals: from 1 to 2, 125
// (12.5) becomes 1250 (12.50). Fewer decimals round, 1255 to 126 and -1234 to -123. A result
// outside the limits takes the nearer one: -300 gives -3000 and ends at -1999, 1500 gives 15000
// and ends at 9999, the offset's 3000 ends at 500. With input type 9 nothing is scaled, and the
// rule does not run either.
const TDecimalPointCase kDecimalPointCases[] = {
    {"OneToTwoKeepsTheQuantities", true, true, 0, 1, 2, 125, 500, 40, 1250, 5000, 400, "12.50", "50.00 %", 0},
    {"TwoToOneRoundsToTheFewerDecimals", true, true, 2, 2, 1, 1255, -1234, 450, 126, -123, 45, "12.6",
     "-12.3 %", 0},
    {"ZeroToThree", true, true, 0, 0, 3, 7, -1, 0, 7000, -1000, 0, "7.000", "-1.000 %", 0},
    {"LeavingTheLimitsTakesTheViolatedLimit", true, true, 1, 1, 2, -300, 1500, 300, -1999, 9999, 500,
     "-19.99", "99.99 %", 0},
    {"UnscaledInputTypeKeepsTheRawValues", true, true, 9, 1, 2, 125, 500, 40, 125, 500, 40, "1.25", "5.00 %",
     0},
    {"WithoutARackTheRuleRuns", false, true, 0, 1, 2, 125, 500, 40, 125, 500, 40, "1.25", "5.00 %", 2},
    {"WithoutTheFlagTheRuleRuns", true, false, 0, 1, 2, 125, 500, 40, 125, 500, 40, "1.25", "5.00 %", 2},
};

class CDecimalPointRescaleTest : public ConfigurationFixture
{
protected:
    void SetUp() override
    {
        ConfigurationFixture::SetUp();
        QString error;
        ASSERT_TRUE(DescriptionDevice::LoadDescription(
            QStringLiteral(ORVALIS_FIXTURES_DIR "/decimalpoint/KRDP.kdd"), m_device, &error))
            << error.toStdString();
        // Without this check a description that lost its rack would let the cases fail later with
        // misleading values.
        ASSERT_TRUE(m_device.HasRack());
    }

    /// The description made the current device, without its rack when rack is false, with its defaults.
    void UseRack(bool rack)
    {
        // The rackless device shares identification, registers and rules with the loaded one; the
        // rack dimensions and module data are left empty, so a differing result can only come from
        // the missing rack.
        const Device device =
            rack ? m_device
                 : Device(m_device.GetIdentification(), m_device.GetAbout(), m_device.GetDefaultPassword(),
                          QString(), m_device.GetDeviceRegisters(), m_device.GetCommunication(),
                          m_device.GetAfterReadRule(), RackDimensions(), LocalModulesList(),
                          RegisterBlockArrays(), CompatibleModules(), ModuleChannels(), RegisterFields(),
                          MakeSharedStringList());
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(device), CConfigurationController::kConfigOk);
        // The defaults are the starting point of the tests without a table: decimal point 1, set
        // point 125, alarm 500 and offset 40.
        FillDefaults(device);
    }

    /// The decimal point's option row shows another choice.
    static CEditApplication::TApplication ChooseDecimals(int64_t decimals, bool decimalPointChange = true)
    {
        // Only the decimal point is in the list and has a shown value, so a change in another
        // register comes from rescaling or a rule and not from an edited row.
        return CEditApplication::StoreEditedValues(
            List({kDecimalPoint}),
            [decimals](const QString& id) { return id == kDecimalPoint ? decimals : RL::NoValue; },
            decimalPointChange);
    }

    // Stays as loaded, with its rack; UseRack derives the current device from it.
    Device m_device;
};

class CDecimalPointCaseTest : public CDecimalPointRescaleTest,
                              public ::testing::WithParamInterface<TDecimalPointCase>
{
};

TEST_P(CDecimalPointCaseTest, RescalesTheDevicesOwnRegistersInPlaceOfTheRules)
{
    const TDecimalPointCase& row = GetParam();
    UseRack(row.rack);
    // The input type and old decimals are set directly, not as an edit. That does not run the
    // after-write rule, so the rule mark is still 0 when the choice is made.
    RL::SetValue(QStringLiteral("HR_AI_TYPE"), row.inputType);
    RL::SetValue(kDecimalPoint, row.oldDecimals);
    RL::SetValue(kSetPoint, row.setPoint);
    RL::SetValue(kAlarm, row.alarm);
    RL::SetValue(kOffset, row.offset);

    const auto application = ChooseDecimals(row.newDecimals, row.decimalPointChange);
    ASSERT_TRUE(application.stored);
    EXPECT_EQ(RL::GetValue(kDecimalPoint), row.newDecimals);
    EXPECT_EQ(RL::GetValue(kSetPoint), row.setPointAfter);
    EXPECT_EQ(RL::GetValue(kAlarm), row.alarmAfter);
    EXPECT_EQ(RL::GetValue(kOffset), row.offsetAfter);
    // The text is formatted with the new decimals, so it shows whether the quantity survived: 1250
    // reads "12.50", while an unscaled 125 would read "1.25".
    EXPECT_EQ(RL::GetDisplayText(kSetPoint, false, false), QString::fromUtf8(row.setPointShown));
    EXPECT_EQ(RL::GetDisplayText(kAlarm, false, false), QString::fromUtf8(row.alarmShown));
    EXPECT_EQ(RL::GetValue(kRuleMark), row.ruleMark);
    // Decimals of their own, options and the modules' registers are never rescaled.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HYST")), 15);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_OUT_MODE")), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_AI_TYPE")), row.inputType);
    // The module's register is checked only with the rack, as the rackless device has no modules.
    if (row.rack) {
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_MOD_SP_EXT_MOD_1")), 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, CDecimalPointCaseTest, ::testing::ValuesIn(kDecimalPointCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace

TEST_F(CDecimalPointRescaleTest, ARegisterWithoutAValueIsNotGivenOne)
{
    UseRack(true);
    RL::SetValue(kSetPoint, RL::NoValue);
    ASSERT_TRUE(ChooseDecimals(2).stored);
    // NoValue is a marker and not a quantity; scaled like a number it would turn into a value that
    // could be sent.
    EXPECT_EQ(RL::GetValue(kSetPoint), RL::NoValue);
    // Shows that rescaling did take place and passed over the set point only: 500 * 10 = 5000.
    EXPECT_EQ(RL::GetValue(kAlarm), 5000);
}

TEST_F(CDecimalPointRescaleTest, WithoutTheOldDecimalsNothingIsRescaled)
{
    UseRack(true);
    // The factor comes from the difference between old and new decimals, so without the old ones
    // there is none to apply.
    RL::SetValue(kDecimalPoint, RL::NoValue);
    ASSERT_TRUE(ChooseDecimals(2).stored);
    EXPECT_EQ(RL::GetValue(kDecimalPoint), 2);
    EXPECT_EQ(RL::GetValue(kSetPoint), 125);
    EXPECT_EQ(RL::GetValue(kOffset), 40);
    // Being unable to rescale does not bring the after-write rules back: the choice is stored as
    // 2, yet the mark stays 0.
    EXPECT_EQ(RL::GetValue(kRuleMark), 0);
}

TEST_F(CDecimalPointRescaleTest, ARefusedChoiceRescalesNothing)
{
    UseRack(true);
    // Four decimals are not accepted for this register. The refusal must come before any
    // rescaling, or the set point would no longer fit the decimal point that stays at 1.
    const auto application = ChooseDecimals(4);
    EXPECT_FALSE(application.stored);
    EXPECT_EQ(RL::GetValue(kDecimalPoint), 1);
    EXPECT_EQ(RL::GetValue(kSetPoint), 125);
}
