/*
 * Builds the shared parts of a row, each owned by the Qt parent it is given, and switches a
 * panel's hover look.
 */
#include "ui/pages/CBasicRowLook.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace CBasicRowLook {
void SetHovered(QFrame* panel, bool hovered)
{
    panel->setProperty("hovered", hovered);
    // Style sheet rules that test a dynamic property are not evaluated again when it changes;
    // unpolishing and polishing forces that.
    panel->style()->unpolish(panel);
    panel->style()->polish(panel);
}

QFrame* MainPanel(QFrame* row)
{
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* main = new QFrame(row);
    main->setObjectName(QStringLiteral("pnlMain"));
    outer->addWidget(main);
    return main;
}

QLabel* ParameterLabel(QFrame* parent)
{
    auto* label = new QLabel(QStringLiteral("Nome do Parâmetro:"), parent);
    label->setObjectName(QStringLiteral("lblParameter"));
    label->setWordWrap(true);
    return label;
}
} // namespace CBasicRowLook
