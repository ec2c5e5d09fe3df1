/*
 * Builds a fixed-height row: the caption stretches across the left, and an edit and a delete
 * button sit in a panel on the right. The constructor connects no signals and keeps no index, so
 * the buttons do nothing until the owner connects them through the public pointers. Qt's parent
 * chain deletes all the children with the row.
 */
#include "ui/pages/TFrameProgramOrStep.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "ui/dialogs/CAppearance.h"

namespace {
constexpr int kRowHeight = 50;
}

TFrameProgramOrStep::TFrameProgramOrStep(QWidget* owner, const QString& caption)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameProgramOrStep"));
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 0, 0);
    lblTag = new QLabel(caption, this);
    lblTag->setObjectName(QStringLiteral("lblTag"));
    layout->addWidget(lblTag, 1);
    auto* pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    // The fixed panel width, with the caption taking all remaining room, keeps the buttons at one
    // position from row to row.
    pnlEdit->setFixedWidth(100);
    auto* buttons = new QHBoxLayout(pnlEdit);
    buttons->setContentsMargins(0, 0, 0, 0);
    editButton = new QToolButton(pnlEdit);
    editButton->setIcon(CAppearance::Icon(QStringLiteral("editar_blue_icon_20px")));
    editButton->setAutoRaise(true);
    editButton->setObjectName(QStringLiteral("editButton"));
    editButton->setCursor(Qt::PointingHandCursor);
    deleteButton = new QToolButton(pnlEdit);
    deleteButton->setIcon(CAppearance::Icon(QStringLiteral("excluir_blue_icon_20px")));
    deleteButton->setAutoRaise(true);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(editButton);
    buttons->addWidget(deleteButton);
    layout->addWidget(pnlEdit);
}
