/*
 * Asks a three-way question and leaves the answer in the public member choice, to be read after
 * the dialog has ended. Each button handler sets choice before calling done, because done ends the
 * dialog and notifies listeners. Save and send share the result 1, so only choice tells them
 * apart. Escape ends with result 0 and leaves choice untouched.
 */
#include "ui/dialogs/TFSaveOrSend.h"

#include <algorithm>
#include <cstring>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"

namespace {
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, const char* role)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // The role is compared by content and must not be null; anything but "negative" gives false.
    button->setProperty("negative", std::strcmp(role, "negative") == 0);
    button->setMinimumSize(150, 35);
    button->setAutoDefault(false);
    return button;
}
} // namespace

// The window flags ask for a title bar without a close button, which leaves the three buttons and
// Escape as the dialog's own ways out.
TFSaveOrSend::TFSaveOrSend(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TFSaveOrSend"));
    setWindowTitle(CTranslationController::GetText(1417));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(16);
    lbMessage = new QLabel(CTranslationController::GetText(1416), this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    lbMessage->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbMessage);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(30);
    btnExit = MakeButton(this, "btnExit", CTranslationController::GetText(1414), "negative");
    btnSend = MakeButton(this, "btnSend", CTranslationController::GetText(1413), "positive");
    btnSave = MakeButton(this, "btnSave", CTranslationController::GetText(1415), "positive");
    buttons->addWidget(btnExit);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnSave);
    layout->addLayout(buttons);
    connect(btnExit, &QPushButton::clicked, this, &TFSaveOrSend::btnExitClick);
    connect(btnSave, &QPushButton::clicked, this, &TFSaveOrSend::btnSaveClick);
    connect(btnSend, &QPushButton::clicked, this, &TFSaveOrSend::btnSendClick);
    setMinimumWidth(630);
    // Buttons never narrower than their text in the style sheet's font and padding.
    ensurePolished();
    // The maximum keeps 150 as the floor: a button needing 120 stays at 150, one needing 180 gets
    // 180.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setMinimumWidth(std::max(button->minimumWidth(), button->sizeHint().width()));
    }
    // Comes after the widening, which changes the hint. Three buttons of 200 need 3*200 + 2*30 +
    // 2*20 = 700, more than the minimum of 630; at 150 each they need 550 and the minimum holds.
    resize(sizeHint());
}

void TFSaveOrSend::btnExitClick()
{
    choice = kChoiceExit;
    // 2 is neither QDialog::Accepted (1) nor Rejected (0), so the result alone sets this button
    // apart from Escape.
    done(2);
}

void TFSaveOrSend::btnSaveClick()
{
    choice = kChoiceSave;
    done(1);
}

void TFSaveOrSend::btnSendClick()
{
    choice = kChoiceSend;
    done(1);
}
