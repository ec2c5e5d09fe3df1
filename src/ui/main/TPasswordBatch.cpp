/*
 * Asks for a password of up to four digits and ends with one of three results: cancel, apply or
 * skip. The buttons, Escape and the title bar's close button all end in done(), which has
 * FormClose() check the entry unless the result is cancel or the skip button has set m_skipped. A
 * refused entry leaves the dialog open with the focus back in the edit box. The caller gets a
 * result code; the comparison with the expected password happens here.
 */
#include "ui/main/TPasswordBatch.h"

#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "services/CTranslationController.h"
#include "ui/main/PasswordRules.h"

namespace {
constexpr int kTextEmptyEntry = 2027;

// The three buttons share row and size and differ in their left edge. With a width of 105 and
// lefts of 25, 155 and 285, the gaps and both side margins come to 25 in the 415 wide dialog.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* role, int left)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("buttonRole", QLatin1String(role));
    button->setGeometry(left, 148, 105, 35);
    // Auto-default buttons in a QDialog take over Enter when they have the focus or come first.
    // With this off, Enter in the edit box presses ButtonPositive, the explicit default.
    button->setAutoDefault(false);
    return button;
}
} // namespace

TPasswordBatch::TPasswordBatch(QWidget* owner, const QString& expectedPassword)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , m_expectedPassword(expectedPassword)
{
    setObjectName(QStringLiteral("TPasswordBatch"));
    setFixedSize(415, 191);
    setWindowTitle(CTranslationController::GetText(2022));

    LabelText = new QPlainTextEdit(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setReadOnly(true);
    LabelText->setFrameShape(QFrame::NoFrame);
    LabelText->setFocusPolicy(Qt::NoFocus);
    LabelText->setGeometry(10, 10, 395, 60);
    LabelText->clear();
    // Each appendPlainText starts a new paragraph, so the two texts stand on separate lines.
    LabelText->appendPlainText(CTranslationController::GetText(2025));
    LabelText->appendPlainText(CTranslationController::GetText(2026));

    LabelEdit = new QLabel(CTranslationController::GetText(40), this);
    LabelEdit->setObjectName(QStringLiteral("LabelEdit"));
    LabelEdit->setGeometry(10, 81, 175, 40);
    LabelEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    AdvSmoothPanel4 = new QFrame(this);
    AdvSmoothPanel4->setObjectName(QStringLiteral("AdvSmoothPanel4"));
    AdvSmoothPanel4->setGeometry(195, 81, 157, 40);
    auto* editLayout = new QHBoxLayout(AdvSmoothPanel4);
    editLayout->setContentsMargins(10, 4, 10, 4);
    edtPassword = new QLineEdit(AdvSmoothPanel4);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setFrame(false);
    edtPassword->setAlignment(Qt::AlignCenter);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(4);
    // The pattern also matches an empty text, so an empty box can still be submitted; FormClose()
    // deals with that case. The edit box is the validator's parent and deletes it.
    edtPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPassword));
    editLayout->addWidget(edtPassword);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setGeometry(10, 123, 395, 22);
    lblMessage->setAlignment(Qt::AlignCenter);
    QPalette red = lblMessage->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblMessage->setPalette(red);

    // The captions keep their design texts in every language.
    ButtonNegative = MakeButton(this, "ButtonNegative", "Cancelar", "negative", 25);
    ButtonPositive = MakeButton(this, "ButtonPositive", "Aplicar", "positive", 155);
    AdvSmoothButton1 = MakeButton(this, "AdvSmoothButton1", "Pular", "negative", 285);
    ButtonPositive->setDefault(true);
    connect(ButtonNegative, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    connect(ButtonPositive, &QPushButton::clicked, this, [this] { done(kResultApply); });
    connect(AdvSmoothButton1, &QPushButton::clicked, this, &TPasswordBatch::AdvSmoothButton1Click);
    edtPassword->setFocus();
}

// The flag must be set before done() runs, because done() reads it to decide whether the entry is
// checked.
void TPasswordBatch::AdvSmoothButton1Click()
{
    m_skipped = true;
    done(kResultSkip);
}

// Escape and the title bar's close button arrive here. Passing kResultCancel instead of QDialog's
// own rejected code lets done() close without checking the entry.
void TPasswordBatch::reject() { done(kResultCancel); }

void TPasswordBatch::done(int result)
{
    if (!m_skipped && result != kResultCancel && !FormClose()) {
        return;
    }
    QDialog::done(result);
}

// Returns true when the dialog may close. An entry that FormatPassword turns down shows the
// message; one that differs from the expected password clears it and stays. The comparison uses
// the formatted entry, so m_expectedPassword must have the form FormatPassword returns.
bool TPasswordBatch::FormClose()
{
    const std::optional<QString> entry = PasswordRules::FormatPassword(edtPassword->text());
    if (!entry) {
        lblMessage->setText(CTranslationController::GetText(kTextEmptyEntry));
        edtPassword->setFocus();
        return false;
    }
    lblMessage->clear();
    if (*entry != m_expectedPassword) {
        edtPassword->setFocus();
        return false;
    }
    return true;
}
