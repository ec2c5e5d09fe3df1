// The ramp/soak editor's charts: the program chart (one line series per program, event markers, point
// dragging, the event pop-up) and the time-sequence chart of the program and the programs it chains to.

#include <algorithm>
#include <cmath>

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsSimpleTextItem>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "session/CRampSoakDrag.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/rampsoak/TFrameRampSoak.h"
#include "ui/rampsoak/TRampSoakChartView.h"

namespace {
// Labels of the set-point axes: the programs' chart and the smaller time sequence.
constexpr int kSetPointTicks = 6;
constexpr int kSequenceSetPointTicks = 4;
constexpr int kTextProgram = 140;
constexpr int kTextPoint = 141;
constexpr int kTextProgramTime = 142;
constexpr int kTextTotalTime = 143;
constexpr int kTextWarningCaption = 1431;
constexpr int kTextLongestDuration = 1434;
constexpr int kTextGoNext = 2201;
constexpr int kTextGoBack = 2202;
constexpr int kTextTimeMinutes = 2203;
constexpr int kTextTimeSeconds = 2204;
// Longest wait before a dragged point is redrawn; moves within it share one drawing.
constexpr int kRedrawDelayMs = 5;
constexpr int kPointSize = 8;
constexpr int kSelectedPointSize = 12;
constexpr int kMarkerSize = 16;
// In view pixels, measured as horizontal plus vertical distance.
constexpr int kHitDistance = 8;
// In set-point units, not pixels, so the gap between line and marker varies with the axis scale.
constexpr double kEventMarkerLift = 10;
constexpr double kShortestTimeAxis = 10; // an empty program still gets readable time labels
const QColor kSelectedColor(248, 150, 30);
const QString kActivePicture = QStringLiteral("alarme_ativo_orange_icon.png");
const QString kInactivePicture = QStringLiteral("alarme_inativo_orange_icon.png");
const QString kNoFoot = QStringLiteral("---");

QString Text(int number) { return CTranslationController::GetText(number); }

QImage Marker(const QString& picture)
{
    return CAppearance::Pixmap(picture, QSize(kMarkerSize, kMarkerSize)).toImage();
}

// Both settings are given for each point, so a point that loses the selection goes back to the
// normal size and colour.
QHash<QXYSeries::PointConfiguration, QVariant> PointLook(int size, const QColor& color)
{
    return {{QXYSeries::PointConfiguration::Size, size}, {QXYSeries::PointConfiguration::Color, color}};
}

/// A collapsible chart panel: a caption line with its button, the chart and a foot line.
QFrame* ChartPanel(const QString& name, QLabel*& caption, QToolButton*& collapse, TRampSoakChartView* view,
                   QLabel* foot, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    auto* head = new QHBoxLayout;
    // The caption and button are handed back through the reference parameters, while the panel
    // owns them as their parent.
    caption = new QLabel(panel);
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    collapse = new QToolButton(panel);
    collapse->setArrowType(Qt::UpArrow);
    collapse->setAutoRaise(true);
    head->addWidget(caption, 1);
    head->addWidget(collapse);
    // The caption line must stay the first item: ArrangeChartPanels measures item 0 to find the
    // height of a collapsed panel.
    layout->addLayout(head);
    view->setParent(panel);
    layout->addWidget(view, 1);
    foot->setParent(panel);
    foot->setAlignment(Qt::AlignCenter);
    layout->addWidget(foot);
    return panel;
}

// The chart has no parent yet; the view that receives it in ReplaceChart becomes its owner.
QChart* PlainChart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}

// A chart view makes a chart of its own and lets go of it, undeleted, when it is given another.
void ReplaceChart(QChartView* view, QChart* chart)
{
    // Fetched before the swap, as chart() returns the new chart afterwards.
    QChart* own = view->chart();
    view->setChart(chart);
    delete own;
}
} // namespace

// Builds both charts, the labels floating on them and the event pop-up, then connects the mouse
// and key callbacks. Each chart gets its series and axes before it is put into its view. The
// plot-area signals can arrive while this is still running, and PlaceEventMarks ignores them until
// lbTotalTime exists.
void TFrameRampSoak::BuildCharts()
{
    ChartPrograms = new TRampSoakChartView(this);
    ChartPrograms->setObjectName(QStringLiteral("ChartPrograms"));
    QChart* programs = PlainChart();
    // The series stay in the chart for good, and changing program changes which one is visible.
    // Each takes its colour from the chart's theme when added, and the time-sequence chart uses
    // that colour for the program's points.
    for (int i = 0; i < static_cast<int>(programSeries.size()); ++i) {
        auto* series = new QLineSeries(programs);
        series->setObjectName(QStringLiteral("Series%1").arg(i + 1));
        series->setPointsVisible(true);
        series->setMarkerSize(kPointSize);
        programs->addSeries(series);
        programSeries[i] = series;
    }
    Series22 = new QScatterSeries(programs);
    Series22->setObjectName(QStringLiteral("Series22"));
    Series22Inactive = new QScatterSeries(programs);
    Series22Inactive->setObjectName(QStringLiteral("Series22Inactive"));
    for (const auto& [series, picture] : {std::pair{Series22, kActivePicture}, std::pair{Series22Inactive, kInactivePicture}}) {
        series->setMarkerSize(kMarkerSize);
        // The picture is drawn at each point in place of the usual marker shape.
        series->setLightMarker(Marker(picture));
        programs->addSeries(series);
    }
    programsAxisX = new QValueAxis(programs);
    programsAxisX->setLabelFormat(QStringLiteral("%.0f"));
    programsAxisY = new QValueAxis(programs);
    programsAxisY->setLabelFormat(QStringLiteral("%.0f"));
    programsAxisY->setTitleText(QStringLiteral("SP"));
    programs->addAxis(programsAxisX, Qt::AlignBottom);
    programs->addAxis(programsAxisY, Qt::AlignLeft);
    // A series can be attached only to an axis the chart already has, so this follows addAxis. The
    // lines and the event markers share both axes, which keeps a marker above its point.
    for (QAbstractSeries* series : programs->series()) {
        series->attachAxis(programsAxisX);
        series->attachAxis(programsAxisY);
    }
    ReplaceChart(ChartPrograms, programs);
    lbChartProgramsFoot = new QLabel(kNoFoot);
    lbChartProgramsFoot->setObjectName(QStringLiteral("lbChartProgramsFoot"));
    pnlChartPrograms = ChartPanel(QStringLiteral("pnlChartPrograms"), lbChartProgramsCaption, imgHideChartPrograms,
                                  ChartPrograms, lbChartProgramsFoot, this);
    // The plot area changes when the view is resized and when axis labels change width; the labels
    // and event names are placed in pixels and have to follow.
    connect(programs, &QChart::plotAreaChanged, this, [this] { PlaceEventMarks(); });

    // This label and the navigation widgets are children of the view and belong to no layout, so
    // they lie over the plot and are moved by hand.
    lbProgramTime = new QLabel(ChartPrograms);
    lbProgramTime->setObjectName(QStringLiteral("lbProgramTime"));
    lbProgramTime->move(70, 8);
    lbNextProgram = new QLabel(CTranslationController::GetText(kTextGoNext), ChartPrograms);
    lbNextProgram->setObjectName(QStringLiteral("lbNextProgram"));
    imgNextProgram = new QToolButton(ChartPrograms);
    imgNextProgram->setObjectName(QStringLiteral("imgNextProgram"));
    imgNextProgram->setArrowType(Qt::RightArrow);
    imgNextProgram->setAutoRaise(true);
    lbLastProgram = new QLabel(CTranslationController::GetText(kTextGoBack), ChartPrograms);
    lbLastProgram->setObjectName(QStringLiteral("lbLastProgram"));
    imgLastProgram = new QToolButton(ChartPrograms);
    imgLastProgram->setObjectName(QStringLiteral("imgLastProgram"));
    imgLastProgram->setArrowType(Qt::LeftArrow);
    imgLastProgram->setAutoRaise(true);
    // The next pair appears once another program is chosen to follow, the back pair once that link
    // has been used.
    for (QWidget* hidden : {static_cast<QWidget*>(lbNextProgram), static_cast<QWidget*>(imgNextProgram),
                            static_cast<QWidget*>(lbLastProgram), static_cast<QWidget*>(imgLastProgram)}) {
        hidden->hide();
    }
    // A QLabel has no clicked signal, so clicks on it have to be caught by the event filter.
    lbNextProgram->installEventFilter(this);
    lbLastProgram->installEventFilter(this);
    connect(imgNextProgram, &QToolButton::clicked, this, &TFrameRampSoak::lbNextProgramClick);
    connect(imgLastProgram, &QToolButton::clicked, this, &TFrameRampSoak::lbLastProgramClick);

    ChartTimeSequence = new TRampSoakChartView(this);
    ChartTimeSequence->setObjectName(QStringLiteral("ChartTimeSequence"));
    QChart* sequence = PlainChart();
    SeriesTimeSequence = new QLineSeries(sequence);
    SeriesTimeSequence->setObjectName(QStringLiteral("SeriesTimeSequence"));
    SeriesTimeSequence->setPointsVisible(true);
    SeriesTimeSequence->setMarkerSize(kPointSize);
    SeriesPointTimeSequence = new QScatterSeries(sequence);
    SeriesPointTimeSequence->setObjectName(QStringLiteral("SeriesPointTimeSequence"));
    SeriesPointTimeSequence->setMarkerSize(kMarkerSize);
    SeriesPointTimeSequence->setLightMarker(Marker(kActivePicture));
    sequence->addSeries(SeriesTimeSequence);
    sequence->addSeries(SeriesPointTimeSequence);
    sequenceAxisX = new QValueAxis(sequence);
    sequenceAxisX->setLabelFormat(QStringLiteral("%.0f"));
    sequenceAxisY = new QValueAxis(sequence);
    sequenceAxisY->setTickCount(3);
    sequenceAxisY->setLabelFormat(QStringLiteral("%.0f"));
    sequenceAxisY->setTitleText(QStringLiteral("SP"));
    sequence->addAxis(sequenceAxisX, Qt::AlignBottom);
    sequence->addAxis(sequenceAxisY, Qt::AlignLeft);
    for (QAbstractSeries* series : sequence->series()) {
        series->attachAxis(sequenceAxisX);
        series->attachAxis(sequenceAxisY);
    }
    ReplaceChart(ChartTimeSequence, sequence);
    connect(sequence, &QChart::plotAreaChanged, this, [this] { PlaceEventMarks(); });
    lbChartAuxFoot = new QLabel;
    lbChartAuxFoot->setObjectName(QStringLiteral("lbChartAuxFoot"));
    pnlChartAux = ChartPanel(QStringLiteral("pnlChartAux"), lbChartAuxCaption, imgHideChartAux, ChartTimeSequence,
                             lbChartAuxFoot, this);
    lbChartAuxSubFoot = new QLabel(kNoFoot, pnlChartAux);
    lbChartAuxSubFoot->setObjectName(QStringLiteral("lbChartAuxSubFoot"));
    lbChartAuxSubFoot->setAlignment(Qt::AlignCenter);
    // Added after ChartPanel has filled the layout, so this line stands below the sequence text.
    // It shows the value under the mouse.
    pnlChartAux->layout()->addWidget(lbChartAuxSubFoot);
    // PlaceEventMarks starts working as soon as this pointer is set, so everything it moves has to
    // be created above.
    lbTotalTime = new QLabel(ChartTimeSequence);
    lbTotalTime->setObjectName(QStringLiteral("lbTotalTime"));
    lbTotalTime->move(70, 8);

    // The event pop-up of a point.
    pnlAlarms = new QFrame(this);
    pnlAlarms->setObjectName(QStringLiteral("pnlAlarms"));
    pnlAlarms->setFrameShape(QFrame::Box);
    pnlAlarms->setAutoFillBackground(true);
    auto* alarms = new QVBoxLayout(pnlAlarms);
    alarms->setContentsMargins(6, 4, 6, 4);
    for (int output = 1; output <= CRampSoakModel::kMaxOutputs; ++output) {
        auto* panel = new QFrame(pnlAlarms);
        panel->setObjectName(QStringLiteral("pnlAlarm%1").arg(output));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        lbA[output - 1] = new QLabel(QStringLiteral("A%1").arg(output), panel);
        lbA[output - 1]->setObjectName(QStringLiteral("lbA%1").arg(output));
        lbA[output - 1]->setCursor(Qt::PointingHandCursor);
        lbA[output - 1]->installEventFilter(this);
        cbxEvent[output - 1] = new QCheckBox(panel);
        cbxEvent[output - 1]->setObjectName(QStringLiteral("cbxEvent%1").arg(output));
        row->addWidget(lbA[output - 1]);
        row->addWidget(cbxEvent[output - 1]);
        alarms->addWidget(panel);
        // The clicked signal comes from the user's click and not from setChecked, so filling the
        // boxes for a point does not write its event back.
        connect(cbxEvent[output - 1], &QCheckBox::clicked, this, [this, output] { cbxEventClick(output); });
    }
    pnlAlarms->adjustSize();
    pnlAlarms->hide();

    TimerUpdateProgramsChart = new QTimer(this);
    // Fires once for each start; ChartProgramsMouseMove starts it again when a later move changes
    // something.
    TimerUpdateProgramsChart->setSingleShot(true);
    TimerUpdateProgramsChart->setInterval(kRedrawDelayMs);
    connect(TimerUpdateProgramsChart, &QTimer::timeout, this, &TFrameRampSoak::DrawProgramChart);

    // A press on a point selects it and may begin a drag or open the pop-up; a press elsewhere
    // just closes the pop-up.
    ChartPrograms->onPress = [this](const QPoint& position, Qt::MouseButton button) {
        const int point = PointAt(position);
        if (point >= 0) {
            ChartProgramsClickSeries(point, button, position);
        } else {
            pnlAlarms->hide();
        }
    };
    ChartPrograms->onMove = [this](const QPoint& position) { ChartProgramsMouseMove(position); };
    ChartPrograms->onRelease = [this] { ChartProgramsMouseUp(); };
    ChartPrograms->onLeave = [this] { lbChartProgramsFoot->setText(kNoFoot); };
    ChartPrograms->onKey = [this](int key) { ChartKeyPress(true, key); };
    // A double click folds or unfolds the other chart, so the one clicked gains or gives back the
    // room. A hidden chart is expanded, a shown one collapsed.
    ChartPrograms->onDoubleClick = [this] {
        SetChartPanelExpanded(pnlChartAux, ChartTimeSequence->isHidden());
    };
    ChartTimeSequence->onPress = [this](const QPoint&, Qt::MouseButton) { pnlAlarms->hide(); };
    ChartTimeSequence->onMove = [this](const QPoint& position) { ChartTimeSequenceMouseMove(position); };
    ChartTimeSequence->onLeave = [this] { lbChartAuxSubFoot->setText(kNoFoot); };
    ChartTimeSequence->onKey = [this](int key) { ChartKeyPress(false, key); };
    ChartTimeSequence->onDoubleClick = [this] {
        SetChartPanelExpanded(pnlChartPrograms, ChartPrograms->isHidden());
    };
    connect(imgHideChartPrograms, &QToolButton::clicked, this,
            [this] { SetChartPanelExpanded(pnlChartPrograms, ChartPrograms->isHidden()); });
    connect(imgHideChartAux, &QToolButton::clicked, this,
            [this] { SetChartPanelExpanded(pnlChartAux, ChartTimeSequence->isHidden()); });
}

// Shows or hides the chart inside its panel and turns the arrow to match. The panel itself stays,
// so its caption and button remain in reach.
void TFrameRampSoak::SetChartPanelExpanded(QFrame* panel, bool expanded)
{
    const bool programs = panel == pnlChartPrograms;
    (programs ? static_cast<QWidget*>(ChartPrograms) : ChartTimeSequence)->setVisible(expanded);
    (programs ? imgHideChartPrograms : imgHideChartAux)->setArrowType(expanded ? Qt::UpArrow : Qt::DownArrow);
    if (!programs) {
        lbChartAuxSubFoot->setVisible(expanded);
    }
    // Comes last because it reads from the charts' hidden state which panels are open.
    ArrangeChartPanels();
}

QLineSeries* TFrameRampSoak::CurrentSeries() const
{
    // Programs count from 1 and the array from 0. A number outside the range is brought to the
    // nearest end, so 0 gives the first series and the array is never overrun.
    return programSeries[std::clamp(model.currentProgram, 1, CRampSoakModel::kMaxPrograms) - 1];
}

void TFrameRampSoak::UpdateTimeAxisTitles()
{
    // Index 0 is seconds and any other index minutes. An empty combo box has index -1 and so also
    // gives minutes.
    const QString title = CTranslationController::GetText(cbTimebase->currentIndex() != 0 ? kTextTimeMinutes
                                                                                         : kTextTimeSeconds);
    programsAxisX->setTitleText(title);
    sequenceAxisX->setTitleText(title);
}

// Redraws the current program from the model: line, event markers, total time, axis ranges, the
// look of the points and finally the event names. It also stores the program's total time in the
// model, so it does more than draw.
void TFrameRampSoak::DrawProgramChart()
{
    QLineSeries* series = CurrentSeries();
    series->clear();
    Series22->clear();
    Series22Inactive->clear();
    const RampSoakProgram& program = model.Current();
    // A program whose last point is 0 has no segments, and then not even its start point is drawn.
    for (int i = 0; program.lastPoint > 0 && i <= program.lastPoint; ++i) {
        series->append(program.points[i].time, static_cast<float>(program.points[i].setPoint));
    }
    // Markers begin at point 1, since the start point closes no segment and has no event. Points
    // with and without an event go to separate series because each series has a single picture.
    for (int i = 1; i <= program.lastPoint; ++i) {
        (program.points[i].event != 0 ? Series22 : Series22Inactive)
            ->append(program.points[i].time, program.points[i].setPoint + kEventMarkerLift);
    }
    const int total = program.lastPoint > 0 ? model.TimeOf(model.currentProgram, program.lastPoint) : 0;
    lbProgramTime->setText(Text(kTextProgramTime) + model.FormatTime(total));
    lbProgramTime->adjustSize();
    // The label is right-aligned by hand, so its new width must be known first; hence adjustSize
    // above.
    lbProgramTime->move(ChartPrograms->width() - lbProgramTime->width() - 12, 4);
    model.StoreTotalTime(model.currentProgram, total);

    double low = 0;
    double high = 0;
    double last = 0;
    for (int i = 0; i < series->count(); ++i) {
        const QPointF point = series->at(i);
        // The first point sets both limits. Starting from 0 would stretch the axis down to zero
        // for a program that runs from 200 to 300.
        low = i == 0 ? point.y() : std::min(low, point.y());
        high = i == 0 ? point.y() : std::max(high, point.y());
        last = std::max(last, point.x());
    }
    // Room above the line for the event markers and their names when they are shown.
    const double markRoom = Series22->isVisible() ? kEventMarkerLift + (high - low + 20) * 0.2 : 0;
    // For set points from 0 to 100 with markers shown, the extra room is 10 + 120 * 0.2 = 34, so
    // the axis has to cover 0 to 134; with markers hidden it covers 0 to 100.
    const TSetPointAxis axisY = SetPointAxis(low, high + markRoom, kSetPointTicks);
    programsAxisY->setRange(axisY.low, axisY.high);
    programsAxisY->setTickCount(axisY.tickCount);
    // A little room right of the last point for its marker's name.
    programsAxisX->setRange(0, std::max(last * 1.04 + 1, kShortestTimeAxis));
    // A last point at 100 asks for 0 to 105 and an empty program for 0 to 10; this then adjusts
    // the range and tick count to give round labels.
    programsAxisX->applyNiceNumbers();
    for (int i = 0; i < series->count(); ++i) {
        const bool selected = i == model.selectedPoint;
        // A selected start point is drawn larger but keeps the line's colour. As the selection
        // goes back to 0 when the program changes, this is also how a newly picked program looks.
        series->setPointConfiguration(i, PointLook(selected ? kSelectedPointSize : kPointSize,
                                                   selected && model.selectedPoint > 0 ? kSelectedColor
                                                                                       : series->color()));
    }
    // Has to follow the axis changes, because the names are placed by converting values to pixels
    // with the current ranges.
    PlaceEventMarks();
}

// Places everything that is positioned in pixels over the charts: the navigation widgets, the two
// time labels and, when the markers are shown, the event names. It can be called at any time,
// since it moves the same widgets and replaces the old names.
void TFrameRampSoak::PlaceEventMarks()
{
    if (lbTotalTime == nullptr) {
        return; // still being built
    }
    // The plot area is in chart coordinates, while the labels are children of the view, so it goes
    // through the scene into view pixels. Mapping a rectangle gives a polygon, hence the bounding
    // rectangle.
    const QRect plot = ChartPrograms->mapFromScene(ChartPrograms->chart()->mapToScene(
                                                       ChartPrograms->chart()->plotArea()))
                           .boundingRect();
    lbNextProgram->adjustSize();
    lbLastProgram->adjustSize();
    const int row = plot.bottom() - imgNextProgram->sizeHint().height() - 4;
    imgLastProgram->move(plot.left() + 4, row);
    lbLastProgram->move(imgLastProgram->geometry().right() + 2, row + 4);
    // Right-hand widgets are placed from the right edge inwards: first the arrow, then the label
    // to its left, using the width adjustSize has just given it.
    imgNextProgram->move(plot.right() - imgNextProgram->sizeHint().width() - 4, row);
    lbNextProgram->move(imgNextProgram->x() - lbNextProgram->width() - 2, row + 4);
    lbProgramTime->move(ChartPrograms->width() - lbProgramTime->width() - 12, 4);
    lbTotalTime->move(ChartTimeSequence->width() - lbTotalTime->width() - 12, 4);
    // The list must be cleared along with the items, or the next call would delete them twice.
    // This precedes the visibility test so that hiding the markers also removes their names.
    qDeleteAll(m_eventMarks);
    m_eventMarks.clear();
    if (!Series22->isVisible()) {
        return;
    }
    QChart* chart = ChartPrograms->chart();
    const RampSoakProgram& program = model.Current();
    for (int i = 1; i <= program.lastPoint; ++i) {
        // Event names are the description's option texts: shown in the user's language.
        const QString name = CTranslationController::Translate(model.GetEventName(program.points[i].event));
        if (name.isEmpty()) {
            continue;
        }
        // As a child of the chart the text uses chart coordinates, which is what mapToPosition
        // returns.
        auto* mark = new QGraphicsSimpleTextItem(name, chart);
        const QPointF at = chart->mapToPosition(
            QPointF(program.points[i].time, program.points[i].setPoint + kEventMarkerLift), Series22);
        // Centred over the marker and clear of its picture: a name 40 wide and 14 high for a
        // marker at (200, 100) goes to (180, 70).
        mark->setPos(at.x() - mark->boundingRect().width() / 2, at.y() - kMarkerSize - mark->boundingRect().height());
        m_eventMarks.append(mark);
    }
}

// Converts a point from axis values to chart, scene and view pixels. The index must be a valid
// point of the current program; it is not checked here.
QPoint TFrameRampSoak::PointPosition(int point) const
{
    const RampSoakProgram& program = model.Current();
    QChart* chart = ChartPrograms->chart();
    // The set point is narrowed to float just as DrawProgramChart does, so the result matches the
    // point drawn.
    const QPointF inChart = chart->mapToPosition(
        QPointF(program.points[point].time, static_cast<float>(program.points[point].setPoint)), CurrentSeries());
    return ChartPrograms->mapFromScene(chart->mapToScene(inChart));
}

int TFrameRampSoak::PointAt(const QPoint& position) const
{
    const RampSoakProgram& program = model.Current();
    // Nothing is drawn for a program without segments, so nothing can be hit.
    if (program.lastPoint == 0) {
        return -1;
    }
    int found = -1;
    int nearest = kHitDistance + 1;
    for (int i = 0; i <= program.lastPoint; ++i) {
        const int distance = (PointPosition(i) - position).manhattanLength();
        // The start value of 9 admits distances up to 8: an offset of 5 across and 3 down hits, 5
        // and 4 misses. Of two points equally near, the one with the lower index wins.
        if (distance < nearest) {
            nearest = distance;
            found = i;
        }
    }
    return found;
}

// Selects the point and assumes that a drag begins. A right click on a point after the start, with
// events shown, opens the event pop-up instead and calls the drag off.
void TFrameRampSoak::ChartProgramsClickSeries(int pointIndex, Qt::MouseButton button, const QPoint& position)
{
    dragging = true;
    pnlAlarms->hide();
    model.selectedPoint = pointIndex;
    if (button == Qt::RightButton && pointIndex > 0 && cbShowEvents->isChecked()) {
        // The click is in viewport pixels and the pop-up is placed in the editor's, so it is
        // converted through global coordinates, then shifted 20 left and 40 down.
        pnlAlarms->move(mapFromGlobal(ChartPrograms->viewport()->mapToGlobal(position)) + QPoint(-20, 40));
        updating = true;
        const int32_t event = model.Current().points[pointIndex].event;
        for (int output = 1; output <= model.EventCount(); ++output) {
            // Bit n - 1 of the event stands for output n: an event of 5 is binary 101 and ticks A1
            // and A3.
            cbxEvent[output - 1]->setChecked((event >> (output - 1)) & 1);
        }
        updating = false;
        pnlAlarms->show();
        pnlAlarms->raise();
        // The later mouse release then finds no drag and leaves the program alone.
        dragging = false;
    }
    // On a newly picked point, the first move just records the mouse position, so the jump from
    // the previous point is not taken for movement.
    pointChanged = model.selectedPoint != lastClickedPoint;
    lastClickedPoint = model.selectedPoint;
    lbChartProgramsCaption->setText(QStringLiteral("%1: %2: %3 %4: %5")
                                        .arg(Text(128).toUpper(), Text(kTextProgram).toUpper())
                                        .arg(model.currentProgram)
                                        .arg(Text(kTextPoint).toUpper())
                                        .arg(model.selectedPoint));
    QLineSeries* series = CurrentSeries();
    // The points are restyled in place, giving an immediate response without redrawing the chart.
    for (int i = 0; i < series->count(); ++i) {
        const bool clicked = i == pointIndex;
        series->setPointConfiguration(i, PointLook(clicked ? kSelectedPointSize : kPointSize,
                                                   clicked ? kSelectedColor : series->color()));
    }
    eventRow = model.selectedPoint + 1;
    ShowSegmentEvents(eventRow);
}

// Shows the value under the mouse and, during a drag, moves the selected point. Set point and time
// are handled separately, each only if the mouse moved along its axis, so a purely sideways drag
// keeps the set point.
void TFrameRampSoak::ChartProgramsMouseMove(const QPoint& position)
{
    const RampSoakProgram& program = model.Current();
    if (program.lastPoint == 0) {
        return;
    }
    QChart* chart = ChartPrograms->chart();
    // The way from view pixels to axis values, the reverse of PointPosition.
    const QPointF value = chart->mapToValue(chart->mapFromScene(ChartPrograms->mapToScene(position)), CurrentSeries());
    // Drags work in whole units; truncation goes towards zero, so 3.7 becomes 3 and -3.7 becomes
    // -3.
    const double y = std::trunc(value.y());
    const double x = std::trunc(value.x());
    const int s = model.selectedPoint;
    // A point can't be dragged to a time before the one preceding it. For the start point the
    // limit is 0.
    if (x < (s > 0 ? program.points[s - 1].time : 0)) {
        return;
    }
    lbChartProgramsFoot->setText(QStringLiteral("SP: %1 @ %2").arg(y).arg(model.FormatTime(static_cast<int>(x))));
    // With the position recorded here, both comparisons below find no movement, so this first
    // event changes nothing.
    if (pointChanged) {
        m_lastMouseX = position.x();
        m_lastMouseY = position.y();
        pointChanged = false;
    }
    if (!dragging) {
        return;
    }
    bool changed = false;
    if (position.y() != m_lastMouseY) {
        model.ReplaceCurrent(CRampSoakDrag::MoveSetPoint(model.Current(), s, y));
        m_lastMouseY = position.y();
        changed = true;
    }
    // The start point stays at time 0 and can only be moved up or down.
    if (s > 0 && position.x() != m_lastMouseX) {
        // The program is read from the model again, so the time step builds on the set point
        // stored just above. The fourth argument is true when the mouse moves right.
        const CRampSoakDrag::TTimeStep step =
            CRampSoakDrag::MoveTime(model.Current(), s, x, m_lastMouseX < position.x(), model.MaxDuration());
        model.ReplaceCurrent(step.program);
        if (step.limitReached) {
            // Cleared before the message, because the dialog runs its own event loop and mouse
            // moves handled there must not go on dragging.
            dragging = false;
            ShowInformation(kTextWarningCaption, Text(kTextLongestDuration));
            // With the drag over, ChartProgramsMouseUp returns early and would not refill the
            // table.
            FillSegmentTable();
            return;
        }
        if (step.collapsed) {
            QApplication::beep();
        }
        m_lastMouseX = position.x();
        changed = changed || step.changed;
    }
    // A running timer is left alone instead of restarted, so steady movement can't keep putting
    // the redraw off.
    if (changed && !TimerUpdateProgramsChart->isActive()) {
        TimerUpdateProgramsChart->start();
    }
}

// Ends a drag: CRampSoakDrag::Release settles the program and the table and both charts are
// brought up to date. During the drag itself just the program chart follows the mouse.
void TFrameRampSoak::ChartProgramsMouseUp()
{
    const bool wasDragging = dragging;
    dragging = false;
    if (!wasDragging) {
        return;
    }
    const CRampSoakDrag::TRelease release = CRampSoakDrag::Release(model.Current(), model.selectedPoint);
    model.ReplaceCurrent(release.program);
    // The release can change which point is selected, and the index belongs to the program stored
    // just before, so the two must be taken over together.
    model.selectedPoint = release.selectedPoint;
    ShowSegmentEvents(eventRow);
    FillSegmentTable();
    DrawProgramChart();
    DrawTimeSequenceChart();
}

void TFrameRampSoak::cbxEventClick(int output)
{
    (void)output;
    // Boxes being filled by the program are not edits, and the start point has no event to set.
    if (updating || model.selectedPoint < 1) {
        return;
    }
    // The whole event is rebuilt from the boxes, so it doesn't matter which one was clicked. A1
    // and A3 ticked give 1 + 4 = 5, and none gives 0.
    int32_t event = 0;
    for (int n = 1; n <= model.EventCount(); ++n) {
        if (cbxEvent[n - 1]->isChecked()) {
            event += 1 << (n - 1);
        }
    }
    model.SetEvent(model.selectedPoint, event);
    DrawProgramChart();
    FillSegmentTable();
    ShowSegmentEvents(model.selectedPoint);
    DrawTimeSequenceChart();
}

void TFrameRampSoak::cbShowEventsClick()
{
    Series22->setVisible(cbShowEvents->isChecked());
    Series22Inactive->setVisible(cbShowEvents->isChecked());
    SeriesPointTimeSequence->setVisible(cbShowEvents->isChecked());
    pnlAlarms->hide();
    // Redrawn after the visibility is set, because the axis leaves room above the line and the
    // names are placed only while the markers are visible.
    DrawProgramChart();
}

// Draws the current program followed by those it chains to as one line over the total time, then
// fits both axes to it.
void TFrameRampSoak::DrawTimeSequenceChart()
{
    SeriesTimeSequence->clear();
    SeriesPointTimeSequence->clear();
    (void)model.BuildProgramSequence(model.currentProgram);
    const QList<CRampSoakModel::TSequencePoint> points = model.TimeSequence(model.currentProgram);
    double low = 0;
    double high = 0;
    for (int i = 0; i < points.size(); ++i) {
        low = i == 0 ? points.at(i).setPoint : std::min(low, points.at(i).setPoint);
        high = i == 0 ? points.at(i).setPoint : std::max(high, points.at(i).setPoint);
    }
    // Raises the markers by a seventh of the set-point span plus 10: from 20 to 90 the span is 70
    // and the lift 20. A flat sequence still gets 10.
    const double lift = (high - low) / 7 + 10;
    for (int i = 0; i < points.size(); ++i) {
        const auto& point = points.at(i);
        SeriesTimeSequence->append(point.time, static_cast<float>(point.setPoint));
        // Each point takes the colour of its own program, which shows where one program hands over
        // to the next.
        SeriesTimeSequence->setPointConfiguration(i, PointLook(kPointSize, programSeries[point.program - 1]->color()));
        // The start point of each program gets no marker, as in the program chart.
        if (point.point > 0) {
            SeriesPointTimeSequence->append(point.time, point.setPoint + lift);
        }
    }
    SeriesTimeSequence->setColor(CurrentSeries()->color());
    SeriesTimeSequence->setPointsVisible(true);
    // The points run in time order, so the last one gives the total; an empty sequence counts as
    // 0.
    const double end = points.isEmpty() ? 0 : points.last().time;
    lbTotalTime->setText(Text(kTextTotalTime) + model.FormatTime(static_cast<int>(end)));
    lbTotalTime->adjustSize();
    lbTotalTime->move(ChartTimeSequence->width() - lbTotalTime->width() - 12, 4);
    // Leaves 4 percent free on the right: an end at 50 asks for 52, and an end below about 9.6 is
    // held at 10.
    sequenceAxisX->setRange(0, std::max(end * 1.04, kShortestTimeAxis));
    sequenceAxisX->applyNiceNumbers();
    // The lift is added to the top so that the marker over the highest set point stays inside the
    // plot.
    const TSetPointAxis axisY = SetPointAxis(low, high + lift, kSequenceSetPointTicks);
    sequenceAxisY->setRange(axisY.low, axisY.high);
    sequenceAxisY->setTickCount(axisY.tickCount);
}

void TFrameRampSoak::ChartTimeSequenceMouseMove(const QPoint& position)
{
    QChart* chart = ChartTimeSequence->chart();
    const QPointF value =
        chart->mapToValue(chart->mapFromScene(ChartTimeSequence->mapToScene(position)), SeriesTimeSequence);
    const double y = std::trunc(value.y());
    const int x = static_cast<int>(std::trunc(value.x()));
    // The line below the chart shows the time formatted, while the tooltip gives the plain number
    // on the axis.
    lbChartAuxSubFoot->setText(QStringLiteral("SP: %1 @ %2").arg(y).arg(model.FormatTime(x)));
    ChartTimeSequence->setToolTip(QStringLiteral("SP= %1 : t= %2").arg(y).arg(x));
}

// Changes how the chart that received the key labels its points. L switches the labels on or off,
// T and X choose their content, and M and E affect the event markers of the time sequence alone. A
// key not listed goes back to showing the set point.
void TFrameRampSoak::ChartKeyPress(bool programs, int key)
{
    QXYSeries* series = programs ? static_cast<QXYSeries*>(CurrentSeries()) : SeriesTimeSequence;
    const QString xValue = QStringLiteral("@xPoint");
    const QString xAndY = QStringLiteral("@xPoint, @yPoint");
    const QString value = QStringLiteral("@yPoint");
    const auto toggleFormat = [series, value](const QString& format) {
        // Pressing the same key twice returns to the set point: T gives the time, a second T the
        // set point again, while X after T goes straight to both values.
        series->setPointLabelsFormat(series->pointLabelsFormat() == format ? value : format);
    };
    switch (key) {
    case Qt::Key_L:
        series->setPointLabelsVisible(!series->pointLabelsVisible());
        break;
    case Qt::Key_M:
        if (!programs) {
            SeriesPointTimeSequence->setPointLabelsVisible(!SeriesPointTimeSequence->pointLabelsVisible());
        }
        break;
    case Qt::Key_T:
        toggleFormat(xValue);
        break;
    case Qt::Key_X:
        toggleFormat(xAndY);
        break;
    case Qt::Key_E:
        if (!programs) {
            // Markers can be hidden at any time but brought back only while the show-events box is
            // ticked.
            SeriesPointTimeSequence->setVisible(!SeriesPointTimeSequence->isVisible() && cbShowEvents->isChecked());
        }
        break;
    default:
        series->setPointLabelsFormat(value);
        break;
    }
}
