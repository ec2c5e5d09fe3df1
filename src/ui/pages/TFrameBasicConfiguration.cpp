/*
 * Holds row panels in two columns that scroll apart from each other, and shares the width between
 * them by which rows are taken away. Each added row goes in above a trailing stretch and runs
 * ArrangeColumns, which shows or hides the left column and then gives its option groups one common
 * width. The page does not watch its rows, so whoever hides or shows one later must call
 * ArrangeColumns again. ApplyValue stands apart: it is static and touches only registers, not the
 * page.
 */
#include "ui/pages/TFrameBasicConfiguration.h"

#include <algorithm>

#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"
#include "ui/pages/TFrameRadioButton.h"

namespace {
// Qt gives wheel angles in eighths of a degree, and a usual wheel turns 15 degrees a notch: 15 * 8
// = 120.
constexpr int kWheelNotch = 120;
} // namespace

TFrameBasicConfiguration::TFrameBasicConfiguration(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameBasicConfiguration"));
    m_columns = new QHBoxLayout(this);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    pnlLeft = MakeColumn(QStringLiteral("pnlLeft"), m_leftRows);
    pnlRight = MakeColumn(QStringLiteral("pnlRight"), m_rightRows);
    // The scroll bar's width comes on top of the 500 pixels, so the rows keep their full width
    // when the bar appears.
    pnlRight->setFixedWidth(kRightColumnWidth + pnlRight->verticalScrollBar()->sizeHint().width());
    m_columns->addWidget(pnlLeft, 1);
    m_columns->addWidget(pnlRight);
    // Takes the room of a hidden option-group column.
    m_columns->addStretch(0);
}

QScrollArea* TFrameBasicConfiguration::MakeColumn(const QString& name, QVBoxLayout*& rows)
{
    auto* column = new QScrollArea(this);
    column->setObjectName(name);
    column->setFrameShape(QFrame::NoFrame);
    column->setWidgetResizable(true);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(column);
    content->setObjectName(name + QStringLiteral("Rows"));
    rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Pushes the rows to the top. It must stay the last item, as the AddRow methods insert right
    // before it.
    rows->addStretch(1);
    column->setWidget(content);
    column->viewport()->installEventFilter(this);
    return column;
}

TFrameBasicConfiguration::TApplyResult TFrameBasicConfiguration::ApplyValue(const QString& uniqueIdentifier,
                                                                            int64_t value)
{
    // The limits are checked before the comparison: a cached value that lies outside them comes
    // back as Refused, not as Unchanged.
    if (value == CRegistersLogicController::NoValue ||
        !CRegistersLogicController::IsWithinLimits(uniqueIdentifier, value)) {
        return TApplyResult::Refused;
    }
    if (CRegistersLogicController::GetValue(uniqueIdentifier) == value) {
        return TApplyResult::Unchanged;
    }
    CRegistersLogicController::SetValue(uniqueIdentifier, value);
    return TApplyResult::Stored;
}

void TFrameBasicConfiguration::AddLeftRow(QWidget* panel)
{
    panel->setMaximumWidth(kOptionRowWidth);
    // The index is that of the stretch: with three rows count() is 4, the panel goes in at 3 and
    // the stretch moves to 4.
    m_leftRows->insertWidget(m_leftRows->count() - 1, panel, 0, Qt::AlignLeft);
    ArrangeColumns();
}

void TFrameBasicConfiguration::AddRightRow(QWidget* panel)
{
    m_rightRows->insertWidget(m_rightRows->count() - 1, panel);
    ArrangeColumns();
}

// isHidden() alone is also true for a new widget nobody has shown yet; Qt sets the second
// attribute once show or hide is called.
bool TFrameBasicConfiguration::IsTakenAway(const QWidget* row)
{
    // A row taken away is hidden on purpose; one not shown yet only waits for its page.
    return row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

bool TFrameBasicConfiguration::HasRows(const QVBoxLayout* rows)
{
    for (int i = 0; i < rows->count(); ++i) {
        // The stretch is a layout item without a widget, hence the null check.
        const QWidget* row = rows->itemAt(i)->widget();
        if (row != nullptr && !IsTakenAway(row)) {
            return true;
        }
    }
    return false;
}

void TFrameBasicConfiguration::ArrangeColumns()
{
    // With both columns empty the left one stays visible; it goes only when the right one alone
    // has rows.
    const bool leftShown = HasRows(m_leftRows) || !HasRows(m_rightRows);
    pnlLeft->setVisible(leftShown);
    // The last item is the constructor's stretch. With the left column hidden it takes all spare
    // width, which keeps the fixed-width right column at the left edge.
    m_columns->setStretch(m_columns->count() - 1, leftShown ? 0 : 1);
    AlignOptionGroups();
}

void TFrameBasicConfiguration::AlignOptionGroups()
{
    // Blocks of one width, each centred in a row of one width: the options start at one left edge.
    QList<TFrameRadioButton*> groups;
    for (int i = 0; i < m_leftRows->count(); ++i) {
        const QWidget* panel = m_leftRows->itemAt(i)->widget();
        if (panel != nullptr && !IsTakenAway(panel)) {
            groups << panel->findChildren<TFrameRadioButton*>();
        }
    }
    // Measuring ends before any width is set: groups of 180 and 240 pixels both get 240.
    int width = 0;
    for (const TFrameRadioButton* group : groups) {
        width = std::max(width, group->OptionsWidth());
    }
    for (TFrameRadioButton* group : groups) {
        group->SetOptionsWidth(width);
    }
}

void TFrameBasicConfiguration::pnlLeftMouseWheel(int notches)
{
    QScrollBar* bar = pnlLeft->verticalScrollBar();
    // A turn away from the user counts as positive and scrolls up: from 40, two notches lead to
    // 30. The bar itself keeps the value within its range.
    bar->setValue(bar->value() - notches * kWheelStep);
}

void TFrameBasicConfiguration::pnlRightMouseWheel(int notches)
{
    QScrollBar* bar = pnlRight->verticalScrollBar();
    bar->setValue(bar->value() - notches * kWheelStep);
}

bool TFrameBasicConfiguration::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / kWheelNotch;
        if (watched == pnlLeft->viewport()) {
            pnlLeftMouseWheel(notches);
            // Swallowed, or the scroll area would add its own wheel step.
            return true;
        }
        if (watched == pnlRight->viewport()) {
            pnlRightMouseWheel(notches);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
