// The ramp/soak program editor: program tabs, the program and time-sequence charts on the left (drag a
// point to change it, right-click it for its event outputs), the general parameters and the segment
// table on the right. Edits change the model at once; ApplyPrograms writes it into the value cache.
// Main thread only.
#pragma once

#include <array>
#include <optional>

#include <QtCore/QList>

#include "session/CRampSoakModel.h"
#include "ui/main/TScreenFrame.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QValidator;
class QLineSeries;
class QScatterSeries;
class QSpinBox;
class QTabBar;
class QTimer;
class QToolButton;
class QValueAxis;
class QVBoxLayout;
class QGraphicsSimpleTextItem;
class TRampSoakChartView;

class TFrameRampSoak : public TScreenFrame
{
    Q_OBJECT

public:
    explicit TFrameRampSoak(TFormMain& owner);
    ~TFrameRampSoak() override;

    /// Registers this screen as the main window's ramp/soak editor (state 5).
    static void RegisterScreen();

    // The main window's calls.
    bool IsApplied() const override { return model.changesApplied; }
    void LoadRAS(bool offline) override;
    void ArrangeChartPanels() override;
    bool ApplyPrograms() override;
    void ResetProgram() override;
    void LoadExampleProgram() override;

    CRampSoakModel model;

    // Handlers (public so that tests drive them as a click does).
    void TMSTabProgramsChange(int index);
    void spnNextProgramChange(int value);
    void lbNextProgramClick();
    void lbLastProgramClick();
    void cbSegmentEnabledClick(int segment);
    void edtSP1Exit(int point);
    void edtDurationChange(int segment);
    void mEdtDurationExit(int segment);
    void edtRate1Exit(int segment);
    void cbALEventClick(int segment, int output);
    /// A label "A1" to "A4" of a row: toggles that output of the row's event, as its check box does.
    void MenuItemClick(int segment, int output);
    void cbTimebaseItemSelected(int index);
    void cbxEventClick(int output);
    void cbShowEventsClick();
    void imgHideTableClick();
    void imgShowTableClick();

    // Chart mouse handling, in chart-view pixels.
    void ChartProgramsClickSeries(int pointIndex, Qt::MouseButton button, const QPoint& position);
    void ChartProgramsMouseMove(const QPoint& position);
    void ChartProgramsMouseUp();
    /// The point of the current program under the position, or -1.
    int PointAt(const QPoint& position) const;
    /// Where point i of the current program is drawn, in chart-view pixels.
    QPoint PointPosition(int point) const;

    void FillSegmentTable();
    /// The hh:mm duration field of a row showing the duration whole, however long.
    void SetDurationField(QLineEdit* edit, int duration);
    void DrawProgramChart();
    void DrawTimeSequenceChart();
    void UpdateTimeAxisTitles();

    struct TSegmentRow
    {
        QCheckBox* enabled = nullptr;
        QLabel* head = nullptr;
        QFrame* spCell = nullptr;
        QLineEdit* sp = nullptr;
        QFrame* durationCell = nullptr;
        QLineEdit* maskDuration = nullptr;
        QLineEdit* duration = nullptr;
        QFrame* rateCell = nullptr;
        QLineEdit* rate = nullptr;
        QLabel* infinite = nullptr;
        QFrame* eventCell = nullptr;
        std::array<QFrame*, 4> eventPanels{};
        std::array<QLabel*, 4> eventLabels{};
        std::array<QCheckBox*, 4> eventBoxes{};
    };

    QTabBar* TMSTabPrograms = nullptr;
    QFrame* pnlChartPrograms = nullptr;
    QLabel* lbChartProgramsCaption = nullptr;
    QToolButton* imgHideChartPrograms = nullptr;
    TRampSoakChartView* ChartPrograms = nullptr;
    QLabel* lbChartProgramsFoot = nullptr;
    std::array<QLineSeries*, 21> programSeries{};
    QScatterSeries* Series22 = nullptr;         // event markers with an event
    QScatterSeries* Series22Inactive = nullptr; // event markers without one
    QValueAxis* programsAxisX = nullptr;
    QValueAxis* programsAxisY = nullptr;
    QLabel* lbProgramTime = nullptr;
    QLabel* lbNextProgram = nullptr;
    QToolButton* imgNextProgram = nullptr;
    QLabel* lbLastProgram = nullptr;
    QToolButton* imgLastProgram = nullptr;
    QFrame* pnlChartAux = nullptr;
    QLabel* lbChartAuxCaption = nullptr;
    QToolButton* imgHideChartAux = nullptr;
    TRampSoakChartView* ChartTimeSequence = nullptr;
    QLabel* lbChartAuxFoot = nullptr;
    QLabel* lbChartAuxSubFoot = nullptr;
    QLineSeries* SeriesTimeSequence = nullptr;
    QScatterSeries* SeriesPointTimeSequence = nullptr;
    QValueAxis* sequenceAxisX = nullptr;
    QValueAxis* sequenceAxisY = nullptr;
    QLabel* lbTotalTime = nullptr;
    QFrame* pnlAlarms = nullptr;
    std::array<QLabel*, 4> lbA{};
    std::array<QCheckBox*, 4> cbxEvent{};
    QCheckBox* cbShowEvents = nullptr;
    QTimer* TimerUpdateProgramsChart = nullptr;

    QFrame* pnlSegmentsDefinitions = nullptr;
    QToolButton* imgHideTable = nullptr;
    QToolButton* imgShowTable = nullptr;
    QFrame* pnlParameters = nullptr;
    QLabel* lbParametersCaption = nullptr;
    QLabel* lbStartSP = nullptr;
    QLineEdit* edtSP0 = nullptr;
    QLabel* lbTimeBase = nullptr;
    QComboBox* cbTimebase = nullptr;
    QLabel* lbNextProgramSelection = nullptr;
    QSpinBox* spnNextProgram = nullptr;
    /// The hh:mm field of a duration longer than two digits of hours: "h:mm" with up to four digits.
    QValidator* wideDurationValidator = nullptr;
    QFrame* pnlSegment = nullptr;
    QLabel* lbSegmentCaption = nullptr;
    QLabel* lbFinalSetpoint = nullptr;
    QLabel* lbDuration = nullptr;
    QLabel* lbRate = nullptr;
    QLabel* lbEvent = nullptr;
    std::array<TSegmentRow, 9> rows{};

    int backProgram = 0;
    int eventRow = 0;
    bool updating = false;
    bool dragging = false;
    bool pointChanged = false;
    int lastClickedPoint = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildCharts();
    void BuildTable();
    void TranslateCaptions();
    void ResetRampsAndSoaks();
    void LayoutSegmentRows();
    void SetTableTabOrder();
    void ShowSegmentEvents(int segment);
    void ShowAllSegmentEvents();
    void PlaceNavigationLabels();
    void RedrawAll();
    void ShowInformation(int captionText, const QString& message);
    /// The number in an edit's text, or nullopt after telling the user it is none.
    std::optional<double> NumberOf(const QString& text);
    void PlaceEventMarks();
    void SetChartPanelExpanded(QFrame* panel, bool expanded);
    void ChartTimeSequenceMouseMove(const QPoint& position);
    void ChartKeyPress(bool programs, int key);
    QLineSeries* CurrentSeries() const;

    TFormMain& m_owner;
    QVBoxLayout* m_chartsLayout = nullptr;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    QList<QGraphicsSimpleTextItem*> m_eventMarks;
};
