/*
 * Shows a message with an optional input field and up to two buttons, and closes with a positive
 * or negative result. The constructor arguments choose the controls and the base height; one of
 * the text setters then fills in the words, and each show enlarges the dialog if the message needs
 * it. While timerUSB runs, the dialog also compares the number of serial ports with the count
 * taken at construction, and closes positively once a port has gone and come back. Buttons, close
 * box and timer all end in done, which stops the timer.
 */
#include "ui/dialogs/TDialog.h"

#include <exception>

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtCore/QtMath>
#include <QtGui/QTextLayout>
#include <QtSerialPort/QSerialPortInfo>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include "services/CTranslationController.h"

namespace {
constexpr int kFormWidth = 409;
constexpr int kFormHeight = 191;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 35;
constexpr int kNegativeLeft = 40;
constexpr int kTimerIntervalMs = 10;

// Shared by all dialogs. The constructor already counts the ports, so a replacement must be set
// before the dialog is created.
TDialog::PortCounter s_portCounter;

// Follows the case rules of the default locale, so the captions depend on the locale set when the
// dialog is built.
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
    // This caption and the one of the negative button remain only for a buttonMode outside 0 to 3;
    // modes 0, 1 and 3 put translated texts in their place, and mode 2 hides both buttons.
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
    // (409 - 150) / 2 gives 129, the left edge that centres a single button.
    const int centredLeft = (kFormWidth - kButtonWidth) / 2;
    if (hidePositive) {
        ButtonPositive->hide();
        ButtonNegative->move(centredLeft, ButtonNegative->y());
    } else {
        ButtonPositive->show();
        ButtonNegative->move(kNegativeLeft, ButtonNegative->y());
    }
    int height = kFormHeight;
    // Without the input field the buttons move up into its place: top is 77 + 20 = 97, and the
    // height becomes 97 + 70 = 167 instead of 191.
    if (editMode == 1) {
        LabelEdit->hide();
        pnlAuxedt->hide();
        const int top = pnlAuxedt->y() + 20;
        ButtonPositive->move(ButtonPositive->x(), top);
        ButtonNegative->move(ButtonNegative->x(), top);
        height = ButtonPositive->y() + 70;
    }
    // Besides the captions, the mode decides whether the input accepts text: 0 disables it, 1 and
    // 3 enable it. Mode 2 leaves no button, so such a dialog is closed by its close box, by the
    // timer or from code. Mode 3 keeps only the positive button, in the centre.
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
    // The size is fixed only now that the height is known; FitMessage later replaces it with a
    // larger one if needed.
    setFixedSize(kFormWidth, height);
    // The reference for timerUSBTimer. It is taken here and not when the timer starts, so a port
    // that goes away in between is still noticed.
    portCount = CountSerialPorts();
}

TDialog::~TDialog() = default;

// Fills the texts by their translation ids. Like the other two setters it belongs before the show,
// because the message is only fitted to the dialog in showEvent.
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
    // The lines are shown as given, without translation, unlike the caption and the edit label.
    // Each becomes a paragraph of its own, which FitMessage measures separately.
    LabelText->setPlainText(lines.join(QLatin1Char('\n')));
    LabelEdit->setText(CTranslationController::Translate(editLabel));
}

void TDialog::SetInputText(const QString& text) { EditInput->setText(text); }

QString TDialog::GetInputText() const { return EditInput->text(); }

void TDialog::SetInputShown(bool shown)
{
    EditInput->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

bool TDialog::IsInputShown() const { return EditInput->echoMode() == QLineEdit::Normal; }

// An empty counter brings back the count of the system's serial ports.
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

// Escape and the close box arrive here through QDialog. Without the override they would return
// Qt's own rejected code instead of kResultNegative.
void TDialog::reject() { done(kResultNegative); }

void TDialog::done(int result)
{
    timerUSB->stop(); // a dialog closed by a button or its close box ends the wait
    QDialog::done(result);
}

void TDialog::showEvent(QShowEvent* event)
{
    // The base class goes first; FitMessage then works with the memo's viewport as it is in the
    // shown dialog. On a later show the enlarged memo already holds the same text, and nothing
    // grows again.
    QDialog::showEvent(event);
    FitMessage();
}

// A message longer than the memo's three lines (a longer language wraps more) would hide behind a
// scroll bar: the memo grows to show it whole and moves the field and buttons down with it.
void TDialog::FitMessage()
{
    // Measured from the text, not from the scroll bar: its range may still be that of an earlier size.
    const QScrollBar* bar = LabelText->verticalScrollBar();
    const qreal margin = LabelText->document()->documentMargin();
    // A visible scroll bar takes its width from the viewport but goes away once the memo has
    // grown, so it is added back. A viewport of 370 with a bar of 14 and margins of 4 gives 370 +
    // 14 - 8 = 376.
    const qreal lineWidth =
        LabelText->viewport()->width() + (bar->isVisible() ? bar->width() : 0) - 2 * margin;
    qreal textHeight = 0;
    // Repeats the memo's wrapping paragraph by paragraph and adds up the line heights. An empty
    // paragraph still yields one line, so blank lines count too.
    for (const QString& paragraph : LabelText->toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, LabelText->font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            textHeight += line.height();
        }
        layout.endLayout();
    }
    // The memo scrolls once its last line no longer fits below the top margin.
    const int shown = LabelText->viewport()->height();
    if (textHeight + margin <= shown) {
        return;
    }
    // Both margins and half a line of slack go on top of the text. With a text of 80, margins of
    // 4, a line spacing of 16 and 60 visible, the memo grows by 88 + 8 - 60 = 36.
    const int grown = qCeil(textHeight + 2 * margin) + LabelText->fontMetrics().lineSpacing() / 2 - shown;
    LabelText->resize(LabelText->width(), LabelText->height() + grown);
    // Hidden controls move along, which keeps the distances between all four unchanged.
    for (QWidget* below : {static_cast<QWidget*>(LabelEdit), static_cast<QWidget*>(pnlAuxedt),
                           static_cast<QWidget*>(ButtonPositive), static_cast<QWidget*>(ButtonNegative)}) {
        below->move(below->x(), below->y() + grown);
    }
    // The constructor fixed the size, so a plain resize could not make the dialog higher.
    setFixedSize(width(), height() + grown);
}

// Waits for a port to go and then return. With 3 ports at the start, a count of 2 sets
// portRemoved, and the next count of 3 closes the dialog. The first phase accepts only exactly one
// port fewer; other counts just keep the wait going.
void TDialog::timerUSBTimer()
{
    // Stopped during the count and started again after it, so a slow count never shortens the
    // pause before the next. When the dialog closes it is not restarted.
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
