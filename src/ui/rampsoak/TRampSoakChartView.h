// A chart view of the ramp/soak editor that hands its mouse and key events to the editor, which decides
// what they do to the model.
#pragma once

#include <functional>

#include <QtCharts/QChartView>

class TRampSoakChartView : public QChartView
{
    Q_OBJECT

public:
    explicit TRampSoakChartView(QWidget* parent = nullptr);

    std::function<void(const QPoint&, Qt::MouseButton)> onPress;
    std::function<void(const QPoint&)> onMove;
    std::function<void()> onRelease;
    std::function<void()> onDoubleClick;
    std::function<void(int key)> onKey;
    std::function<void()> onLeave;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
