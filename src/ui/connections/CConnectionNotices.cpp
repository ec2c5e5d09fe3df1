/*
 * Shows modal TDialog boxes and turns their results into plain return values; each call blocks
 * until its dialog is closed.
 */
#include "ui/connections/CConnectionNotices.h"

#include <QtWidgets/QPushButton>

#include "ui/dialogs/TDialog.h"

namespace CConnectionNotices {
void ShowNotice(QWidget* owner, const QString& message)
{
    TDialog dialog(owner, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), message, QStringLiteral("ok"));
    dialog.exec();
}

bool AskYesNo(QWidget* owner, const QString& caption, const QString& message)
{
    TDialog dialog(owner, false, 0, 1);
    dialog.SetTexts(caption, message, QString());
    return dialog.exec() == TDialog::kResultPositive;
}

int AskYesNoOrClose(QWidget* owner, const QString& caption, const QString& message)
{
    TDialog dialog(owner, false, 0, 1);
    dialog.SetTexts(caption, message, QString());
    // The button's own click handling is removed first, so that only done(kAnswerNo) sets the
    // result. That is what separates a click on "no" from the close box.
    if (auto* negative = dialog.findChild<QPushButton*>(QStringLiteral("ButtonNegative"))) {
        QObject::disconnect(negative, &QPushButton::clicked, &dialog, nullptr);
        QDialog* base = &dialog;
        QObject::connect(negative, &QPushButton::clicked, &dialog, [base] { base->done(kAnswerNo); });
    }
    const int answer = dialog.exec();
    // Any result other than 1 or 7 is reported as closed.
    return answer == kAnswerYes || answer == kAnswerNo ? answer : kAnswerClosed;
}
} // namespace CConnectionNotices
