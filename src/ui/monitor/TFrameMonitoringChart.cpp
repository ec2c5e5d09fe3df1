// The chart page of the monitoring screen and the information lines of its status page.

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QDateTime>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "session/CMonitoringView.h"
#include "ui/monitor/TFrameMonitoring.h"

namespace {
// Shared by every instance of the screen, since it is a file-level variable. While it is empty,
// ChartNow falls back to the system time.
std::function<QDateTime()> s_chartClock;

QDateTime ChartNow() { return s_chartClock ? s_chartClock() : QDateTime::currentDateTime(); }

constexpr int kTextTimeAxis = 2205;
constexpr int kTextProcessVariables = 125;
constexpr int kVariablesWidth = 200;
constexpr int kSlotHeight = 50;

// How one slot looks: the name of its curve in the legend, its first title, the object names of
// its panel and labels, and the colour its title and curve share.
struct TSlotLook
{
    const char* series;
    const char* title;
    const char* panel;
    const char* titleLabel;
    const char* valueLabel;
    QColor colour;
};

// The position here is the slot number that indexes m_slotPanels, m_series and the other per-slot
// arrays. BuildChartPage loops over the size of this table and writes into arrays of four, so a
// further entry needs larger arrays as well as the loops in UpdateChart and IsSlotShown that count
// to four.
const TSlotLook kSlots[] = {
    {"PV", "PV ", "pnlPV", "lbPVTitle", "lbPV", QColor(0, 112, 189)},
    {"SP", "SP ", "pnlSP", "lbSPTitle", "lbSP", QColor(255, 0, 0)},
    {"MV1", "MV ", "pnlMV", "lbMVTitle", "lbMV1", QColor(0, 128, 0)},
    {"MV2", "MV2", "pnlMV2", "lbMV2Title", "lbMV2", QColor(128, 255, 0)},
};
} // namespace

void TFrameMonitoring::SetChartClock(std::function<QDateTime()> clock) { s_chartClock = std::move(clock); }

// Builds the value panels on the left and the chart on the right, and fills the per-slot arrays
// that the update methods index without checking. It needs Monitoring1 to exist. The four curves
// start on the chart; the first UpdateChart takes off those without a register.
void TFrameMonitoring::BuildChartPage()
{
    auto* page = new QHBoxLayout(Monitoring1);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    pnlVariables = new QWidget(Monitoring1);
    pnlVariables->setObjectName(QStringLiteral("pnlVariables"));
    pnlVariables->setFixedWidth(kVariablesWidth);
    auto* variables = new QVBoxLayout(pnlVariables);
    variables->setContentsMargins(4, 4, 4, 4);
    variables->setSpacing(4);
    for (size_t i = 0; i < std::size(kSlots); ++i) {
        const TSlotLook& look = kSlots[i];
        auto* panel = new QWidget(pnlVariables);
        panel->setObjectName(QString::fromLatin1(look.panel));
        panel->setFixedHeight(kSlotHeight);
        auto* line = new QHBoxLayout(panel);
        line->setContentsMargins(6, 0, 6, 0);
        auto* title = new QLabel(QString::fromLatin1(look.title), panel);
        title->setObjectName(QString::fromLatin1(look.titleLabel));
        title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(look.colour.name()));
        // Placeholder until UpdateChart writes the first text it gets for the slot.
        auto* value = new QLabel(QStringLiteral("-----"), panel);
        value->setObjectName(QString::fromLatin1(look.valueLabel));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont font = value->font();
        // A font is sized either in points or in pixels, and Qt reports -1 for the unit not in
        // use, so the one that is set gets scaled: 10 points become 14, and 15 pixels become 15 *
        // 7 / 5 = 21.
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * 1.4);
        } else if (font.pixelSize() > 0) {
            font.setPixelSize(font.pixelSize() * 7 / 5);
        }
        font.setBold(true);
        value->setFont(font);
        line->addWidget(title);
        line->addWidget(value, 1);
        variables->addWidget(panel);
        m_slotPanels[i] = panel;
        m_titleLabels[i] = title;
        m_valueLabels[i] = value;
    }
    variables->addStretch(1);

    pnlGraph = new QWidget(Monitoring1);
    pnlGraph->setObjectName(QStringLiteral("pnlGraph"));
    auto* graph = new QVBoxLayout(pnlGraph);
    graph->setContentsMargins(0, 4, 0, 0);
    lbGraphCaption = new QLabel(CTranslationController::GetText(kTextProcessVariables).toUpper(), pnlGraph);
    lbGraphCaption->setObjectName(QStringLiteral("lbGraphCaption"));
    lbGraphCaption->setAlignment(Qt::AlignHCenter);
    QFont captionFont = lbGraphCaption->font();
    captionFont.setBold(true);
    lbGraphCaption->setFont(captionFont);
    graph->addWidget(lbGraphCaption);

    Chart = new QChart();
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->setBackgroundRoundness(0);
    Chart->legend()->setAlignment(Qt::AlignBottom);
    Chart->legend()->setBackgroundVisible(false);
    m_timeAxis = new QDateTimeAxis(Chart);
    m_timeAxis->setFormat(QStringLiteral("hh:mm:ss"));
    m_timeAxis->setTitleText(CTranslationController::GetText(kTextTimeAxis));
    m_timeAxis->setGridLineVisible(false);
    // No point exists yet, so the axis starts from an interval of no length at the present time.
    // FitAxes uses the same calculation once cycles arrive.
    const qint64 now = ChartNow().toMSecsSinceEpoch();
    const CMonitoringView::TTimeAxis axis = CMonitoringView::TimeAxis(now, now);
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(axis.firstMs),
                         QDateTime::fromMSecsSinceEpoch(axis.lastMs));
    m_timeAxis->setTickCount(axis.tickCount);
    m_leftAxis = new QValueAxis(Chart);
    m_leftAxis->setTitleText(QStringLiteral("SP"));
    // A starting range only: FitAxes refits this axis to the values drawn on it, but leaves the
    // right axis at 0 to 100.
    m_leftAxis->setRange(0, 100);
    m_rightAxis = new QValueAxis(Chart);
    m_rightAxis->setTitleText(QStringLiteral("%"));
    m_rightAxis->setRange(0, 100);
    m_rightAxis->setGridLineVisible(false);
    // The axes must belong to the chart before a series can be attached to them, so they are added
    // ahead of the loop that creates the curves.
    Chart->addAxis(m_timeAxis, Qt::AlignBottom);
    Chart->addAxis(m_leftAxis, Qt::AlignLeft);
    Chart->addAxis(m_rightAxis, Qt::AlignRight);
    for (size_t i = 0; i < std::size(kSlots); ++i) {
        auto* series = new QLineSeries(Chart);
        series->setName(QString::fromLatin1(kSlots[i].series));
        QPen pen(kSlots[i].colour);
        pen.setWidth(2);
        series->setPen(pen);
        Chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        // At first PV and SP use the left axis, MV1 and MV2 the right one.
        series->attachAxis(i < 2 ? m_leftAxis : m_rightAxis);
        m_series[i] = series;
        m_seriesOnChart[i] = true;
    }
    for (size_t i = 0; i < m_series.size(); ++i) {
        // The legend has a marker for a series only once the series is on the chart, so this comes
        // after the loop that adds them.
        ConnectLegendMarker(m_series[i]);
        // The legend's check box hides or shows the whole curve, each piece of it.
        connect(m_series[i], &QAbstractSeries::visibleChanged, this, [this, i] {
            for (QLineSeries* piece : std::as_const(m_curvePieces[i])) {
                piece->setVisible(m_series[i]->isVisible());
            }
        });
    }
    chartView = new QChartView(Chart, pnlGraph);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    graph->addWidget(chartView, 1);
    page->addWidget(pnlVariables);
    page->addWidget(pnlGraph, 1);
}

// Makes a click on the series' legend marker hide or show the curve. The connection ends with the
// marker, and the legend drops the marker when the series leaves the chart, so SetSlotShown calls
// this again whenever it puts a series back.
void TFrameMonitoring::ConnectLegendMarker(QLineSeries* series)
{
    for (QLegendMarker* marker : Chart->legend()->markers(series)) {
        connect(marker, &QLegendMarker::clicked, this, [marker] {
            // The legend's check box: the curve goes, its marker stays (struck out) to bring it back.
            QAbstractSeries* shown = marker->series();
            // The toggle comes first. Hiding a series also hides its marker, so the marker is
            // shown again afterwards, and the strike-out is read from the new visibility.
            shown->setVisible(!shown->isVisible());
            marker->setVisible(true);
            QFont font = marker->font();
            font.setStrikeOut(!shown->isVisible());
            marker->setFont(font);
        });
    }
}

// Asks for isHidden rather than isVisible, so a shown slot still counts as shown while another tab
// covers the chart page. A slot outside 0 to 3 gives false.
bool TFrameMonitoring::IsSlotShown(int slot) const
{
    return slot >= 0 && slot < 4 && !m_slotPanels.at(static_cast<size_t>(slot))->isHidden();
}

// Shows or hides a slot's panel and puts its whole curve on or off the chart. UpdateChart calls it
// for each slot every cycle, so m_seriesOnChart guards against adding or removing a series twice.
// The points survive while the curve is off the chart.
void TFrameMonitoring::SetSlotShown(int slot, bool shown)
{
    const auto i = static_cast<size_t>(slot);
    m_slotPanels[i]->setVisible(shown);
    if (shown == m_seriesOnChart[i]) {
        return;
    }
    QLineSeries* series = m_series[i];
    if (shown) {
        // Leaving the chart dropped the axis attachments, so they are made anew. The right axis is
        // provisional: UpdateChart moves the curve to the axis its unit calls for straight after
        // this call.
        Chart->addSeries(series);
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_rightAxis);
        ConnectLegendMarker(series);
        for (QLineSeries* piece : std::as_const(m_curvePieces[i])) {
            AddCurvePiece(piece, {m_timeAxis, m_rightAxis});
        }
    } else {
        // removeSeries hands ownership back to the caller, so each piece needs a parent again or
        // nothing would delete it with the chart.
        for (QLineSeries* piece : CurveOf(slot)) {
            Chart->removeSeries(piece);
            piece->setParent(Chart); // still owned while off the chart
        }
    }
    m_seriesOnChart[i] = shown;
}

// Returns a fresh list, so callers may change m_curvePieces or the chart while they walk it. The
// live series is included even when it has no points.
QList<QLineSeries*> TFrameMonitoring::CurveOf(int slot) const
{
    const auto i = static_cast<size_t>(slot);
    return m_curvePieces[i] + QList<QLineSeries*>{m_series[i]};
}

// Puts an earlier piece on the chart, whether it is new from BreakCurve or returning with its
// slot. The series has to be on the chart before its axes can be attached and before it has a
// legend marker to hide.
void TFrameMonitoring::AddCurvePiece(QLineSeries* piece, const QList<QAbstractAxis*>& axes)
{
    Chart->addSeries(piece);
    for (QAbstractAxis* axis : axes) {
        piece->attachAxis(axis);
    }
    // The legend names the slot once, by its newest piece.
    for (QLegendMarker* marker : Chart->legend()->markers(piece)) {
        marker->setVisible(false);
    }
}

// Copies the live points into a new series and empties the live one, rather than starting a new
// live series. That way the pointer in m_series, its legend marker and its connections stay valid.
void TFrameMonitoring::BreakCurve(int slot)
{
    const auto i = static_cast<size_t>(slot);
    QLineSeries* live = m_series[i];
    m_curveBroken[i] = false;
    // Nothing to set apart; an empty piece would only add a series to the chart.
    if (live->count() == 0) {
        return;
    }
    auto* piece = new QLineSeries(Chart);
    piece->setPen(live->pen());
    piece->replace(live->points());
    // A curve hidden through the legend must stay hidden in its new piece too, because the
    // visibleChanged connection reacts only to later changes.
    piece->setVisible(live->isVisible());
    AddCurvePiece(piece, live->attachedAxes());
    live->clear();
    m_curvePieces[i].append(piece);
}

// Limits the slot to kChartPointsPerSeries points over all its pieces by dropping the oldest. With
// an excess of 7 and pieces of 5 and 4 points, the first piece is deleted, which leaves an excess
// of 2, and the second loses its first 2 points. Only when no earlier piece is left does the live
// series lose points.
void TFrameMonitoring::TrimCurve(int slot)
{
    const auto i = static_cast<size_t>(slot);
    qsizetype total = m_series[i]->count();
    for (const QLineSeries* piece : std::as_const(m_curvePieces[i])) {
        total += piece->count();
    }
    qsizetype excess = total - CMonitoringView::kChartPointsPerSeries;
    while (excess > 0 && !m_curvePieces[i].isEmpty()) {
        QLineSeries* oldest = m_curvePieces[i].constFirst();
        // A piece with exactly as many points as the excess is deleted below rather than left
        // behind empty.
        if (oldest->count() > excess) {
            oldest->removePoints(0, static_cast<int>(excess));
            return;
        }
        excess -= oldest->count();
        m_curvePieces[i].removeFirst();
        // The piece is taken off the chart and out of the list before it is deleted, so neither
        // keeps a pointer to it.
        if (Chart->series().contains(oldest)) {
            Chart->removeSeries(oldest);
        }
        delete oldest;
    }
    if (excess > 0) {
        m_series[i]->removePoints(0, static_cast<int>(excess));
    }
}

void TFrameMonitoring::ShowChart(const SharedList<RegisterIdentification>& chartSlots,
                                 const QStringList& units)
{
    try {
        // An exception ends the update at the slot where it arose: later slots and the axes wait
        // for the next cycle, and nothing is thrown into the polling cycle that called this step.
        UpdateChart(chartSlots, units);
    } catch (const std::exception&) {
        // The chart keeps what it showed; the next cycle tries again.
    }
}

// Runs once per cycle. For each slot it settles visibility, then the axis, then the value and its
// point, and it fits the axes once all slots are done. The visibility step must come first,
// because an axis can be attached only to a series that is on the chart.
void TFrameMonitoring::UpdateChart(const SharedList<RegisterIdentification>& chartSlots,
                                   const QStringList& units)
{
    // Read once, so the points of one cycle share the same time.
    const qint64 now = ChartNow().toMSecsSinceEpoch();
    const int count = chartSlots ? static_cast<int>(chartSlots->size()) : 0;
    for (int i = 0; i < 4; ++i) {
        const auto index = static_cast<size_t>(i);
        // The list may be missing or hold fewer than four entries; the remaining slots get null
        // and are hidden.
        const std::shared_ptr<RegisterIdentification> entry = i < count ? chartSlots->at(i) : nullptr;
        // A slot belongs to the chart register at its position: shown while that register is.
        SetSlotShown(i, entry != nullptr);
        if (!entry) {
            continue;
        }
        QLineSeries* series = m_series[index];
        QValueAxis* wanted = CMonitoringView::IsLeftAxisUnit(units.value(i)) ? m_leftAxis : m_rightAxis;
        QValueAxis* other = wanted == m_leftAxis ? m_rightAxis : m_leftAxis;
        // Checked every cycle, because the unit can change and a slot that has just returned sits
        // on the right axis. Earlier pieces move along with the live series, or one curve would be
        // drawn on two scales.
        for (QLineSeries* piece : CurveOf(i)) {
            if (piece->attachedAxes().contains(other)) {
                piece->detachAxis(other);
            }
            if (!piece->attachedAxes().contains(wanted)) {
                piece->attachAxis(wanted);
            }
        }
        const CMonitoringView::TChartValue value =
            CMonitoringView::TakeChartValue(entry->GetUniqueIdentifier());
        // The text is shown even when there is no value to plot.
        m_valueLabels[index]->setText(value.text);
        if (!value.value) {
            // Nothing read: no line may join the values on either side of this time.
            m_curveBroken[index] = m_curveBroken[index] || series->count() > 0;
            continue;
        }
        // The break is made only when a value returns. After values at t1 and t2, none at t3 and
        // one at t4, t3 sets the flag; at t4 the first two points become a piece and the live
        // series starts with t4 alone. A gap before the first value sets no flag, as there is
        // nothing to separate.
        if (m_curveBroken[index]) {
            BreakCurve(i);
        }
        series->append(static_cast<qreal>(now), *value.value);
        TrimCurve(i);
        // Replaces the built-in name in the legend and on the panel; an empty title leaves the
        // last one standing.
        if (!value.title.isEmpty()) {
            series->setName(value.title);
            m_titleLabels[index]->setText(value.title);
        }
    }
    FitAxes(now);
    // An axis without a curve would name what is not drawn on it.
    bool leftUsed = false;
    for (size_t i = 0; i < m_series.size(); ++i) {
        leftUsed = leftUsed || (m_seriesOnChart[i] && m_series[i]->attachedAxes().contains(m_leftAxis));
    }
    m_leftAxis->setVisible(leftUsed);
    // The grid follows the axis that is left.
    m_rightAxis->setGridLineVisible(!leftUsed);
}

// Fits the time axis to the points of all curves on the chart, and the left axis to the values
// drawn on it. A curve hidden through the legend still counts, so the scales do not jump when it
// is toggled.
void TFrameMonitoring::FitAxes(qint64 nowMs)
{
    qreal first = std::numeric_limits<qreal>::max();
    // A device that stops answering adds no point; the time still passes, and the curve's end shows when
    // its last value was read.
    qreal last = static_cast<qreal>(nowMs);
    qreal low = std::numeric_limits<qreal>::max();
    qreal high = std::numeric_limits<qreal>::lowest();
    for (size_t i = 0; i < m_series.size(); ++i) {
        if (!m_seriesOnChart[i]) {
            continue;
        }
        for (QLineSeries* piece : CurveOf(static_cast<int>(i))) {
            if (piece->count() == 0) {
                continue;
            }
            const QList<QPointF> points = piece->points();
            // Points are appended in order of time, so the ends of a piece are enough here, while
            // the values below need a full scan.
            first = std::min(first, points.constFirst().x());
            last = std::max(last, points.constLast().x());
            if (piece->attachedAxes().contains(m_leftAxis)) {
                for (const QPointF& point : points) {
                    low = std::min(low, point.y());
                    high = std::max(high, point.y());
                }
            }
        }
    }
    // Without a point, first is still the largest number; this brings it down to last, and the
    // axis is built around the present moment.
    first = std::min(first, last);
    {
        const CMonitoringView::TTimeAxis axis =
            CMonitoringView::TimeAxis(static_cast<int64_t>(first), static_cast<int64_t>(last));
        m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(axis.firstMs),
                             QDateTime::fromMSecsSinceEpoch(axis.lastMs));
        m_timeAxis->setTickCount(axis.tickCount);
    }
    // low stays above high when no point lies on the left axis, and the axis then keeps its range.
    // Otherwise the margin is 5 percent of the span but at least 1: values from 20 to 80 give 17
    // to 83, and a constant 50 gives 49 to 51, so the range is not empty.
    if (low <= high) {
        const qreal margin = std::max<qreal>((high - low) * 0.05, 1.0);
        m_leftAxis->setRange(low - margin, high + margin);
    }
}

void TFrameMonitoring::ShowInformation(const SharedList<RegisterIdentification>& shown)
{
    try {
        // The previous texts go in along with the registers, and the callback lets the building
        // notice that the screen has been stopped.
        infoTexts = CMonitoringView::BuildInformationTexts(shown, infoTexts, [this] { return m_stopped; });
        ShowInformationTexts();
    } catch (const std::exception&) {
        // The ten lines stay as they were.
    }
}

void TFrameMonitoring::ShowInformationTexts()
{
    for (size_t n = 0; n < lbDeviceInfo.size(); ++n) {
        // value() yields an empty string for a line without a text, so a short list blanks the
        // remaining labels. BuildStatusPages created the labels hidden, and the first call here
        // reveals them.
        lbDeviceInfo[n]->setText(infoTexts.value(static_cast<int>(n)));
        lbDeviceInfo[n]->show();
    }
}
