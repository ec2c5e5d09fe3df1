/*
 * Builds the row from a button and a counter label, leaves their placing to CAddRowLayout and
 * turns each new count into the label's text from the pattern "0/9".
 */
#include "ui/pages/TFrameAddStep.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "ui/pages/CAddRowLayout.h"

TFrameAddStep::TFrameAddStep(QWidget* owner, const QString& caption)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameAddStep"));
    btnAdd = new QPushButton(caption, this);
    lblTotalSteps = new QLabel(QStringLiteral("0/9"), this);
    lblTotalSteps->setObjectName(QStringLiteral("lblTotalSteps"));
    CAddRowLayout::Arrange(*this, {btnAdd}, *lblTotalSteps);
}

void TFrameAddStep::SetCount(int count) { lblTotalSteps->setText(CAddRowLayout::CounterText(QStringLiteral("0/9"), count)); }
