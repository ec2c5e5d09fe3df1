#include "ui/main/TFormMainPanels.h"

#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QVBoxLayout>

#include "ui/main/CAppearance.h"

namespace {
constexpr int kProgressWidth = 500;
constexpr int kProgressHeight = 25;
constexpr int kVeilAlpha = 140;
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
    caption->setWordWrap(true);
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
