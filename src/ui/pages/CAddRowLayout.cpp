/*
 * Lays out a fixed-height row in a frame the caller passes in, with buttons at the left and a
 * counter at the right, and makes the counter's text from a template.
 */
#include "ui/pages/CAddRowLayout.h"

#include <algorithm>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace CAddRowLayout {
namespace {
constexpr int kRowHeight = 50;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 40;
constexpr int kCounterWidth = 100;
} // namespace

void Arrange(QFrame& row, std::initializer_list<QPushButton*> buttons, QLabel& counter)
{
    row.setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(&row);
    // The 5 px above and below leave 40 of the row's 50 px, exactly the button height.
    layout->setContentsMargins(0, 5, 0, 5);
    for (QPushButton* button : buttons) {
        button->setObjectName(button->objectName().isEmpty() ? QStringLiteral("btnAdd") : button->objectName());
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(kButtonHeight);
        // The caption must be set before this call: a width hint of 190 gives 210 px, one of 150
        // stays at 200.
        button->setMinimumWidth(std::max(kButtonWidth, button->sizeHint().width() + 20));
        layout->addWidget(button);
    }
    layout->addStretch(1);
    counter.setFixedWidth(kCounterWidth);
    counter.setAlignment(Qt::AlignCenter);
    layout->addWidget(&counter);
}

QString CounterText(const QString& initial, int count)
{
    QString text = initial;
    // "0/16" with a count of 3 becomes "3/16".
    return text.replace(QStringLiteral("0/"), QString::number(count) + QLatin1Char('/'));
}
} // namespace CAddRowLayout
