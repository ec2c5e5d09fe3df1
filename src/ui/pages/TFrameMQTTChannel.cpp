/*
 * Lays out a table row as five cells side by side and builds the matching column headings. Both go
 * through PlaceCell with the same width constants, which is what keeps a heading over its column.
 * The row only shows values: it connects no signals, and its labels and buttons are reached from
 * outside through the public pointers. SetAllowWriting can be called again later to swap the mark.
 */
#include "ui/pages/TFrameMQTTChannel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"

namespace {
constexpr int kRowHeight = 50;
constexpr int kTextTag = 3599;
constexpr int kTextRegister = 177;
constexpr int kTextType = 2003;
constexpr int kTextAllowWriting = 2002;
constexpr int kTextEdit = 2004;
// The columns of rows and headings alike; the tag column, at least this wide, takes the rest.
constexpr int kTagMinWidth = 330;
// The four fixed columns add up to 530 pixels, so in a row 1000 pixels wide the tag column gets
// 470; at 860 it is down to its minimum of 330.
constexpr int kRegisterWidth = 150;
constexpr int kTypeWidth = 120;
constexpr int kAllowWritingWidth = 160;
constexpr int kEditWidth = 100;

/// A column's cell: fixed at its width, or (width 0) the tag column that grows.
void PlaceCell(QWidget* cell, QHBoxLayout* layout, int width)
{
    if (width > 0) {
        cell->setFixedWidth(width);
        layout->addWidget(cell);
    } else {
        cell->setMinimumWidth(kTagMinWidth);
        layout->addWidget(cell, 1);
    }
}

QLabel* AddCell(QWidget* parent, QHBoxLayout* layout, const QString& name, const QString& text, int width)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    PlaceCell(label, layout, width);
    return label;
}
} // namespace

// Call it once per frame: a widget that already has a layout does not accept a second one. The
// texts are fetched during the call, so the labels keep the language they were made in.
void TFrameMQTTChannel::FillHeadings(QFrame* headings)
{
    auto* layout = new QHBoxLayout(headings);
    // The channel list keeps one pixel on either side of its rows.
    layout->setContentsMargins(1, 0, 1, 0);
    // A style's default gap here would push the headings out of line with the rows, whose layout
    // also has zero spacing.
    layout->setSpacing(0);
    const struct
    {
        const char* name;
        int text;
        int width;
    } kHeadings[] = {
        {"pnlTag", kTextTag, 0},
        {"pnlRegister", kTextRegister, kRegisterWidth},
        {"pnlType", kTextType, kTypeWidth},
        {"pnlAllowWriting", kTextAllowWriting, kAllowWritingWidth},
        {"pnlEdit", kTextEdit, kEditWidth},
    };
    for (const auto& heading : kHeadings) {
        QLabel* label = AddCell(headings, layout, QString::fromLatin1(heading.name),
                                CTranslationController::GetText(heading.text), heading.width);
        // A fixed-width column cannot grow with a long translation, so the text breaks into lines
        // instead.
        label->setWordWrap(true);
    }
}

TFrameMQTTChannel::TFrameMQTTChannel(QWidget* owner, const QString& tag, const QString& registerText,
                                     const QString& formatText, bool allowWriting)
    : QFrame(owner)
{
    setObjectName(QStringLiteral("TFrameMQTTChannel"));
    setFixedHeight(kRowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lblTag = AddCell(this, layout, QStringLiteral("lblTag"), tag, 0);
    lblRegister = AddCell(this, layout, QStringLiteral("lblRegister"), registerText, kRegisterWidth);
    lblType = AddCell(this, layout, QStringLiteral("lblType"), FormatName(formatText), kTypeWidth);
    auto* pnlAllowWriting = new QWidget(this);
    pnlAllowWriting->setObjectName(QStringLiteral("pnlAllowWriting"));
    auto* marks = new QHBoxLayout(pnlAllowWriting);
    // Both marks are made once and share the cell; a hidden widget takes no room in the layout, so
    // the visible one stands centred.
    checkImage = new QLabel(QStringLiteral("✔"), pnlAllowWriting);
    checkImage->setObjectName(QStringLiteral("checkImage"));
    uncheckImage = new QLabel(QStringLiteral("✘"), pnlAllowWriting);
    uncheckImage->setObjectName(QStringLiteral("uncheckImage"));
    marks->addWidget(checkImage, 0, Qt::AlignCenter);
    marks->addWidget(uncheckImage, 0, Qt::AlignCenter);
    PlaceCell(pnlAllowWriting, layout, kAllowWritingWidth);
    auto* pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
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
    PlaceCell(pnlEdit, layout, kEditWidth);
    // Has to follow the creation of both marks, which it dereferences; until it runs, neither of
    // them is hidden.
    SetAllowWriting(allowWriting);
}

// Blanks around the number are trimmed before parsing: " 2 " gives "Float" and "7" falls to the
// default, while "abc" or an empty text fails to parse, is switched on as 0 and ends there too.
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
