#include "ui/pages/TFrameMQTTChannel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "ui/dialogs/CAppearance.h"

namespace {
constexpr int kRowHeight = 50;

QLabel* AddCell(QWidget* parent, QHBoxLayout* layout, const QString& name, const QString& text, int width)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(width);
    layout->addWidget(label);
    return label;
}
} // namespace

TFrameMQTTChannel::TFrameMQTTChannel(QWidget* owner, const QString& tag, const QString& registerText,
                                     const QString& formatText, bool allowWriting)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameMQTTChannel"));
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lblTag = AddCell(this, layout, QStringLiteral("lblTag"), tag, 330);
    lblRegister = AddCell(this, layout, QStringLiteral("lblRegister"), registerText, 150);
    lblType = AddCell(this, layout, QStringLiteral("lblType"), FormatName(formatText), 120);
    auto* pnlAllowWriting = new QWidget(this);
    pnlAllowWriting->setObjectName(QStringLiteral("pnlAllowWriting"));
    pnlAllowWriting->setFixedWidth(160);
    auto* marks = new QHBoxLayout(pnlAllowWriting);
    checkImage = new QLabel(QStringLiteral("✔"), pnlAllowWriting);
    checkImage->setObjectName(QStringLiteral("checkImage"));
    uncheckImage = new QLabel(QStringLiteral("✘"), pnlAllowWriting);
    uncheckImage->setObjectName(QStringLiteral("uncheckImage"));
    marks->addWidget(checkImage, 0, Qt::AlignCenter);
    marks->addWidget(uncheckImage, 0, Qt::AlignCenter);
    layout->addWidget(pnlAllowWriting);
    auto* pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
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
    layout->addStretch(1);
    SetAllowWriting(allowWriting);
}

QString TFrameMQTTChannel::FormatName(const QString& formatText)
{
    bool ok = false;
    const int format = formatText.trimmed().toInt(&ok);
    switch (ok ? format : 0) {
    case 1:
        return QStringLiteral("Uint16");
    case 2:
        return QStringLiteral("Float");
    case 3:
        return QStringLiteral("String");
    case 4:
        return QStringLiteral("Hex");
    default:
        return QStringLiteral("Int16");
    }
}

void TFrameMQTTChannel::SetAllowWriting(bool allowWriting)
{
    checkImage->setVisible(allowWriting);
    uncheckImage->setVisible(!allowWriting);
}
