/*
 * Builds the password form in the constructor and carries out the change from the Apply click.
 * That handler compares the current entry with m_devicePassword, then the two new entries with
 * each other, then tests the rules, and writes to the device only when all of this has passed. A
 * failed step returns without calling Finish, so the form stays open with its entries for another
 * try. Success and Cancel both end in Finish, which announces the outcome and then closes the
 * host.
 */
#include "ui/dialogs/TFPassChange.h"

#include <QtCore/QLocale>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "comm/CCommunicationOperations.h"
#include "model/DeviceRegisters.h"
#include "services/CTranslationController.h"
#include "session/CDevicePassword.h"
#include "session/PasswordRules.h"
#include "ui/dialogs/TFormAux.h"

namespace {
// Follows the case rules of the default locale, which QString::toUpper would ignore.
QString Upper(const QString& text) { return QLocale().toUpper(text); }

/// A read-only text that wraps and grows with a longer language.
QLabel* MakeMemo(QWidget* parent, const char* name)
{
    auto* memo = new QLabel(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setWordWrap(true);
    memo->setTextInteractionFlags(Qt::NoTextInteraction);
    return memo;
}

// Returns the panel and hands the line edit out through edit, which must not be null. The panel is
// the edit's parent, so placing or hiding the panel takes the edit with it.
QFrame* MakeEdit(QWidget* parent, const char* panelName, const char* editName, int maxLength,
                 QLineEdit** edit)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(panelName));
    panel->setProperty("rounded", true);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(10, 4, 10, 4);
    *edit = new QLineEdit(panel);
    (*edit)->setObjectName(QLatin1String(editName));
    (*edit)->setFrame(false);
    (*edit)->setEchoMode(QLineEdit::Password);
    (*edit)->setAlignment(Qt::AlignCenter);
    // A limit of 0 would let nothing be typed, so a maximum of zero or less leaves QLineEdit's own
    // limit of 32767 characters in place.
    if (maxLength > 0) {
        (*edit)->setMaxLength(maxLength);
    }
    layout->addWidget(*edit);
    panel->setMinimumHeight(40);
    return panel;
}

/// An entry in the form passwords are compared in; an entry that is no number stays as typed, so it
/// never equals a device password and an empty one meets the empty-password rule.
QString Formatted(const QString& entry) { return PasswordRules::FormatPassword(entry).value_or(entry); }
} // namespace

TFPassChange::TFPassChange(QWidget* owner, bool currentKnown, const QString& knownPassword,
                           const QString& devicePassword, const Device& device)
    : QWidget(owner)
    , m_devicePassword(devicePassword)
    , m_knownPassword(knownPassword)
    , m_device(device)
    , m_currentKnown(currentKnown)
{
    setObjectName(QStringLiteral("TFPassChange"));
    const ProtectionRegisters protection = m_device.GetDeviceRegisters().GetProtectionRegisters();
    const int maximum = protection.GetMaximumCharacters();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlTitle = new QFrame(this);
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    auto* titleLayout = new QVBoxLayout(pnlTitle);
    titleLayout->setContentsMargins(20, 15, 20, 15);
    lblTitle = new QLabel(Upper(CTranslationController::GetText(2014)), pnlTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setProperty("title", true);
    lblTitle->setAlignment(Qt::AlignHCenter);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    titleLayout->addWidget(lblTitle);

    memoInfo = MakeMemo(pnlTitle, "memoInfo");
    memoInfo->setText(CTranslationController::GetText(2013));
    titleLayout->addWidget(memoInfo);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblCurrentPassword = new QLabel(CTranslationController::GetText(2019), pnlTitle);
    lblCurrentPassword->setObjectName(QStringLiteral("lblCurrentPassword"));
    pnlDevicePassword =
        MakeEdit(pnlTitle, "pnlDevicePassword", "edtDevicePassword", maximum, &edtDevicePassword);
    form->addRow(lblCurrentPassword, pnlDevicePassword);
    lblNewPassword = new QLabel(CTranslationController::GetText(2020), pnlTitle);
    lblNewPassword->setObjectName(QStringLiteral("lblNewPassword"));
    pnlPassword1 = MakeEdit(pnlTitle, "pnlPassword1", "edtPassword1", maximum, &edtPassword1);
    form->addRow(lblNewPassword, pnlPassword1);
    lblNewPasswordConfirm = new QLabel(CTranslationController::GetText(2021), pnlTitle);
    lblNewPasswordConfirm->setObjectName(QStringLiteral("lblNewPasswordConfirm"));
    pnlPassword2 = MakeEdit(pnlTitle, "pnlPassword2", "edtPassword2", maximum, &edtPassword2);
    form->addRow(lblNewPasswordConfirm, pnlPassword2);
    for (QLabel* label : {lblCurrentPassword, lblNewPassword, lblNewPasswordConfirm}) {
        label->setMinimumHeight(40); // centred on the rounded fields beside them
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    titleLayout->addLayout(form);

    memoError = MakeMemo(pnlTitle, "memoError");
    memoError->setStyleSheet(QStringLiteral("color: #C62828;"));
    memoError->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Height for two lines is reserved while the text is still empty, so a short error can appear
    // without pushing the tips below it down.
    memoError->setMinimumHeight(2 * memoError->fontMetrics().lineSpacing());
    titleLayout->addWidget(memoError);

    memoTips = MakeMemo(pnlTitle, "memoTips");
    // One tip per line; the length rule is built from this device's own minimum and maximum, the
    // same maximum that limits the edits.
    memoTips->setText(QStringList{
        CTranslationController::GetText(2015),
        PasswordRules::LengthRuleText(protection.GetMinimumCharacters(), protection.GetMaximumCharacters()),
        CTranslationController::GetText(2017), CTranslationController::GetText(2018)}
                          .join(QLatin1Char('\n')));
    memoTips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The only stretch in this column: spare height goes to the tips, and the entries above keep
    // their place when the frame is taller than needed.
    titleLayout->addWidget(memoTips, 1);
    layout->addWidget(pnlTitle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 10, 20, 15);
    btnCancel = new QPushButton(Upper(CTranslationController::GetText(27)), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setProperty("negative", true);
    btnCancel->setMinimumSize(150, 35);
    // The host is a QDialog, where push buttons are auto-default and Enter in an entry would click
    // one of them. With this off on both buttons, Enter neither applies nor cancels.
    btnCancel->setAutoDefault(false);
    btnApply = new QPushButton(Upper(CTranslationController::GetText(26)), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setMinimumSize(150, 35);
    btnApply->setAutoDefault(false);
    bottom->addWidget(btnCancel);
    bottom->addStretch();
    bottom->addWidget(btnApply);
    layout->addLayout(bottom);

    // The hidden edit is still filled, because btnApplyClick makes the same comparison in both
    // modes. The known password must therefore equal m_devicePassword once formatted, or Apply
    // stops at the first check. Label and panel are both hidden so that the form layout drops the
    // whole row.
    if (m_currentKnown) {
        lblCurrentPassword->hide();
        pnlDevicePassword->hide();
        edtDevicePassword->setText(m_knownPassword);
    }
    connect(btnApply, &QPushButton::clicked, this, &TFPassChange::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFPassChange::btnCancelClick);
    // TFormAux::HostFrame sizes the pop-up from the frame's size, so this is also the starting
    // size of the window around it.
    resize(429, 481);
}

void TFPassChange::SetOwnerScreen(TFormMain* main) { m_main = main; }

QString TFPassChange::ErrorText() const { return memoError->text(); }

void TFPassChange::ShowError(int textNumber)
{
    memoError->setText(CTranslationController::GetText(textNumber));
}

void TFPassChange::btnApplyClick()
{
    // Only the entry is formatted here. m_devicePassword is compared as it was passed in, so the
    // caller has to supply it in the form FormatPassword produces.
    if (Formatted(edtDevicePassword->text()) != m_devicePassword) {
        ShowError(2011);
        return;
    }
    const QString newPassword = Formatted(edtPassword1->text());
    // Both sides are formatted, so two spellings of the same password count as equal. Two empty
    // entries also match and are left to the rule check below.
    if (newPassword != Formatted(edtPassword2->text())) {
        ShowError(2012);
        return;
    }
    switch (PasswordRules::CheckPasswordRules(newPassword)) {
    case PasswordRules::kRulesMet:
        break;
    case PasswordRules::kRuleEmpty:
    case PasswordRules::kRuleTooShort:
        ShowError(2007);
        return;
    case PasswordRules::kRuleRepeated:
        ShowError(2008);
        return;
    case PasswordRules::kRuleAscending:
        ShowError(2009);
        return;
    case PasswordRules::kRuleDescending:
        ShowError(2010);
        return;
    default:
        return;
    }
    // Formatted hides whether the entry was a number, since it falls back to the typed text.
    // Formatting once more brings that answer back: without a value there is nothing to convert
    // for the write, which takes an int.
    const std::optional<QString> number = PasswordRules::FormatPassword(newPassword);
    if (!number) {
        ShowError(2007);
        return;
    }
    // The device keeps its old password when the write fails: say so and let the user try again.
    if (CDevicePassword::WriteNewPassword(m_device, m_devicePassword, number->toInt()) !=
        CCommunicationController::kResultOk) {
        // m_devicePassword is unchanged and no signal has gone out, so the next Apply starts again
        // from the same current password.
        ShowError(kTextWriteFailed);
        return;
    }
    // Removes the message of an earlier failed try before the signal goes out, so a directly
    // connected slot finds ErrorText empty.
    memoError->clear();
    Finish(true);
}

void TFPassChange::btnCancelClick() { Finish(false); }

// The signal has to come first: closing the host hides this frame, takes it out of its parent and
// schedules its deletion. deleteLater keeps the object valid until the click handler has returned.
// CloseAuxForm ends the host with Rejected in either case, so only the signal carries the outcome.
void TFPassChange::Finish(bool accepted)
{
    emit PasswordAccepted(accepted);
    TFormAux::CloseAuxForm();
}
