/*
 * Creates one add button and a counter label, lets CAddRowLayout place them, and leaves the
 * button's state alone whatever count is set.
 */
#include "ui/pages/TFrameAddProgram.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "ui/pages/CAddRowLayout.h"

TFrameAddProgram::TFrameAddProgram(QWidget* owner, const QString& caption)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameAddProgram"));
    btnAdd = new QPushButton(caption, this);
    lblTotalPrograms = new QLabel(QStringLiteral("0/10"), this);
    lblTotalPrograms->setObjectName(QStringLiteral("lblTotalPrograms"));
    CAddRowLayout::Arrange(*this, {btnAdd}, *lblTotalPrograms);
}

// Starts from the fixed pattern, so earlier counts do not matter.
void TFrameAddProgram::SetCount(int count) { lblTotalPrograms->setText(CAddRowLayout::CounterText(QStringLiteral("0/10"), count)); }
