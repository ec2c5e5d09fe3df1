// One lamp column of the monitoring screen: a caption and 25 rows of lamp and label, all hidden until
// the screen fills them. Main thread only.
#pragma once

#include <array>

#include <QtWidgets/QWidget>

#include "session/CMonitoringView.h"

class QLabel;

class TFrameDiagStatus : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRows = 25;

    explicit TFrameDiagStatus(QWidget* parent = nullptr);

    /// The rows keep this width, centred under the caption, however wide the column grows.
    void SetRowsWidth(int width);
    void SetCaption(const QString& caption);
    QString Caption() const;
    /// Shows row k with the text; the label fills the row when `wide` (no lamp in front).
    void ShowRow(int row, const QString& text, bool wide = false);
    void SetRowText(int row, const QString& text);
    /// Shows the lamp picture (or hides it for Empty).
    void SetLamp(int row, CMonitoringView::TLamp lamp);
    void SetLampVisible(int row, bool visible);

    // What a row shows, for the screen's checks and tests.
    bool IsRowShown(int row) const;
    QString RowText(int row) const;
    CMonitoringView::TLamp Lamp(int row) const;
    bool IsLampVisible(int row) const;

    QWidget* pnlDiagStatus = nullptr;
    QLabel* lbCaption = nullptr;
    QWidget* Panel1 = nullptr;
    std::array<QWidget*, kRows> pnlStatus{};
    std::array<QLabel*, kRows> lbStatus{};
    std::array<QLabel*, kRows> led{};

private:
    bool Inside(int row) const { return row >= 0 && row < kRows; }

    std::array<CMonitoringView::TLamp, kRows> m_lamps{};
};
