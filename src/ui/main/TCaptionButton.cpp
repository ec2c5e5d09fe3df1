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
constexpr int kHomeIconTop = 22;
constexpr int kHomeTextTop = 112;
} // namespace

TCaptionButton::TCaptionButton(Shape shape, QWidget* parent)
    : QToolButton(parent)
    , m_shape(shape)
{
    setCursor(Qt::PointingHandCursor);
}

void TCaptionButton::SetMaxLines(int lines)
{
    if (lines != m_maxLines) {
        m_maxLines = lines;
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
    if (m_maxLines <= 2 && oneLine <= kToolMaxTextWidth) {
        return oneLine;
    }
    // The narrowest width that holds the caption in the lines allowed, never less than its widest
    // word (a caption that needs more lines anyway gets them).
    const int height = m_maxLines * metrics.lineSpacing();
    for (int width = std::max(widestWord, oneLine / m_maxLines); width < oneLine; width += 4) {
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
    const int textWidth = text().isEmpty() || !m_captionShown ? 0 : TextWidth() + kToolPadding;
    return {kToolPadding + kToolIcon + kToolPadding + textWidth, kToolHeight};
}

QRect TCaptionButton::TextRect() const
{
    if (m_shape == Shape::Home) {
        return QRect(8, kHomeTextTop, width() - 16, height() - kHomeTextTop - 6);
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
    const int side = m_shape == Shape::Home ? iconSize().width() : kToolIcon;
    const QRect iconRect = m_shape == Shape::Home ? QRect((width() - side) / 2, kHomeIconTop, side, side)
                                                  : QRect(kToolPadding, (height() - side) / 2, side, side);
    icon().paint(&painter, iconRect);
    if (!m_captionShown) {
        return;
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    const Qt::Alignment alignment =
        m_shape == Shape::Home ? (Qt::AlignHCenter | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignVCenter);
    painter.drawText(TextRect(), static_cast<int>(alignment) | Qt::TextWordWrap, text());
}
