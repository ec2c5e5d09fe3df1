// The simulated device made from a description, against the program's own operations: every shipped
// description is identified, matched in the catalogue and read whole over each medium, and every value
// read shows; the session password, the rack's slots, a module behind its tunnel, and a module's
// register in the rack written inside the head's session.

#include <algorithm>

#include <gtest/gtest.h>

#include "DeviceSimulator.h"
#include "ServedDescription.h"
#include "comm/ModbusFrame.h"
#include "logic/CComposedRegisters.h"
#include "logic/CConstraintChecks.h"
#include "logic/COptionLists.h"
#include "logic/CRegisterLookup.h"
#include "logic/CStatementEvaluation.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "support/TestSupport.h"
#include "ui/scan/CDescriptionMatching.h"

namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;
using namespace ServedDescription;

namespace {
/// The catalogue entry the scan takes for an identification.
std::shared_ptr<Device> MatchInCatalogue(const TInfoIndentification& info)
{
    // The map is built anew for each call. The result may be empty when nothing matches, so the
    // caller has to test it before use.
    return CDescriptionMatching::FirstMatchingDescription(
        CDescriptionMatching::BuildDescriptionMap(Catalogue()), info);
}

// An empty text passes, because all_of holds for an empty range. The caller therefore checks for
// emptiness separately.
bool IsPrintable(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

/// A simulated device serving one description on one medium.
class Served
{
public:
    // Loads the description and those of the modules, builds the served contents, starts the link
    // and points the program at it, in that order. A step that fails is reported with its error
    // text and ends the start with false. GoogleTest's ASSERT macros need a void function, hence
    // ADD_FAILURE here and ASSERT_TRUE around the call in the tests.
    bool Start(const QString& path, SimLink::Medium medium, const QList<QPair<int, QString>>& modules = {},
               const QList<QPair<QString, QString>>& seeds = {})
    {
        QString error;
        if (!DescriptionDevice::LoadDescription(path, description, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        DescriptionDevice::TOptions options;
        // The session tests send the password the program holds after SetCurrentDevice, and it is
        // accepted only if the simulated device was built with the same one.
        options.password = DescriptionDevice::DefaultPassword();
        options.seeds = seeds;
        // Each slot loads its own description, so the same file may be plugged into several slots,
        // as the tunnel test does with slots 2 and 6.
        for (const auto& [slot, file] : modules) {
            DescriptionDevice::TPluggedModule module{slot, {}, file};
            if (!DescriptionDevice::LoadDescription(file, module.description, &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
            options.modules.append(module);
        }
        if (!DescriptionDevice::Build(description, options, &served, &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        // The simulator is filled before the link starts, so that the first request already finds
        // the registers in place.
        DescriptionDevice::Serve(simulator, served);
        link = SimLink::Start(simulator, medium, 0, &error);
        if (!link) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        // The 1 is the number the simulator member is constructed with. Change both together, or
        // the program addresses a device that is not there.
        UseLine(*link, medium, 1);
        return true;
    }

    // Closes the program's TCP side before the link it talks to goes away, so the next case does
    // not start with a connection left over from this one. This also runs after a failed Start,
    // when link is still null and reset does nothing.
    ~Served()
    {
        CC::CloseTcp();
        link.reset();
    }

    // The order of the members matters: they are destroyed from the last to the first, so the link
    // ends before the simulator it was started on.
    Device description;
    DescriptionDevice::TServedDevice served;
    DeviceSimulator simulator{1};
    std::unique_ptr<SimLink> link;
};

/// Checks what the program shows for every register read: a value, a text, inside the limits, an
/// option of its list; composed texts readable.
void ExpectEveryValueShows(const Device& device)
{
    // The values are looked up by identifier alone, not through the device passed in. The device
    // must therefore have been made the current one and read before this is called.
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        const auto information = reg->GetInformation();
        const QString id = information->GetUniqueIdentifier();
        SCOPED_TRACE(id.toStdString());
        // A composed register is left before the checks of read value, limits and options below.
        // Its text is checked only when its concatenation flag is "1"; the others are passed over.
        if (const auto composed = std::dynamic_pointer_cast<VirtualInformation>(information)) {
            if (composed->GetStringConcatenation() == QLatin1String("1")) {
                const QString text = RL::GetDisplayText(id, false, false);
                // A gateway's free channels hold no tag.
                EXPECT_TRUE(!text.isEmpty() || id.startsWith(QLatin1String("VR_MQTT_TAG_")));
                EXPECT_TRUE(IsPrintable(text)) << text.toStdString();
            }
            continue;
        }
        if (id == device.GetDeviceRegisters().GetProtectionRegisters().GetPersonalization()) {
            continue; // never read: the program shows the stored password
        }
        const int64_t value = RL::GetReadValue(id);
        // A missing value ends the whole loop, so the registers after it are not looked at. The
        // checks below only record a failure and let the loop go on.
        ASSERT_NE(value, RL::NoValue);
        const QString text = RL::GetDisplayText(id, false, false);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(RL::IsWithinLimits(id, value)) << value;
        const SharedStringList options = RL::GetOptionList(id, false);
        if (!options->isEmpty()) {
            // The displayed text carries the register's affixes while the list holds bare options,
            // so each option gets the affixes before it is compared.
            EXPECT_TRUE(std::any_of(options->begin(), options->end(), [&](const QString& option) {
                return RL::AddAffixes(*reg, option) == text;
            })) << text.toStdString();
        }
    }
}

// One row of the grid of descriptions and media. Each row becomes a test of its own with its own
// simulator and link.
struct TServeCase
{
    QString file;
    SimLink::Medium medium;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as the type.
void PrintTo(const TServeCase& row, std::ostream* out)
{
    *out << row.file.toStdString() << " over " << MediumName(row.medium);
}

// Gives three rows for each description, so nine files make 27 cases. A description added to the
// shipped ones is covered without a change here.
std::vector<TServeCase> ServeCases()
{
    std::vector<TServeCase> cases;
    for (const QString& file : ShippedDeviceDescriptions()) {
        for (const SimLink::Medium medium :
             {SimLink::Medium::Pty, SimLink::Medium::ModbusTcp, SimLink::Medium::RtuOverTcp}) {
            cases.push_back({file, medium});
        }
    }
    return cases;
}

class ShippedDescriptionTest : public ::testing::TestWithParam<TServeCase>
{
};

// The parameterized cases come from the same list, so a search that finds too little would
// silently shrink their number. This test makes that visible.
TEST(ShippedDescriptionListTest, FindsTheShippedDescriptions)
{
    // A lower bound, so that adding a description does not break the test while losing one below
    // nine does.
    EXPECT_GE(ShippedDeviceDescriptions().size(), 9);
    EXPECT_TRUE(ShippedDeviceDescriptions().contains(QStringLiteral("KR800.kdd")));
}

// Follows the program's way to a device: identify it, find its entry in the catalogue, make that
// entry current, then read it all. The reading uses the matched entry and not the description
// being served, so a wrong match would also show in the values.
TEST_P(ShippedDescriptionTest, IsIdentifiedMatchedAndReadWhole)
{
    Served device;
    ASSERT_TRUE(device.Start(Shipped(GetParam().file), GetParam().medium));
    const DeviceIdentification identity = device.description.GetIdentification();

    TInfoIndentification info;
    ASSERT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    EXPECT_EQ(info.DeviceType, identity.GetDeviceIdentifier());
    EXPECT_EQ(info.FirmwareNumber, identity.GetFirmwareVersion());
    EXPECT_FALSE(info.Vendor.contains("Q7410"));

    const std::shared_ptr<Device> matched = MatchInCatalogue(info);
    ASSERT_TRUE(matched);
    // The matched entry is a different object from the description loaded by Start, so the two are
    // compared by product name.
    EXPECT_EQ(matched->GetAbout().GetProductName(), device.description.GetAbout().GetProductName());

    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*matched), CConfigurationController::kConfigOk);
    // Without this a value kept from an earlier case could stand in for a register that this read
    // did not deliver.
    RL::ClearValues();
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*matched), 0, 65535, false), CC::kResultOk);
    ExpectEveryValueShows(*matched);

    const IdentificationRegisters registers = matched->GetDeviceRegisters().GetIdentificationRegisters();
    // The identity is checked a second time through ordinary registers, which must agree with what
    // the identification request answered.
    EXPECT_EQ(RL::GetReadValue(registers.GetDeviceIdentifierRegister()), identity.GetDeviceIdentifier());
    EXPECT_EQ(RL::GetReadValue(registers.GetFirmwareVersionRegister()), identity.GetFirmwareVersion());

    int16_t password = 0;
    // A negative address means that the served device has no authentication register, and the
    // password check is left out.
    if (device.served.authenticationAddress >= 0) {
        EXPECT_EQ(CC::ReadPasswordRegister(&password), 1);
        // The register is read as a signed 16-bit number, so the expected password is narrowed the
        // same way. A password of 40000, for example, would read as -25536 on both sides.
        EXPECT_EQ(password, static_cast<int16_t>(DescriptionDevice::DefaultPassword()));
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedDescriptionTest, ::testing::ValuesIn(ServeCases()),
                         [](const auto& row) {
                             // GoogleTest takes only letters, digits and underscores in a test
                             // name, so the dot is replaced: "KR800.kdd" becomes "KR800_kdd",
                             // followed by the medium.
                             std::string name = QString(row.param.file).replace(u'.', u'_').toStdString() +
                                                "_" + MediumName(row.param.medium);
                             return name;
                         });

class SessionTest : public ::testing::TestWithParam<SimLink::Medium>
{
};

// The wrong password is tried first, while no session is open. After the right one the check that
// no session is open could not hold.
TEST_P(SessionTest, SessionWriteWithTheDefaultPasswordIsAcceptedAndAnotherIsRefused)
{
    Served device;
    ASSERT_TRUE(device.Start(Shipped(QStringLiteral("KC480.kdd")), GetParam()));
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(device.description),
              CConfigurationController::kConfigOk);
    constexpr uint16_t kSetPointAddress = 30;
    // The fallback 0 does not mask a missing register: an empty optional is not equal to 0, so the
    // comparison after the refused write would fail.
    const uint16_t before = device.simulator.Registers().Holding(kSetPointAddress).value_or(0);
    const auto ids = MakeSharedList<RegisterIdentification>();
    // Identifiers and values are paired by position. The session register comes first and takes
    // the password, and HR_SP takes the 300.
    ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_OPEN_SESSION")));
    ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_SP")));

    const int64_t wrong = DescriptionDevice::DefaultPassword() + 1;
    // The refusal is checked on three sides: the program reports an error, the set point keeps its
    // value, and the simulator has no open session.
    EXPECT_NE(CC::WriteRegistersWithSession(ids, {wrong, 300}, false), CC::kResultOk);
    EXPECT_EQ(device.simulator.Registers().Holding(kSetPointAddress), before);
    EXPECT_FALSE(device.simulator.IsSessionOpen());

    // Taken from the program's configuration and not from the simulator, so the accepted write
    // also shows that both start from the same password.
    const int64_t password = CConfigurationController::GetPassword().toLongLong();
    ASSERT_EQ(CC::WriteRegistersWithSession(ids, {password, 300}, false), CC::kResultOk);
    EXPECT_TRUE(device.simulator.IsSessionOpen());
    EXPECT_EQ(device.simulator.Registers().Holding(kSetPointAddress), 300);
}

// After the change both sides must hold 4711. If only the device took it, the program would open
// its next session with the old password.
TEST_P(SessionTest, PasswordChangeStartsFromTheDefaultPassword)
{
    Served device;
    ASSERT_TRUE(device.Start(Shipped(QStringLiteral("KR800.kdd")), GetParam()));
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(device.description),
              CConfigurationController::kConfigOk);
    const auto ids = MakeSharedList<RegisterIdentification>();
    ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_OPEN_SESSION")));
    ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_PASSWORD")));
    const int64_t password = CConfigurationController::GetPassword().toLongLong();
    // The current password goes to the session register and 4711 to HR_PASSWORD, in the order of
    // the identifiers above.
    ASSERT_EQ(CC::WriteRegistersWithSession(ids, {password, 4711}, false), CC::kResultOk);
    EXPECT_EQ(device.simulator.Password(), 4711);
    EXPECT_EQ(CConfigurationController::GetPassword(), QStringLiteral("4711"));
}

INSTANTIATE_TEST_SUITE_P(Media, SessionTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::ModbusTcp,
                                           SimLink::Medium::RtuOverTcp),
                         [](const auto& row) { return MediumName(row.param); });

/// The rack device as the program holds it once it has placed the modules: its registers and the
/// registers of each module for its slot.
void PlaceModules(Device& rack, const QList<QPair<int, QString>>& modules)
{
    // The copy shares its register list with the rack, so modules added through it show in the
    // device passed in.
    DeviceRegisters registers = rack.GetDeviceRegisters();
    for (const auto& [slot, file] : modules) {
        Device module;
        QString error;
        // A failure here returns from this helper only. The calling test goes on with the modules
        // placed so far.
        ASSERT_TRUE(DescriptionDevice::LoadDescription(file, module, &error)) << error.toStdString();
        registers.AddModuleRegisters(DescriptionDevice::ModuleRegisters(module, slot));
    }
}

class RackTest : public ::testing::TestWithParam<SimLink::Medium>
{
};

// Reads the rack twice. The first pass uses the bare description and learns from the slot
// registers what is plugged; the second has the module registers added and reads those too.
TEST_P(RackTest, SlotsNameThePluggedModulesAndTheirRegistersRead)
{
    const QList<QPair<int, QString>> modules = {{1, Shipped(QStringLiteral("KM4AI.kdd"))},
                                                {3, Shipped(QStringLiteral("KM8DI.kdd"))},
                                                {5, Shipped(QStringLiteral("KM2AO.kdd"))},
                                                {8, Shipped(QStringLiteral("KM4RO.kdd"))}};
    Served device;
    ASSERT_TRUE(device.Start(Shipped(QStringLiteral("KR800.kdd")), GetParam(), modules));
    TInfoIndentification info;
    ASSERT_EQ(CC::IdentifyDevice(&info), CC::kResultOk);
    EXPECT_EQ(info.DeviceType, 800);

    Device rack;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KR800.kdd")), rack, &error));
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(rack), CConfigurationController::kConfigOk);
    RL::ClearValues();
    // The slot registers the program reads to learn what is plugged.
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(rack), 0, 65535, false), CC::kResultOk);
    // Slot 2 is empty. Slot 6 also reads 0, although it is covered: the module at slot 5 is two
    // slots wide and is reported only where it starts.
    const struct
    {
        int slot;
        int64_t id;
        int64_t firmware;
    } kSlots[] = {{1, 302, 110}, {2, 0, 0}, {3, 301, 110}, {5, 304, 100}, {6, 0, 0}, {8, 303, 100}};
    for (const auto& slot : kSlots) {
        EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_ID_EXT_MOD_%1").arg(slot.slot)), slot.id) << slot.slot;
        EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_FW_VERSION_EXT_MOD_%1").arg(slot.slot)), slot.firmware)
            << slot.slot;
    }
    // Counts modules and not slots: the four modules cover five slots, because the one at slot 5
    // takes two.
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_MODULE_COUNT")), 4) << "the head counts what is plugged";

    PlaceModules(rack, modules);
    // Set again because the rack now has more registers than when it was first made current. The
    // values are cleared as well, so the second read has to deliver them all.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(rack), CConfigurationController::kConfigOk);
    RL::ClearValues();
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(rack), 0, 65535, false), CC::kResultOk);
    ExpectEveryValueShows(rack);
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")), 2); // the module's default
    // A failed ASSERT above leaves the test before this line, and the module registers then stay
    // in the list.
    rack.GetDeviceRegisters().RemoveModuleRegisters();
}

// The same module sits in two slots, so its registers exist twice with the same addresses. What
// keeps them apart is the slot suffix of the identifier and the tunnel the request goes through.
TEST_P(RackTest, ModuleReachedDirectlySitsBehindItsSlotTunnel)
{
    const QString module = TestSupport::FixturePath(QStringLiteral("devsim/direct-module.kdd"));
    Served device;
    ASSERT_TRUE(device.Start(Shipped(QStringLiteral("KR800.kdd")), GetParam(), {{2, module}, {6, module}}));
    Device rack;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KR800.kdd")), rack, &error));
    PlaceModules(rack, {{2, module}, {6, module}});
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(rack), CConfigurationController::kConfigOk);
    RL::ClearValues();
    for (const int slot : {2, 6}) {
        SCOPED_TRACE(slot);
        const auto ids = MakeSharedList<RegisterIdentification>();
        ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_GAIN_EXT_MOD_%1").arg(slot)));
        ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_MODE_EXT_MOD_%1").arg(slot)));
        // The address range 6000 to 6003 is the same for both slots, and only the sixth argument
        // differs: 3 for a slot below 5 and 7 from slot 5 on. Slots 2 and 6 cover one case each.
        ASSERT_EQ(CC::ReadRegisterBlockEncapsulated(ids, 6000, 6003, 43, 5, slot < 5 ? 3 : 7, 3),
                  CC::kResultOk);
        // The default 50 is below the lower limit 100; 7 is none of the options 4 and 5.
        EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_GAIN_EXT_MOD_%1").arg(slot)), 100);
        EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_MODE_EXT_MOD_%1").arg(slot)), 4);
    }
    rack.GetDeviceRegisters().RemoveModuleRegisters();
}

// One test states both outcomes. Each check compares a fact with whether the medium is serial, so
// it demands success on the serial line and refusal on the other two.
TEST_P(RackTest, AModuleRegisterInTheRackIsTakenInsideTheHeadsSessionOnASerialLineOnly)
{
    const QList<QPair<int, QString>> modules = {{1, Shipped(QStringLiteral("KM4AI.kdd"))},
                                                {2, Shipped(QStringLiteral("KM4RO.kdd"))}};
    Served device;
    ASSERT_TRUE(device.Start(Shipped(QStringLiteral("KR800.kdd")), GetParam(), modules));
    Device rack;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KR800.kdd")), rack, &error));
    PlaceModules(rack, modules);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(rack), CConfigurationController::kConfigOk);
    const auto ids = MakeSharedList<RegisterIdentification>();
    ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_OPEN_SESSION")));
    ids->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_DO1_SAFE_EXT_MOD_2")));
    // Comes to 2656. The same address is used to read the register back and to find the write in
    // the simulator's log.
    constexpr uint16_t kRelaySafeAddress = 2600 + 50 + 6;
    const int64_t password = CConfigurationController::GetPassword().toLongLong();

    const int result = CC::WriteRegistersWithSession(ids, {password, 2}, false);
    // Only the pseudo-terminal counts as serial. RTU frames carried over TCP are treated as
    // network here, although their framing is that of a serial line.
    const bool serial = GetParam() == SimLink::Medium::Pty;
    // Over the network the module's own session is missing: the head's session alone does not do.
    EXPECT_EQ(result == CC::kResultOk, serial) << result;
    EXPECT_EQ(device.simulator.Registers().Holding(kRelaySafeAddress) == 2, serial);
    // Kept in a local list so that both iterators of the search belong to the same container.
    const QList<SimWrite> writes = device.simulator.Writes();
    const auto taken = std::find_if(writes.begin(), writes.end(),
                                    [](const SimWrite& write) { return write.address == kRelaySafeAddress; });
    // This has to be an ASSERT, since the iterator is dereferenced below and must not be the end.
    // Over the network it demands the opposite, that no such write was logged.
    ASSERT_EQ(taken != writes.end(), serial);
    if (serial) {
        EXPECT_TRUE(taken->sessionOpen);
        EXPECT_EQ(taken->rackModule, QStringLiteral("KM4RO"));
        EXPECT_EQ(taken->slot, 2);
    }
    rack.GetDeviceRegisters().RemoveModuleRegisters();
}

INSTANTIATE_TEST_SUITE_P(Media, RackTest,
                         ::testing::Values(SimLink::Medium::Pty, SimLink::Medium::ModbusTcp,
                                           SimLink::Medium::RtuOverTcp),
                         [](const auto& row) { return MediumName(row.param); });

// One refused placement. The name becomes part of the test name, so it may hold only letters,
// digits and underscores.
struct TPlacementCase
{
    const char* name;
    QString rack;
    int slot;
    QString module;
    int secondSlot; // 0: one module only
    const char* message;
};

void PrintTo(const TPlacementCase& row, std::ostream* out) { *out << row.name; }

class PlacementTest : public ::testing::TestWithParam<TPlacementCase>
{
};

// The refusal comes from Build, before anything is served, so no simulator or link is needed. The
// descriptions themselves must load, or the error would be about something else.
TEST_P(PlacementTest, RefusesAModuleThatDoesNotFit)
{
    const TPlacementCase& row = GetParam();
    Device rack;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(row.rack), rack, &error));
    DescriptionDevice::TOptions options;
    DescriptionDevice::TPluggedModule module{row.slot, {}, row.module};
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(row.module), module.description, &error));
    options.modules.append(module);
    if (row.secondSlot != 0) {
        // The list holds a copy of the first entry, so the same object can be altered and appended
        // again for the second slot.
        module.slot = row.secondSlot;
        options.modules.append(module);
    }
    DescriptionDevice::TServedDevice served;
    EXPECT_FALSE(DescriptionDevice::Build(rack, options, &served, &error));
    EXPECT_TRUE(error.contains(QLatin1String(row.message))) << error.toStdString();
}

// The messages are fragments searched for in the error text. A module two slots wide would need
// slot 9 when started at slot 8 of 8. At slot 2 both slots exist and it is still refused, while
// the rack test plugs the same module at slot 5.
const TPlacementCase kPlacementCases[] = {
    {"NoRack", QStringLiteral("KC480.kdd"), 1, QStringLiteral("KM4AI.kdd"), 0, "has no rack"},
    {"SlotZero", QStringLiteral("KR800.kdd"), 0, QStringLiteral("KM4AI.kdd"), 0, "outside the 8 slots"},
    {"SlotNine", QStringLiteral("KR800.kdd"), 9, QStringLiteral("KM4AI.kdd"), 0, "outside the 8 slots"},
    {"SlotTakenTwice", QStringLiteral("KR800.kdd"), 4, QStringLiteral("KM4AI.kdd"), 4, "taken twice"},
    {"WideModulePastTheEnd", QStringLiteral("KR800.kdd"), 8, QStringLiteral("KM2AO.kdd"), 0,
     "2 slots wide and does not fit from slot 8"},
    {"WideModuleOnAnOddSlot", QStringLiteral("KR800.kdd"), 2, QStringLiteral("KM2AO.kdd"), 0,
     "2 slots wide and cannot start at slot 2"},
};

INSTANTIATE_TEST_SUITE_P(Modules, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& row) { return std::string(row.param.name); });

/// Reads the whole device `served` serves as the program does, its description the current device.
void ReadWhole(const Device& description)
{
    // An ASSERT that fails in this helper returns to the calling test without stopping it, so the
    // checks there then run on whatever was read.
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(description), CConfigurationController::kConfigOk);
    RL::ClearValues();
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(description), 0, 65535, false), CC::kResultOk);
}

struct TFieldTextCase
{
    const char* name;
    const char* file;
    const char* id;
    const char* shown;
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TFieldTextCase& row, std::ostream* os) { *os << row.name; }

// The channel rows belong together: 3 channels are in use, so the third has a tag and a control
// value of 256, while the fourth has an empty tag and 0.
const TFieldTextCase kFieldTextCases[] = {
    {"Address", "KG100.kdd", "VR_IP", "192.168.1.10"},
    {"Mask", "KG100.kdd", "VR_MASK", "255.255.255.0"},
    {"Gateway", "KG100.kdd", "VR_GATEWAY", "192.168.1.1"},
    {"NameServer", "KG100.kdd", "VR_DNS", "192.168.1.254"},
    {"Mac", "KG100.kdd", "VR_MAC", "00:1B:4F:2A:10:0C"},
    {"Broker", "KG100.kdd", "VR_BROKER", "broker.plant.local"},
    {"NetworkName", "KG100.kdd", "VR_SSID", "PlantFloor-2G"},
    {"FirstChannelTag", "KG100.kdd", "VR_MQTT_TAG_1_EXT_MOD_0", "boiler_temp"},
    {"ThirdChannelTag", "KG100.kdd", "VR_MQTT_TAG_3_EXT_MOD_0", "tank_level"},
    {"FreeChannelTag", "KG100.kdd", "VR_MQTT_TAG_4_EXT_MOD_0", ""},
    {"ChannelsInUse", "KG100.kdd", "HR_MQTT_NUM_CH_EXT_MOD_0", "3"},
    {"ChannelInUseSends", "KG100.kdd", "HR_MQTT_CTRL_3_EXT_MOD_0", "256"},
    {"FreeChannelSendsNothing", "KG100.kdd", "HR_MQTT_CTRL_4_EXT_MOD_0", "0"},
    {"TransmitterTag", "KT210_KDD.json", "VR_TAG", "TT-101"},
};

class FieldTextTest : public ::testing::TestWithParam<TFieldTextCase>
{
};

// What a device in the field holds, so that a program that rewrites a text or an address it did not
// change shows it.
TEST_P(FieldTextTest, ComposedTextsReadAsAFieldDeviceHoldsThem)
{
    Served device;
    ASSERT_TRUE(device.Start(Shipped(QLatin1String(GetParam().file)), SimLink::Medium::ModbusTcp));
    ReadWhole(device.description);
    const QString id = QLatin1String(GetParam().id);
    // The type of the register decides and not the prefix of its identifier. A composed register
    // is compared by its composed text, a plain one by the text displayed for its value, such as
    // "256".
    if (std::dynamic_pointer_cast<VirtualRegister>(RL::FindRegister(id))) {
        EXPECT_EQ(RL::GetComposedText(*RL::FindRegister(id), true), QLatin1String(GetParam().shown));
    } else {
        EXPECT_EQ(RL::GetDisplayText(id, false, false), QLatin1String(GetParam().shown));
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, FieldTextTest, ::testing::ValuesIn(kFieldTextCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A row fills either id or reason. An empty id marks a seed that must be refused, and only then is
// the reason looked at.
struct TSeedCase
{
    const char* name;
    const char* seedName;
    const char* value;
    const char* id;     // register shown afterwards; empty when the seed is refused
    const char* reason; // part of the refusal
};

// Names the row in test output; the default would dump the raw bytes.
void PrintTo(const TSeedCase& row, std::ostream* os) { *os << row.name; }

// A seed may name its register by a short name such as IP or BPRT, or by its full identifier. The
// two number rows give the same value in two notations, since 0x22B3 is 8883. The refused 70000 is
// above 65535, the most that 16 bits hold.
const TSeedCase kSeedCases[] = {
    {"AddressByMnemonic", "IP", "10.0.0.5", "VR_IP", ""},
    {"HostByIdentifier", "VR_BROKER", "mqtt.example.net", "VR_BROKER", ""},
    {"MacAddress", "MAC", "02:00:5E:10:00:01", "VR_MAC", ""},
    {"Number", "HR_BROKER_PORT", "8883", "HR_BROKER_PORT", ""},
    {"HexNumber", "BPRT", "0x22B3", "HR_BROKER_PORT", ""},
    {"UnknownName", "NOPE", "1", "", "no register"},
    {"NotAnAddress", "IP", "ten.0.0.5", "", "not a text"},
    {"ShortMac", "MAC", "02:00", "", "not a text"},
    {"NumberTooLarge", "HR_BROKER_PORT", "70000", "", "16-bit"},
    {"ComposedNumber", "SN", "12345678", "", "components"},
};

class SeedTest : public ::testing::TestWithParam<TSeedCase>
{
};

// Builds once without a link to see whether the seed is taken. An accepted seed is then served by
// a second device and read back the way the program does it.
TEST_P(SeedTest, ASeedGivesItsRegisterTheValueOrIsRefusedWithItsReason)
{
    const TSeedCase& row = GetParam();
    Device kg100;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KG100.kdd")), kg100, &error));
    DescriptionDevice::TOptions options;
    options.seeds = {{QLatin1String(row.seedName), QLatin1String(row.value)}};
    DescriptionDevice::TServedDevice served;
    const bool built = DescriptionDevice::Build(kg100, options, &served, &error);
    if (*row.id == '\0') {
        EXPECT_FALSE(built);
        EXPECT_TRUE(error.contains(QLatin1String(row.reason))) << error.toStdString();
        // The message must also name the seed, so that with several seeds given it is clear which
        // one was refused.
        EXPECT_TRUE(error.contains(QLatin1String(row.seedName))) << error.toStdString();
        return;
    }
    ASSERT_TRUE(built) << error.toStdString();
    Served device;
    ASSERT_TRUE(
        device.Start(Shipped(QStringLiteral("KG100.kdd")), SimLink::Medium::ModbusTcp, {}, options.seeds));
    ReadWhole(device.description);
    const QString id = QLatin1String(row.id);
    const QString value = QLatin1String(row.value);
    if (std::dynamic_pointer_cast<VirtualRegister>(RL::FindRegister(id))) {
        EXPECT_EQ(RL::GetComposedText(*RL::FindRegister(id), true), value);
    } else {
        // Base 0 lets the prefix choose the notation, so "8883" and "0x22B3" both give 8883. A
        // decimal seed in the table must not start with 0, or it would be taken as octal.
        EXPECT_EQ(RL::GetReadValue(id), value.toLongLong(nullptr, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeedTest, ::testing::ValuesIn(kSeedCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DescriptionDeviceTest, AnswersIdentificationWithTheDescriptionsIdentity)
{
    Device device;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KC480.kdd")), device, &error));
    // The map gives an empty array for a key it lacks, so an object left out fails its comparison
    // instead of passing unnoticed.
    const QMap<int, QByteArray> objects = DescriptionDevice::IdentificationObjects(device);
    EXPECT_EQ(objects.value(0), "KC480");
    EXPECT_EQ(objects.value(1), "480");
    EXPECT_EQ(objects.value(2), "112");
    EXPECT_EQ(objects.value(3), "480");
}

TEST(DescriptionDeviceTest, BuildingLeavesTheProgramsCurrentDeviceAlone)
{
    Device kc480;
    Device kr800;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KC480.kdd")), kc480, &error));
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KR800.kdd")), kr800, &error));
    // Starts from a known state and then puts the KC480 in place directly through the reference.
    // The checks after Build can so tell whether it was replaced.
    CConfigurationController::ResetState();
    CConfigurationController::GetCurrentDeviceRef() = kc480;
    const auto before = kr800.GetDeviceRegisters().GetRegisters()->size();
    DescriptionDevice::TOptions options;
    // The path is left empty, since the description is loaded into the entry on its own just
    // below.
    DescriptionDevice::TPluggedModule module{1, {}, QString()};
    ASSERT_TRUE(
        DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KM4AI.kdd")), module.description, &error));
    options.modules.append(module);
    DescriptionDevice::TServedDevice served;
    ASSERT_TRUE(DescriptionDevice::Build(kr800, options, &served, &error)) << error.toStdString();
    EXPECT_EQ(CConfigurationController::GetCurrentDevice().GetAbout().GetProductName(),
              QStringLiteral("KC480"));
    EXPECT_EQ(kr800.GetDeviceRegisters().GetRegisters()->size(), before); // module registers taken out again
    // HR_SP belongs to the KC480 set as current. Building the other device must not have left a
    // value for it in the program.
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SP")), RL::NoValue);
}
} // namespace

// The device's side of a password change, frame by frame: the maker's password write authenticates with
// the password held, the next one sets the new password, and the register the description names as
// holding the password shows it; a wrong password is refused.
TEST(DescriptionDeviceTest, APasswordChangeSetsThePasswordAndTheRegisterThatHoldsIt)
{
    Device kc480;
    QString error;
    ASSERT_TRUE(DescriptionDevice::LoadDescription(Shipped(QStringLiteral("KC480.kdd")), kc480, &error));
    DescriptionDevice::TOptions options;
    // Set explicitly, so that the accepted 1234 further down shows that the option reaches the
    // simulator.
    options.password = 1234;
    DescriptionDevice::TServedDevice served;
    ASSERT_TRUE(DescriptionDevice::Build(kc480, options, &served, &error)) << error.toStdString();
    DeviceSimulator simulator(1);
    DescriptionDevice::Serve(simulator, served);
    constexpr uint16_t kAuthentication = 8;   // HR_PASSWORD_AUTH
    constexpr uint16_t kPasswordRegister = 9; // HR_PASSWORD
    // Hands the frame straight to the simulator, with no link and no program state involved. True
    // means that the write was accepted, whether it authenticated or set a new password.
    const auto present = [&simulator](int16_t password) {
        const QByteArray request =
            ModbusFrame::BuildRtuRequest(1, ModbusFrame::kMakerPasswordWrite, kAuthentication, 1, &password);
        // An accepted single write is echoed; a refusal is a five-byte exception.
        return simulator.HandleRtuFrame(request).bytes == request;
    };
    // The same kind of frame has two meanings, depending on what came before. 1111 is refused
    // because nothing has been authenticated yet, 1234 authenticates, and 2580 is then taken as
    // the new password. The order of these lines is therefore part of the test.
    EXPECT_FALSE(present(1111));
    EXPECT_TRUE(present(1234));
    EXPECT_TRUE(present(2580));
    EXPECT_EQ(simulator.Password(), 2580);
    EXPECT_EQ(simulator.Registers().Holding(kAuthentication), 2580);
    EXPECT_EQ(simulator.Registers().Holding(kPasswordRegister), 2580);
    // The change has used up the authentication: the old 1234 is checked against 2580 and refused,
    // not taken as yet another new password.
    EXPECT_FALSE(present(1234));
    EXPECT_TRUE(present(2580));
}
