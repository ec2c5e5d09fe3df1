#include "ui/main/TFormMainPanels.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include "ui/dialogs/CAppearance.h"

namespace {
constexpr int kProgressWidth = 500;
constexpr int kProgressHeight = 25;
constexpr int kVeilAlpha = 140;
constexpr int kCaptionSideRoom = 40; // least room between the caption and each side of the panel
} // namespace

THomeBackground::THomeBackground(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("imgBackground"));
}

void THomeBackground::LoadPicture(const QString& pictureName)
{
    m_picture = pictureName;
    m_pixmap = QPixmap();
    update();
}

void THomeBackground::paintEvent(QPaintEvent* /*event*/)
{
    if (m_picture.isEmpty()) {
        return;
    }
    // Drawn once per size: the picture is an SVG scaled to the area.
    if (m_pixmap.size() != size() * devicePixelRatioF()) {
        m_pixmap = CAppearance::Pixmap(m_picture, size(), devicePixelRatioF());
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixmap);
}

TFadePanel::TFadePanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlFade"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("lblFadeCaption"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("prbProgresso"));
    progress->setFixedSize(kProgressWidth, kProgressHeight);
    progress->setRange(0, 100);
    progress->setFormat(QStringLiteral("%p%"));
    progress->hide();
    layout->addWidget(progress, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void TFadePanel::SetSnapshot(const QPixmap& snapshot)
{
    m_snapshot = snapshot;
    update();
}

void TFadePanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_snapshot);
    painter.fillRect(rect(), QColor(255, 255, 255, kVeilAlpha));
}

void TFadePanel::SetCaption(const QString& text)
{
    caption->setText(text);
    caption->setVisible(!text.isEmpty());
    FitCaption();
}

void TFadePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitCaption();
}

void TFadePanel::FitCaption()
{
    // A word-wrapped label centred in a layout is given a width and a height taken from different
    // guesses, which cut the padded text to a band; the size is set here from the text itself.
    caption->ensurePolished();
    caption->setMinimumSize(0, 0);
    caption->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    caption->setWordWrap(false);
    const QSize oneLine = caption->sizeHint();
    const int available = std::max(width() - 2 * kCaptionSideRoom, 1);
    if (oneLine.width() <= available) {
        caption->setFixedSize(oneLine);
        return;
    }
    caption->setWordWrap(true);
    // A panel still narrower than the caption's padding has no height for its width yet.
    const int height = caption->heightForWidth(available);
    caption->setFixedSize(available, height > 0 ? height : oneLine.height());
}
