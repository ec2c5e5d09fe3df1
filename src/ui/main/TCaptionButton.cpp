#include "ui/main/TCaptionButton.h"

#include <algorithm>

#include <QtGui/QFontMetrics>
#include <QtWidgets/QStyleOptionToolButton>
#include <QtWidgets/QStylePainter>

namespace {
constexpr int kToolMaxTextWidth = 132;
constexpr int kToolHeight = 42;
constexpr int kToolIcon = 20;
constexpr int kToolPadding = 8;
// Picture above the caption: the bar's 50 pixels hold a 16-pixel picture and two lines of the
// crowded bar's font.
constexpr int kStackedHeight = 46;
constexpr int kStackedIcon = 16;
constexpr int kStackedIconTop = 2;
constexpr int kStackedPadding = 5;
constexpr int kCaptionLines = 2;
constexpr int kHomeIconTop = 22;
constexpr int kHomeTextTop = 112;
} // namespace

TCaptionButton::TCaptionButton(Shape shape, QWidget* parent)
    : QToolButton(parent)
    , m_shape(shape)
{
    setCursor(Qt::PointingHandCursor);
}

void TCaptionButton::SetStacked(bool stacked)
{
    if (stacked != m_stacked) {
        m_stacked = stacked;
        updateGeometry();
        update();
    }
}

void TCaptionButton::SetCaptionShown(bool shown)
{
    if (shown != m_captionShown) {
        m_captionShown = shown;
        setToolTip(shown ? QString() : text());
        updateGeometry();
        update();
    }
}

int TCaptionButton::TextWidth() const
{
    const QFontMetrics metrics(font());
    // The widest word sets the least width; the whole caption on one line the most.
    int widestWord = 0;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widestWord = std::max(widestWord, metrics.horizontalAdvance(word));
    }
    const int oneLine = metrics.horizontalAdvance(text());
    if (!m_stacked && oneLine <= kToolMaxTextWidth) {
        return oneLine;
    }
    // The narrowest width that holds the caption in two lines, never less than its widest word (a
    // caption that needs more lines anyway gets them).
    const int height = kCaptionLines * metrics.lineSpacing();
    for (int width = std::max(widestWord, oneLine / kCaptionLines); width < oneLine; width += 2) {
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text());
        if (wrapped.height() <= height) {
            return wrapped.width();
        }
    }
    return oneLine;
}

QSize TCaptionButton::sizeHint() const
{
    if (m_shape == Shape::Home) {
        return {180, 170};
    }
    const int textWidth = text().isEmpty() || !m_captionShown ? 0 : TextWidth();
    if (m_stacked) {
        return {std::max(textWidth, kStackedIcon) + 2 * kStackedPadding, kStackedHeight};
    }
    return {kToolPadding + kToolIcon + kToolPadding + (textWidth > 0 ? textWidth + kToolPadding : 0),
            kToolHeight};
}

QRect TCaptionButton::IconRect() const
{
    if (m_shape == Shape::Home) {
        const int side = iconSize().width();
        return {(width() - side) / 2, kHomeIconTop, side, side};
    }
    if (m_stacked) {
        // Alone, the picture sits in the middle of the button.
        const int top = m_captionShown ? kStackedIconTop : (height() - kStackedIcon) / 2;
        return {(width() - kStackedIcon) / 2, top, kStackedIcon, kStackedIcon};
    }
    return {kToolPadding, (height() - kToolIcon) / 2, kToolIcon, kToolIcon};
}

QRect TCaptionButton::TextRect() const
{
    if (m_shape == Shape::Home) {
        return QRect(8, kHomeTextTop, width() - 16, height() - kHomeTextTop - 6);
    }
    if (m_stacked) {
        const int top = kStackedIconTop + kStackedIcon;
        // A pixel of slack each side: the caption was measured at its exact width.
        return QRect(kStackedPadding - 1, top, width() - 2 * kStackedPadding + 2, height() - top);
    }
    const int left = kToolPadding + kToolIcon + kToolPadding;
    return QRect(left, 0, width() - left - kToolPadding / 2, height());
}

void TCaptionButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style draws the face (colours, border, hover); picture and caption are placed here.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    icon().paint(&painter, IconRect());
    if (!m_captionShown) {
        return;
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    const Qt::Alignment alignment = m_shape == Shape::Home ? (Qt::AlignHCenter | Qt::AlignTop)
                                    : m_stacked            ? (Qt::AlignHCenter | Qt::AlignVCenter)
                                                           : (Qt::AlignLeft | Qt::AlignVCenter);
    painter.drawText(TextRect(), static_cast<int>(alignment) | Qt::TextWordWrap, text());
}
