#include "ui/pages/TFrameBasicConfiguration.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include "logic/CStatementEvaluation.h"
#include "model/CRegisterValueCache.h"

namespace {
constexpr int kWheelNotch = 120;
} // namespace

TFrameBasicConfiguration::TFrameBasicConfiguration(QWidget* owner)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameBasicConfiguration"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlLeft = MakeColumn(QStringLiteral("pnlLeft"), m_leftRows);
    pnlRight = MakeColumn(QStringLiteral("pnlRight"), m_rightRows);
    pnlRight->setFixedWidth(kRightColumnWidth + pnlRight->verticalScrollBar()->sizeHint().width());
    layout->addWidget(pnlLeft, 1);
    layout->addWidget(pnlRight);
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
    rows->addStretch(1);
    column->setWidget(content);
    column->viewport()->installEventFilter(this);
    return column;
}

TFrameBasicConfiguration::TApplyResult TFrameBasicConfiguration::ApplyValue(const QString& uniqueIdentifier,
                                                                            int64_t value)
{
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
    m_leftRows->insertWidget(m_leftRows->count() - 1, panel);
}

void TFrameBasicConfiguration::AddRightRow(QWidget* panel)
{
    m_rightRows->insertWidget(m_rightRows->count() - 1, panel);
}

void TFrameBasicConfiguration::pnlLeftMouseWheel(int notches)
{
    QScrollBar* bar = pnlLeft->verticalScrollBar();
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
            return true;
        }
        if (watched == pnlRight->viewport()) {
            pnlRightMouseWheel(notches);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
