// The dialogs the main window opens itself: questions, the wait dialog, the first-run notice, the
// preferences in the pop-up host, the update check, and notices that do not stop the window.

#include <QtCore/QTimer>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/CUpdateCheck.h"
#include "session/CToolBarLayout.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/dialogs/TFramePreferences.h"
#include "ui/main/NewVersionNotice.h"
#include "ui/main/TFormMain.h"

namespace {
// These numbers are keys for CTranslationController::GetText, not sizes; the three constants that
// follow them are heights.
constexpr int kTextWait = 267;
constexpr int kTextFeedbackNotice = 274;
constexpr int kTextNotAvailableYet = 2034;
constexpr int kWaitDialogHeight = 100;
// The two growths differ on purpose of layout: the label gains 65 while the button and the dialog
// move or grow by 55, so the gap between text and button shrinks by 10.
constexpr int kNoticeTaller = 55;
constexpr int kNoticeTextTaller = 65;
} // namespace

// Runs modally and folds the result into two values: everything other than kResultPositive, such
// as a dialog closed in some other way, comes back as kResultNegative, so callers need to test for
// one value only.
int TFormMain::ShowGenericDialog(bool hidePositive, int buttonMode, int editMode, const QString& caption,
                                 const QString& message, const QString& editLabel)
{
    TDialog dialog(this, hidePositive, buttonMode, editMode);
    dialog.SetTexts(caption, message, editLabel);
    return dialog.exec() == TDialog::kResultPositive ? TDialog::kResultPositive : TDialog::kResultNegative;
}

// Blocks until the question is answered. With editMode 1 the texts are set a second time as
// strings, because that call can pass "ok" as the third text where the call by number passes 0.
bool TFormMain::AskConfirmation(int captionText, int messageText, int editMode)
{
    TDialog dialog(this, false, 0, editMode);
    dialog.SetTextIds(captionText, messageText, 0);
    if (editMode == 1) {
        dialog.SetTexts(CTranslationController::GetText(captionText),
                        CTranslationController::GetText(messageText), QStringLiteral("ok"));
    }
    return dialog.exec() == TDialog::kResultPositive;
}

// For texts that are already built and have no text number. It goes through ShowGenericDialog with
// edit mode 1 and an empty third text.
bool TFormMain::AskConfirmationText(const QString& caption, const QString& message)
{
    return ShowGenericDialog(false, 0, 1, caption, message, QString()) == TDialog::kResultPositive;
}

// Does not return until the dialog is closed, by the user or by PressWaitDialog. Callers here
// return straight after it, so the action that was asked for is not resumed by itself.
void TFormMain::ShowWaitDialog()
{
    TDialog dialog(this, true, 2, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextWait), QString());
    dialog.setMinimumHeight(kWaitDialogHeight);
    waitDialog = &dialog;
    // Started before exec, because nothing below exec runs until the dialog has closed.
    TimerDescriptor->start();
    dialog.exec();
    // The dialog lives on this stack frame, so the pointer has to be cleared before the function
    // ends; PressWaitDialog relies on null meaning that no wait dialog is open.
    waitDialog = nullptr;
}

// Ends the loop that ShowWaitDialog is blocked in. Calling it with no wait dialog open does
// nothing.
void TFormMain::PressWaitDialog()
{
    if (!waitDialog) {
        return;
    }
    // The positive button ends the modal loop with 1, hidden as it is.
    auto* positive = waitDialog->findChild<QPushButton*>(QStringLiteral("ButtonPositive"));
    // click() has no effect on a disabled button, so a missing or disabled one is bypassed and
    // done() ends the loop with the positive result directly.
    if (positive != nullptr && positive->isEnabled()) {
        positive->click();
    } else {
        waitDialog->done(TDialog::kResultPositive);
    }
}

void TFormMain::ShowFeedbackNotice()
{
    TDialog dialog(this, false, 3, 1);
    dialog.SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(kTextFeedbackNotice),
                    QStringLiteral("ok"));
    // The notice is longer than a question: more room for the text, the button below it.
    if (auto* text = dialog.findChild<QWidget*>(QStringLiteral("LabelText"))) {
        text->resize(text->width(), text->height() + kNoticeTextTaller);
    }
    if (auto* positive = dialog.findChild<QWidget*>(QStringLiteral("ButtonPositive"))) {
        positive->move(positive->x(), positive->y() + kNoticeTaller);
    }
    // The size is fixed only after adding the same 55 the button was moved by, which keeps the
    // distance from the button to the lower edge.
    dialog.setFixedSize(dialog.width(), dialog.height() + kNoticeTaller);
    dialog.exec();
}

// Returns at once, unlike the dialogs above, so code after the call runs while the box is still on
// screen.
void TFormMain::ShowNotice(const QString& caption, const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Information, caption, message, QMessageBox::Ok, this);
    // The box is on the heap and nobody keeps a pointer to it; without this attribute closed boxes
    // would stay as children of the window until it is destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// Text 2034 is a pattern: the text numbered whatText is put in its placeholder, and the same
// finished line goes to the log and the notice.
void TFormMain::ShowNotAvailable(int whatText)
{
    const QString text =
        CTranslationController::GetText(kTextNotAvailableYet).arg(CTranslationController::GetText(whatText));
    CLogController::Log(text);
    ShowNotice(QStringLiteral("Orvalis"), text);
}

void TFormMain::CloseAuxForm() { TFormAux::CloseAuxForm(); }

void TFormMain::btnOptionsClick()
{
    CountUsage(6);
    StopScanWorkers();
    TFormAux host(this);
    FormAux = &host;
    auto* preferences = new TFramePreferences(&host);
    host.HostFrame(preferences);
    // A folder error ends the click here, after it has been logged and shown: host.exec is not
    // reached, so the preferences do not open.
    if (!preferences->FolderError().isEmpty()) {
        CLogController::Log(preferences->FolderError());
        ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"), preferences->FolderError(),
                          QStringLiteral("ok"));
        TFormAux::CloseAuxForm();
        return;
    }
    preferences->SetOwnerScreen(this);
    preferences->ShowTelemetryDisabled(telemetryDisabled);
    // The connections must be made before host.exec, which blocks while the preferences are in
    // use; the signals arrive during that call, so a language change relabels the window behind
    // it.
    connect(preferences, &TFramePreferences::TranslateCaptionsRequested, this, &TFormMain::TranslateCaptions);
    connect(preferences, &TFramePreferences::CheckForNewVersionRequested, this,
            &TFormMain::CheckForNewVersion);
    // The user asked for the save: a failure is shown, not only logged.
    connect(preferences, &TFramePreferences::SaveFailed, this, [this](const QString& error) {
        CLogController::Log(error);
        ShowGenericDialog(false, 3, 1, QStringLiteral("Orvalis"), error, QStringLiteral("ok"));
    });
    host.exec();
    // The workers were stopped only while the preferences were open: the scan screen is in front
    // again, so it scans again, as it does when it is shown again.
    if (deviceScanScreen && screenState == CToolBarLayout::kStateScan) {
        deviceScanScreen->btnRestartClick();
    }
}

void TFormMain::CheckForNewVersion(bool reportNoUpdate)
{
    const CUpdateCheck::Settings settings = CUpdateCheck::LoadSettings();
    (void)NewVersionNotice::CheckForNewVersion(this, reportNoUpdate, settings, VersionText(),
                                               CConfigurationController::GetLanguage(), &whatsNewLines,
                                               [](const QString& line) { CLogController::Log(line); });
}
