// Identification and description matching: the description map's order, the matching rule with its
// tie-break, and the special identifications against the simulated device on a pseudo-terminal and
// over Modbus TCP.

#include "ui/scan/CDescriptionMatching.h"

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "SimLink.h"
#include "comm/CCommunicationController.h"
#include "logic/CRegisterLookup.h"
#include "services/CConfigurationController.h"
#include "services/MemoryPasswordStore.h"

namespace CC = CCommunicationController;
namespace DM = CDescriptionMatching;

namespace {
// These tests check matching in two layers. The rule tests build Device objects in memory and call
// the map and matching functions directly, while the fixture tests run an identification against
// DeviceSimulator through a SimLink and then look at the outcome, the device type and the idle
// flag. A fixture test fills a RegisterMap, passes it to Start and then calls Identify, in that
// order, because Start creates the link and stores the connection parameters. Those parameters are
// kept in CConfigurationController, which the tests share, so Start resets it first.
constexpr int kReplyTimeoutMs = 1000;
constexpr uint16_t kIdAddress = 0;
constexpr uint16_t kFirmwareAddress = 1;

// One text serves as both unique identifier and mnemonic, so a test names a register once and can
// use that name wherever a description refers to it.
std::shared_ptr<CRegister> Physical(const QString& identifier, uint16_t address)
{
    auto information = std::make_shared<PhysicalInformation>();
    information->SetUniqueIdentifier(identifier);
    information->SetAddress(address);
    information->SetMnemonic(identifier);
    auto reg = std::make_shared<PhysicalRegister>();
    reg->SetInformation(information);
    return reg;
}

/// A description with its identification registers at addresses 0 and 1.
std::shared_ptr<Device> Description(uint16_t identifier, uint16_t firmware, const QString& key,
                                    const QString& product = QStringLiteral("M"))
{
    auto registers = MakeSharedList<CRegister>();
    const QString firmwareRegister = key + QStringLiteral("_FW");
    // The order matters to later tests: they reach the identifier register as at(0) and the
    // firmware register as at(1) when they move one to another address.
    registers->append(Physical(key, kIdAddress));
    registers->append(Physical(firmwareRegister, kFirmwareAddress));
    auto protocols = MakeSharedList<ProtocolParameters>();
    protocols->append(std::make_shared<ModbusRTUParameters>(3, 6, 16, true, false));
    // The key goes in as the name of the device-identifier register, and it is this name that
    // orders the description map. With key HR_ID the firmware register is named HR_ID_FW.
    const DeviceRegisters deviceRegisters(
        registers, IdentificationRegisters(key, firmwareRegister, QString()), CommunicationRegisters(),
        ProtectionRegisters(), OpenSessionRegisters(), QString());
    // The identifier, firmware and product name vary between tests; the other arguments are fixed
    // or empty fillers that the expectations do not depend on.
    return std::make_shared<Device>(
        DeviceIdentification(identifier, 1, 1, firmware, 0, QString(), QString(), QString(), QString(),
                             QString(), QString()),
        About(product, product, QString(), QString(), QString(), QString(), QString(), false, QString()),
        QStringLiteral("0000"), QString(), deviceRegisters,
        Communication(MakeSharedList<SerialConfiguration>(), protocols, MakeSharedList<SupportedCommand>()),
        AfterReadRule(), RackDimensions(), LocalModulesList(), RegisterBlockArrays(), CompatibleModules(),
        ModuleChannels(), RegisterFields(), MakeSharedStringList());
}

// Keeps the order of the arguments, which stands for catalogue order in the tests of equal keys.
SharedList<Device> List(std::initializer_list<std::shared_ptr<Device>> devices)
{
    auto list = MakeSharedList<Device>();
    for (const auto& device : devices) {
        list->append(device);
    }
    return list;
}

// Walks the map in its own order, so comparing the joined names checks the sorting and the order
// among equal keys in one step.
QStringList Products(const DM::DescriptionMap& map)
{
    QStringList products;
    for (const auto& [key, device] : map) {
        products.append(device->GetAbout().GetProductName());
    }
    return products;
}

TEST(DescriptionMapTest, OrdersByKeyCodeUnitsAndKeepsListOrderAmongEqualKeys)
{
    // The list is deliberately out of key order. HR_ADDR comes first because A (65) is below I
    // (73), and the two HR_ID entries must stay as first, second. The accented letter is code unit
    // 201, so it follows I, though a locale-aware sort would put it near E.
    const DM::DescriptionMap map = DM::BuildDescriptionMap(
        List({Description(1, 10, QStringLiteral("hr_id"), QStringLiteral("lower")),
              Description(2, 10, QStringLiteral("HR_ID"), QStringLiteral("first")),
              Description(3, 10, QStringLiteral("HR_ADDR"), QStringLiteral("addr")),
              Description(4, 10, QStringLiteral("HR_ID"), QStringLiteral("second")),
              Description(5, 10, QStringLiteral("HR_\u00c9"), QStringLiteral("accent"))}));
    // Code units, no locale: "HR_\u00c9" after "HR_ID", every upper-case "H" before a lower-case "h".
    EXPECT_EQ(Products(map).join(u','), QStringLiteral("addr,first,second,accent,lower"));
    // An empty list and a null list both give an empty map, so a caller need not check for a
    // catalogue before building one.
    EXPECT_TRUE(DM::BuildDescriptionMap(MakeSharedList<Device>()).empty());
    EXPECT_TRUE(DM::BuildDescriptionMap(nullptr).empty());
}

// One row of the matching rule: what the device reported, what the description states, and whether
// the two belong together.
struct TRuleCase
{
    const char* name;
    int16_t deviceType;
    uint16_t firmware;
    uint16_t descriptionIdentifier;
    uint16_t descriptionFirmware;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// message instead of its raw bytes.
void PrintTo(const TRuleCase& row, std::ostream* out) { *out << row.name; }

// Firmware numbers are compared after dropping the last digit: 123 and 129 both give 12 and match,
// 129 and 130 give 12 and 13 and do not, 9 and 0 both give 0. The signed device type is compared
// as 16 unsigned bits, so -1 equals 65535.
const TRuleCase kRuleCases[] = {
    {"SameTens", 480, 123, 480, 120, true},         {"LastDigitDiffers", 480, 123, 480, 129, true},
    {"NextTens", 480, 129, 480, 130, false},        {"SingleDigitFirmware", 480, 9, 480, 0, true},
    {"OtherIdentifier", 480, 120, 481, 120, false}, {"IdentifierAsUnsigned", -1, 10, 65535, 10, true},
};

class MatchingRuleTest : public ::testing::TestWithParam<TRuleCase>
{
};

// Both functions must agree here. No row has device type 3, the type for which MatchDescription
// takes the firmware from a register, so this test needs no link.
TEST_P(MatchingRuleTest, ComparesIdentifierAndFirmwareTens)
{
    TInfoIndentification info;
    info.DeviceType = GetParam().deviceType;
    info.FirmwareNumber = GetParam().firmware;
    const auto description = Description(GetParam().descriptionIdentifier, GetParam().descriptionFirmware,
                                         QStringLiteral("HR_ID"));
    EXPECT_EQ(DM::MatchesIdentification(info, *description), GetParam().matches);
    EXPECT_EQ(DM::MatchDescription(info, *description), GetParam().matches);
}

// The row name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rule, MatchingRuleTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MatchingRuleTest, TieBreakTakesTheSmallestKeyThenCatalogueOrder)
{
    TInfoIndentification info;
    info.DeviceType = 480;
    info.FirmwareNumber = 112;
    // Firmware 112 gives tens 11. HR_A sorts first but has tens 12 and is passed over; 110, 119
    // and 115 all match. HR_DEV sorts before HR_ID, and of its two entries the one listed first
    // wins, although 115 is numerically nearer to 112.
    const DM::DescriptionMap map = DM::BuildDescriptionMap(
        List({Description(480, 110, QStringLiteral("HR_ID"), QStringLiteral("later key")),
              Description(480, 119, QStringLiteral("HR_DEV"), QStringLiteral("first of key")),
              Description(480, 115, QStringLiteral("HR_DEV"), QStringLiteral("second of key")),
              Description(480, 120, QStringLiteral("HR_A"), QStringLiteral("other tens"))}));
    const auto match = DM::FirstMatchingDescription(map, info);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->GetAbout().GetProductName(), QStringLiteral("first of key"));
    // Tens 20 fits no entry, so the result is null rather than the nearest description.
    info.FirmwareNumber = 200;
    EXPECT_FALSE(DM::FirstMatchingDescription(map, info));
}

// Firmware 0 and 999 have different tens, yet both match, so the identifier alone decides for
// Bluetooth.
TEST(MatchingRuleTest, BluetoothMatchTakesAnyFirmwareOfModel96)
{
    EXPECT_TRUE(DM::MatchesBleDescription(*Description(96, 0, QStringLiteral("HR_ID"))));
    EXPECT_TRUE(DM::MatchesBleDescription(*Description(96, 999, QStringLiteral("HR_ID"))));
    EXPECT_FALSE(DM::MatchesBleDescription(*Description(97, 0, QStringLiteral("HR_ID"))));
}

// A value of the variant register and the device identifier expected from it.
struct TVariantCase
{
    int16_t variant;
    uint16_t identifier;
};

void PrintTo(const TVariantCase& row, std::ostream* os) { *os << row.variant << " gives " << row.identifier; }

class VariantTest : public ::testing::TestWithParam<TVariantCase>
{
};

TEST_P(VariantTest, GivesTheVariantIdentifier)
{
    EXPECT_EQ(DM::VariantDeviceIdentifier(GetParam().variant), GetParam().identifier);
}

// 30000 and 30001 stand on either side of the change from 1003 to 3. Zero falls with 30000, but -1
// falls with 30001, so a negative value must not be treated as a small one.
INSTANTIATE_TEST_SUITE_P(Values, VariantTest,
                         ::testing::Values(TVariantCase{30000, 1003}, TVariantCase{30001, 3},
                                           TVariantCase{-1, 3}, TVariantCase{0, 1003}),
                         [](const auto& row) {
                             // A minus sign is not allowed in a test name, so -1 is written as
                             // Minus1.
                             return std::string(row.param.variant < 0 ? "Minus" : "") +
                                    std::to_string(std::abs(row.param.variant));
                         });

/// The simulated device on a medium with the program's connection to it.
class IdentifyFixture : public ::testing::TestWithParam<SimLink::Medium>
{
protected:
    // The lookup is static state of Device, so setting it once per suite is enough. It lets a
    // description's register names be resolved to register objects.
    static void SetUpTestSuite() { Device::SetRegisterLookup(&CRegistersLogicController::FindRegister); }

    // Each test calls this itself instead of relying on SetUp, because the simulated registers
    // differ from test to test. It returns void, which ASSERT_TRUE requires of the function it
    // stands in.
    void Start(const RegisterMap& registers)
    {
        simulator.SetRegisters(registers);
        QString error;
        link = SimLink::Start(simulator, GetParam(), 0, &error);
        ASSERT_TRUE(link) << error.toStdString();
        // The reset comes before the store and the parameters are set, so values from an earlier
        // test are gone and the new ones stay.
        CConfigurationController::ResetState();
        CConfigurationController::SetPasswordStore(std::make_shared<MemoryPasswordStore>());
        ParametersCommunication parameters;
        // The same address the simulator member is constructed with; the two must be changed
        // together.
        parameters.Address = 1;
        parameters.Timeout = kReplyTimeoutMs;
        parameters.BaudRateIndex = 7;
        parameters.Parity = 2;
        // The pseudo-terminal path and the TCP port are asked of the running link, so the
        // parameters can be completed only after SimLink::Start has succeeded.
        if (GetParam() == SimLink::Medium::Pty) {
            parameters.ProtocolType = CC::kProtocolSerial;
            parameters.Port = link->PtyPath().toUtf8();
        } else {
            parameters.ProtocolType = CC::kProtocolTcp;
            parameters.IpUrlAnsi = "127.0.0.1";
            parameters.TcpPort = link->Port();
        }
        CConfigurationController::SetCommunicationParameters(parameters);
    }

    void TearDown() override
    {
        // The program's end of the connection is closed before the simulator's end goes away, so
        // the next test does not inherit an open connection. The call is made for the
        // pseudo-terminal as well.
        CC::CloseTcp();
        link.reset();
    }

    // Gives the device four identification texts and zeroes in holding registers 0 to 19. A test
    // that needs a value elsewhere, such as at 100, must add it; 300 is left out and serves as a
    // register that cannot be read.
    static RegisterMap Identified(const QByteArray& model, const QByteArray& productCode,
                                  const QByteArray& firmware, const QByteArray& type)
    {
        RegisterMap map;
        map.SetIdentification(0, model);
        map.SetIdentification(1, productCode);
        map.SetIdentification(2, firmware);
        map.SetIdentification(3, type);
        for (uint16_t address = 0; address < 20; ++address) {
            map.SetHolding(address, 0);
        }
        return map;
    }

    // Supplies the usual choices, passing over failed reads and walking all descriptions, and
    // hands over the fixture's idle flag so that a test can inspect it afterwards.
    DM::TIdentifyOutcome Identify(const DM::DescriptionMap& map, TInfoIndentification& info,
                                  bool stopAtFailedRead = false, DM::TWalk walk = DM::TWalk::All)
    {
        return DM::IdentifyAtCurrentParameters(map, info, stopAtFailedRead, walk, scanIdle);
    }

    // Declared before the link because the link is started on it: members are destroyed in reverse
    // order, so the simulator outlives the link.
    DeviceSimulator simulator{1};
    std::unique_ptr<SimLink> link;
    // Starts raised. An answered identification leaves it lowered, while an empty map or a failed
    // register read leaves it raised.
    std::atomic<bool> scanIdle{true};
    const DM::DescriptionMap catalogue = DM::BuildDescriptionMap(
        List({Description(480, 112, QStringLiteral("HR_ID"), QStringLiteral("KC480"))}));
};

TEST_P(IdentifyFixture, AnsweringDeviceIsIdentifiedAndMatched)
{
    Start(Identified("KC480", "480", "112", "480"));
    TInfoIndentification info;
    ASSERT_EQ(Identify(catalogue, info), DM::TIdentifyOutcome::Answered);
    EXPECT_FALSE(scanIdle); // the round raises it when it is done with the candidate
    EXPECT_EQ(info.DeviceType, 480);
    const auto match = DM::FirstMatchingDescription(catalogue, info);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->GetAbout().GetProductName(), QStringLiteral("KC480"));
}

TEST_P(IdentifyFixture, SilentDeviceIsNoAnswer)
{
    Start(Identified("KC480", "480", "112", "480"));
    // The fault is set once the link is up, so the device is reachable but does not reply, and the
    // test has to wait for the reply timeout.
    simulator.SetFault({SimFault::NoReply, -1, 0, 0});
    TInfoIndentification info;
    EXPECT_EQ(Identify(catalogue, info), DM::TIdentifyOutcome::NoAnswer);
}

TEST_P(IdentifyFixture, NoDescriptionLoadedAsksNothing)
{
    Start(Identified("KC480", "480", "112", "480"));
    TInfoIndentification info;
    // The simulator would answer, so the request count of zero shows that the empty map ends the
    // call before any traffic.
    EXPECT_EQ(Identify(DM::DescriptionMap(), info), DM::TIdentifyOutcome::NoAnswer);
    EXPECT_EQ(simulator.RequestCount(), 0);
    EXPECT_TRUE(scanIdle);
}

TEST_P(IdentifyFixture, ProductCode1500IsModel80)
{
    // The type text is 0 and the model text is K, so the expected 80 can come only from the
    // product code.
    Start(Identified("K", "1500", "10", "0"));
    TInfoIndentification info;
    ASSERT_EQ(Identify(catalogue, info), DM::TIdentifyOutcome::Answered);
    EXPECT_EQ(info.DeviceType, 80);
}

TEST_P(IdentifyFixture, ModelTextHoldingTheVariantModelReadsTheVariantRegister)
{
    // The model name is embedded in a longer text, so a comparison for equality would miss it.
    // Register 14 holds 65535, read back as -1, which gives identifier 3 instead of the 7 in the
    // type text.
    RegisterMap registers = Identified("X-Q7410-B", "7", "15", "7");
    registers.SetHolding(14, static_cast<uint16_t>(-1));
    Start(registers);
    TInfoIndentification info;
    ASSERT_EQ(Identify(catalogue, info), DM::TIdentifyOutcome::Answered);
    EXPECT_EQ(info.DeviceType, 3);
}

TEST_P(IdentifyFixture, ProductCode1200WalkUsesTheLastReadableDescriptionOrTheFirstForUsb)
{
    RegisterMap registers = Identified("K", "1200", "10", "0");
    registers.SetHolding(100, 17);
    registers.SetHolding(200, 18);
    Start(registers);
    auto first = Description(48, 10, QStringLiteral("HR_A"));
    auto second = Description(18, 10, QStringLiteral("HR_B"));
    auto other = Description(50, 10, QStringLiteral("HR_C"));
    // Their device-identifier registers sit at 100 and 200.
    first->GetDeviceRegisters().GetRegisters()->at(0)->GetInformation()->SetAddress(100);
    second->GetDeviceRegisters().GetRegisters()->at(0)->GetInformation()->SetAddress(200);
    // The list runs against key order, so the walk order must come from the map: HR_A reads 17
    // from 100, then HR_B reads 18 from 200. HR_C, whose register at 0 holds 0, leaves the result
    // at 18. FirstOnly ends with HR_A and gives 17, a number no description carries, so the result
    // is the register's value and not the description's identifier.
    const DM::DescriptionMap map = DM::BuildDescriptionMap(List({other, second, first}));

    TInfoIndentification info;
    ASSERT_EQ(Identify(map, info), DM::TIdentifyOutcome::Answered);
    EXPECT_EQ(info.DeviceType, 18);
    TInfoIndentification usb;
    ASSERT_EQ(Identify(map, usb, false, DM::TWalk::FirstOnly), DM::TIdentifyOutcome::Answered);
    EXPECT_EQ(usb.DeviceType, 17);
}

TEST_P(IdentifyFixture, ProductCode1200WalkPassesOverAFailedReadUnlessAskedToStop)
{
    RegisterMap registers = Identified("K", "1200", "10", "0");
    registers.SetHolding(100, 17);
    Start(registers);
    auto readable = Description(48, 10, QStringLiteral("HR_A"));
    auto unreadable = Description(18, 10, QStringLiteral("HR_B"));
    readable->GetDeviceRegisters().GetRegisters()->at(0)->GetInformation()->SetAddress(100);
    unreadable->GetDeviceRegisters().GetRegisters()->at(0)->GetInformation()->SetAddress(300); // not held
    const DM::DescriptionMap map = DM::BuildDescriptionMap(List({unreadable, readable}));

    // HR_A gives 17, then the read at 300 for HR_B fails; passing over it keeps the 17 already
    // found.
    TInfoIndentification info;
    ASSERT_EQ(Identify(map, info), DM::TIdentifyOutcome::Answered);
    EXPECT_EQ(info.DeviceType, 17);
    TInfoIndentification stopped;
    // The same failure now ends the walk, and the 17 read before it does not turn the outcome into
    // an answer. The earlier answered call lowered the idle flag, so this path has to raise it
    // again.
    EXPECT_EQ(Identify(map, stopped, true), DM::TIdentifyOutcome::RegisterReadFailed);
    EXPECT_TRUE(scanIdle);
}

TEST_P(IdentifyFixture, Code3DeviceTakesItsFirmwareFromTheFirmwareRegister)
{
    RegisterMap registers = Identified("K", "3", "990", "3");
    registers.SetHolding(kFirmwareAddress, 125);
    Start(registers);
    TInfoIndentification info;
    ASSERT_EQ(Identify(catalogue, info), DM::TIdentifyOutcome::Answered);
    // The identification reported firmware 990, but the register holds 125. Tens 12 matches the
    // description with 120, and 99 from the identification no longer counts.
    EXPECT_TRUE(DM::MatchDescription(info, *Description(3, 120, QStringLiteral("HR_ID"))));
    EXPECT_FALSE(DM::MatchDescription(info, *Description(3, 990, QStringLiteral("HR_ID"))));

    // A failed read keeps the firmware the identification gave.
    auto unreadable = Description(3, 990, QStringLiteral("HR_X"));
    unreadable->GetDeviceRegisters().GetRegisters()->at(1)->GetInformation()->SetAddress(300);
    // This expects 990 to be still present in info, so the earlier matches must not have written
    // the 125 they read back into it.
    EXPECT_TRUE(DM::MatchDescription(info, *unreadable));
}

INSTANTIATE_TEST_SUITE_P(Media, IdentifyFixture,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::ModbusTcp),
                         [](const auto& row) {
                             return row.param == SimLink::Medium::Pty ? "Pty" : "ModbusTcp";
                         });

// A suite of its own, because IdentifyFixture is instantiated for both media and the test below
// applies to the serial one only.
class SerialIdentifyTest : public IdentifyFixture
{
};

TEST_P(SerialIdentifyTest, ExceptionToIdentificationIsTheVariantModel)
{
    // The identification texts say 1, but the device refuses to give them; 1003 must therefore
    // come from register 14, where 30000 is stored.
    RegisterMap registers = Identified("K", "1", "1", "1");
    registers.SetHolding(14, 30000);
    Start(registers);
    simulator.SetIdentificationException(true);
    TInfoIndentification info;
    ASSERT_EQ(Identify(catalogue, info), DM::TIdentifyOutcome::Answered);
    EXPECT_EQ(info.DeviceType, 1003);

    simulator.SetFault({SimFault::Exception, -1, 0, 2}); // the variant read is refused as well
    TInfoIndentification refused;
    EXPECT_EQ(Identify(catalogue, refused), DM::TIdentifyOutcome::VariantReadFailed);
    EXPECT_TRUE(scanIdle);
}

INSTANTIATE_TEST_SUITE_P(Serial, SerialIdentifyTest, ::testing::Values(SimLink::Medium::Pty),
                         [](const auto&) { return "Pty"; });
} // namespace
