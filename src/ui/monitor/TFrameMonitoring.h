// The monitoring screen: a chart of up to four process variables, a status page with information
// lines and lamp columns, an advanced-status page with further lamp columns. It polls the current
// device from its constructor on, cycle after cycle on a worker, until StopMonitoring. Main thread;
// the worker only reads and hands the display steps over.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include "session/CModuleMap.h"
#include "session/CMonitoringCycle.h"
#include "session/CMonitoringPlan.h"
#include "session/CSlots.h"
#include "ui/main/TScreenFrame.h"

class QAbstractAxis;
class QChart;
class QDateTime;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTimer;
class QValueAxis;
class TFrameDiagStatus;
class TTimerThread;

/// What the screen needs from the main window besides the current device.
struct TMonitoringContext
{
    CSlots rack;
    TModuleMap moduleDescriptions;
    uint32_t hardwareSet = 0;
    /// The log window (lines the screen writes once, e.g. rows it has no room for).
    std::function<void(const QString& line)> log;
};

class TFrameMonitoring : public TScreenFrame, public CMonitoringDisplay
{
    Q_OBJECT

public:
    /// Builds the screen for the current device and starts polling through the reader.
    TFrameMonitoring(QWidget* parent, TMonitoringContext context,
                     std::unique_ptr<CMonitoringReader> reader = std::make_unique<CCommunicationReader>());
    ~TFrameMonitoring() override;

    /// Makes this screen the main window's monitoring screen.
    static void RegisterScreen();
    /// The clock of the chart's time axis: the system's unless set; an empty function restores it.
    static void SetChartClock(std::function<QDateTime()> clock);

    void StartMonitoring();
    /// Stops polling for good and returns once the worker has ended (a read under way completes
    /// first); no display changes after it returns. Safe to call more than once.
    void StopMonitoring(bool showMessage) override;
    /// Asks the worker to stop at its next step without waiting.
    void SetStopFlag() override;
    void tabButtonShow(int index);

    bool IsPolling() const { return pollThread != nullptr; }
    /// Cycles whose display has been shown in full (tests wait on it).
    int CompletedCycles() const { return m_completedCycles; }
    const CMonitoringPlan::TPlan& Plan() const { return m_plan; }
    QLineSeries* Series(int slot) const { return m_series.at(static_cast<size_t>(slot)); }
    QLabel* ValueLabel(int slot) const { return m_valueLabels.at(static_cast<size_t>(slot)); }
    QValueAxis* LeftAxis() const { return m_leftAxis; }
    QDateTimeAxis* TimeAxis() const { return m_timeAxis; }
    bool IsSlotShown(int slot) const;

    // Controls named as the screen names them.
    QWidget* pnlTabButtons = nullptr;
    /// Says, above every page, that the device is not answering; hidden while it answers.
    QLabel* lbNotAnswering = nullptr;
    QTabBar* tabPagerButtons = nullptr;
    QStackedWidget* tabPagerMonitoring = nullptr;
    QWidget* Monitoring1 = nullptr;
    QWidget* Monitoring2 = nullptr;
    QWidget* Monitoring3 = nullptr;
    QWidget* pnlVariables = nullptr;
    QWidget* pnlGraph = nullptr;
    QLabel* lbGraphCaption = nullptr;
    QChartView* chartView = nullptr;
    QChart* Chart = nullptr;
    QScrollArea* pnlFrames = nullptr;
    QScrollArea* pnlFrames_Advanced = nullptr;
    QWidget* pnlInfo = nullptr;
    QLabel* lbInfoCaption = nullptr;
    std::array<QLabel*, 10> lbDeviceInfo{};
    QTimer* tmMonitoring = nullptr;

    QStringList infoTexts;
    TTimerThread* pollThread = nullptr;
    QList<TFrameDiagStatus*> statusFrames;
    QList<QWidget*> statusPanels;
    uint16_t statusPanelCount = 0;
    uint16_t statusFrameCount = 0;
    QList<TFrameDiagStatus*> advancedFrames;
    QList<QWidget*> advancedPanels;
    uint16_t advancedPanelCount = 0;
    uint16_t advancedFrameCount = 0;

private:
    // Construction.
    void BuildTabs();
    void BuildChartPage();
    void BuildStatusPages();
    TFrameDiagStatus* AddColumn(bool advanced, int panelWidth, const QString& caption);
    void BuildModulesColumn();
    void BuildIoColumn();
    void BuildGroupColumns(bool advanced);
    void LogOnce(const QString& line);

    // The display steps (main thread, the worker waiting).
    void ShowInformation(const SharedList<RegisterIdentification>& shown) override;
    void ShowChart(const SharedList<RegisterIdentification>& chartSlots, const QStringList& units) override;
    void ShowIo() override;
    void ShowStatus(bool advanced, int group, const SharedList<RegisterIdentification>& shown, int ledColor,
                    int representation) override;
    void ShowDeviceAnswering(bool answering) override;

    void UpdateChart(const SharedList<RegisterIdentification>& chartSlots, const QStringList& units);
    void SetSlotShown(int slot, bool shown);
    /// The pieces of a slot's curve, oldest first, its series last.
    QList<QLineSeries*> CurveOf(int slot) const;
    void AddCurvePiece(QLineSeries* piece, const QList<QAbstractAxis*>& axes);
    /// After a time without values the points so far become a piece of their own, so that no line joins
    /// across the time nothing was read; the series goes on alone.
    void BreakCurve(int slot);
    /// Keeps the slot's newest points, across its pieces.
    void TrimCurve(int slot);
    void ConnectLegendMarker(QLineSeries* series);
    /// The time axis runs to `nowMs`, the time of this update, whether or not it brought a point.
    void FitAxes(qint64 nowMs);
    void ShowInformationTexts();
    void UpdateIoFrame(TFrameDiagStatus* frame);
    void UpdateStatusFrame(const SharedList<RegisterIdentification>& shown, const QStringList& groupRegisters,
                           TFrameDiagStatus* frame, int ledColor, int representation);
    void StopWorker();

    TMonitoringContext m_context;
    std::unique_ptr<CMonitoringReader> m_reader;
    CMonitoringPlan::TPlan m_plan;
    std::unique_ptr<CMonitoringCycle> m_cycle;
    int m_completedCycles = 0;
    bool m_stopped = false;
    QSet<QString> m_logged;

    std::array<QWidget*, 4> m_slotPanels{};
    std::array<QLabel*, 4> m_titleLabels{};
    std::array<QLabel*, 4> m_valueLabels{};
    std::array<QLineSeries*, 4> m_series{};
    std::array<bool, 4> m_seriesOnChart{};
    /// Earlier pieces of each slot's curve, oldest first, and whether the curve breaks before its next
    /// point.
    std::array<QList<QLineSeries*>, 4> m_curvePieces;
    std::array<bool, 4> m_curveBroken{};
    QDateTimeAxis* m_timeAxis = nullptr;
    QValueAxis* m_leftAxis = nullptr;
    QValueAxis* m_rightAxis = nullptr;
    /// Each status group's register identifiers, in order: a register's row is its position.
    QList<QStringList> m_statusRegisters;
    QList<QStringList> m_advancedRegisters;
    /// Columns of the status page before the first group's (modules, I/O).
    int m_leadingColumns = 0;
    TFrameDiagStatus* m_ioFrame = nullptr;
};
