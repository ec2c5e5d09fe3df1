/*
 * Builds the caption and every lamp row once, hidden, and afterwards only changes texts, pictures,
 * margins and visibility. Rows are addressed by a zero-based index; calls with an index outside
 * the range do nothing or return an empty value. m_lamps remembers the lamp last set for each row,
 * so that a repeated state costs no new picture.
 */
#include "ui/monitor/TFrameDiagStatus.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include "ui/dialogs/CAppearance.h"

namespace {
constexpr int kRowHeight = 25;
constexpr int kLampSize = 20;
constexpr int kLampLeft = 20;
constexpr int kLabelLeft = 50;

// Empty gives an empty name, which SetLamp() turns into a null pixmap.
QString PictureOf(CMonitoringView::TLamp lamp)
{
    switch (lamp) {
    case CMonitoringView::TLamp::Green:
        return QStringLiteral("ledGreen");
    case CMonitoringView::TLamp::Red:
        return QStringLiteral("ledRed");
    case CMonitoringView::TLamp::Grey:
        return QStringLiteral("ledOff");
    case CMonitoringView::TLamp::Empty:
        break;
    }
    return {};
}
} // namespace

TFrameDiagStatus::TFrameDiagStatus(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TFrameDiagStatus"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The type selector keeps the white background from being applied to the child widgets as
    // well.
    setStyleSheet(QStringLiteral("TFrameDiagStatus { background: white; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlDiagStatus = new QWidget(this);
    pnlDiagStatus->setObjectName(QStringLiteral("pnlDiagStatus"));
    outer->addWidget(pnlDiagStatus);
    auto* column = new QVBoxLayout(pnlDiagStatus);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);
    lbCaption = new QLabel(pnlDiagStatus);
    lbCaption->setObjectName(QStringLiteral("lbDiagStatusCaption"));
    lbCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbCaption->setWordWrap(true);
    QFont captionFont = lbCaption->font();
    captionFont.setBold(true);
    lbCaption->setFont(captionFont);
    column->addWidget(lbCaption);
    Panel1 = new QWidget(pnlDiagStatus);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    column->addWidget(Panel1, 1);
    auto* rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int k = 0; k < kRows; ++k) {
        auto* row = new QWidget(Panel1);
        // Object names count from 1 while the arrays count from 0: index 0 is pnlStatus1, led1 and
        // lbStatus1.
        row->setObjectName(QStringLiteral("pnlStatus%1").arg(k + 1));
        // A long text wraps and its row grows, rather than being cut at the column's edges.
        row->setMinimumHeight(kRowHeight);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kLampLeft, 0, 4, 0);
        // The spacing is what is left between the lamp's right edge and the label: 50 - 20 - 20 =
        // 10.
        line->setSpacing(kLabelLeft - kLampLeft - kLampSize);
        auto* lamp = new QLabel(row);
        lamp->setObjectName(QStringLiteral("led%1").arg(k + 1));
        lamp->setFixedSize(kLampSize, kLampSize);
        auto* label = new QLabel(QStringLiteral("-----"), row);
        label->setObjectName(QStringLiteral("lbStatus%1").arg(k + 1));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        label->setStyleSheet(QStringLiteral("color: rgb(64, 64, 64);"));
        line->addWidget(lamp);
        line->addWidget(label, 1);
        rows->addWidget(row);
        row->hide();
        pnlStatus[static_cast<size_t>(k)] = row;
        lbStatus[static_cast<size_t>(k)] = label;
        led[static_cast<size_t>(k)] = lamp;
    }
    // The stretch takes the spare height, so the shown rows stay together at the top.
    rows->addStretch(1);
}

// The cast holds because the constructor gives pnlDiagStatus a QVBoxLayout. The alignment centres
// Panel1 horizontally once its fixed width is smaller than the column.
void TFrameDiagStatus::SetRowsWidth(int width)
{
    Panel1->setFixedWidth(width);
    static_cast<QBoxLayout*>(pnlDiagStatus->layout())->setAlignment(Panel1, Qt::AlignHCenter);
}

void TFrameDiagStatus::SetCaption(const QString& caption) { lbCaption->setText(caption); }

QString TFrameDiagStatus::Caption() const { return lbCaption->text(); }

// A hidden lamp takes neither width nor spacing in the layout, so a wide row's label starts at 4
// instead of 50. Passing wide as false leaves lamp and margins as they are: a row made wide stays
// so until SetLampVisible() shows its lamp again.
void TFrameDiagStatus::ShowRow(int row, const QString& text, bool wide)
{
    if (!Inside(row)) {
        return;
    }
    const auto k = static_cast<size_t>(row);
    lbStatus[k]->setText(text);
    if (wide) {
        led[k]->hide();
        pnlStatus[k]->layout()->setContentsMargins(4, 0, 4, 0);
    }
    pnlStatus[k]->show();
}

void TFrameDiagStatus::SetRowText(int row, const QString& text)
{
    if (Inside(row)) {
        lbStatus[static_cast<size_t>(row)]->setText(text);
    }
}

void TFrameDiagStatus::SetLamp(int row, CMonitoringView::TLamp lamp)
{
    if (!Inside(row)) {
        return;
    }
    const auto k = static_cast<size_t>(row);
    // m_lamps starts zero-filled, so the first call may match the stored value before a picture
    // was ever set; the null pixmap test lets that call through. Empty needs no picture and can
    // return at once.
    if (m_lamps[k] == lamp && (lamp == CMonitoringView::TLamp::Empty || !led[k]->pixmap().isNull())) {
        return;
    }
    m_lamps[k] = lamp;
    const QString picture = PictureOf(lamp);
    // The picture is requested for the label's pixel ratio, so it stays sharp on scaled displays.
    led[k]->setPixmap(picture.isEmpty() ? QPixmap()
                                        : CAppearance::Pixmap(picture, QSize(kLampSize, kLampSize),
                                                              led[k]->devicePixelRatioF()));
}

void TFrameDiagStatus::SetLampVisible(int row, bool visible)
{
    if (!Inside(row)) {
        return;
    }
    const auto k = static_cast<size_t>(row);
    led[k]->setVisible(visible);
    // The left margin follows the lamp, 20 with it and 4 without, which keeps the label centred in
    // the row when it stands alone.
    pnlStatus[k]->layout()->setContentsMargins(visible ? kLampLeft : 4, 0, 4, 0);
}

bool TFrameDiagStatus::IsRowShown(int row) const
{
    // isHidden() reads the row's own flag, so a shown row counts as shown even while its page or
    // window is not on screen; isVisible() would say false there.
    return Inside(row) && !pnlStatus[static_cast<size_t>(row)]->isHidden();
}

QString TFrameDiagStatus::RowText(int row) const
{
    return Inside(row) ? lbStatus[static_cast<size_t>(row)]->text() : QString();
}

CMonitoringView::TLamp TFrameDiagStatus::Lamp(int row) const
{
    return Inside(row) ? m_lamps[static_cast<size_t>(row)] : CMonitoringView::TLamp::Empty;
}

bool TFrameDiagStatus::IsLampVisible(int row) const
{
    return Inside(row) && !led[static_cast<size_t>(row)]->isHidden();
}
