/*
 * Turns the group names into a column of flat buttons and shows it near a device tile, with the
 * tile's own group ticked. SetGroups has to supply the items first, as an empty menu does not
 * open. ShowGroupMenu records the tile and medium, and a click hides the menu and emits the item,
 * so a listener reads those two fields to know what the choice is for.
 */
#include "ui/connections/TGroupMenu.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "ui/connections/CDeviceGroups.h"
#include "ui/dialogs/CAppearance.h"

TGroupMenu::TGroupMenu(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("GroupMenu"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#GroupMenu { background: #FFFFFF; border: 1px solid #9DB8CC; border-radius: 6px; }"
        "QPushButton { border: none; border-radius: 0px; background: transparent; color: #263238;"
        " font-weight: normal; text-align: left; padding: 0px 6px 0px 5px; min-height: 0px; }"
        "QPushButton:hover { background: #E8F1F8; color: #0070BD; }"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 2, 1, 2);
    m_layout->setSpacing(0);
    setFixedWidth(kWidth);
    hide();
}

void TGroupMenu::SetGroups(const QStringList& groupNames)
{
    // takeAt gives up the layout item but not the button it holds, so both are deleted here.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList items = CDeviceGroups::MenuItems(groupNames);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("GroupMenuItem_") + QString::number(i));
        button->setText(items.at(i));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(kItemHeight + 4);
        button->setIconSize(QSize(14, 14));
        // Counts the menu's items, which leave out the no-group entry; it is therefore not an
        // index into the group names.
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index, button] {
            hide();
            emit GroupMenuMenuItemClick(index, button->text());
        });
        m_layout->addWidget(button);
    }
    adjustSize();
}

QStringList TGroupMenu::Items() const
{
    QStringList items;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(m_layout->itemAt(i)->widget())) {
            items << button->text();
        }
    }
    return items;
}

bool TGroupMenu::ShowGroupMenu(int tileTag, int medium, const QPoint& at, const QString& deviceGroup)
{
    if (tileTag == 0 || m_layout->count() == 0) {
        hide();
        return false;
    }
    // Tags start at 1 because 0 is taken by the add-network tile: tag 3 means tile 2.
    groupMenuTile = tileTag - 1;
    groupMenuMedium = medium;
    // Reset on each opening, so that a device whose group matches no item does not keep the
    // previous tile's mark.
    m_checked = -1;
    const QIcon check = CAppearance::Icon(QStringLiteral("check.png"));
    // Unchecked items keep the picture's room, so that the names stand in one column.
    QPixmap blank(14, 14);
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    for (int i = 0; i < m_layout->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(m_layout->itemAt(i)->widget());
        if (button == nullptr) {
            continue;
        }
        const bool checked = button->text() == deviceGroup;
        button->setIcon(checked ? check : none);
        if (checked) {
            m_checked = i;
        }
    }
    adjustSize();
    // Relative to the parent: a tile corner at (10, 20) puts the menu at (160, 120). It is raised
    // afterwards so that sibling widgets do not cover it.
    move(at + QPoint(kOffsetLeft, kOffsetTop));
    show();
    raise();
    return true;
}
