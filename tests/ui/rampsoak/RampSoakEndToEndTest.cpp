// End to end over loopback TCP and a pseudo-terminal: programs held by a simulated device are read into
// the value cache, edited in the editor (table and mouse), applied, written to the device by the
// configuration write, and read back.

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "RampSoakDevice.h"
#include "ServedDevice.h"
#include "comm/CCommunicationController.h"
#include "comm/CCommunicationOperations.h"
#include "model/CRegisterValueCache.h"
#include "session/CToolBarLayout.h"
#include "ui/rampsoak/TFrameRampSoak.h"
#include "ui/rampsoak/TRampSoakChartView.h"

namespace CC = CCommunicationController;
namespace RL = CRegistersLogicController;
using namespace RampSoakTest;

namespace {
// Holding-register addresses of the three-program test description.
constexpr int kTimeBaseAddress = 10;
int Base(int p) { return 100 + 29 * (p - 1); }
int TimeAddress(int p, int s) { return Base(p) + 2 + 3 * (s - 1); }
int SPAddress(int p, int s) { return TimeAddress(p, s) + 1; }
int EventAddress(int p, int s) { return TimeAddress(p, s) + 2; }
QString Time(int p, int s) { return QStringLiteral("HR_PT%1_PG%2").arg(s).arg(p); }
QString SP(int p, int s) { return QStringLiteral("HR_PS%1_PG%2").arg(s).arg(p); }
QString Event(int p, int s) { return QStringLiteral("HR_PE%1_PG%2").arg(s).arg(p); }

TRegisterList AllRegisters(const Device& device)
{
    TRegisterList list = MakeSharedList<RegisterIdentification>();
    for (const auto& reg : std::as_const(*device.GetDeviceRegisters().GetRegisters())) {
        list->append(std::make_shared<RegisterIdentification>(reg->GetInformation()->GetUniqueIdentifier()));
    }
    return list;
}

class RampSoakEndToEndTest : public MainWindowFixture, public ::testing::WithParamInterface<SimLink::Medium>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TFrameRampSoak::RegisterScreen();
    }
    void TearDown() override
    {
        CC::CloseTcp();
        m_served.reset();
        RL::ClearValues();
        MainWindowFixture::TearDown();
    }

    /// The device serving the test description with one program of two segments, the window shown
    /// with that description current and the device's registers read into the cache.
    void ReadDevice()
    {
        TFormMain& form = Form();
        m_served = std::make_unique<ServedDevice>();
        EXPECT_TRUE(m_served->Start(FixtureFile(kHourModel), GetParam()));
        RegisterMap registers = m_served->simulator.Registers();
        registers.SetHolding(kTimeBaseAddress, 1);
        registers.SetHolding(TimeAddress(1, 1), 30);
        registers.SetHolding(SPAddress(1, 1), 500);
        registers.SetHolding(TimeAddress(1, 2), 60);
        registers.SetHolding(SPAddress(1, 2), 500);
        registers.SetHolding(EventAddress(1, 2), 1);
        m_served->simulator.SetRegisters(registers);
        CDescriptionsController::SetDeviceLoader({});
        CDescriptionsController::SetInterfaceLoader({});
        m_device = UseDevice(kHourModel);
        ASSERT_TRUE(m_device);
        m_served->UseLineOnly(GetParam());
        ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*m_device), 0, 65535, false), CC::kResultOk);
        form.resize(1400, 900);
    }

    /// The editor opened over a configuration screen of the device (not offline).
    TFrameRampSoak* OpenEditor()
    {
        TFormMain& form = Form();
        auto* configuration = new TRecordingFrame(QStringLiteral("TFrameConfigurationScreen"));
        configuration->offline = false;
        form.HostConfigurationScreen(configuration);
        form.btnRASClick();
        return dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
    }

    /// The configuration write: every register of the device with the value the cache holds.
    void WriteCache()
    {
        TRegisterList list = AllRegisters(*m_device);
        TValueList values;
        for (const auto& id : std::as_const(*list)) {
            const int64_t value = RL::GetValue(id->GetUniqueIdentifier());
            values.append(value == RL::NoValue ? 0 : value);
        }
        ASSERT_EQ(CC::WriteRegistersWithSession(list, values, true), CC::kResultOk);
    }

    std::unique_ptr<ServedDevice> m_served;
    std::shared_ptr<Device> m_device;
};

TEST_P(RampSoakEndToEndTest, ProgramsReadEditedAppliedAndWrittenReachTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(ReadDevice());
    TFormMain& form = Form();
    TFrameRampSoak* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    QTest::qWait(50);
    ASSERT_EQ(editor->model.Current().lastPoint, 2);
    EXPECT_EQ(editor->rows[1].maskDuration->text(), QStringLiteral("01:00"));
    EXPECT_EQ(editor->rows[0].sp->text(), QStringLiteral("50.0"));
    EXPECT_EQ(editor->cbTimebase->currentIndex(), 1);

    // In the table: a third segment, a new set point, output A2 of segment 3.
    editor->rows[2].enabled->click();
    editor->rows[2].sp->setText(QStringLiteral("20.5"));
    editor->rows[2].sp->setModified(true);
    editor->edtSP1Exit(3);
    editor->rows[2].eventBoxes[1]->click();
    // With the mouse: the end of segment 1 up and to the right.
    QWidget* chart = editor->ChartPrograms->viewport();
    const QPoint point = editor->PointPosition(1);
    QTest::mousePress(chart, Qt::LeftButton, {}, point);
    QTest::mouseMove(chart, point + QPoint(1, 1));
    QTest::mouseMove(chart, point + QPoint(6, -20));
    QTest::mouseRelease(chart, Qt::LeftButton, {}, point + QPoint(6, -20));
    const RampSoakProgram dragged = editor->model.Current();
    ASSERT_GT(dragged.points[1].time, 30);
    ASSERT_NE(dragged.points[1].setPoint, 50.0);
    EXPECT_FALSE(editor->IsApplied());

    form.btnApplyRASClick();
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateConfiguration);
    const int64_t firstDuration = static_cast<int64_t>(dragged.points[1].time);
    const int64_t firstSetPoint = static_cast<int64_t>(dragged.points[1].setPoint * 10);
    EXPECT_EQ(RL::GetValue(Time(1, 1)), firstDuration);
    EXPECT_EQ(RL::GetValue(SP(1, 1)), firstSetPoint);
    EXPECT_EQ(RL::GetValue(Time(1, 3)), 60);
    EXPECT_EQ(RL::GetValue(SP(1, 3)), 205);
    EXPECT_EQ(RL::GetValue(Event(1, 3)), 2);

    // The configuration write sends the cache; the device holds the programs and reads them back.
    m_served->simulator.ClearRequests();
    ASSERT_NO_FATAL_FAILURE(WriteCache());
    EXPECT_GT(m_served->simulator.RequestCount(), 0);
    const RegisterMap held = m_served->simulator.Registers();
    EXPECT_EQ(held.Holding(TimeAddress(1, 1)), std::optional<uint16_t>(firstDuration));
    EXPECT_EQ(held.Holding(SPAddress(1, 1)), std::optional<uint16_t>(firstSetPoint));
    EXPECT_EQ(held.Holding(TimeAddress(1, 3)), std::optional<uint16_t>(60));
    EXPECT_EQ(held.Holding(SPAddress(1, 3)), std::optional<uint16_t>(205));
    EXPECT_EQ(held.Holding(EventAddress(1, 3)), std::optional<uint16_t>(2));
    RL::ClearValues();
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*m_device), 0, 65535, false), CC::kResultOk);
    form.btnRASClick();
    auto* reopened = dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
    ASSERT_NE(reopened, nullptr);
    const RampSoakProgram read = reopened->model.Current();
    EXPECT_EQ(read.lastPoint, 3);
    EXPECT_EQ(read.points[1].time, dragged.points[1].time);
    EXPECT_DOUBLE_EQ(read.points[3].setPoint, 20.5);
    EXPECT_EQ(read.points[3].event, 2);
}

TEST_P(RampSoakEndToEndTest, WithoutAConfigurationApplyOpensTheOfflineConfigurationHoldingThePrograms)
{
    ASSERT_NO_FATAL_FAILURE(ReadDevice());
    TFormMain& form = Form();
    form.btnRASClick(); // as from the model selection: no configuration screen
    auto* editor = dynamic_cast<TFrameRampSoak*>(form.RampSoakScreen());
    ASSERT_NE(editor, nullptr);
    editor->rows[0].maskDuration->setText(QStringLiteral("00:45"));
    editor->rows[0].maskDuration->setModified(true);
    editor->mEdtDurationExit(1);
    form.btnApplyRASClick();
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateConfiguration);
    ASSERT_NE(form.ConfigurationScreen(), nullptr);
    EXPECT_EQ(form.ShownFrame(), form.ConfigurationScreen());
    EXPECT_EQ(RL::GetValue(Time(1, 1)), 45);
    EXPECT_EQ(RL::GetValue(Time(1, 2)), 60);
}

// A device may hold what the editor itself never makes: a set point at the end of its register's
// range, a segment of more than 99 hours, a next program beyond the programs offered. Each is shown as
// held, and an apply after another edit writes it back unchanged.
TEST_P(RampSoakEndToEndTest, ValuesBeyondWhatTheEditorMakesAreShownAndKeptAsTheDeviceHoldsThem)
{
    ASSERT_NO_FATAL_FAILURE(ReadDevice());
    RegisterMap registers = m_served->simulator.Registers();
    registers.SetHolding(SPAddress(1, 1), 32766);  // 3276.6
    registers.SetHolding(TimeAddress(1, 2), 7000); // 116 h 40 min
    registers.SetHolding(Base(1) + 1, 12);         // next program 12 of 3
    m_served->simulator.SetRegisters(registers);
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*m_device), 0, 65535, false), CC::kResultOk);
    TFormMain& form = Form();
    TFrameRampSoak* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rows[0].sp->text(), QStringLiteral("3276.6"));
    EXPECT_EQ(editor->rows[1].maskDuration->text(), QStringLiteral("116:40"));
    EXPECT_EQ(editor->spnNextProgram->value(), 12);

    // The user changes only the first segment's duration.
    editor->rows[0].maskDuration->setText(QStringLiteral("00:45"));
    editor->rows[0].maskDuration->setModified(true);
    editor->mEdtDurationExit(1);
    EXPECT_EQ(editor->rows[1].maskDuration->text(), QStringLiteral("116:40"));
    form.btnApplyRASClick();
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateConfiguration);

    ASSERT_NO_FATAL_FAILURE(WriteCache());
    const RegisterMap held = m_served->simulator.Registers();
    EXPECT_EQ(held.Holding(TimeAddress(1, 1)), std::optional<uint16_t>(45));
    EXPECT_EQ(held.Holding(SPAddress(1, 1)), std::optional<uint16_t>(32766));
    EXPECT_EQ(held.Holding(TimeAddress(1, 2)), std::optional<uint16_t>(7000));
    EXPECT_EQ(held.Holding(Base(1) + 1), std::optional<uint16_t>(12));
}

// Each program's rows show the event outputs that program holds: a program picked after another shows
// its own, never those the other left in the rows, and an output ticked there reaches that program.
TEST_P(RampSoakEndToEndTest, EachProgramsRowsShowTheEventsThatProgramHolds)
{
    ASSERT_NO_FATAL_FAILURE(ReadDevice());
    RegisterMap registers = m_served->simulator.Registers();
    registers.SetHolding(TimeAddress(2, 1), 45);
    registers.SetHolding(SPAddress(2, 1), 300);
    registers.SetHolding(TimeAddress(2, 2), 15);
    registers.SetHolding(EventAddress(2, 2), 2);
    m_served->simulator.SetRegisters(registers);
    ASSERT_EQ(CC::ReadRegisterList(AllRegisters(*m_device), 0, 65535, false), CC::kResultOk);
    TFormMain& form = Form();
    TFrameRampSoak* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const auto shown = [editor](int row) {
        return QList<bool>{editor->rows[row].eventBoxes[0]->isChecked(),
                           editor->rows[row].eventBoxes[1]->isChecked()};
    };
    EXPECT_EQ(shown(1), (QList<bool>{true, false})); // program 1, segment 2: output A1

    editor->TMSTabPrograms->setCurrentIndex(1);
    ASSERT_EQ(editor->model.currentProgram, 2);
    EXPECT_EQ(shown(0), (QList<bool>{false, false}));
    EXPECT_EQ(shown(1), (QList<bool>{false, true}));
    editor->rows[0].eventBoxes[0]->click();
    EXPECT_EQ(shown(0), (QList<bool>{true, false}));
    editor->TMSTabPrograms->setCurrentIndex(0);
    EXPECT_EQ(shown(0), (QList<bool>{false, false}));
    EXPECT_EQ(shown(1), (QList<bool>{true, false}));

    form.btnApplyRASClick();
    EXPECT_EQ(form.ScreenState(), CToolBarLayout::kStateConfiguration);
    ASSERT_NO_FATAL_FAILURE(WriteCache());
    const RegisterMap held = m_served->simulator.Registers();
    EXPECT_EQ(held.Holding(EventAddress(1, 1)), std::optional<uint16_t>(0));
    EXPECT_EQ(held.Holding(EventAddress(1, 2)), std::optional<uint16_t>(1));
    EXPECT_EQ(held.Holding(EventAddress(2, 1)), std::optional<uint16_t>(1));
    EXPECT_EQ(held.Holding(EventAddress(2, 2)), std::optional<uint16_t>(2));
}

INSTANTIATE_TEST_SUITE_P(Media, RampSoakEndToEndTest,
                         ::testing::Values(SimLink::Medium::ModbusTcp, SimLink::Medium::Pty),
                         [](const auto& row) {
                             return std::string(row.param == SimLink::Medium::Pty ? "Pty" : "Tcp");
                         });
} // namespace
