// The batch send's decisions that no wire needs: which identification is the configured device, and
// the address each mode gives a long run of devices (the run of 256 devices a line cannot hold is
// played against a side that answers at once; the device operations are tested on the wire by the
// configuration screen's batch tests).
#include "session/CBatchSend.h"

#include <gtest/gtest.h>

namespace {
using End = CBatchSend::End;

struct TIdentityCase
{
    const char* name;
    int16_t productCode;
    int16_t deviceType;
    uint16_t firmware;
    std::optional<int> identifierRegister;
    bool configured; // against identifier 480, firmware 112
};

void PrintTo(const TIdentityCase& row, std::ostream* out) { *out << row.name; }

const TIdentityCase kIdentityCases[] = {
    {"SameModelAndFirmware", 17, 480, 112, std::nullopt, true},
    {"SameFirmwareTens", 17, 480, 119, std::nullopt, true},
    {"OtherFirmwareTens", 17, 480, 120, std::nullopt, false},
    {"OtherModel", 17, 910, 112, std::nullopt, false},
    {"WalkCodeTakesTheRegister", 1200, 5, 112, 480, true},
    {"WalkCodeRegisterOfAnotherModel", 1200, 480, 112, 481, false},
    {"WalkCodeRegisterNotRead", 1200, 480, 112, std::nullopt, true},
    {"FixedCodeIsEighty", 1500, 480, 112, std::nullopt, false},
};

class CBatchSendIdentityTest : public ::testing::TestWithParam<TIdentityCase>
{
};

TEST_P(CBatchSendIdentityTest, ComparesTheIdentificationWithTheConfiguration)
{
    const TIdentityCase& row = GetParam();
    TInfoIndentification info;
    info.ProductCode = row.productCode;
    info.DeviceType = row.deviceType;
    info.FirmwareNumber = row.firmware;
    const CBatchSend::TConfigured configured{480, 112, false};
    EXPECT_EQ(CBatchSend::IsConfiguredDevice(configured,
                                             CBatchSend::DeviceIdentifierOf(info, row.identifierRegister),
                                             info.FirmwareNumber),
              row.configured);
}

INSTANTIATE_TEST_SUITE_P(Identifications, CBatchSendIdentityTest, ::testing::ValuesIn(kIdentityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CBatchSendPasswordTest, ThePasswordHasFourDigitsAtLeast)
{
    EXPECT_EQ(CBatchSend::PasswordText(42), QStringLiteral("0042"));
    EXPECT_EQ(CBatchSend::PasswordText(12345), QStringLiteral("12345"));
}

/// Every device is the configured one, answers at once and takes every write; records the addresses.
class TRecordingSide : public CBatchSend::TSide
{
public:
    std::optional<TInfoIndentification> Identify() override
    {
        TInfoIndentification info;
        info.DeviceType = 480;
        info.FirmwareNumber = 112;
        return info;
    }
    std::optional<int> ReadDeviceIdentifierRegister() override { return std::nullopt; }
    std::optional<int16_t> ReadPasswordRegister() override { return 1234; }
    void Pause(int) override {}
    void Start() override {}
    void TakeValues() override {}
    std::optional<QString> AskAddress(int) override { return std::nullopt; }
    CBatchSend::PasswordAnswer AskPassword(const QString&) override
    {
        return CBatchSend::PasswordAnswer::Cancel;
    }
    bool BeginWrite(int address, const QString&) override
    {
        begun.append(address);
        return true;
    }
    int OpenSessions() override { return 0; }
    bool WriteConfiguration() override { return true; }
    std::optional<int> ConfiguredBusAddress() override { return configuredAddress; }
    int WriteBusAddress(int address) override
    {
        written.append(address);
        return addressResult;
    }
    void CloseSessions(std::optional<int> busAddress) override { closedAt.append(busAddress); }
    void EndWrite() override {}
    void CountWritten(bool) override {}
    void ShowMessage(int textNumber) override { messages.append(textNumber); }
    void ShowResultCode(int) override {}
    bool WaitForNextDevice() override
    {
        ++asked;
        return ++devices < maxDevices;
    }
    void Finish() override {}

    QList<int> begun;
    QList<int> written;
    QList<std::optional<int>> closedAt;
    QList<int> messages;
    std::optional<int> configuredAddress;
    int addressResult = 0;
    int asked = 0; // between-devices dialogs shown
    int devices = 0;
    int maxDevices = 1000;
};

CBatchSend::TArguments Arguments(int mode, const QList<uint8_t>& addresses = {})
{
    CBatchSend::TArguments arguments;
    arguments.mode = mode;
    arguments.validatePassword = true;
    arguments.password = QStringLiteral("1234");
    arguments.addresses = addresses;
    return arguments;
}

// After the device that got the last address nothing is left to send: no device is asked for.
TEST(CBatchSendAddressTest, IncrementingEndsAfterTheTwoHundredFiftyFifthDevice)
{
    TRecordingSide side;
    CBatchSend batch(Arguments(CBatchSend::kModeAutoSet), {480, 112, false}, side);
    EXPECT_EQ(batch.Run(), End::AddressesUsedUp);
    ASSERT_EQ(side.written.size(), 255);
    EXPECT_EQ(side.written.first(), 1);
    EXPECT_EQ(side.written.last(), 255);
    EXPECT_EQ(batch.DevicesWritten(), 255);
    EXPECT_EQ(side.asked, 254);
    EXPECT_EQ(side.messages, QList<int>({CBatchSend::kTextAddressesGiven}));
}

TEST(CBatchSendAddressTest, AListEndsAfterItsLastDeviceWithoutAskingForAnother)
{
    TRecordingSide side;
    CBatchSend batch(Arguments(CBatchSend::kModeRange, {5, 7}), {480, 112, false}, side);
    EXPECT_EQ(batch.Run(), End::AddressesUsedUp);
    EXPECT_EQ(side.written, QList<int>({5, 7}));
    EXPECT_EQ(side.asked, 1);
    EXPECT_EQ(side.messages, QList<int>({CBatchSend::kTextAddressesGiven}));
}

TEST(CBatchSendAddressTest, AFixedAddressGoesToEveryDeviceAndAddressZeroEndsAtOnce)
{
    TRecordingSide side;
    side.maxDevices = 3;
    CBatchSend fixed(Arguments(CBatchSend::kModeAddress, {17}), {480, 112, false}, side);
    EXPECT_EQ(fixed.Run(), End::NextCancelled);
    EXPECT_EQ(side.written, QList<int>({17, 17, 17}));

    TRecordingSide zero;
    CBatchSend none(Arguments(CBatchSend::kModeAddress, {0}), {480, 112, false}, zero);
    EXPECT_EQ(none.Run(), End::AddressOutOfRange);
    EXPECT_TRUE(zero.begun.isEmpty());
}

struct TClosingCase
{
    const char* name;
    int mode;
    std::optional<int> configuredAddress; // the configuration's own bus address
    int addressResult;                    // of the write of the address
    QList<int> written;                   // the addresses written
    std::optional<int> closedAt;
};

void PrintTo(const TClosingCase& row, std::ostream* out) { *out << row.name; }

const TClosingCase kClosingCases[] = {
    {"NewAddressTaken", CBatchSend::kModeAddress, 7, 0, {17}, 17},
    // Its reply may have been lost with the address taken: the end is looked for there first.
    {"NewAddressNotAnswered", CBatchSend::kModeAddress, 7, 2, {17}, 17},
    {"ConfiguredAddressWithoutAddressMode", CBatchSend::kModeNoAddress, 7, 0, {7}, 7},
    {"NoAddressAnywhere", CBatchSend::kModeNoAddress, std::nullopt, 0, {}, std::nullopt},
};

class CBatchSendClosingTest : public ::testing::TestWithParam<TClosingCase>
{
};

// A device that took its new address answers only there: its sessions end at it.
TEST_P(CBatchSendClosingTest, TheSessionsEndWhereTheDeviceAnswersAfterTheAddressWrite)
{
    const TClosingCase& row = GetParam();
    TRecordingSide side;
    side.maxDevices = 1;
    side.addressResult = row.addressResult;
    side.configuredAddress = row.configuredAddress;
    CBatchSend batch(Arguments(row.mode, {17}), {480, 112, false}, side);
    EXPECT_EQ(batch.Run(), End::NextCancelled);
    EXPECT_EQ(side.written, row.written);
    EXPECT_EQ(side.closedAt, QList<std::optional<int>>({row.closedAt}));
}

INSTANTIATE_TEST_SUITE_P(AddressWrites, CBatchSendClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
