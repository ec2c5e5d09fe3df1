// The dialogs the main window opens itself: questions, the wait dialog, the first-run notice and
// notices that do not stop the window.

#include <QtCore/QTimer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "ui/main/TFormMain.h"

namespace {
constexpr int kTextWait = 267;
constexpr int kTextFeedbackNotice = 274;
constexpr int kTextPositive = 12;
constexpr int kTextNegative = 11;
constexpr int kTextOk = 26;
} // namespace

int TFormMain::ShowGenericDialog(bool hidePositive, int buttonMode, int editMode, const QString& caption,
                                 const QString& message, const QString& editLabel)
{
    (void)editMode;
    (void)editLabel;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TDialog"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(message, &dialog);
    text->setObjectName(QStringLiteral("LabelText"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (buttonMode == 0 || buttonMode == 1) {
        auto* negative = new QPushButton(
            CTranslationController::GetText(buttonMode == 0 ? kTextNegative : 27).toUpper(), &dialog);
        negative->setObjectName(QStringLiteral("ButtonNegative"));
        negative->setProperty("negative", true);
        connect(negative, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
        buttons->addWidget(negative);
    }
    if (!hidePositive && buttonMode != 2) {
        auto* positive = new QPushButton(
            CTranslationController::GetText(buttonMode == 0 ? kTextPositive : kTextOk).toUpper(), &dialog);
        positive->setObjectName(QStringLiteral("ButtonPositive"));
        connect(positive, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
        buttons->addWidget(positive);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    const int result = dialog.exec();
    return result == 1 ? 1 : 2;
}

bool TFormMain::AskConfirmation(int captionText, int messageText, int editMode)
{
    return ShowGenericDialog(false, 0, editMode, CTranslationController::GetText(captionText),
                             CTranslationController::GetText(messageText),
                             editMode == 1 ? QStringLiteral("ok") : QString()) == 1;
}

bool TFormMain::AskConfirmationText(const QString& caption, const QString& message)
{
    return ShowGenericDialog(false, 0, 1, CTranslationController::Translate(caption),
                             CTranslationController::Translate(message), QString()) == 1;
}

void TFormMain::ShowWaitDialog()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TDialog"));
    dialog.setWindowTitle(QStringLiteral("Orvalis"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(CTranslationController::GetText(kTextWait), &dialog);
    text->setObjectName(QStringLiteral("LabelText"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    layout->addWidget(text);
    dialog.setFixedHeight(100);
    waitDialog = &dialog;
    TimerDescriptor->start();
    dialog.exec();
    waitDialog = nullptr;
}

void TFormMain::ShowFeedbackNotice()
{
    (void)ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"),
                            CTranslationController::GetText(kTextFeedbackNotice), QStringLiteral("ok"));
}

void TFormMain::ShowNotice(const QString& caption, const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Information, caption, message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void TFormMain::ShowNotAvailable(const QString& what)
{
    CLogController::Log(what + QStringLiteral(" is not available yet."));
    ShowNotice(QStringLiteral("Orvalis"), what + QStringLiteral(" is not available yet."));
}

void TFormMain::CloseAuxForm() {}
