/*
 * Creates two captioned buttons and a counter label, lets CAddRowLayout place them, and rewrites
 * the label whenever SetCount is called.
 */
#include "ui/pages/TFrameAddOrDeleteChannel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "ui/pages/CAddRowLayout.h"

TFrameAddOrDeleteChannel::TFrameAddOrDeleteChannel(QWidget* owner, const QString& addCaption,
                                                   const QString& deleteCaption)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameAddOrDeleteChannel"));
    btnAdd = new QPushButton(addCaption, this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(deleteCaption, this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    lblTotalChannels = new QLabel(QStringLiteral("0/100"), this);
    lblTotalChannels->setObjectName(QStringLiteral("lblTotalChannels"));
    CAddRowLayout::Arrange(*this, {btnAdd, btnDelete}, *lblTotalChannels);
}

void TFrameAddOrDeleteChannel::SetCount(int count)
{
    // Built from the fixed pattern and not from the label's present text, so a call does not
    // depend on earlier ones.
    lblTotalChannels->setText(CAddRowLayout::CounterText(QStringLiteral("0/100"), count));
}
