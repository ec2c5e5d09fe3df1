// The offline configuration build: initial values, hardware variants, module registers per slot,
// compatible modules, and that nothing of a cancelled or failed build stays anywhere.

#include "ui/connections/COfflineBuild.h"

#include <gtest/gtest.h>

#include "ConnectionsFixture.h"
#include "model/CRegisterValueCache.h"

using namespace ConnectionsFixture;
namespace OB = COfflineBuild;
namespace RL = CRegistersLogicController;

namespace {
class TFakeModulesWindow : public OB::IModulesWindow
{
public:
    // The main window leaves eight empty slots when it enters the model selection.
    TFakeModulesWindow() { (void)rack.SetSlotCount(8); }
    // Keeps the count asked for and still resizes the real rack, so a later insertion works on
    // slots that exist.
    int SetSlotCount(int count) override
    {
        slotCountAsked = count;
        return rack.SetSlotCount(count);
    }
    void LoadCompatibleModules(const std::vector<STModuleInfo>& modules) override { offered = modules; }
    int ShowModal() override
    {
        // Counted before anything else, so a test can tell a window that was never opened from one
        // that was cancelled.
        ++shown;
        if (place) {
            place(rack);
        }
        return answer;
    }
    // Returned by value: the build reads a snapshot and cannot change the rack of the window
    // through it.
    CSlots GetSlots() const override { return rack; }

    CSlots rack;
    // -1 is no possible slot count, so it shows that the build never asked for one.
    int slotCountAsked = -1;
    std::vector<STModuleInfo> offered;
    int shown = 0;
    // Tests that leave this 1 go on to the build; kModulesCancelled stands for the cancelled
    // window.
    int answer = 1;
    // Plays the user's part inside ShowModal, after the slots were set and before the answer is
    // returned. It may be empty, then the rack stays as it is.
    std::function<void(CSlots&)> place;
};

// The setters' results are dropped here, so values they refuse would only show up later, when the
// module is inserted.
CModule Module(uint32_t id, uint32_t version, int size, const QString& name)
{
    CModule module;
    (void)module.SetId(id);
    (void)module.SetVersion(version);
    (void)module.SetSize(size);
    (void)module.SetName(name);
    return module;
}

// Makes values reachable by identifier. If an identifier comes twice, the later value wins, as it
// would when storing them in order. A test that uses at() on a missing identifier fails by
// exception.
std::map<QString, int64_t> ValueMap(const std::vector<OB::TInitialValue>& values)
{
    std::map<QString, int64_t> map;
    for (const OB::TInitialValue& value : values) {
        map[value.uniqueIdentifier] = value.value;
    }
    return map;
}

QStringList Identifiers(const Device& device)
{
    QStringList ids;
    for (const auto& r : *device.GetDeviceRegisters().GetRegisters()) {
        ids << r->GetInformation()->GetUniqueIdentifier();
    }
    return ids;
}

// A rack of 4 rows by 2 columns, so 8 slots. The defaults 9 and 8 of the two hardware registers
// differ from the words 2 and 1 of the variant value 65538, which tells a default from a variant
// value. Module 201 is listed as compatible but has no description in the catalogue.
TModel RackModel()
{
    TModel m;
    m.identifier = 40;
    m.product = QStringLiteral("K40");
    m.registers = {Physical(QStringLiteral("HR_A"), 1, QStringLiteral("5")),
                   Physical(QStringLiteral("HR_PASSWORD"), 2, QStringLiteral("77")),
                   Physical(QStringLiteral("HR_HW_SET_LO"), 3, QStringLiteral("9")),
                   Physical(QStringLiteral("HR_HW_SET_HI"), 4, QStringLiteral("8"))};
    m.authentication = QStringLiteral("HR_PASSWORD");
    m.rackRows = 4;
    m.rackColumns = 2;
    m.compatible = {QStringLiteral("200"), QStringLiteral("201")};
    return m;
}

// One register for each rule of the module build: HR_IN has its address moved, HR_FIXED has direct
// access, HR_HIDDEN has no mnemonic, and VR_IP is composed of two others. The argument is the
// default value of HR_HIDDEN, which comes third, so a bad one stops the build when two registers
// are already done.
TModel ModuleModel(const QString& badDefault = QStringLiteral("4"))
{
    TModel m;
    m.identifier = 200;
    m.firmware = 35;
    m.product = QStringLiteral("IO8");
    m.commercial = QStringLiteral("IO8 module");
    m.moduleType = QStringLiteral("3");
    // Two slots wide: inserted in slot 3, it also takes slot 4.
    m.moduleSize = QStringLiteral("2");
    m.registers = {
        Physical(QStringLiteral("HR_IN"), 10, QStringLiteral("1")),
        Physical(QStringLiteral("HR_FIXED"), 500, QStringLiteral("2"), true),
        Physical(QStringLiteral("HR_HIDDEN"), 11, badDefault, false, QString()),
        Virtual(QStringLiteral("VR_IP"), {QStringLiteral("HR_IN"), QStringLiteral("HR_HIDDEN")}, QString())};
    return m;
}

class COfflineBuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfigurationController::SetPassword(QStringLiteral("1234"));
        // The value cache is static. Values left by an earlier test would break the checks for
        // NoValue.
        RL::ClearValues();
        m_rack = Model(RackModel());
        m_module = Model(ModuleModel());
        // The variant names HR_HW_SET_HI as its hardware type register, the usual case; another
        // test names a different one.
        SetCatalogue({m_rack, m_module}, {Interface(RackModel(), {{"A", "Alpha", "HR_HW_SET_HI", "65538"}}),
                                          Interface(ModuleModel())});
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_rack), 0);
        // An ASSERT inside this lambda leaves only the lambda. The build would then go on with an
        // empty rack, but the test is already marked as failed.
        m_window.place = [](CSlots& rack) {
            // The position counts from 0 and the slot names from 1: position 2 is slot 3, hence
            // the suffix _EXT_MOD_3.
            ASSERT_EQ(rack.InsertModule(Module(200, 3, 2, QStringLiteral("IO8")), 2),
                      CSlots::kModuleInserted);
        };
        // Reads the member when the build asks, so a test may change m_rackAnswer after SetUp.
        m_hooks.askRack = [this] { return m_rackAnswer; };
        m_hooks.modulesWindow = &m_window;
        // Code and text are joined into one entry, for example "1:12abc", so one comparison covers
        // both and also the number of reports.
        m_hooks.reportError = [this](int code, const QString& text) {
            m_errors << QStringLiteral("%1:%2").arg(code).arg(text);
        };
        m_hooks.handOver = [this](const Device& device) {
            m_handedOver << device.GetAbout().GetProductName();
        };
        m_hooks.log = [this](const QString& line) { m_log << line; };
    }

    // Catalogue and values outlive the fixture because they are static, so both are emptied for
    // the next test.
    void TearDown() override
    {
        ResetCatalogue();
        RL::ClearValues();
    }

    // The device list is fetched at each call, so a catalogue set in the test body is the one
    // used. An empty variant text stands for a model without variants.
    OB::TProceedResult Proceed(const QString& variant = QStringLiteral("65538"))
    {
        return OB::Proceed(variant, CDescriptionsController::GetDeviceList(), m_hooks);
    }

    // The same objects the catalogue's loader hands out. Keeping them lets a test see whether the
    // build wrote into a description instead of into a copy.
    std::shared_ptr<Device> m_rack;
    std::shared_ptr<Device> m_module;
    TFakeModulesWindow m_window;
    OB::TProceedHooks m_hooks;
    int m_rackAnswer = OB::kRackYes;
    QStringList m_errors;
    QStringList m_handedOver;
    QStringList m_log;
};
} // namespace

// The full path: the rack question is answered yes, the window gets the one known module, and the
// module lands in slots 3 and 4.
TEST_F(COfflineBuildTest, ModuleInSlotsThreeAndFourGetsItsRegisters)
{
    ASSERT_EQ(Proceed(), OB::TProceedResult::HandedOver);
    // 4 rows times 2 columns of the rack model.
    EXPECT_EQ(m_window.slotCountAsked, 8);
    // Two modules are compatible, 200 and 201, but only 200 has a description and can be offered.
    ASSERT_EQ(m_window.offered.size(), 1u);
    EXPECT_EQ(m_window.offered.at(0).ModuleId, 200u);
    // The description has firmware 35, which counts as module version 3.
    EXPECT_EQ(m_window.offered.at(0).Version, 3u);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Compatible Module ID: 201 - Not found")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Found module in slot 3 - IO8")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Slot 4: Empty"))) << "the continuation slot";
    EXPECT_TRUE(m_log.contains(QStringLiteral("Slot 1: Empty")));

    const Device current = CConfigurationController::GetCurrentDevice();
    const QStringList ids = Identifiers(current);
    EXPECT_TRUE(ids.contains(QStringLiteral("HR_IN_EXT_MOD_3")));
    EXPECT_TRUE(ids.contains(QStringLiteral("VR_IP_EXT_MOD_3")));
    EXPECT_FALSE(ids.contains(QStringLiteral("HR_HIDDEN_EXT_MOD_3"))) << "no mnemonic, no register";
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HIDDEN_EXT_MOD_3")), 4) << "but it has its value";
    // The read value is set along with the value, here from the default 1.
    EXPECT_EQ(RL::GetReadValue(QStringLiteral("HR_IN_EXT_MOD_3")), 1);
    for (const auto& r : *current.GetDeviceRegisters().GetRegisters()) {
        const auto info = r->GetInformation();
        if (info->GetUniqueIdentifier() == QStringLiteral("HR_IN_EXT_MOD_3")) {
            // Slot 3 moves the module's addresses by 2700, so 10 becomes 2710.
            EXPECT_EQ(info->GetAddress(), 10 + 2700);
            EXPECT_FALSE(info->GetDirectAccess());
        }
        if (info->GetUniqueIdentifier() == QStringLiteral("HR_FIXED_EXT_MOD_3")) {
            // A register with direct access keeps its own address, whatever the slot.
            EXPECT_EQ(info->GetAddress(), 500);
            EXPECT_TRUE(info->GetDirectAccess());
        }
        if (info->GetUniqueIdentifier() == QStringLiteral("VR_IP_EXT_MOD_3")) {
            const auto* composed = dynamic_cast<const VirtualRegister*>(r.get());
            // Stops here if the register is no virtual one, since the next line dereferences the
            // pointer.
            ASSERT_NE(composed, nullptr);
            const auto parts = composed->GetComposition().GetConcatenations();
            ASSERT_EQ(parts->size(), 2);
            // The parts are renamed for the slot too, even this one, which has a value but no
            // register of its own in the device.
            EXPECT_EQ(parts->at(1)->GetRegister(), QStringLiteral("HR_HIDDEN_EXT_MOD_3"));
        }
    }
    EXPECT_EQ(m_handedOver, QStringList{"K40"});
    // The catalogue's description keeps its own four registers.
    EXPECT_EQ(Identifiers(*m_rack).size(), 4);
    EXPECT_EQ(Identifiers(*CDescriptionsController::GetDeviceList()->first()).size(), 4);
}

// 65538 is 1 * 65536 + 2, so the high word is 1 and the low word is 2. Without a rack the window
// stays closed and the build still hands over.
TEST_F(COfflineBuildTest, VariantValueSplitsIntoHighAndLowWords)
{
    m_rackAnswer = OB::kRackNo;
    ASSERT_EQ(Proceed(), OB::TProceedResult::HandedOver);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HW_SET_HI")), 1);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HW_SET_LO")), 2);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), 5);
    EXPECT_EQ(m_window.shown, 0);
    int empty = 0;
    // Without modules each of the 8 slots is still logged once as empty. The comparison is with
    // whole log lines.
    for (int n = 1; n <= 8; ++n) {
        empty += m_log.contains(QStringLiteral("Slot %1: Empty").arg(n)) ? 1 : 0;
    }
    EXPECT_EQ(empty, 8);
}

// The variant writes to HR_TYPE here, not to HR_HW_SET_HI. HR_TYPE and HR_HW_SET_LO both get
// 65538's low word 2, and the high word goes nowhere.
TEST_F(COfflineBuildTest, AnotherHardwareTypeRegisterGetsTheLowWord)
{
    TModel m = RackModel();
    m.registers.append(Physical(QStringLiteral("HR_TYPE"), 6, QStringLiteral("3")));
    OB::TBuildInput input;
    input.model = *Model(m);
    input.interface = *Interface(m, {{"A", "Alpha", "HR_TYPE", "65538"}});
    input.variantHardwareTypeValue = QStringLiteral("65538");
    const auto values = ValueMap(OB::Build(input).values);
    EXPECT_EQ(values.at(QStringLiteral("HR_TYPE")), 2);
    EXPECT_EQ(values.at(QStringLiteral("HR_HW_SET_LO")), 2);
    EXPECT_EQ(values.at(QStringLiteral("HR_HW_SET_HI")), 8) << "its default value";
    EXPECT_EQ(values.count(QStringLiteral("HR_PASSWORD")), 0u) << "the authentication register gets none";
}

// An empty default and an empty variant value both give 0. The hardware registers must not fall
// back to their defaults 8 and 9, since the model does have a variant.
TEST_F(COfflineBuildTest, EmptyTextsCountAsZero)
{
    TModel m = RackModel();
    m.registers.append(Physical(QStringLiteral("HR_EMPTY"), 6, QString()));
    OB::TBuildInput input;
    input.model = *Model(m);
    input.interface = *Interface(m, {{"A", "Alpha", "HR_HW_SET_HI", ""}});
    const auto values = ValueMap(OB::Build(input).values);
    EXPECT_EQ(values.at(QStringLiteral("HR_EMPTY")), 0);
    EXPECT_EQ(values.at(QStringLiteral("HR_HW_SET_HI")), 0);
    EXPECT_EQ(values.at(QStringLiteral("HR_HW_SET_LO")), 0);
}

// The build makes no value for the authentication register, so the cached 4321 must survive, not
// be replaced by the default 77.
TEST_F(COfflineBuildTest, TheAuthenticationRegisterKeepsItsCachedValue)
{
    m_rackAnswer = OB::kRackNo;
    RL::SetValue(QStringLiteral("HR_PASSWORD"), 4321);
    ASSERT_EQ(Proceed(), OB::TProceedResult::HandedOver);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_PASSWORD")), 4321);
}

// The default TModel has no rack and no compatible modules, and the interface lists no variant.
// The build must then pass without an error and hand over.
TEST_F(COfflineBuildTest, AModelWithoutVariantsIsConfiguredOffline)
{
    TModel m;
    m.registers = {Physical(QStringLiteral("HR_A"), 1, QStringLiteral("5")),
                   Physical(QStringLiteral("HR_HW_SET_LO"), 3, QStringLiteral("9"))};
    const auto plain = Model(m);
    SetCatalogue({plain}, {Interface(m)});
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*plain), 0);
    ASSERT_EQ(Proceed(QString()), OB::TProceedResult::HandedOver);
    EXPECT_EQ(m_handedOver, QStringList{"K10"});
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), 5);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_HW_SET_LO")), 9) << "no variant: its default value";
    EXPECT_TRUE(m_errors.isEmpty());
}

// Closing the question differs from answering no: no goes on without modules, closing ends
// everything before a value is stored.
TEST_F(COfflineBuildTest, ClosingTheRackQuestionDoesNothing)
{
    m_rackAnswer = OB::kRackClosed;
    EXPECT_EQ(Proceed(), OB::TProceedResult::Cancelled);
    EXPECT_EQ(m_window.shown, 0);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), RL::NoValue);
    EXPECT_TRUE(m_handedOver.isEmpty());
}

// The module is already in the window's rack when the cancel is returned, yet the current device
// must keep its own 4 registers.
TEST_F(COfflineBuildTest, CancellingTheModulesWindowDoesNothing)
{
    m_window.answer = OB::kModulesCancelled;
    EXPECT_EQ(Proceed(), OB::TProceedResult::Cancelled);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), RL::NoValue);
    EXPECT_EQ(Identifiers(CConfigurationController::GetCurrentDevice()).size(), 4);
}

TEST_F(COfflineBuildTest, NothingOfAFailedBuildStays)
{
    // The module's register without a mnemonic has a default value that is no integer: the build
    // fails after the module's first registers were made.
    const auto broken = Model(ModuleModel(QStringLiteral("12abc")));
    SetCatalogue({m_rack, broken}, {Interface(RackModel(), {{"A", "Alpha", "HR_HW_SET_HI", "65538"}}),
                                    Interface(ModuleModel())});
    // 99 differs from the default 5, so a value stored before the failure would show.
    RL::SetValue(QStringLiteral("HR_A"), 99);
    EXPECT_EQ(Proceed(), OB::TProceedResult::Failed);
    EXPECT_EQ(m_errors, QStringList{"1:12abc"});
    EXPECT_TRUE(m_handedOver.isEmpty());
    EXPECT_EQ(Identifiers(*m_rack).size(), 4) << "the catalogue's description is untouched";
    EXPECT_EQ(m_rack->GetDeviceRegisters().GetRegisters()->size(), 4);
    EXPECT_EQ(Identifiers(CConfigurationController::GetCurrentDevice()).size(), 4);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), 99) << "no value of the build was stored";
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_IN_EXT_MOD_3")), RL::NoValue);
}

// The rack answer is no, so the variant text is the only thing that can fail here.
TEST_F(COfflineBuildTest, AHardwareTypeValueThatIsNoNumberStopsTheBuild)
{
    m_rackAnswer = OB::kRackNo;
    EXPECT_EQ(Proceed(QStringLiteral("x1")), OB::TProceedResult::Failed);
    EXPECT_EQ(m_errors, QStringList{"1:x1"});
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_A")), RL::NoValue);
}

// The only compatible module is 300, while the catalogue describes 40 and 200, so there is nothing
// to offer.
TEST_F(COfflineBuildTest, NoModuleWithADescriptionSkipsTheWindow)
{
    TModel m = RackModel();
    m.compatible = {QStringLiteral("300")};
    const auto lonely = Model(m);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*lonely), 0);
    OB::ModuleDescriptions descriptions;
    // Called directly because the returned code and the filled map cannot be seen through Proceed.
    EXPECT_EQ(OB::LoadCompatibleModules(*lonely, CDescriptionsController::GetDeviceList(), m_window,
                                        descriptions, m_hooks.log),
              OB::kNoModuleDescription);
    EXPECT_EQ(m_window.shown, 0);
    EXPECT_TRUE(m_log.contains(QStringLiteral("No modules found!")));
    EXPECT_EQ(descriptions.count(CModuleMap::ModuleKey(200, 3)), 1u) << "every description walked is mapped";
}

// Needs no fixture, since the key comes from the description alone: identifier 200 and firmware 35
// give the key of module 200, version 3.
TEST(COfflineBuildKeyTest, DescriptionKeyIsTheModuleKeyOfIdentifierAndVersion)
{
    TModel m = ModuleModel();
    EXPECT_EQ(OB::DescriptionKey(*Model(m)), CModuleMap::ModuleKey(200, 3));
}
