/*
 * Builds a fixed-height row filled by one bold label, so the label's own alignment decides where
 * the caption sits.
 */
#include "ui/pages/TFrameTitle.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace {
constexpr int kRowHeight = 50;
}

TFrameTitle::TFrameTitle(QWidget* owner, const QString& caption)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameTitle"));
    setFixedHeight(kRowHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlTitle = new QLabel(caption, this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    pnlTitle->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // font() hands back a copy, so the bold version has to be set again.
    QFont font = pnlTitle->font();
    font.setBold(true);
    pnlTitle->setFont(font);
    layout->addWidget(pnlTitle);
}
