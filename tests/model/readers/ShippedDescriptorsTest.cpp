// The description files shipped in data/descriptors: they load without a message, pair into a
// catalogue, and every register an interface names exists in its device.
#include <algorithm>
#include <mutex>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include "model/readers/CDescriptionsController.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "model/readers/CInterfaceDescriptionController.h"
#include "model/readers/JsonDeviceDescriptionParser.h"

namespace {
// Loads the description files from the data folder once for the whole suite and checks the
// resulting catalogue for consistency. Set-up points the controllers at the folder, gathers their
// messages while the catalogue is built and keeps the device list, which the tests then share and
// only read. Two helpers reduce a device to the set of its register names and an interface to the
// list of names it uses, so that the one can be looked up in the other. The remaining tests look
// into the rack, the controller and the gateway, found by product name.
const QString kDescriptorsFolder = QStringLiteral(ORVALIS_DATA_DIR "/descriptors");

// The families a newcomer finds: product name and the role each plays in the tests below.
const char* const kController = "KC480";
const char* const kTransmitter = "KT210";
const char* const kLogger = "KL400";
// Must be a device with a rack, for the module test starts from its slots and its list of
// compatible modules.
const char* const kRackHead = "KR800";
// Must have a screen of the type MQTTCHANNELS, which the last test looks for.
const char* const kIotGateway = "KG100";

// Module registers are copied per slot into a window of this many addresses, slot 1 from here.
constexpr int kModuleAddressWindow = 50;
// A module word at address 5 is expected at 2605 in the head for slot 1.
constexpr int kModuleBaseAddress = 2600;

// The result is a set, for quick lookup. Repeated names collapse in it unnoticed; that they are
// distinct is checked by PhysicalRegistersHaveDistinctNamesAndAddresses.
QSet<QString> RegisterNames(const Device& device)
{
    QSet<QString> names;
    for (const auto& reg : *device.GetDeviceRegisters().GetRegisters()) {
        names.insert(reg->GetInformation()->GetUniqueIdentifier());
    }
    return names;
}

// Appends in list order and keeps repeats. The list itself must not be null, while an empty one
// adds nothing.
void AppendAll(QStringList& out, const SharedList<RegisterIdentification>& list)
{
    for (const auto& entry : *list) {
        out.append(entry->GetUniqueIdentifier());
    }
}

// Every register identifier the interface names directly (pages, monitoring, variants, programs,
// usage record) and the MQTT channel registers its channel page forms at run time.
QStringList NamedRegisters(const InterfaceStructure& ui)
{
    QStringList names;
    for (const auto& category : *ui.GetCategories()) {
        for (const auto& screen : *category->GetScreens()) {
            const ScreenInformation info = screen->GetScreenInformation();
            AppendAll(names, screen->GetRegisters());
            AppendAll(names, info.GetCustomInfo());
            // Empty means that no register is named. Added to the list, it would be looked up as a
            // name and fail.
            if (!info.GetRegDisplayable().isEmpty()) {
                names.append(info.GetRegDisplayable());
            }
            const CustomProperties custom = screen->GetCustomProperties();
            for (const auto& source : *custom.GetSources()) {
                AppendAll(names, source->GetRegisters());
            }
            // On other screens the channel properties are passed over, so no channel names are
            // formed for them.
            if (custom.GetCustomScreenType() == QLatin1String("MQTTCHANNELS")) {
                // The device's own channel page has module number 0.
                const QString suffix = QStringLiteral("_EXT_MOD_0");
                names.append(custom.GetNumChannels() + suffix);
                // Channels count from 1 up to and including the maximum, with five names for each:
                // a maximum of 2 gives ten names besides the register with the number of channels.
                for (int n = 1; n <= custom.GetMaxNumChannels(); ++n) {
                    for (const QString& stem :
                         {custom.GetMQTTVarTags(), custom.GetMQTTVarCtrl(), custom.GetMQTTVarScr(),
                          custom.GetMQTTVarFormatIn(), custom.GetMQTTVarFormatOut()}) {
                        // Stem, number and suffix make the name: a stem T gives T_2_EXT_MOD_0 for
                        // channel 2.
                        names.append(QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix));
                    }
                }
            }
        }
    }
    const MonitoringScreen monitoring = ui.GetMonitoring();
    AppendAll(names, monitoring.GetDiagnosticInfoRegisters());
    AppendAll(names, monitoring.GetChartRegisters());
    if (!monitoring.GetRegisterDecimalPlaces().isEmpty()) {
        names.append(monitoring.GetRegisterDecimalPlaces());
    }
    // Both lists have the same shape, so the plain and the advanced lamps go through one loop.
    for (const auto& lamps : {monitoring.GetListStatus(), monitoring.GetListAdvancedStatus()}) {
        for (const auto& lamp : *lamps) {
            AppendAll(names, lamp->GetRegisters());
        }
    }
    for (const auto& variant : *ui.GetPAS()) {
        // Added without a test for empty, unlike the optional names above: a variant that names no
        // register here fails the lookup.
        names.append(variant->GetHardwareTypeAddress());
        AppendAll(names, variant->GetHiddenRegisters());
    }
    const RASInformation ras = ui.GetRAS();
    // An interface without ramp/soak programs may leave this empty; the loop over the programs
    // then decides whether more names follow.
    if (!ras.GetTimeBase().isEmpty()) {
        names.append(ras.GetTimeBase());
    }
    for (const auto& program : *ras.GetPrograms()) {
        // The names of a program and of its segments are added as they are, so an empty one in any
        // program counts as a missing register.
        names.append(program->GetStartSP());
        names.append(program->GetNextProgram());
        for (const auto& segment : *program->GetSegments()) {
            names << segment->GetTime() << segment->GetSP() << segment->GetEvent();
        }
    }
    const DiagInfo diag = ui.GetDiagInfo();
    AppendAll(names, diag.GetRegisters());
    for (const auto& check : *diag.GetCheckTrueOrFalse()) {
        AppendAll(names, check->GetRegisters());
    }
    for (const auto& check : *diag.GetCheckParameterName()) {
        AppendAll(names, check->GetRegisters());
    }
    return names;
}

// Gives the first screen of the type in category order, or null when there is none. The shared
// pointer keeps the screen alive after the interface it came from is gone, which lets a caller
// pass a temporary.
std::shared_ptr<InterfaceScreen> FindScreen(const InterfaceStructure& ui, const QString& type)
{
    for (const auto& category : *ui.GetCategories()) {
        for (const auto& screen : *category->GetScreens()) {
            if (screen->GetCustomProperties().GetCustomScreenType() == type) {
                return screen;
            }
        }
    }
    return nullptr;
}

// Holds the catalogue for the whole suite. The members are static because the catalogue is built
// once, before the first test, and not anew for each.
class ShippedDescriptorsTest : public ::testing::Test
{
protected:
    // The order matters: folder, JSON reader, loaders and sinks must be in place before
    // BuildCatalogue reads the files, and the device list can be fetched only after it.
    static void SetUpTestSuite()
    {
        CDeviceDescriptionController::SetDescriptorsFolder(kDescriptorsFolder);
        JsonDeviceDescriptionParser::RegisterJsonDeviceReader();
        // Empty functions take the place of any loaders an earlier test in the same process may
        // have set.
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        // Both sinks append to the same list, and the lock allows them to be called from different
        // threads.
        CDeviceDescriptionController::SetLogSink([](const QString& line) {
            const std::lock_guard lock(s_mutex);
            s_lines.append(line);
        });
        CInterfaceDescriptionController::SetMessageSink([](const QString& message) {
            const std::lock_guard lock(s_mutex);
            s_lines.append(message);
        });
        CDescriptionsController::BuildCatalogue();
        // The sinks are taken out right after the build, so what the tests call later adds nothing
        // to the gathered lines.
        CDeviceDescriptionController::SetLogSink({});
        CInterfaceDescriptionController::SetMessageSink({});
        s_devices = CDescriptionsController::GetDeviceList();
    }

    // Folder and JSON reader are process-wide settings; they are put back to empty so that suites
    // running later do not work on this folder.
    static void TearDownTestSuite()
    {
        CDeviceDescriptionController::SetDescriptorsFolder({});
        CDeviceDescriptionController::SetJsonDeviceReader({});
    }

    // Gives the first device with exactly this product name, or null, which the callers check
    // before going on.
    static std::shared_ptr<Device> Find(const QString& productName)
    {
        for (const auto& device : *s_devices) {
            if (device->GetAbout().GetProductName() == productName) {
                return device;
            }
        }
        return nullptr;
    }

    // Used for modules, which a rack names by identifier. The first match is enough, since
    // EveryDeviceDescriptionIsPairedOnce checks that identifiers do not repeat.
    static std::shared_ptr<Device> FindById(uint16_t identifier)
    {
        for (const auto& device : *s_devices) {
            if (device->GetIdentification().GetDeviceIdentifier() == identifier) {
                return device;
            }
        }
        return nullptr;
    }

    // Guards s_lines while the catalogue is being built; the tests read the lines without it,
    // after the sinks have been removed.
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    // Null until SetUpTestSuite has filled it, so it must not be used outside the tests of this
    // suite.
    static inline SharedList<Device> s_devices;
};

// The gathered lines are printed on failure, so the message itself tells which file the loader or
// the interface reader complained about.
TEST_F(ShippedDescriptorsTest, LoadsWithoutAnyMessage)
{
    EXPECT_TRUE(s_lines.isEmpty()) << s_lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ShippedDescriptorsTest, EveryDeviceDescriptionIsPairedOnce)
{
    // A description without its interface would vanish from the catalogue without a word; one
    // with two interfaces would be listed twice.
    const int descriptionFiles =
        static_cast<int>(CDeviceDescriptionController::ListDeviceDescriptionFiles().size());
    const int interfaceFiles =
        static_cast<int>(CInterfaceDescriptionController::ListInterfaceDescriptionFiles().size());
    // Three counts have to agree. With 6 description files of which one has no interface, the
    // catalogue holds 5 devices and this check fails.
    EXPECT_EQ(static_cast<int>(s_devices->size()), descriptionFiles);
    EXPECT_EQ(interfaceFiles, descriptionFiles);
    QSet<uint16_t> identifiers;
    for (const auto& device : *s_devices) {
        identifiers.insert(device->GetIdentification().GetDeviceIdentifier());
    }
    // The set drops repeats, so two devices with one identifier make it smaller than the list.
    EXPECT_EQ(identifiers.size(), s_devices->size());
    // Equal counts would also hold for an empty folder, 0 against 0; the lower bound rules that
    // out.
    EXPECT_GE(s_devices->size(), 5);
}

TEST_F(ShippedDescriptorsTest, EachFamilyHasItsInterface)
{
    for (const char* product : {kController, kTransmitter, kLogger, kRackHead, kIotGateway}) {
        SCOPED_TRACE(product);
        const auto device = Find(QLatin1String(product));
        // ASSERT ends the whole test, as the device is dereferenced next; families after a missing
        // one are then not looked at.
        ASSERT_NE(device, nullptr);
        const InterfaceStructure ui = CDescriptionsController::GetInterfaceStructure(*device);
        // The configuration screen takes its Basic, Resources and Cycles pages from the first three
        // categories; the Basic page shows the first screen of the first.
        ASSERT_GE(ui.GetCategories()->size(), 3);
        // Has to hold before first() is called below, which must not be used on an empty list.
        ASSERT_FALSE(ui.GetCategories()->first()->GetScreens()->isEmpty());
        EXPECT_FALSE(ui.GetCategories()->first()->GetScreens()->first()->GetRegisters()->isEmpty());
        // A floor rather than an exact count, so registers can be added to a description without
        // touching the test.
        EXPECT_GT(device->GetDeviceRegisters().GetRegisters()->size(), 20);
    }
}

TEST_F(ShippedDescriptorsTest, InterfacesNameOnlyRegistersOfTheirDevice)
{
    for (const auto& device : *s_devices) {
        const QString product = device->GetAbout().GetProductName();
        SCOPED_TRACE(product.toStdString());
        // Built once per device, as each name of the interface is looked up in it.
        const QSet<QString> names = RegisterNames(*device);
        for (const QString& name : NamedRegisters(CDescriptionsController::GetInterfaceStructure(*device))) {
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        }
        const DeviceRegisters registers = device->GetDeviceRegisters();
        // These names come from the device description itself, not from its interface, and must
        // exist among the same registers.
        const QStringList roles = {registers.GetIdentificationRegisters().GetDeviceIdentifierRegister(),
                                   registers.GetIdentificationRegisters().GetFirmwareVersionRegister(),
                                   registers.GetCommunicationRegisters().GetAddress(),
                                   registers.GetProtectionRegisters().GetAutentication(),
                                   registers.GetProtectionRegisters().GetPersonalization(),
                                   registers.GetOpenSessionRegisters().GetUniqueIdentifier(),
                                   registers.GetCloseConfig(),
                                   device->GetAbout().GetSerialNumberRegister()};
        for (const QString& role : roles) {
            // An expansion module has no bus address or session end of its own.
            EXPECT_TRUE(role.isEmpty() || names.contains(role)) << "role register " << role.toStdString();
        }
    }
}

TEST_F(ShippedDescriptorsTest, PhysicalRegistersHaveDistinctNamesAndAddresses)
{
    // The simulated device serves these files: two registers at one address would alias.
    for (const auto& device : *s_devices) {
        SCOPED_TRACE(device->GetAbout().GetProductName().toStdString());
        QSet<QString> names;
        // Addresses are compared within one device; the set starts anew for the next, so different
        // devices may use the same ones.
        QSet<uint16_t> addresses;
        for (const auto& reg : *device->GetDeviceRegisters().GetRegisters()) {
            const auto info = reg->GetInformation();
            EXPECT_FALSE(info->GetUniqueIdentifier().isEmpty());
            // Looked up before it is inserted; the other way round each name would find itself.
            EXPECT_FALSE(names.contains(info->GetUniqueIdentifier()))
                << info->GetUniqueIdentifier().toStdString();
            names.insert(info->GetUniqueIdentifier());
            // Names must differ among all registers, addresses among the physical ones alone: a
            // virtual register is composed of others, so its address is not compared.
            if (info->IsPhysical()) {
                EXPECT_FALSE(addresses.contains(info->GetAddress()))
                    << info->GetUniqueIdentifier().toStdString() << " at " << info->GetAddress();
                addresses.insert(info->GetAddress());
            }
        }
    }
}

TEST_F(ShippedDescriptorsTest, RackModulesResolveToModuleDescriptions)
{
    const auto rack = Find(QLatin1String(kRackHead));
    ASSERT_NE(rack, nullptr);
    ASSERT_TRUE(rack->HasRack());
    const uint32_t slotCount = rack->GetRackDimensions().GetSlotCount();
    // A fixed number, for the loops below take their bound from the description and would pass
    // without a single check if it were 0.
    EXPECT_EQ(slotCount, 8u);
    const QSet<QString> rackNames = RegisterNames(*rack);
    // Address by name, so that a module word can be sought in the head under its slot name further
    // down.
    QHash<QString, int> rackAddresses;
    for (const auto& reg : *rack->GetDeviceRegisters().GetRegisters()) {
        rackAddresses.insert(reg->GetInformation()->GetUniqueIdentifier(),
                             reg->GetInformation()->GetAddress());
    }
    // Slots count from 1, as in the register names. Four stems for 8 slots make 32 names, from
    // HR_ID_EXT_MOD_1 to HR_FW_VERSION_CFG_EXT_MOD_8.
    for (uint32_t slot = 1; slot <= slotCount; ++slot) {
        for (const char* stem : {"HR_ID_EXT_MOD_", "HR_FW_VERSION_EXT_MOD_", "HR_ID_CFG_EXT_MOD_",
                                 "HR_FW_VERSION_CFG_EXT_MOD_"}) {
            EXPECT_TRUE(rackNames.contains(QLatin1String(stem) + QString::number(slot))) << stem << slot;
        }
    }
    const SharedStringList compatible = rack->GetCompatibleModules();
    ASSERT_GE(compatible->size(), 2);
    for (const QString& id : *compatible) {
        SCOPED_TRACE(id.toStdString());
        // The rack lists its modules by identifier written as text, so each is turned into a
        // number before the catalogue is searched. An identifier without a description gives null
        // and ends the test.
        const auto module = FindById(static_cast<uint16_t>(id.toUInt()));
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->GetDeviceRegisters().GetIdentificationRegisters().GetDeviceIdentifierRegister(),
                  QStringLiteral("HR_ID"));
        const int size = module->GetIdentification().GetModuleSize();
        // Sizes of 1, 2 and 4 are accepted; 3 is not.
        EXPECT_TRUE(size == 1 || size == 2 || size == 4) << size;
        // Racks do not nest: a module that goes into a slot must not have slots itself.
        EXPECT_FALSE(module->HasRack());
        EXPECT_GT(module->GetModuleChannels().GetCount(), 0);
        // The module pages come from its second and third categories.
        EXPECT_GE(CDescriptionsController::GetInterfaceStructure(*module).GetCategories()->size(), 3);
        for (const auto& reg : *module->GetDeviceRegisters().GetRegisters()) {
            const auto info = reg->GetInformation();
            // Only physical registers are held to the address window and the copy rules below.
            if (!info->IsPhysical()) {
                continue;
            }
            const std::string name = info->GetUniqueIdentifier().toStdString();
            // The window holds the addresses 0 to 49; a word at 50 would already lie at the first
            // address of the next slot.
            EXPECT_LT(info->GetAddress(), kModuleAddressWindow) << name;
            // Slot 1 stands for all slots: the head declares a shared word under the module's own
            // name with the slot suffix, so HR_ID is sought as HR_ID_EXT_MOD_1.
            const auto inHead =
                rackAddresses.constFind(info->GetUniqueIdentifier() + QStringLiteral("_EXT_MOD_1"));
            if (inHead != rackAddresses.constEnd()) {
                // The head already declares this word for every slot, where the slot copy would lie;
                // the copy then only takes the module's default value, so that is the module's own.
                EXPECT_EQ(*inHead, kModuleBaseAddress + info->GetAddress()) << name;
                // An empty mnemonic keeps the word out of the per-slot copy, which would otherwise
                // put a second register at the address the head has declared.
                EXPECT_TRUE(info->GetMnemonic().isEmpty()) << name;
                EXPECT_FALSE(info->GetDefaultValue().isEmpty()) << name;
            } else {
                // Copied per slot only with a mnemonic and removed again only with an attribute.
                EXPECT_FALSE(info->GetMnemonic().isEmpty()) << name;
                EXPECT_FALSE(info->GetRegisterAttribute().isEmpty()) << name;
            }
        }
    }
}

TEST_F(ShippedDescriptorsTest, ControllerHasItsRampSoakPrograms)
{
    const auto controller = Find(QLatin1String(kController));
    ASSERT_NE(controller, nullptr);
    const RASInformation ras = CDescriptionsController::GetInterfaceStructure(*controller).GetRAS();
    // The counts are stored as text. Text that is not a number becomes 0 and fails the lower
    // bounds below.
    const int total = ras.GetTotalPrograms().toInt();
    const int segments = ras.GetSegmentsByProgram().toInt();
    EXPECT_GT(total, 0);
    EXPECT_LE(total, 20);
    EXPECT_GT(segments, 0);
    EXPECT_LE(segments, 9);
    // The stated total has to match the programs actually listed, and in the loop below each
    // program must have the stated number of segments: 20 programs of 9 would make 180 in all.
    ASSERT_EQ(ras.GetPrograms()->size(), total);
    for (const auto& program : *ras.GetPrograms()) {
        EXPECT_EQ(program->GetSegments()->size(), segments);
    }
    // The Cycles page offers the ramp/soak editor from the screen whose name holds "Programas".
    const auto cycles = CDescriptionsController::GetInterfaceStructure(*controller).GetCategories()->at(2);
    // Copied into a local, so that begin() and end() belong to the same list and the list outlives
    // the temporaries it came from.
    const auto screens = *cycles->GetScreens();
    // One matching screen is enough. The search respects upper and lower case, so "programas"
    // would not be found.
    EXPECT_TRUE(std::any_of(screens.begin(), screens.end(), [](const auto& screen) {
        return screen->GetScreenInformation().GetExpandedName().contains(QLatin1String("Programas"));
    }));
}

TEST_F(ShippedDescriptorsTest, GatewayHasItsMqttChannels)
{
    const auto gateway = Find(QLatin1String(kIotGateway));
    ASSERT_NE(gateway, nullptr);
    // The interface is a temporary here; the screen found in it stays valid through the shared
    // pointer.
    const auto page =
        FindScreen(CDescriptionsController::GetInterfaceStructure(*gateway), QStringLiteral("MQTTCHANNELS"));
    ASSERT_NE(page, nullptr);
    const CustomProperties custom = page->GetCustomProperties();
    // With a maximum of 0 the page would form no channel names, and the check of interface names
    // would have nothing to look up for them.
    EXPECT_GT(custom.GetMaxNumChannels(), 0);
    EXPECT_FALSE(custom.GetSources()->isEmpty());
    // A channel's tag is a composed text: the page counts channels by reading it as one.
    for (const auto& reg : *gateway->GetDeviceRegisters().GetRegisters()) {
        const auto info = reg->GetInformation();
        // The underscore belongs to the prefix, so a stem T takes in T_1 but not TX_1. That the
        // names exist at all is checked by InterfacesNameOnlyRegistersOfTheirDevice.
        if (!info->GetUniqueIdentifier().startsWith(custom.GetMQTTVarTags() + QLatin1Char('_'))) {
            continue;
        }
        // The cast gives null for a physical register, so this also demands that the tag is a
        // virtual one.
        const auto text = std::dynamic_pointer_cast<VirtualInformation>(info);
        ASSERT_NE(text, nullptr) << info->GetUniqueIdentifier().toStdString();
        // The flag is kept as text, so it is compared with the string 1 and not with a number.
        EXPECT_EQ(text->GetStringConcatenation(), QStringLiteral("1"));
    }
}
} // namespace
