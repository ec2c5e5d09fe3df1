/*
 * Shows a chart page and two status pages for the current device and keeps them filled from a
 * worker thread that runs one read cycle after another. The constructor builds the widgets and the
 * monitoring plan first and starts the worker last, since the cycle needs both. Steps that touch
 * the display are handed to the main thread through the worker's Synchronize(). Stopping sets the
 * stop request, aborts a pending read and waits for the worker to end before anything it uses goes
 * away.
 */
#include "ui/monitor/TFrameMonitoring.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

#include "comm/CCommunicationController.h"
#include "logic/TTimerThread.h"
#include "model/readers/CDescriptionsController.h"
#include "services/CConfigurationController.h"
#include "services/CTranslationController.h"
#include "ui/main/TFormMain.h"
#include "ui/monitor/TFrameDiagStatus.h"
#include "ui/tools/TFExternalModules.h"

namespace {
constexpr int kMonitoringState = 6;
constexpr int kTextChart = 163;
constexpr int kTextStatus = 164;
constexpr int kTextAdvancedStatus = 165;
constexpr int kTabBarHeight = 30;
constexpr int kTextNotOnChart = 2076;
constexpr int kTextNotAnswering = 3720;
constexpr int kTextStoppedAnswering = 3721;
constexpr int kTextAnswersAgain = 3722;

// Looks up the current device's description on each call. The cycle receives this function itself,
// not one result of it.
MonitoringScreen CurrentMonitoring()
{
    return CDescriptionsController::GetInterfaceStructure(CConfigurationController::GetCurrentDevice())
        .GetMonitoring();
}
} // namespace

TFrameMonitoring::TFrameMonitoring(QWidget* parent, TMonitoringContext context,
                                   std::unique_ptr<CMonitoringReader> reader)
    : TScreenFrame(QStringLiteral("TFrameMonitoring"), parent)
    , m_context(std::move(context))
    , m_reader(std::move(reader))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildTabs();
    BuildChartPage();

    // The description's refresh interval paces nothing: the cycles run back to back.
    tmMonitoring = new QTimer(this);
    tmMonitoring->setObjectName(QStringLiteral("tmMonitoring"));

    const Device device = CConfigurationController::GetCurrentDevice();
    m_plan =
        CMonitoringPlan::Build(device, m_context.rack, m_context.moduleDescriptions, m_context.hardwareSet);
    for (const int slot : std::as_const(m_plan.undescribedSlots)) {
        // Slots are stored from 0 and reported from 1: index 2 is logged as slot 3.
        LogOnce(
            QStringLiteral("Module in slot %1 has no description: its inputs and outputs are not monitored")
                .arg(slot + 1));
    }
    const SharedList<RegisterIdentification> chart = CurrentMonitoring().GetChartRegisters();
    // Registers from index kChartSlots on have no line on the chart, so each is named in the log
    // instead. A null list skips the loop.
    for (int i = CMonitoringPlan::kChartSlots; chart && i < chart->size(); ++i) {
        LogOnce(CTranslationController::GetText(kTextNotOnChart).arg(chart->at(i)->GetUniqueIdentifier()));
    }
    BuildStatusPages();
    StartMonitoring();
}

// The worker's callback uses this object and m_cycle, so it must have ended before the members are
// destroyed.
TFrameMonitoring::~TFrameMonitoring() { StopWorker(); }

void TFrameMonitoring::RegisterScreen()
{
    // The lambda runs each time the screen is created, so the rack and hardware set are those of
    // that moment. Without an external modules form the context keeps its default rack and
    // descriptions. The log function holds a reference to the main window, which must outlive the
    // screen.
    TScreenFrames::SetFactory(kMonitoringState, [](TFormMain& owner) -> TScreenFrame* {
        TMonitoringContext context;
        if (TFExternalModules* modules = owner.FormExternalModules()) {
            context.rack = modules->Rack();
            context.moduleDescriptions = modules->moduleDescriptions;
        }
        context.hardwareSet = static_cast<uint32_t>(owner.GetHardwareSet());
        context.log = [&owner](const QString& line) { owner.Log(line); };
        return new TFrameMonitoring(&owner, std::move(context));
    });
}

void TFrameMonitoring::BuildTabs()
{
    pnlTabButtons = new QWidget(this);
    pnlTabButtons->setObjectName(QStringLiteral("pnlTabButtons"));
    pnlTabButtons->setFixedHeight(kTabBarHeight);
    auto* barLayout = new QHBoxLayout(pnlTabButtons);
    barLayout->setContentsMargins(0, 0, 0, 0);
    tabPagerButtons = new QTabBar(pnlTabButtons);
    tabPagerButtons->setObjectName(QStringLiteral("tabPagerButtons"));
    tabPagerButtons->setExpanding(true);
    tabPagerButtons->setDrawBase(false);
    for (const int text : {kTextChart, kTextStatus, kTextAdvancedStatus}) {
        tabPagerButtons->addTab(CTranslationController::GetText(text));
    }
    barLayout->addWidget(tabPagerButtons);
    lbNotAnswering = new QLabel(CTranslationController::GetText(kTextNotAnswering), this);
    lbNotAnswering->setObjectName(QStringLiteral("lbNotAnswering"));
    lbNotAnswering->setAlignment(Qt::AlignCenter);
    lbNotAnswering->setWordWrap(true);
    lbNotAnswering->hide();
    tabPagerMonitoring = new QStackedWidget(this);
    tabPagerMonitoring->setObjectName(QStringLiteral("tabPagerMonitoring"));
    Monitoring1 = new QWidget(tabPagerMonitoring);
    Monitoring1->setObjectName(QStringLiteral("Monitoring1"));
    Monitoring2 = new QWidget(tabPagerMonitoring);
    Monitoring2->setObjectName(QStringLiteral("Monitoring2"));
    Monitoring3 = new QWidget(tabPagerMonitoring);
    Monitoring3->setObjectName(QStringLiteral("Monitoring3"));
    tabPagerMonitoring->addWidget(Monitoring1);
    tabPagerMonitoring->addWidget(Monitoring2);
    tabPagerMonitoring->addWidget(Monitoring3);
    tabPagerMonitoring->setCurrentIndex(0);
    layout()->addWidget(pnlTabButtons);
    layout()->addWidget(lbNotAnswering);
    layout()->addWidget(tabPagerMonitoring);
    // Connected last because QTabBar emits currentChanged when its first tab is added, at which
    // point tabPagerMonitoring does not exist yet.
    connect(tabPagerButtons, &QTabBar::currentChanged, this, &TFrameMonitoring::tabButtonShow);
}

// Works from a tab click and from a direct call alike. Setting the tab bar's index emits the
// signal and enters here once more, but by then the indexes agree and the recursion ends. The
// range check also drops the -1 that QTabBar reports when it has no current tab.
void TFrameMonitoring::tabButtonShow(int index)
{
    if (index >= 0 && index < tabPagerMonitoring->count()) {
        tabPagerMonitoring->setCurrentIndex(index);
        if (tabPagerButtons->currentIndex() != index) {
            tabPagerButtons->setCurrentIndex(index);
        }
    }
}

void TFrameMonitoring::ShowDeviceAnswering(bool answering)
{
    lbNotAnswering->setVisible(!answering);
    if (m_context.log) {
        m_context.log(CTranslationController::GetText(answering ? kTextAnswersAgain : kTextStoppedAnswering));
    }
}

// A line is remembered even when the context has no log function. The comparison is on the full
// text, so the same message about another slot or register is still written.
void TFrameMonitoring::LogOnce(const QString& line)
{
    if (m_logged.contains(line)) {
        return;
    }
    m_logged.insert(line);
    if (m_context.log) {
        m_context.log(line);
    }
}

void TFrameMonitoring::StartMonitoring()
{
    Chart->setTitle(QString());
    for (const int slot : {2, 3, 1, 0}) {
        m_series.at(static_cast<size_t>(slot))->clear();
    }
    // The last argument returns false when there is no worker or Synchronize() refuses the step,
    // which tells the cycle that the step was not shown.
    m_cycle = std::make_unique<CMonitoringCycle>(
        *m_reader, m_plan, &CurrentMonitoring, static_cast<CMonitoringDisplay&>(*this),
        [this](const std::function<void()>& step) {
            // The worker's own hand-over: it waits while the main thread shows the step, and the stop
            // releases it.
            return pollThread != nullptr && pollThread->Synchronize(step);
        });
    m_stopped = false;
    auto* worker = new TTimerThread(true, nullptr, 0);
    worker->SetCallback([this](TTimerThread& thread) {
        m_cycle->Run();
        // A cycle cut short by a stop is not counted. The counter is raised on the main thread, so
        // main-thread readers need no lock.
        if (!m_cycle->IsStopRequested()) {
            thread.Synchronize([this] { ++m_completedCycles; });
        }
    });
    // pollThread must be set before Start(): the hand-over reads it on the worker, and a first
    // cycle that found it null would have its steps refused.
    pollThread = worker;
    worker->Start();
}

// Only asks for the stop and returns without waiting; StopWorker() does the waiting. m_cycle is
// null until StartMonitoring() has run.
void TFrameMonitoring::SetStopFlag()
{
    m_stopped = true;
    if (m_cycle) {
        m_cycle->RequestStop();
    }
}

// May be called repeatedly: once pollThread is null, only the flag and the timer are touched
// again. That lets the destructor follow StopMonitoring().
void TFrameMonitoring::StopWorker()
{
    SetStopFlag();
    tmMonitoring->stop();
    if (pollThread != nullptr) {
        TTimerThread* worker = pollThread;
        (void)worker->Stop();
        // A read waiting for a silent device gives up at once; the destructor releases a hand-over still
        // waiting for this thread, then waits for the loop.
        CCommunicationController::SetAbortFlag(true);
        delete worker;
        // The abort flag is shared by all communication, so it is lowered again for later reads,
        // but only after the delete has waited for the loop; lowered earlier, the worker could go
        // back to waiting on a silent device.
        CCommunicationController::SetAbortFlag(false);
        // Cleared only now because the worker's hand-over reads this pointer until its loop has
        // ended.
        pollThread = nullptr;
    }
}

void TFrameMonitoring::StopMonitoring(bool showMessage)
{
    (void)showMessage;
    // Taken before StopWorker() clears the pointer. It makes a second call leave the device's
    // registers alone, and the removal comes after the worker has ended, so no cycle is still
    // reading them.
    const bool wasPolling = pollThread != nullptr;
    StopWorker();
    if (wasPolling) {
        // The module registers were the rack's for this screen; the next screen builds its own.
        CConfigurationController::GetCurrentDeviceRef().GetDeviceRegisters().RemoveModuleRegisters();
    }
}
