// The monitoring screen against the simulated device over loopback TCP and a pseudo-terminal: the
// chart and the lamps follow values changed in the device, a silent device shows errors and grey lamps
// without hanging, and a stop during a read returns once the read is over.

#include <algorithm>
#include <atomic>

#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include "MonitoringFixture.h"
#include "logic/CNumberText.h"
#include "services/CTranslationController.h"
#include "session/CModuleRack.h"
#include "ui/monitor/TFrameDiagStatus.h"

using namespace MonitoringTest;
using CMonitoringView::TLamp;

namespace {

const QList<ServedDevice::TModule> kRackModules = {
    {3, ServedDescription::Shipped(QStringLiteral("KM8DI.kdd"))},
    {5, ServedDescription::Shipped(QStringLiteral("KM4RO.kdd"))}};
// Two inputs and two coils of the head's own.
constexpr uint32_t kHeadHardwareSet = 0x0303;

/// The program's reader, telling when a read is under way.
class TWatchedReader final : public CMonitoringReader
{
public:
    int ReadRegisterList(const SharedList<RegisterIdentification>& registers, int firstAddress,
                         int lastAddress, bool fourthArgument) override
    {
        Enter();
        const int result = m_reader.ReadRegisterList(registers, firstAddress, lastAddress, fourthArgument);
        Leave();
        return result;
    }
    int ReadCoils(int firstAddress, int count, CCommunicationController::TBitTarget target) override
    {
        Enter();
        const int result = m_reader.ReadCoils(firstAddress, count, target);
        Leave();
        return result;
    }
    int ReadDiscreteInputs(int firstAddress, int count, CCommunicationController::TBitTarget target) override
    {
        Enter();
        const int result = m_reader.ReadDiscreteInputs(firstAddress, count, target);
        Leave();
        return result;
    }

    std::atomic<bool> inRead{false};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};

private:
    void Enter()
    {
        ++started;
        inRead = true;
    }
    void Leave()
    {
        inRead = false;
        ++finished;
    }

    CCommunicationReader m_reader;
};

class MonitoringScreenTest : public MonitoringFixture, public ::testing::WithParamInterface<SimLink::Medium>
{
protected:
    void TearDown() override
    {
        MonitoringFixture::TearDown();
        CTranslationController::ClearTranslations();
    }

    /// The controller on the screen through a watched reader, after its first cycle.
    TWatchedReader* OpenWatchedController()
    {
        EXPECT_TRUE(Serve(QStringLiteral("KC480"), GetParam()));
        auto reader = std::make_unique<TWatchedReader>();
        TWatchedReader* watched = reader.get();
        OpenScreen(std::move(reader));
        EXPECT_TRUE(WaitCycles(1));
        return watched;
    }

    /// The rack head with its modules and its own inputs and coils on, the program in English.
    void ServeRackHeadInEnglish()
    {
        ASSERT_TRUE(Serve(QStringLiteral("KR800"), GetParam(), kRackModules));
        m_context.hardwareSet = kHeadHardwareSet;
        SetBits({{0, true}, {1, true}}, {{0, true}, {1, true}});
        CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
        CConfigurationController::SetLanguage(1);
    }
};

/// The lamp column of a status group, by its caption.
TFrameDiagStatus* Column(const TFrameMonitoring& screen, const QString& caption)
{
    for (TFrameDiagStatus* frame : screen.statusFrames + screen.advancedFrames) {
        if (frame->Caption() == caption) {
            return frame;
        }
    }
    return nullptr;
}

TEST_P(MonitoringScreenTest, ChartAndLampsFollowTheDevice)
{
    ASSERT_TRUE(Serve(QStringLiteral("KC480"), GetParam()));
    SetHolding(QStringLiteral("HR_INPUT_DPPO"), 1);
    SetHolding(QStringLiteral("HR_PV"), 253);
    SetHolding(QStringLiteral("HR_ALM_STATUS_A1"), 0);
    SetHolding(QStringLiteral("HR_OUT_STATUS"), 26);
    TFrameMonitoring& screen = OpenScreen();
    ASSERT_TRUE(WaitCycles(1));
    EXPECT_EQ(screen.ValueLabel(0)->text(), CNumberText::FormatGeneral(25.3));
    ASSERT_GE(screen.Series(0)->count(), 1);
    EXPECT_DOUBLE_EQ(screen.Series(0)->points().constLast().y(), 25.3);
    // Three chart registers: the fourth slot is not shown.
    EXPECT_TRUE(screen.IsSlotShown(2));
    EXPECT_FALSE(screen.IsSlotShown(3));
    // PV and SP are drawn in the unit of the input, on the left axis.
    EXPECT_TRUE(screen.LeftAxis()->isVisible());
    TFrameDiagStatus* alarm = Column(screen, QStringLiteral("ALARM 1"));
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->Lamp(0), TLamp::Grey);
    TFrameDiagStatus* outputs = Column(screen, QStringLiteral("OUTPUTS"));
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->RowText(0), QStringLiteral("0x001A"));
    EXPECT_FALSE(outputs->IsLampVisible(0));

    SetHolding(QStringLiteral("HR_PV"), 400);
    SetHolding(QStringLiteral("HR_ALM_STATUS_A1"), 1);
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(screen.ValueLabel(0)->text(), QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(screen.Series(0)->points().constLast().y(), 40.0);
    EXPECT_GE(screen.Series(0)->count(), 2);
    EXPECT_EQ(alarm->Lamp(0), TLamp::Red);
    screen.StopMonitoring(false);
    EXPECT_FALSE(screen.IsPolling());
}

TEST_P(MonitoringScreenTest, StatusColumnsFillTheBoxWithoutScrollingWhatFits)
{
    ASSERT_TRUE(Serve(QStringLiteral("KC480"), GetParam()));
    TFrameMonitoring& screen = OpenScreen();
    ASSERT_TRUE(WaitCycles(1));
    screen.tabButtonShow(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen.pnlFrames->isVisible());
    EXPECT_FALSE(screen.pnlFrames->verticalScrollBar()->isVisible());
    EXPECT_FALSE(screen.pnlFrames->horizontalScrollBar()->isVisible());
    TFrameDiagStatus* alarm = Column(screen, QStringLiteral("ALARM 1"));
    ASSERT_NE(alarm, nullptr);
    // The column's panel runs the height of the box, not only the height of its rows.
    EXPECT_GE(alarm->parentWidget()->height(), screen.pnlFrames->viewport()->height() - 2);
    // The columns share the width of the page, the last ending at its right edge; their rows keep the
    // column's own width, centred under the caption.
    for (QScrollArea* box : {screen.pnlFrames, screen.pnlFrames_Advanced}) {
        screen.tabButtonShow(box == screen.pnlFrames ? 1 : 2);
        QCoreApplication::processEvents();
        const QList<QWidget*>& panels = box == screen.pnlFrames ? screen.statusPanels : screen.advancedPanels;
        ASSERT_FALSE(panels.isEmpty());
        const QWidget* last = panels.constLast();
        EXPECT_GE(last->geometry().right(), box->viewport()->width() - 2) << box->objectName().toStdString();
        for (const QWidget* panel : panels) {
            EXPECT_NEAR(panel->width(), last->width(), 1) << panel->objectName().toStdString();
        }
    }
    const QRect rows(alarm->Panel1->mapTo(alarm, QPoint(0, 0)), alarm->Panel1->size());
    EXPECT_EQ(rows.width(), 200);
    EXPECT_NEAR(rows.center().x(), alarm->lbCaption->geometry().center().x(), 1);
    screen.StopMonitoring(false);
}

TEST_P(MonitoringScreenTest, ARackHeadShowsItsInformationFromTheDeviceAndNoEmptyAxis)
{
    ASSERT_TRUE(Serve(QStringLiteral("KR800"), GetParam(), kRackModules));
    SetHolding(QStringLiteral("HR_MODULE_COUNT"), 2);
    // The modules' points answer (a point the device lacks is asked again).
    SetBits({{50, false}, {51, false}, {52, false}, {53, false}},
            {{30, false}, {31, false}, {32, false}, {33, false}, {34, false}, {35, false}, {36, false},
             {37, false}});
    TFrameMonitoring& screen = OpenScreen();
    // The line is cleared after each display: from the second cycle on it shows what that cycle read.
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(screen.lbDeviceInfo[0]->text(), QStringLiteral("Modules fitted: 2"));
    SetHolding(QStringLiteral("HR_MODULE_COUNT"), 3);
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(screen.lbDeviceInfo[0]->text(), QStringLiteral("Modules fitted: 3"));
    // Both inputs are percentages, on the right axis: the left one, titled for a set point, is not shown.
    EXPECT_FALSE(screen.LeftAxis()->isVisible());
    screen.StopMonitoring(false);
}

TEST_P(MonitoringScreenTest, RackLampsFollowTheCoilsAndInputsOfHeadAndModules)
{
    ASSERT_TRUE(Serve(QStringLiteral("KR800"), GetParam(), kRackModules));
    m_context.hardwareSet = kHeadHardwareSet;
    // Head input 1 on, head coil 2 on; the KM8DI in slot 3 (addresses 30..37) has its third input on,
    // the KM4RO in slot 5 (addresses 50..53) its first coil.
    SetBits({{0, false}, {1, true}, {50, true}, {51, false}, {52, false}, {53, false}}, {{0, true},
                                                                                         {1, false},
                                                                                         {30, false},
                                                                                         {31, false},
                                                                                         {32, true},
                                                                                         {33, false},
                                                                                         {34, false},
                                                                                         {35, false},
                                                                                         {36, false},
                                                                                         {37, false}});
    TFrameMonitoring& screen = OpenScreen();
    ASSERT_TRUE(WaitCycles(1));
    ASSERT_GE(screen.statusFrames.size(), 2);
    TFrameDiagStatus* modules = screen.statusFrames.at(0);
    EXPECT_TRUE(modules->IsRowShown(2));
    EXPECT_TRUE(modules->IsRowShown(4));
    EXPECT_FALSE(modules->IsRowShown(0));
    TFrameDiagStatus* io = screen.statusFrames.at(1);
    // Rows: head inputs 1-2, head coils 1-2, KM8DI inputs 1-8, KM4RO coils 1-4.
    const QList<TLamp> expected = {TLamp::Green, TLamp::Grey, TLamp::Grey,  TLamp::Green,
                                   TLamp::Grey,  TLamp::Grey, TLamp::Green, TLamp::Grey,
                                   TLamp::Grey,  TLamp::Grey, TLamp::Grey,  TLamp::Grey,
                                   TLamp::Green, TLamp::Grey, TLamp::Grey,  TLamp::Grey};
    for (int row = 0; row < expected.size(); ++row) {
        EXPECT_TRUE(io->IsRowShown(row)) << row;
        EXPECT_EQ(io->Lamp(row), expected.at(row)) << row;
    }
    EXPECT_FALSE(io->IsRowShown(16));

    SetBits({{1, false}, {53, true}}, {{32, false}});
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(io->Lamp(3), TLamp::Grey);
    EXPECT_EQ(io->Lamp(6), TLamp::Grey);
    EXPECT_EQ(io->Lamp(15), TLamp::Green);
}

TEST_P(MonitoringScreenTest, ASilentDeviceShowsErrorsAndGreyLampsAndStillStops)
{
    ASSERT_NO_FATAL_FAILURE(ServeRackHeadInEnglish());
    SetHolding(QStringLiteral("HR_RUN_LED"), 1);
    TFrameMonitoring& screen = OpenScreen();
    ASSERT_TRUE(WaitCycles(1));
    TFrameDiagStatus* io = screen.statusFrames.at(1);
    ASSERT_EQ(io->Lamp(0), TLamp::Green);
    TFrameDiagStatus* run = Column(screen, QStringLiteral("RUNNING"));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->Lamp(0), TLamp::Green);

    UseReplyTimeout(100);
    m_served.simulator.SetFault({SimFault::NoReply, -1, 0, 4});
    ASSERT_TRUE(WaitCycles(2));
    EXPECT_EQ(screen.ValueLabel(0)->text(), QStringLiteral("Error"));
    EXPECT_EQ(screen.ValueLabel(1)->text(), QStringLiteral("Error"));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(io->Lamp(row), TLamp::Grey) << row;
    }
    // A read that failed no longer lights the status lamp.
    EXPECT_EQ(run->Lamp(0), TLamp::Grey);
    const int points = screen.Series(0)->count();
    screen.StopMonitoring(false);
    EXPECT_FALSE(screen.IsPolling());
    EXPECT_EQ(screen.Series(0)->count(), points);
}

TEST_P(MonitoringScreenTest, ASilentDeviceIsToldAboveThePagesUntilItAnswersAgain)
{
    ASSERT_NO_FATAL_FAILURE(ServeRackHeadInEnglish());
    SetHolding(QStringLiteral("HR_CH0_VALUE"), 417);
    QStringList logged;
    m_context.log = [&logged](const QString& line) { logged << line; };
    TFrameMonitoring& screen = OpenScreen();
    ASSERT_TRUE(WaitCycles(1));
    ASSERT_EQ(screen.ValueLabel(0)->text(), CNumberText::FormatGeneral(41.7));
    EXPECT_FALSE(screen.lbNotAnswering->isVisible());
    TFrameDiagStatus* io = screen.statusFrames.at(1);

    UseReplyTimeout(100);
    m_served.simulator.SetFault({SimFault::NoReply});
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.lbNotAnswering->isVisible(); }, kWaitMs));
    // Told with the first read that went unanswered; the rest of that cycle shows at once what is missing.
    ASSERT_TRUE(WaitCycles(1));
    EXPECT_EQ(screen.lbNotAnswering->text(),
              QStringLiteral("The device is not answering: no values are shown until it answers again."));
    EXPECT_EQ(screen.ValueLabel(0)->text(), QStringLiteral("Error"));
    EXPECT_EQ(io->Lamp(0), TLamp::Grey);
    EXPECT_EQ(logged.count(QStringLiteral("The device stopped answering.")), 1);

    m_served.simulator.SetFault({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.lbNotAnswering->isVisible(); }, kWaitMs));
    ASSERT_TRUE(WaitCycles(1));
    EXPECT_EQ(screen.ValueLabel(0)->text(), CNumberText::FormatGeneral(41.7));
    EXPECT_EQ(io->Lamp(0), TLamp::Green);
    EXPECT_EQ(logged.count(QStringLiteral("The device is answering again.")), 1);
    screen.StopMonitoring(false);
}

TEST_P(MonitoringScreenTest, AStopDuringAReadReturnsOnceTheReadIsOver)
{
    TWatchedReader* watched = OpenWatchedController();
    ASSERT_FALSE(HasFailure());
    TFrameMonitoring& screen = *m_screen;
    // Every reply now comes late, so the stop below finds a read under way.
    m_served.simulator.SetFault({SimFault::LateReply, -1, 300, 4});
    const int before = watched->started;
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched->inRead && watched->started > before; }, kWaitMs));
    const QString shown = screen.ValueLabel(0)->text();
    screen.StopMonitoring(false);
    EXPECT_FALSE(watched->inRead);
    EXPECT_EQ(watched->started.load(), watched->finished.load());
    EXPECT_FALSE(screen.IsPolling());
    const int reads = watched->started;
    QCoreApplication::processEvents();
    EXPECT_EQ(watched->started.load(), reads); // nothing read after the stop
    EXPECT_EQ(screen.ValueLabel(0)->text(), shown);
}

TEST_P(MonitoringScreenTest, AStopWhileAReadWaitsForASilentDeviceGivesThatReadUp)
{
    TWatchedReader* watched = OpenWatchedController();
    ASSERT_FALSE(HasFailure());
    TFrameMonitoring& screen = *m_screen;
    // Long enough that a read still in its first attempt is waiting when the stop comes.
    UseReplyTimeout(1500);
    m_served.simulator.SetFault({SimFault::NoReply});
    m_served.simulator.ClearRequests();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched->inRead && m_served.simulator.RequestCount() >= 1; },
                                kWaitMs));
    screen.StopMonitoring(false);
    EXPECT_FALSE(watched->inRead);
    EXPECT_FALSE(screen.IsPolling());
    // The request was not sent again once the stop came.
    EXPECT_EQ(m_served.simulator.RequestCount(), 1);
    // A read given up for the stop is no sign of a silent device.
    EXPECT_FALSE(screen.lbNotAnswering->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Media, MonitoringScreenTest,
                         ::testing::Values(SimLink::Medium::ModbusTcp, SimLink::Medium::Pty),
                         [](const auto& row) { return ServedDescription::MediumName(row.param); });
} // namespace

namespace {
/// The chart fed as a cycle feeds it, with the poller stopped.
class MonitoringChartTest : public MonitoringFixture
{
protected:
    void SetUp() override
    {
        MonitoringFixture::SetUp();
        m_device = CatalogueEntry(QStringLiteral("KC480"));
        ASSERT_TRUE(m_device);
        ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
        OpenScreen().StopMonitoring(false);
    }

    /// One chart step with these registers in the slots (empty: not displayable now), each holding a
    /// fresh value.
    void Show(const QStringList& registers)
    {
        auto chartSlots = MakeSharedList<RegisterIdentification>();
        for (const QString& id : registers) {
            chartSlots->append(id.isEmpty() ? nullptr : std::make_shared<RegisterIdentification>(id));
            if (!id.isEmpty()) {
                CRegistersLogicController::SetValue(id, ++m_value);
            }
        }
        static_cast<CMonitoringDisplay&>(*m_screen).ShowChart(chartSlots, {});
    }

    int64_t m_value = 0;
};

TEST_F(MonitoringChartTest, EachSeriesKeepsABoundedNumberOfItsNewestPoints)
{
    for (int cycle = 0; cycle < CMonitoringView::kChartPointsPerSeries + 5; ++cycle) {
        Show({QStringLiteral("HR_SP")});
    }
    QLineSeries* series = m_screen->Series(0);
    ASSERT_EQ(series->count(), CMonitoringView::kChartPointsPerSeries);
    EXPECT_DOUBLE_EQ(series->points().constLast().y(), static_cast<double>(m_value));
    EXPECT_DOUBLE_EQ(series->points().constFirst().y(), static_cast<double>(m_value - series->count() + 1));
}

TEST_F(MonitoringChartTest, TheTimeAxisRunsOnWhileNoValueComes)
{
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    TFrameMonitoring::SetChartClock([&now] { return now; });
    const auto restoreClock = qScopeGuard([] { TFrameMonitoring::SetChartClock({}); });
    Show({QStringLiteral("HR_SP")});
    const QDateTime lastPoint = now;
    ASSERT_LT(m_screen->TimeAxis()->max(), lastPoint.addSecs(60));
    // A minute without a value: no point, and the axis reaches the time of this update.
    now = now.addSecs(60);
    auto chartSlots = MakeSharedList<RegisterIdentification>();
    chartSlots->append(std::make_shared<RegisterIdentification>(QStringLiteral("HR_SP")));
    static_cast<CMonitoringDisplay&>(*m_screen).ShowChart(chartSlots, {});
    EXPECT_EQ(m_screen->Series(0)->count(), 1);
    EXPECT_GE(m_screen->TimeAxis()->max(), now);
    EXPECT_LE(m_screen->TimeAxis()->min(), lastPoint);

    // The value comes back: both points stay on the chart, but no line joins them across the gap.
    now = now.addSecs(1);
    Show({QStringLiteral("HR_SP")});
    const auto holds = [](const QLineSeries* series, const QDateTime& at) {
        const QList<QPointF> points = series->points();
        return std::any_of(points.begin(), points.end(), [&at](const QPointF& point) {
            return static_cast<qint64>(point.x()) == at.toMSecsSinceEpoch();
        });
    };
    int before = 0;
    int after = 0;
    for (QAbstractSeries* series : m_screen->Chart->series()) {
        const auto* line = static_cast<QLineSeries*>(series);
        EXPECT_FALSE(holds(line, lastPoint) && holds(line, now));
        before += holds(line, lastPoint) ? 1 : 0;
        after += holds(line, now) ? 1 : 0;
    }
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(holds(m_screen->Series(0), now));
    // The legend names the slot once, by its series, and its check box hides the whole curve.
    for (QLegendMarker* marker : m_screen->Chart->legend()->markers()) {
        if (marker->series() != m_screen->Series(0)) {
            EXPECT_FALSE(marker->isVisible());
        }
    }
    m_screen->Series(0)->setVisible(false);
    for (QAbstractSeries* series : m_screen->Chart->series()) {
        const auto* line = static_cast<QLineSeries*>(series);
        if (holds(line, lastPoint) || holds(line, now)) {
            EXPECT_FALSE(line->isVisible());
        }
    }
}

TEST_F(MonitoringChartTest, ASlotBelongsToTheRegisterAtItsPosition)
{
    const QString sp = QStringLiteral("HR_SP");
    const QString pv = QStringLiteral("HR_PV");
    const QString mv = QStringLiteral("HR_MV");
    Show({sp, pv, mv});
    // The second register is not displayable for a while: its slot goes, the third keeps its own.
    Show({sp, QString(), mv});
    EXPECT_FALSE(m_screen->IsSlotShown(1));
    EXPECT_TRUE(m_screen->IsSlotShown(2));
    EXPECT_EQ(m_screen->Series(2)->count(), 2);
    EXPECT_EQ(m_screen->Series(1)->count(), 1);
    Show({sp, pv, mv});
    EXPECT_TRUE(m_screen->IsSlotShown(1));
    EXPECT_EQ(m_screen->Series(1)->count(), 2);
    EXPECT_EQ(m_screen->Series(1)->name(), QStringLiteral("PV"));
    EXPECT_EQ(m_screen->Series(2)->name(), QStringLiteral("MV"));
    EXPECT_FALSE(m_screen->IsSlotShown(3));
}
} // namespace

namespace {
using MonitoringColumnsTest = MonitoringFixture;

TEST_F(MonitoringColumnsTest, AColumnShowsTwentyFiveRowsAndNamesTheRestOnceInTheLog)
{
    m_device = CatalogueEntry(QStringLiteral("KR800"));
    const auto inputs = CatalogueEntry(QStringLiteral("KM8DI"));
    ASSERT_TRUE(m_device && inputs);
    ASSERT_EQ(CConfigurationController::SetCurrentDevice(*m_device), CConfigurationController::kConfigOk);
    (void)CModuleRack::LoadCompatibleModules(*m_device, ServedDescription::Catalogue(), m_context.rack,
                                             m_context.moduleDescriptions, {});
    const DeviceIdentification identification = inputs->GetIdentification();
    for (const int slot : {1, 2, 3}) {
        ASSERT_EQ(CModuleRack::InsertModule(identification.GetDeviceIdentifier(),
                                            identification.GetFirmwareVersion() / 10, slot,
                                            m_context.moduleDescriptions, m_context.rack, {}),
                  CSlots::kModuleInserted);
    }
    // Two inputs of the head's own and three modules of eight: 26 points.
    m_context.hardwareSet = 0x03;
    QStringList logged;
    m_context.log = [&logged](const QString& line) { logged << line; };
    CTranslationController::LoadTranslationsFrom(QStringLiteral(ORVALIS_BIN_DIR "/strings"));
    CConfigurationController::SetLanguage(1);
    const auto clearTexts = qScopeGuard([] { CTranslationController::ClearTranslations(); });
    TFrameMonitoring& screen = OpenScreen();
    screen.StopMonitoring(false);
    EXPECT_EQ(screen.Plan().ioPoints.size(), 26);
    TFrameDiagStatus* io = screen.statusFrames.at(1);
    EXPECT_TRUE(io->IsRowShown(24));
    EXPECT_EQ(io->RowText(24), screen.Plan().ioPoints.at(24).label);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first(),
              QStringLiteral("The column INPUTS AND OUTPUTS shows 25 rows; Input 24 (KM8DI) is not shown."));
}
} // namespace
