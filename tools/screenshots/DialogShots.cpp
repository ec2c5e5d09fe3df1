// The program's dialogs: the generic dialog in its modes, save-or-send, the manual chooser, the log
// window, the preferences screen, the batch password prompt and the password change frame.

#include <algorithm>
#include <cerrno>

#include <QtCore/QDateTime>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include "ScreenshotRegistry.h"
#include "comm/CCommunicationOperations.h"
#include "logic/CNumberText.h"
#include "model/Device.h"
#include "model/DeviceRegisters.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"
#include "services/FileWriter.h"
#include "ui/connections/CDeviceGroups.h"
#include "ui/connections/TFrameSelectDevice.h"
#include "ui/dialogs/TDialog.h"
#include "ui/dialogs/TFManual.h"
#include "ui/dialogs/TFPassChange.h"
#include "ui/dialogs/TFSaveOrSend.h"
#include "ui/dialogs/TFormAux.h"
#include "ui/dialogs/TFormLog.h"
#include "ui/dialogs/TFramePreferences.h"
#include "ui/dialogs/TPasswordBatch.h"

namespace {
void Click(QWidget* window, const char* button)
{
    if (auto* found = window->findChild<QAbstractButton*>(QLatin1String(button))) {
        found->click();
    }
}

void Type(QWidget* window, const char* field, const QString& text)
{
    if (auto* found = window->findChild<QLineEdit*>(QLatin1String(field))) {
        found->setText(text);
    }
}

/// A protected device whose passwords have 4 to 6 digits.
Device ProtectedDevice()
{
    const DeviceRegisters registers(
        MakeSharedList<CRegister>(), IdentificationRegisters(), CommunicationRegisters(),
        ProtectionRegisters(QStringLiteral("HR_PASSWORD"), QStringLiteral("HR_PASSWORD"), true, 4, 6),
        OpenSessionRegisters(), QString());
    return Device(DeviceIdentification(), About(), QStringLiteral("0000"), QString(), registers,
                  Communication(), AfterReadRule(), RackDimensions(), LocalModulesList(),
                  RegisterBlockArrays(), CompatibleModules(), ModuleChannels(), RegisterFields(),
                  SharedStringList());
}

/// The frame in the pop-up host, as the program shows it.
QWidget* Hosted(QWidget* frame)
{
    auto* host = new TFormAux(nullptr);
    host->HostFrame(frame);
    return host;
}

TFPassChange* PassChange(bool currentKnown)
{
    return new TFPassChange(nullptr, currentKnown, QStringLiteral("0000"), QStringLiteral("1111"),
                            ProtectedDevice());
}
} // namespace

ORVALIS_SCREENSHOT(kDialogQuestion, "dialog-question", [] {
    // The question of the model selection when a rack model is chosen.
    auto* dialog = new TDialog(nullptr, false, 0, 1);
    dialog->SetTexts(CTranslationController::GetText(TFrameSelectDevice::kTextRackCaption),
                     CTranslationController::GetText(TFrameSelectDevice::kTextRackQuestion), QString());
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogInput, "dialog-input", [] {
    // The device password prompt of opening a protected device, with a password typed.
    auto* dialog = new TDialog(nullptr, false, 1, 0);
    dialog->SetTextIds(2022, 2023, 40);
    dialog->SetInputText(QStringLiteral("1234"));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogNotice, "dialog-notice", [] {
    // The notice of the group bar when a new group's name is taken.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(CDeviceGroups::kTextDuplicateName),
                     QStringLiteral("ok"));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogBleNothingFound, "dialog-bluetooth-nothing-found", [] {
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(1961), QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogDeviceNotRemembered, "dialog-device-not-remembered", [] {
    // The scan screen's notice when a found device cannot be remembered on a full disk.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3649).arg(CTranslationController::GetText(3831)),
                     QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogDeviceGroupNotListed, "dialog-device-group-not-listed", [] {
    // The scan screen's notice when a remembered device put in a group is gone from its devices file.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(3709), QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogOtherDeviceAtAddress, "dialog-other-device-at-address", [] {
    // The scan screen's notice when a remembered device's address answers as another model.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3682).arg(QStringLiteral("KC480")),
                     QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

namespace {
/// One line of a notice that lists values: a bullet and the text with its two parts.
QString NoticeLine(int number, const QString& first, const QString& second)
{
    return QStringLiteral("\n• ") + CTranslationController::GetText(number).arg(first, second);
}

/// A register named as the program names it: its translated name and its mnemonic.
QString Named(const char* name, const char* mnemonic)
{
    return QStringLiteral("\"%1\" (%2)")
        .arg(CTranslationController::Translate(QLatin1String(name)), QLatin1String(mnemonic));
}
} // namespace

ORVALIS_SCREENSHOT(kDialogFileValuesNotTaken, "dialog-file-values-not-taken", [] {
    // The notice of opening a configuration file kept while its model's description changed.
    const QString notice = CTranslationController::GetText(3670).arg(QStringLiteral("KC480")) +
                           QStringLiteral("\n• ") +
                           CTranslationController::GetText(3677).arg(1).arg(399).arg(11) +
                           NoticeLine(3671, QStringLiteral("HR_OLD_SP"), QStringLiteral("77")) +
                           NoticeLine(3672, Named("Input filter", "FILT"), QStringLiteral("abc")) +
                           NoticeLine(3674, Named("Baud rate", "BAUD"), QStringLiteral("9")) +
                           NoticeLine(3673, Named("Process value offset", "OFFS"), QStringLiteral("500.0")) +
                           NoticeLine(3678, Named("Derivative time", "DT"), QStringLiteral("-5")) +
                           NoticeLine(3675, Named("Proportional band", "PB"), QStringLiteral("1")) +
                           QStringLiteral("\n• ") +
                           CTranslationController::GetText(3717).arg(Named("Input 1 range high", "A1HI"),
                                                                     QStringLiteral("2000.0"),
                                                                     QStringLiteral("100.0")) +
                           QLatin1Char('\n') + CTranslationController::GetText(3676).arg(4);
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), notice, QStringLiteral("ok"));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogFileOfOtherFirmware, "dialog-file-of-other-firmware", [] {
    // A configuration file kept from before a firmware update, refused with what it is for.
    const QString message =
        CTranslationController::GetText(285) + QStringLiteral("\n\n") +
        CTranslationController::GetText(3713).arg(QStringLiteral("KC480")).arg(200).arg(3) +
        QLatin1Char('\n') +
        CTranslationController::GetText(3715).arg(
            QStringLiteral("KC480"), CTranslationController::GetText(3716).arg(112).arg(3) +
                                         QStringLiteral("; ") +
                                         CTranslationController::GetText(3716).arg(130).arg(3));
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), message, QStringLiteral("ok"));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogFileOfUnknownModel, "dialog-file-of-unknown-model", [] {
    // A configuration file of a model this program has no description of.
    const QString message = CTranslationController::GetText(285) + QStringLiteral("\n\n") +
                            CTranslationController::GetText(3714).arg(999).arg(112).arg(3);
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), message, QStringLiteral("ok"));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogTextWithoutByteCode, "dialog-text-without-byte-code", [] {
    // A list row's text register refusing a character its plain text cannot keep.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3718).arg(
                         QStringLiteral("\"%1\" (TAG)").arg(CTranslationController::Translate(QStringLiteral("Tag"))),
                         QStringLiteral("PT-205€"), QStringLiteral("€")),
                     QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogValueBeyondWord, "dialog-value-beyond-word", [] {
    // A list row refusing a number its register's one word cannot hold.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3627)
                         .replace(QStringLiteral("[VALUE]"), QStringLiteral("70000"))
                         .replace(QStringLiteral("[PARAM]"), Named("Proportional band", "PB"))
                         .replace(QStringLiteral("[LOWEST]"), QStringLiteral("-32768"))
                         .replace(QStringLiteral("[HIGHEST]"), QStringLiteral("32767")),
                     QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogNotANumber, "dialog-not-a-number", [] {
    // A list row refusing a pasted text that is no number (a blank inside).
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3628)
                         .replace(QStringLiteral("[TEXT]"), QStringLiteral("12 5"))
                         .replace(QStringLiteral("[PARAM]"), Named("Proportional band", "PB"))
                         .replace(QStringLiteral("[SEP]"), CNumberText::DecimalSeparator()),
                     QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogConversionNotCarried, "dialog-conversion-not-carried", [] {
    // The notice after converting a KC480 configuration to a Q40M12, once the converted one is shown.
    const QString notice =
        CTranslationController::GetText(3741).arg(QStringLiteral("Q40M12")) +
        NoticeLine(3742, Named("Output 3 function", "OUT3"),
                   CTranslationController::Translate(QStringLiteral("Program event A2"))) +
        QStringLiteral("\n• ") +
        CTranslationController::GetText(3743).arg(Named("Program tolerance", "PTOL"), QStringLiteral("5"),
                                                  QStringLiteral("HR_PROG_TOL")) +
        NoticeLine(3673, Named("Proportional band", "PB"), QStringLiteral("0.0 %")) +
        NoticeLine(3674, Named("Output 1 function", "OUT1"), QStringLiteral("4"));
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), notice, QStringLiteral("ok"));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogConversionTableUnreadable, "dialog-conversion-table-unreadable", [] {
    // The model-conversion frame's message for a conversion table that is there but cannot be read.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3744).arg(QStringLiteral("/opt/orvalis/conversion/480_96.ini"),
                                                               CTranslationController::GetText(3646)),
                     QStringLiteral("ok"));
    dialog->resize(dialog->width(), std::max(150, dialog->sizeHint().height()));
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogFileNotRead, "dialog-certificate-not-read", [] {
    // The configuration screen's message for a certificate file that is gone, as it sizes it.
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"),
                     CTranslationController::GetText(3644).arg(
                         QStringLiteral("/media/usb0/certificados/planta-norte/dispositivo-07.pem"),
                         CTranslationController::GetText(3648)),
                     QStringLiteral("ok"));
    if (auto* positive = dialog->findChild<QWidget*>(QStringLiteral("ButtonPositive"))) {
        positive->move(positive->x(), positive->y() - 20);
    }
    dialog->setFixedSize(dialog->width(), 150);
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogWait, "dialog-wait", [] {
    // The dialog without a button that waits to be closed from outside, as the about dialog shows it once
    // the updater has started (the updater ends the program).
    auto* dialog = new TDialog(nullptr, true, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), CTranslationController::GetText(1409), QString());
    dialog->setFixedHeight(100);
    return dialog;
});

ORVALIS_SCREENSHOT(kDialogUpdateCheckWait, "dialog-update-check-wait", [] {
    // The message of "Check now" while the update server has not answered yet.
    auto* dialog = new TDialog(nullptr, true, 1, 1);
    dialog->SetTexts(CTranslationController::GetText(84), CTranslationController::GetText(3657), QString());
    return dialog;
});

ORVALIS_SCREENSHOT(kSaveOrSend, "dialog-save-or-send", [] { return new TFSaveOrSend(nullptr); });

ORVALIS_SCREENSHOT(kManual, "dialog-manual", [] { return new TFManual(nullptr); });

ORVALIS_SCREENSHOT(kLog, "log-window", [] {
    auto* log = new TFormLog(nullptr);
    log->SetTitle(CTranslationController::GetText(57));
    // A start, a read and a write over TCP/IP, as the program words them.
    const auto text = [](int number) { return CTranslationController::GetText(number); };
    // Stamped as the program stamps its lines, at a fixed moment.
    const auto at = [](int second, const QString& line) {
        return CLogController::FormatLogLine(QDateTime(QDate(2024, 12, 16), QTime(15, 22, second)), line);
    };
    const QStringList lines{
        at(1, text(1418) + QStringLiteral("100%")),
        QStringLiteral("-----"),
        at(4, text(2041).arg(QStringLiteral("192.168.0.20")).arg(502)),
        at(4, text(222)),
        at(4, text(CCommunicationController::kTextReadingBlock).arg(0).arg(47)),
        at(5, text(224)),
        at(5, text(225)),
        QStringLiteral("-----"),
        at(9, text(226)),
        at(9, text(233) + QStringLiteral("SP1") + text(234) + QStringLiteral("250")),
        at(9, text(235) + QStringLiteral("250. ") + text(236) + text(1410)),
        at(9, text(229)),
    };
    for (const QString& line : lines) {
        log->AddLine(line);
    }
    return log;
});

ORVALIS_SCREENSHOT(kPreferences, "preferences", [] {
    auto* frame = new TFramePreferences(nullptr);
    frame->ShowTelemetryDisabled(true);
    return Hosted(frame);
});

ORVALIS_SCREENSHOT(kBatchPassword, "batch-password",
                   [] { return new TPasswordBatch(nullptr, QStringLiteral("1234")); });

ORVALIS_SCREENSHOT(kBatchPasswordRefused, "batch-password-refused", [] {
    auto* prompt = new TPasswordBatch(nullptr, QStringLiteral("1234"));
    Click(prompt, "ButtonPositive"); // with the field empty
    return prompt;
});

ORVALIS_SCREENSHOT(kPassChange, "password-change", [] { return Hosted(PassChange(false)); });

ORVALIS_SCREENSHOT(kPassChangeKnown, "password-change-known", [] { return Hosted(PassChange(true)); });

ORVALIS_SCREENSHOT(kPassChangeError, "password-change-error", [] {
    TFPassChange* frame = PassChange(false);
    Type(frame, "edtDevicePassword", QStringLiteral("1111"));
    Type(frame, "edtPassword1", QStringLiteral("2580"));
    Type(frame, "edtPassword2", QStringLiteral("2581"));
    Click(frame, "btnApply");
    return Hosted(frame);
});

// The messages of a send that broke off and of a batch that gave its last address, as the
// configuration screen shows them (150 pixels high, its button 20 pixels up).
TDialog* ScreenMessage(const QString& text)
{
    auto* dialog = new TDialog(nullptr, false, 3, 1);
    dialog->SetTexts(QStringLiteral("Orvalis"), text, QStringLiteral("ok"));
    if (auto* positive = dialog->findChild<QWidget*>(QStringLiteral("ButtonPositive"))) {
        positive->move(positive->x(), positive->y() - 20);
    }
    dialog->setFixedSize(dialog->width(), 150);
    return dialog;
}

TDialog* ScreenMessage(int textNumber) { return ScreenMessage(CTranslationController::GetText(textNumber)); }

// A parameter as the messages name it: its translated name in quotes, its mnemonic in brackets.
QString ParameterName(const char* expanded, const char* mnemonic)
{
    return QLatin1Char('"') + CTranslationController::Translate(QLatin1String(expanded)) + QStringLiteral("\" (") +
           QLatin1String(mnemonic) + QLatin1Char(')');
}

ORVALIS_SCREENSHOT(kDialogSendPartlyWritten, "dialog-send-partly-written", [] { return ScreenMessage(3731); });

// A send the device stopped by refusing one parameter, named as the configuration screen names it.
ORVALIS_SCREENSHOT(kDialogSendRefused, "dialog-send-refused", [] {
    return ScreenMessage(CTranslationController::GetText(3655).replace(
        QStringLiteral("[PARAM]"),
        QLatin1Char('"') + CTranslationController::Translate(QStringLiteral("Proportional band")) +
            QStringLiteral("\" (PB)")));
});

// The same for a block of parameters written as one request.
ORVALIS_SCREENSHOT(kDialogSendBlockRefused, "dialog-send-block-refused", [] {
    return ScreenMessage(CTranslationController::GetText(3656)
                             .replace(QStringLiteral("[FIRST]"), ParameterName("Proportional band", "PB"))
                             .replace(QStringLiteral("[LAST]"), ParameterName("Control hysteresis", "HYST")));
});

// A send whose session the device did not open: it refused the first write.
ORVALIS_SCREENSHOT(kDialogSendSessionRefused, "dialog-send-session-refused", [] { return ScreenMessage(3695); });

// Reading a device that refused a block of its settings, as the main window tells it.
ORVALIS_SCREENSHOT(kDialogReadRefused, "dialog-read-refused", [] {
    return ScreenMessage(CTranslationController::GetText(3696) + QLatin1Char('\n') +
                         CTranslationController::GetText(3697)
                             .replace(QStringLiteral("[FIRST]"), ParameterName("Proportional band", "PB"))
                             .replace(QStringLiteral("[LAST]"), ParameterName("Control hysteresis", "HYST")));
});

// A send that reached the device on a full disk: the program names could not be kept.
ORVALIS_SCREENSHOT(kDialogSendNamesNotKept, "dialog-send-names-not-kept", [] {
    return ScreenMessage(CTranslationController::GetText(229) + QStringLiteral("\n\n") +
                         CTranslationController::GetText(3651).arg(CTranslationController::GetText(3831)));
});

ORVALIS_SCREENSHOT(kDialogBatchAddressesGiven, "dialog-batch-addresses-given", [] { return ScreenMessage(3730); });

// A report that could not be saved as PDF on a full disk.
ORVALIS_SCREENSHOT(kDialogReportNotSaved, "dialog-report-not-saved", [] {
    return ScreenMessage(CTranslationController::GetText(3693).arg(
        QStringLiteral("/media/usb0/relatorios/planta-norte/relatorio-dispositivo-07.pdf"),
        FileWriter::ReasonOf(ENOSPC)));
});
