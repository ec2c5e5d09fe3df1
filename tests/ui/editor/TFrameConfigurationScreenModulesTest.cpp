// The module pages of a rack device in the configuration screen of a main window: the pages of the
// plugged modules at opening, and the module edit that adds, removes and moves modules.
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "ShownRows.h"
#include "logic/CRegisterLookup.h"
#include "services/IniFile.h"
#include "support/DialogAnswer.h"
#include "support/TestSupport.h"
#include "ui/editor/TFrameConfigurationScreen.h"
#include "ui/main/TFormMain.h"
#include "ui/pages/TFrameCyclesConfiguration.h"
#include "ui/pages/TFrameResourcesConfiguration.h"
#include "ui/tools/TFExternalModules.h"

using namespace ConfigurationTest;
namespace RL = CRegistersLogicController;

namespace {
constexpr int kTimeoutMs = 60000;
// Identifier and version (firmware / 10) of the shipped modules.
constexpr uint32_t kKm4ai = 302;
constexpr uint32_t kKm2ao = 304;
// Their entries in the modules window's list (the rack's compatible order, "none" first).
constexpr int kEntryNone = 0;
// Positions in the list, not identifiers: KM4AI is entry 2 for ChooseModule but 302 for
// InsertModule. A change in the rack's compatible order would move them.
constexpr int kEntryKm8di = 1;
constexpr int kEntryKm4ai = 2;

/// The pages of a pager as "screen identifier/module number".
QStringList PageNames(const TFrameScreenPager* pager)
{
    QStringList names;
    for (const auto& screen : pager->screens) {
        const ScreenInformation information = screen->GetScreenInformation();
        // Keeps the pager's order, so comparing two lists checks the order of the pages as well. A
        // page of the device itself has module number 0, while the KM4AI in slot 1 gives
        // "SCR_KM4AI_CHANNELS/1".
        names.append(information.GetUniqueIdentifier() + QLatin1Char('/') +
                     QString::number(information.GetModuleNumber()));
    }
    return names;
}

// Searches the register list of the current device, not the stored values, so a value left behind
// cannot make a removed register look present. The device is fetched on each call, so a call after
// an edit sees the edited device.
bool DeviceHolds(const QString& identifier)
{
    const auto registers = CConfigurationController::GetCurrentDevice().GetDeviceRegisters().GetRegisters();
    return std::any_of(registers->begin(), registers->end(), [&identifier](const auto& reg) {
        return reg->GetInformation()->GetUniqueIdentifier() == identifier;
    });
}

// Works through a real main window because the modules, their registers and the screen are all
// reached from it. OpenRack() returns a plain pointer that the caller must not delete.
class TFrameConfigurationScreenModulesTest : public MainWindowFixture
{
protected:
    /// An offline KR800 with KM4AI in slot 1 and KM2AO in slots 3 and 4, its pages built.
    TFrameConfigurationScreen* OpenRack()
    {
        m_form = std::make_unique<TFormMain>();
        m_form->show();
        // The descriptions must be there before the device can be chosen; the || makes sure
        // UseDevice is not tried after a wait that timed out.
        if (!QTest::qWaitFor([this] { return m_form->IsDescriptionsLoaded(); }, kTimeoutMs) ||
            !UseDevice(QStringLiteral("KR800"))) {
            // The ASSERT macros need a function returning void, so failures are recorded with
            // ADD_FAILURE and a null pointer is returned. Each caller has to assert on it before
            // using the screen.
            ADD_FAILURE() << "the KR800 description was not loaded";
            return nullptr;
        }
        const Device device = CConfigurationController::GetCurrentDevice();
        (void)m_form->LoadCompatibleModules(device);
        // Slots count from 1 here, while ChooseModule takes an index from 0: slot 1 is index 0 in
        // the edit cases. The KM2AO is inserted once, at 3, and so gives one page, numbered 3.
        if (m_form->InsertModule(kKm4ai, 11, 1) != CSlots::kModuleInserted ||
            m_form->InsertModule(kKm2ao, 10, 3) != CSlots::kModuleInserted) {
            ADD_FAILURE() << "the modules were not placed";
            return nullptr;
        }
        (void)m_form->CreateModuleRegisters(device);
        // Comes after the modules are placed and their registers created, so that the screen opens
        // with both.
        m_form->ShowConfigurationScreen(false, true, 0, QString());
        auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
        // The cast gives null when there is no screen and also when it is of another type. The
        // test for null has to stand first, as the wait uses the pointer.
        if (screen == nullptr ||
            !QTest::qWaitFor([screen] { return screen->AreListPagesBuilt(); }, kTimeoutMs)) {
            ADD_FAILURE() << "the configuration screen was not built";
            return nullptr;
        }
        return screen;
    }

    // Asked for at the moment of use, inside the dialog step that runs while the window is open.
    TFExternalModules* Window() const { return m_form->FormExternalModules(); }

};
} // namespace

TEST_F(TFrameConfigurationScreenModulesTest, PluggedModulesShowTheirPagesAfterTheDevicesOwn)
{
    TFrameConfigurationScreen* screen = OpenRack();
    ASSERT_NE(screen, nullptr);
    // On this page the module pages stand between the device's own SCR_RACK and SCR_INFO, in the
    // order of their slots.
    EXPECT_EQ(PageNames(screen->CyclesPage()),
              QStringList({QStringLiteral("SCR_RACK/0"), QStringLiteral("SCR_KM4AI_CHANNELS/1"),
                           QStringLiteral("SCR_KM2AO_CHANNELS/3"), QStringLiteral("SCR_INFO/0")}));
    // Here the device's own two pages come first and the module pages close the list.
    EXPECT_EQ(PageNames(screen->ResourcesPage()),
              QStringList({QStringLiteral("SCR_LOCAL_IO/0"), QStringLiteral("SCR_COMM/0"),
                           QStringLiteral("SCR_KM4AI_STATUS/1"), QStringLiteral("SCR_KM2AO_STATUS/3")}));
    // A module page names the registers of its slot; the page tab carries the slot as its badge.
    const auto& channels = screen->CyclesPage()->screens.at(2);
    // Index 2 is the KM2AO page of slot 3, as the list checked above shows. as_const keeps the
    // loop from detaching a shared Qt list.
    for (const auto& entry : std::as_const(*channels->GetRegisters())) {
        EXPECT_TRUE(entry->GetUniqueIdentifier().endsWith(QStringLiteral("_EXT_MOD_3")))
            << entry->GetUniqueIdentifier().toStdString();
    }
    EXPECT_EQ(screen->CyclesPage()->Page(2).badge, QStringLiteral("3"));
    EXPECT_TRUE(screen->CyclesPage()->Page(2).badgeVisible);
    // Page 3 is SCR_INFO/0, a page of the device itself, and so has no slot to show.
    EXPECT_FALSE(screen->CyclesPage()->Page(3).badgeVisible);
}

namespace {
/// One module edit: the choices made in the modules window (slot index, list entry), the questions
/// answered yes on the way, and the pages and registers after it.
struct TEditCase
{
    const char* name;
    // Applied in this order. The slot index counts from 0, so {5, kEntryKm8di} fills slot 6, whose
    // page ends in "/6" and whose registers end in "_EXT_MOD_6".
    std::vector<std::pair<int, int>> choices;
    // Number of confirmations queued before the edit: 1 in the rows that empty an occupied slot, 0
    // where modules are only added or left alone.
    int questions;
    // The whole list in its exact order, so a page left over or put in the wrong place fails as
    // well as a missing one.
    QStringList cyclesPages;
    QStringList present; // module registers the device holds after the edit
    QStringList absent;  // ... and those it no longer holds
};

void PrintTo(const TEditCase& row, std::ostream* out) { *out << row.name; }

// Must stay above kEditCases: its rows copy these strings during start-up, and objects of one
// source file are initialised in the order they are written.
const QString kRack = QStringLiteral("SCR_RACK/0");
const QString kInfo = QStringLiteral("SCR_INFO/0");
const QString kAi1 = QStringLiteral("SCR_KM4AI_CHANNELS/1");
const QString kAo3 = QStringLiteral("SCR_KM2AO_CHANNELS/3");

// The moved module is a removal and an addition in one edit: index 0 is emptied and index 4 gets
// the KM4AI. Its page changes from "/1" to "/5" and now follows the KM2AO of slot 3, its register
// changes from _EXT_MOD_1 to _EXT_MOD_5, and two choices bring one question.
const TEditCase kEditCases[] = {
    {"UnchangedModulesChangeNothing",
     {},
     0,
     {kRack, kAi1, kAo3, kInfo},
     {QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")},
     {}},
    {"AddedModuleGetsItsPageAndRegisters",
     {{5, kEntryKm8di}},
     0,
     {kRack, kAi1, kAo3, QStringLiteral("SCR_KM8DI_CHANNELS/6"), kInfo},
     {QStringLiteral("HR_AI1_TYPE_EXT_MOD_1"), QStringLiteral("HR_DI1_MODE_EXT_MOD_6")},
     {}},
    {"RemovedModuleTakesItsPageAndRegisters",
     {{0, kEntryNone}},
     1,
     {kRack, kAo3, kInfo},
     {},
     {QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")}},
    {"MovedModuleFollowsItsSlot",
     {{0, kEntryNone}, {4, kEntryKm4ai}},
     1,
     {kRack, kAo3, QStringLiteral("SCR_KM4AI_CHANNELS/5"), kInfo},
     {QStringLiteral("HR_AI1_TYPE_EXT_MOD_5")},
     {QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")}},
};

class TFrameConfigurationScreenEditTest : public TFrameConfigurationScreenModulesTest,
                                          public ::testing::WithParamInterface<TEditCase>
{
};
} // namespace

TEST_P(TFrameConfigurationScreenEditTest, EditingTheModulesRebuildsTheModulePages)
{
    const TEditCase& row = GetParam();
    TFrameConfigurationScreen* screen = OpenRack();
    ASSERT_NE(screen, nullptr);
    // Noted before the edit, to show at the end that only the device's own screens were changed.
    const auto catalogueResources =
        CDescriptionsController::GetInterfaceStructure(*CatalogueDevice(QStringLiteral("KR800")))
            .GetCategories();
    // Lets the unchanged row tell pages that were left alone from pages that were rebuilt to look
    // alike.
    const auto cyclesBefore = screen->CyclesPage();
    const auto screensBefore = screen->Tabs().at(2).screens;
    // Set before the edit, so the unchanged row can show that the value survived.
    RL::SetValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1"), 3);

    std::vector<TestSupport::DialogStep> steps;
    // The choices have to be made while the window is open, hence inside a step. The captured
    // reference stays valid because the step runs during EditModules(), within this test.
    steps.push_back(TestSupport::Inspect([this, &row](QWidget*) {
        for (const auto& [slot, entry] : row.choices) {
            Window()->ChooseModule(slot, entry);
        }
    }));
    steps.push_back(TestSupport::Press(QStringLiteral("btnProceed")));
    // Queued before the questions, because the window comes up first and the questions follow from
    // it. The handles kept here tell afterwards which dialogs really appeared.
    const auto window = TestSupport::AnswerNextDialog(steps);
    std::vector<std::shared_ptr<const TestSupport::DialogAnswer>> questions;
    for (int q = 0; q < row.questions; ++q) {
        questions.push_back(
            TestSupport::AnswerNextDialog({TestSupport::Press(QStringLiteral("ButtonPositive"))}));
    }
    // Returns only when the window and its questions are done, so the checks need no wait.
    m_form->EditModules();
    EXPECT_TRUE(window->Finished());
    EXPECT_EQ(window->DialogObjectName(), QStringLiteral("TFExternalModules"));
    for (const auto& question : questions) {
        EXPECT_TRUE(question->Finished());
    }

    EXPECT_EQ(PageNames(screen->CyclesPage()), row.cyclesPages);
    if (row.choices.empty()) {
        // Nothing rebuilt: the same pages, the same screens, the values as they were.
        EXPECT_EQ(screen->CyclesPage(), cyclesBefore);
        EXPECT_EQ(screen->Tabs().at(2).screens, screensBefore);
        EXPECT_EQ(RL::GetValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")), 3);
    }
    for (const QString& identifier : row.present) {
        EXPECT_TRUE(DeviceHolds(identifier)) << identifier.toStdString();
        // Being listed by the device is not enough: the register of an added or moved module must
        // also have been given a value.
        EXPECT_NE(RL::GetValue(identifier), RL::NoValue) << identifier.toStdString();
    }
    for (const QString& identifier : row.absent) {
        EXPECT_FALSE(DeviceHolds(identifier)) << identifier.toStdString();
    }
    // The pages show the registers the device now holds.
    for (int p = 0; p < screen->CyclesPage()->listPages.size(); ++p) {
        // Catches a page that is in the pager after the rebuild but whose tab stayed hidden; the
        // index in the message tells which one.
        EXPECT_EQ(screen->CyclesPage()->Page(p).tabVisible, true) << p;
    }
    // The catalogue's screens are the description's still.
    EXPECT_EQ(CDescriptionsController::GetInterfaceStructure(*CatalogueDevice(QStringLiteral("KR800")))
                  .GetCategories(),
              catalogueResources);
}

INSTANTIATE_TEST_SUITE_P(Edits, TFrameConfigurationScreenEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TFrameConfigurationScreenModulesTest, ARackConfigurationFileOpensWithItsModulePagesAndValues)
{
    const QString path = m_folder.filePath(QStringLiteral("rack.orvc"));
    // The test opens a copy, so nothing written to the opened file can reach the shared fixture.
    // QFile::copy also fails if the source is missing, which ends the test here.
    ASSERT_TRUE(QFile::copy(TestSupport::FixturePath(QStringLiteral("config/kr800-rack.orvc")), path));
    m_form = std::make_unique<TFormMain>();
    // Given before show(), because nothing else in the test opens the file: the window has to do
    // it by itself.
    m_form->SetCommandLineFile(path);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // Looked up again at each poll, since the screen does not exist until the file has
            // been opened.
            auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
            return screen != nullptr && screen->AreListPagesBuilt();
        },
        kTimeoutMs));
    auto* screen = dynamic_cast<TFrameConfigurationScreen*>(m_form->ConfigurationScreen());
    // The same pages OpenRack() produces, though no module was inserted here: they come from the
    // modules named in the file.
    EXPECT_EQ(PageNames(screen->CyclesPage()), QStringList({kRack, kAi1, kAo3, kInfo}));
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_SCAN_TIME")), 35);
    EXPECT_EQ(RL::GetValue(QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")), 3);
    // The module page shows the file's value in its row.
    QString shown;
    // The text stays empty if no shown row carries this register, so a missing row fails the
    // comparison below.
    ForEachShownRow(*screen, [&shown](TFrameRegisterList& row) {
        if (row.registerId == QStringLiteral("HR_AI1_TYPE_EXT_MOD_1")) {
            shown = row.cbbTeste->currentText();
        }
    });
    // The row shows the text of the option, not the number: the value 3 read from the file appears
    // as "0-10 V".
    EXPECT_EQ(shown, QStringLiteral("0-10 V"));
}
