#include "ui/rampsoak/TRampSoakChartView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

TRampSoakChartView::TRampSoakChartView(QWidget* parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The editor drags points itself: no rubber band, no panning.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    // The series' items report less than they paint (markers of their own size, a point's larger
    // marker) and the axes repaint only their new labels: a partial update would leave the old
    // markers and tick labels on the screen. Each redraw paints the whole chart.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void TRampSoakChartView::mousePressEvent(QMouseEvent* event)
{
    if (onPress) {
        onPress(event->position().toPoint(), event->button());
    }
    event->accept();
}

void TRampSoakChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (onMove) {
        onMove(event->position().toPoint());
    }
    event->accept();
}

void TRampSoakChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (onRelease) {
        onRelease();
    }
    event->accept();
}

void TRampSoakChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (onDoubleClick) {
        onDoubleClick();
    }
    event->accept();
}

void TRampSoakChartView::keyPressEvent(QKeyEvent* event)
{
    if (onKey) {
        onKey(event->key());
    }
    event->accept();
}

void TRampSoakChartView::enterEvent(QEnterEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QChartView::enterEvent(event);
}

void TRampSoakChartView::leaveEvent(QEvent* event)
{
    if (onLeave) {
        onLeave();
    }
    QChartView::leaveEvent(event);
}
