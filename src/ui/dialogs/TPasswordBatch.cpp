/*
 * Builds the prompt in its constructor and sends each way of closing it through done(), which
 * decides whether the dialog may go. Apply and Cancel call done() with their result codes,
 * reject() turns Escape and the close box into Cancel, and Skip sets m_skipped first so that the
 * check is passed over. For Apply, FormClose() compares the formatted entry with the expected
 * password and, on failure, keeps the dialog open for another try.
 */
#include "ui/dialogs/TPasswordBatch.h"

#include <cstring>

#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "services/CTranslationController.h"
#include "session/PasswordRules.h"

namespace {
constexpr int kTextEmptyEntry = 2027;
constexpr int kTextApply = 26;
constexpr int kTextCancel = 27;
constexpr int kTextSkip = 2054;

QPushButton* MakeButton(QWidget* parent, const char* name, int captionText, const char* role)
{
    auto* button = new QPushButton(CTranslationController::GetText(captionText), parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("negative", std::strcmp(role, "negative") == 0);
    button->setMinimumSize(105, 35);
    // In a dialog, push buttons are auto-default unless told otherwise, and one with the focus
    // would then take Enter. With this off, Enter in the password field goes to ButtonPositive,
    // the only one made default.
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
    setWindowTitle(CTranslationController::GetText(2022));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 12, 15, 10);
    layout->setSpacing(10);

    // Two texts that a longer language wraps: a label grows with them where a memo would scroll.
    LabelText = new QLabel(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setWordWrap(true);
    LabelText->setText(CTranslationController::GetText(2025) + QLatin1Char('\n') +
                       CTranslationController::GetText(2026));
    layout->addWidget(LabelText);

    auto* entry = new QHBoxLayout;
    LabelEdit = new QLabel(CTranslationController::GetText(40), this);
    LabelEdit->setObjectName(QStringLiteral("LabelEdit"));
    LabelEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AdvSmoothPanel4 = new QFrame(this);
    AdvSmoothPanel4->setObjectName(QStringLiteral("AdvSmoothPanel4"));
    AdvSmoothPanel4->setFixedSize(157, 40);
    auto* editLayout = new QHBoxLayout(AdvSmoothPanel4);
    editLayout->setContentsMargins(4, 4, 4, 4);
    edtPassword = new QLineEdit(AdvSmoothPanel4);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setAlignment(Qt::AlignCenter);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(4);
    // The pattern also matches an empty text, so the field can be cleared; an empty entry is dealt
    // with in FormClose(), not here.
    edtPassword->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPassword));
    editLayout->addWidget(edtPassword);
    entry->addStretch();
    entry->addWidget(LabelEdit);
    entry->addWidget(AdvSmoothPanel4);
    entry->addStretch();
    layout->addLayout(entry);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->setStyleSheet(QStringLiteral("color: #C62828;"));
    layout->addWidget(lblMessage);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    ButtonNegative = MakeButton(this, "ButtonNegative", kTextCancel, "negative");
    ButtonPositive = MakeButton(this, "ButtonPositive", kTextApply, "positive");
    AdvSmoothButton1 = MakeButton(this, "AdvSmoothButton1", kTextSkip, "negative");
    buttons->addWidget(ButtonNegative);
    buttons->addWidget(ButtonPositive);
    buttons->addWidget(AdvSmoothButton1);
    layout->addLayout(buttons);
    ButtonPositive->setDefault(true);
    connect(ButtonNegative, &QPushButton::clicked, this, [this] { done(kResultCancel); });
    connect(ButtonPositive, &QPushButton::clicked, this, [this] { done(kResultApply); });
    connect(AdvSmoothButton1, &QPushButton::clicked, this, &TPasswordBatch::AdvSmoothButton1Click);
    // The order matters: the width is fixed first, the style's fonts are applied next, and only
    // then can adjustSize() work out the height of the wrapped labels.
    setFixedWidth(415);
    ensurePolished();
    adjustSize();
    edtPassword->setFocus();
}

void TPasswordBatch::AdvSmoothButton1Click()
{
    // Must be set before done(), which reads it; otherwise an empty or wrong entry would keep Skip
    // from closing the prompt.
    m_skipped = true;
    done(kResultSkip);
}

// QDialog's own reject() would call done(0). That is not kResultCancel, so the entry would be
// checked and Escape could not close the prompt while it is wrong.
void TPasswordBatch::reject() { done(kResultCancel); }

void TPasswordBatch::done(int result)
{
    // Returning without calling the base leaves the dialog open. So done(1) with a wrong entry
    // does nothing visible beyond what FormClose() shows, while done(2) goes straight through.
    if (!m_skipped && result != kResultCancel && !FormClose()) {
        return;
    }
    QDialog::done(result);
}

bool TPasswordBatch::FormClose()
{
    const std::optional<QString> entry = PasswordRules::FormatPassword(edtPassword->text());
    if (!entry) {
        lblMessage->setText(CTranslationController::GetText(kTextEmptyEntry));
        edtPassword->setFocus();
        return false;
    }
    // Takes away the message of an earlier try before comparing. A mismatch therefore shows no
    // text: the prompt just stays open with the focus back in the field.
    lblMessage->clear();
    if (*entry != m_expectedPassword) {
        edtPassword->setFocus();
        return false;
    }
    return true;
}
