// The device password check of opening a device: the countries where it applies, the decision on a
// password read, and reading it from the simulated device.

#include "session/CDevicePassword.h"

#include <gtest/gtest.h>

#include "ServedDevice.h"

using namespace ServedDescription;
using CDevicePassword::TStep;

namespace {
// Each row is checked twice, once with the code passed in and once through the country provider,
// so both overloads must agree on it.
struct TCountryCase
{
    // Becomes the suffix of the test name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    const char* code;
    bool applies;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TCountryCase& row, std::ostream* os) { *os << row.name; }

// The last two rows fix the edges: an empty code, as when no country is known, applies no rules,
// and the match is case-sensitive, so "pt" fails where "PT" passes.
const TCountryCase kCountryCases[] = {
    {"Portugal", "PT", true},      {"UnitedKingdom", "GB", true}, {"Albania", "AL", true},
    {"Jersey", "JE", true},        {"Kosovo", "XK", true},        {"Brazil", "BR", false},
    {"UnitedStates", "US", false}, {"Unknown", "", false},        {"LowerCase", "pt", false},
};

class PasswordCountryTest : public ::testing::TestWithParam<TCountryCase>
{
protected:
    // The provider is static state that outlives the test, so it is emptied here; otherwise the
    // last row's country would leak into later tests.
    void TearDown() override { CDevicePassword::SetCountryProvider({}); }
};

TEST_P(PasswordCountryTest, RulesApplyInTheListedCountriesOnly)
{
    EXPECT_EQ(CDevicePassword::IsPasswordRuleCountry(QString::fromLatin1(GetParam().code)),
              GetParam().applies);
    const QString code = QString::fromLatin1(GetParam().code);
    // The lambda holds its own copy of the code, so the provider stays valid after the test body
    // ends and until TearDown replaces it.
    CDevicePassword::SetCountryProvider([code] { return code; });
    EXPECT_EQ(CDevicePassword::IsPasswordRuleCountry(), GetParam().applies);
}

INSTANTIATE_TEST_SUITE_P(Countries, PasswordCountryTest, ::testing::ValuesIn(kCountryCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PasswordCountryDefaultTest, TheSystemCountryIsATwoLetterCodeOrNothing)
{
    // With no provider set the answer depends on the machine running the test, so only its shape
    // is checked: empty or two characters.
    CDevicePassword::SetCountryProvider({});
    const QString country = CDevicePassword::UserCountry();
    EXPECT_TRUE(country.isEmpty() || country.size() == 2) << country.toStdString();
}

// One password read from the device, set against the stored password and the description's
// default, with the expected decision.
struct TDecideCase
{
    const char* name;
    int16_t device;
    const char* stored;
    const char* defaultPassword;
    TStep step;
    bool known;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TDecideCase& row, std::ostream* os) { *os << row.name; }

// A stored "815" does not match device value 815, because that value is written as "0815" and the
// comparison is by text. 1234 is stored and matches, yet still gives ChangeRequired, so the
// password rules outrank a match. The last two rows differ only in the default: 0 equals "0000"
// and is known, while "none" can't equal it, so known stays false.
const TDecideCase kDecideCases[] = {
    {"StoredPassword", 4711, "4711", "0000", TStep::Accepted, false},
    {"AnotherPassword", 4711, "5820", "0000", TStep::Ask, false},
    {"LeadingZerosStoredWithout", 815, "815", "0000", TStep::Ask, false},
    {"BreaksARuleEvenWhenStored", 1234, "1234", "0000", TStep::ChangeRequired, false},
    {"DefaultEverywhere", 0, "0000", "0000", TStep::ChangeRequired, true},
    {"DefaultNotNumeric", 0, "0000", "none", TStep::ChangeRequired, false},
};

class PasswordDecisionTest : public ::testing::TestWithParam<TDecideCase>
{
protected:
    // Each row starts from reset configuration with a new in-memory store, so a password set by
    // one row can't decide the next.
    void SetUp() override
    {
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
    }
};

TEST_P(PasswordDecisionTest, DecidesWhatTheUserMustDo)
{
    CConfigurationController::SetPassword(QString::fromLatin1(GetParam().stored));
    Device device;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KC480.kdd")), device, &error));
    // The default password is passed to the constructor, so the shipped device is rebuilt from its
    // own parts with the row's default in place of its own.
    const Device withDefault(device.GetIdentification(), device.GetAbout(),
                             QString::fromLatin1(GetParam().defaultPassword), QString(),
                             device.GetDeviceRegisters(), device.GetCommunication(),
                             device.GetAfterReadRule(), device.GetRackDimensions(), device.GetLocalModules(),
                             device.GetRegisterBlockArrays(), CompatibleModules(), device.GetModuleChannels(),
                             device.GetRegisterFields(), device.GetSingleWriteList());
    const CDevicePassword::TCheck check = CDevicePassword::Decide(GetParam().device, withDefault);
    EXPECT_EQ(check.step, GetParam().step);
    EXPECT_EQ(check.known, GetParam().known);
    // The precision of four pads with zeros: 815 becomes "0815" and 0 becomes "0000".
    EXPECT_EQ(check.devicePassword, QString::asprintf("%.04d", GetParam().device));
}

INSTANTIATE_TEST_SUITE_P(Passwords, PasswordDecisionTest, ::testing::ValuesIn(kDecideCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Typed text is compared as a number, unlike the stored password in the decision table, where
// "815" does not match "0815".
TEST(PasswordEntryTest, ATypedNumberMatchesWithOrWithoutLeadingZeros)
{
    EXPECT_TRUE(CDevicePassword::IsTypedPassword(QStringLiteral("815"), QStringLiteral("0815")));
    EXPECT_TRUE(CDevicePassword::IsTypedPassword(QStringLiteral("0815"), QStringLiteral("0815")));
    EXPECT_FALSE(CDevicePassword::IsTypedPassword(QStringLiteral("816"), QStringLiteral("0815")));
    EXPECT_FALSE(CDevicePassword::IsTypedPassword(QStringLiteral("abc"), QStringLiteral("0815")));
    // Empty text must be turned down explicitly: converting it to a number yields 0, which would
    // otherwise match "0000".
    EXPECT_FALSE(CDevicePassword::IsTypedPassword(QString(), QStringLiteral("0000")));
}

class PasswordReadTest : public ::testing::TestWithParam<SimLink::Medium>
{
};

// The simulator is started with password 4711 while 5820 is stored, so Ask together with "4711"
// shows that the value came from the device and not from the store.
TEST_P(PasswordReadTest, ThePasswordIsReadFromTheDevice)
{
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KC480.kdd")), GetParam(), {}, 4711));
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(served.description),
              CConfigurationController::kConfigOk);
    CConfigurationController::SetPassword(QStringLiteral("5820"));
    const CDevicePassword::TCheck check = CDevicePassword::CheckDevice(served.description);
    EXPECT_EQ(check.step, TStep::Ask);
    EXPECT_EQ(check.devicePassword, QStringLiteral("4711"));
}

TEST_P(PasswordReadTest, AnUnreadablePasswordIsAFailedReadNotFourZeros)
{
    ServedDevice served;
    ASSERT_TRUE(served.Start(Shipped(QStringLiteral("KC480.kdd")), GetParam(), {}, 4711));
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(served.description),
              CConfigurationController::kConfigOk);
    SimFaultPlan fault;
    fault.kind = SimFault::Exception;
    served.simulator.SetFault(fault);
    // A failed read leaves the password empty. Were it reported as 0 it would read "0000", which
    // the decision table turns into ChangeRequired instead of ReadFailed.
    const CDevicePassword::TCheck check = CDevicePassword::CheckDevice(served.description);
    EXPECT_EQ(check.step, TStep::ReadFailed);
    EXPECT_TRUE(check.devicePassword.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Media, PasswordReadTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::ModbusTcp),
                         [](const auto& row) { return MediumName(row.param); });
} // namespace
