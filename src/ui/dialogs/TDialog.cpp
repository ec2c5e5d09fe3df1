#include "ui/dialogs/TDialog.h"

#include <exception>

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtSerialPort/QSerialPortInfo>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "services/CTranslationController.h"

namespace {
constexpr int kFormWidth = 409;
constexpr int kFormHeight = 191;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 35;
constexpr int kNegativeLeft = 40;
constexpr int kTimerIntervalMs = 10;

TDialog::PortCounter s_portCounter;

QString Upper(const QString& text) { return QLocale().toUpper(text); }
} // namespace

// The dialog belongs to the owner's window: an owner inside a disabled area (a screen filling
// itself, the client area under the busy overlay) would disable the dialog with it.
TDialog::TDialog(QWidget* owner, bool hidePositive, int buttonMode, int editMode)
    : QDialog(owner != nullptr ? owner->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TDialog"));
    resize(kFormWidth, kFormHeight);

    LabelText = new QPlainTextEdit(this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText->setReadOnly(true);
    LabelText->setFrameShape(QFrame::NoFrame);
    LabelText->setGeometry(9, 5, 384, 60);
    LabelText->setFocusPolicy(Qt::NoFocus);

    LabelEdit = new QLabel(this);
    LabelEdit->setObjectName(QStringLiteral("LabelEdit"));
    LabelEdit->setGeometry(9, 77, 160, 40);

    pnlAuxedt = new QFrame(this);
    pnlAuxedt->setObjectName(QStringLiteral("pnlAuxedt"));
    pnlAuxedt->setGeometry(173, 77, 220, 40);
    auto* editLayout = new QHBoxLayout(pnlAuxedt);
    editLayout->setContentsMargins(10, 4, 10, 4);
    EditInput = new QLineEdit(pnlAuxedt);
    EditInput->setObjectName(QStringLiteral("EditInput"));
    EditInput->setFrame(false);
    EditInput->setAlignment(Qt::AlignCenter);
    EditInput->setEchoMode(QLineEdit::Password);
    editLayout->addWidget(EditInput);

    ButtonPositive = new QPushButton(this);
    ButtonPositive->setObjectName(QStringLiteral("ButtonPositive"));
    ButtonPositive->setGeometry(225, 140, kButtonWidth, kButtonHeight);
    ButtonPositive->setText(Upper(QStringLiteral("Aplicar")));
    ButtonPositive->setDefault(true);
    ButtonNegative = new QPushButton(this);
    ButtonNegative->setObjectName(QStringLiteral("ButtonNegative"));
    ButtonNegative->setProperty("negative", true);
    ButtonNegative->setGeometry(kNegativeLeft, 140, kButtonWidth, kButtonHeight);
    ButtonNegative->setText(Upper(QStringLiteral("Cancelar")));
    connect(ButtonPositive, &QPushButton::clicked, this, [this] { done(kResultPositive); });
    connect(ButtonNegative, &QPushButton::clicked, this, [this] { done(kResultNegative); });

    timerUSB = new QTimer(this);
    timerUSB->setInterval(kTimerIntervalMs);
    connect(timerUSB, &QTimer::timeout, this, &TDialog::timerUSBTimer);

    // The steps run in this order; a later one overrides an earlier one.
    portRemoved = false;
    const int centredLeft = (kFormWidth - kButtonWidth) / 2;
    if (hidePositive) {
        ButtonPositive->hide();
        ButtonNegative->move(centredLeft, ButtonNegative->y());
    } else {
        ButtonPositive->show();
        ButtonNegative->move(kNegativeLeft, ButtonNegative->y());
    }
    int height = kFormHeight;
    if (editMode == 1) {
        LabelEdit->hide();
        pnlAuxedt->hide();
        const int top = pnlAuxedt->y() + 20;
        ButtonPositive->move(ButtonPositive->x(), top);
        ButtonNegative->move(ButtonNegative->x(), top);
        height = ButtonPositive->y() + 70;
    }
    switch (buttonMode) {
    case 0:
        ButtonPositive->setText(Upper(CTranslationController::GetText(12)));
        ButtonNegative->setText(Upper(CTranslationController::GetText(11)));
        pnlAuxedt->setEnabled(false);
        break;
    case 1:
        ButtonPositive->setText(Upper(CTranslationController::GetText(26)));
        ButtonNegative->setText(Upper(CTranslationController::GetText(27)));
        pnlAuxedt->setEnabled(true);
        break;
    case 2:
        ButtonPositive->hide();
        ButtonNegative->hide();
        break;
    case 3:
        ButtonPositive->setText(Upper(CTranslationController::GetText(26)));
        ButtonPositive->move(centredLeft, ButtonPositive->y());
        ButtonNegative->hide();
        pnlAuxedt->setEnabled(true);
        break;
    default:
        break;
    }
    setFixedSize(kFormWidth, height);
    portCount = CountSerialPorts();
}

TDialog::~TDialog() = default;

void TDialog::SetTextIds(int captionId, int messageId, int editLabelId)
{
    setWindowTitle(CTranslationController::GetText(captionId));
    LabelText->setPlainText(CTranslationController::GetText(messageId));
    LabelEdit->setText(CTranslationController::GetText(editLabelId));
}

void TDialog::SetTexts(const QString& caption, const QString& message, const QString& editLabel)
{
    setWindowTitle(CTranslationController::Translate(caption));
    LabelText->setPlainText(CTranslationController::Translate(message));
    LabelEdit->setText(CTranslationController::Translate(editLabel));
}

void TDialog::SetTextLines(const QString& caption, const QStringList& lines, const QString& editLabel)
{
    setWindowTitle(CTranslationController::Translate(caption));
    LabelText->setPlainText(lines.join(QLatin1Char('\n')));
    LabelEdit->setText(CTranslationController::Translate(editLabel));
}

void TDialog::SetInputText(const QString& text) { EditInput->setText(text); }

QString TDialog::GetInputText() const { return EditInput->text(); }

void TDialog::SetPortCounter(PortCounter counter) { s_portCounter = std::move(counter); }

int TDialog::CountSerialPorts()
{
    try {
        if (s_portCounter) {
            return s_portCounter();
        }
        return static_cast<int>(QSerialPortInfo::availablePorts().size());
    } catch (const std::exception&) {
        return 0; // a failing count is taken as no port present
    }
}

void TDialog::reject() { done(kResultNegative); }

void TDialog::done(int result)
{
    timerUSB->stop(); // a dialog closed by a button or its close box ends the wait
    QDialog::done(result);
}

void TDialog::timerUSBTimer()
{
    timerUSB->stop();
    const int current = CountSerialPorts();
    if (!portRemoved) {
        if (portCount == current + 1) {
            portRemoved = true;
        }
        timerUSB->start();
        return;
    }
    if (current == portCount) {
        done(kResultPositive); // even when the positive button is hidden
        return;
    }
    timerUSB->start();
}
