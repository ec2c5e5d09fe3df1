/*
 * Builds one register row and steers its edits to the list page that owns it. The constructor
 * shows one editor, chosen by option flag and value type, and the creator fills in the value
 * before calling AttachChangeHandlers. Typed keys and pastes pass through eventFilter, which holds
 * them to the typing limit before the edit sees them. Finished edits and combo choices go to the
 * page's ApplyEdits, and a refusal travels back through CommitEdit's result. For combos,
 * appliedIndex marks the option in force, and a short timer returns the combo to it.
 */
#include "ui/pages/TFrameRegisterList.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPalette>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "logic/CNumberText.h"
#include "logic/CValueToText.h"
#include "model/CRegisterValueCache.h"
#include "services/CTranslationController.h"
#include "ui/dialogs/CAppearance.h"
#include "ui/pages/CEditApplication.h"
#include "ui/pages/CRegisterRows.h"
#include "ui/pages/TFrameListConfiguration.h"

namespace {
// The check runs from the event loop after this delay, so cbbTesteChange has returned before the
// combo is set back.
constexpr int kChangeIndexDelayMs = 10;
// Numbers of the translated texts for the eye button: the first is used while the value is masked,
// the second while it is readable.
constexpr int kTextShowPassword = 3625;
constexpr int kTextHidePassword = 3626;
// Room on either side of the longest option in the open list.
constexpr int kOptionListMargin = 24;
// Kept free between a shortened option text and the combo's arrow.
constexpr int kChosenOptionRightMargin = 2;
// The combo's corner radius in the style sheet, less its one-pixel edge that the label leaves free.
constexpr qreal kChosenOptionCornerRadius = 5;

// The chosen option's text over the combo, in the combo's white face with the combo's rounded left
// corners. A text longer than the value column ends in an ellipsis instead of being cut through a
// letter; the row's tool tip and the open list show it whole.
class TChosenOptionLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // Fills the face first, then leaves a text that fits to QLabel and draws only a longer one
    // itself. With a label 100 pixels wide, an indent of 6 and the right margin of 2, texts up to
    // 92 pixels count as fitting.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath face;
        // The rounded and the square shape overlap. The default odd-even rule would leave that
        // overlap unpainted, and the combo's own text would show through there.
        face.setFillRule(Qt::WindingFill);
        const QRectF whole(rect());
        face.addRoundedRect(whole, kChosenOptionCornerRadius, kChosenOptionCornerRadius);
        // Square on the right, where the combo's arrow area adjoins.
        face.addRect(whole.adjusted(whole.width() / 2, 0, 0, 0));
        painter.fillPath(face, palette().color(QPalette::Window));
        // An indent that was never set is -1 and counts as 0 here.
        const QRect area = contentsRect().adjusted(std::max(0, indent()), 0, -kChosenOptionRightMargin, 0);
        const QFontMetrics metrics = fontMetrics();
        if (metrics.horizontalAdvance(text()) <= area.width()) {
            // QLabel opens its own painter on the same widget, and only one may be active at a
            // time, so this one has to end first.
            painter.end();
            QLabel::paintEvent(event);
            return;
        }
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, area.width()));
    }
};
} // namespace

// Measures with the list's own font, which may differ from the combo's. With a combo 150 pixels
// wide, a widest option of 200 pixels gives a list of at least 224, while one of 100 leaves it at
// the combo's 150.
void TFrameRegisterList::FitOptionList()
{
    QAbstractItemView* list = cbbTeste->view();
    const QFontMetrics metrics = list->fontMetrics();
    int widest = 0;
    for (int i = 0; i < cbbTeste->count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(cbbTeste->itemText(i)));
    }
    list->setMinimumWidth(std::max(cbbTeste->width(), widest + kOptionListMargin));
}

// Creates all the editors whatever the register is, so the handlers can use them without null
// checks, and afterwards shows the one that fits.
TFrameRegisterList::TFrameRegisterList(QWidget* ownerPage, bool hasOptions_, int tag, bool textRegister_,
                                       int valueType_, bool hideText, int maxLength)
    : QFrame(ownerPage)
    , hasOptions(hasOptions_)
    , textRegister(textRegister_)
    , valueType(valueType_)
    , m_ownerPage(ownerPage)
    , m_tag(tag)
{
    setObjectName(QStringLiteral("TFrameRegisterList"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);

    pnlMnemonic = new QFrame(this);
    pnlMnemonic->setObjectName(QStringLiteral("pnlMnemonic"));
    auto* mnemonicLayout = new QHBoxLayout(pnlMnemonic);
    mnemonicLayout->setContentsMargins(4, 0, 4, 0);
    lblMnemonic = new QLabel(pnlMnemonic);
    lblMnemonic->setObjectName(QStringLiteral("lblMnemonic"));
    lblMnemonic->setAlignment(Qt::AlignCenter);
    lblSlot = new QLabel(pnlMnemonic);
    lblSlot->setObjectName(QStringLiteral("lblSlot"));
    lblSlot->hide();
    mnemonicLayout->addWidget(lblMnemonic, 1);
    mnemonicLayout->addWidget(lblSlot);

    pnlKey = new QFrame(this);
    pnlKey->setObjectName(QStringLiteral("pnlKey"));
    auto* keyLayout = new QHBoxLayout(pnlKey);
    keyLayout->setContentsMargins(10, 0, 10, 0);
    lblName = new QLabel(pnlKey);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setAlignment(Qt::AlignCenter);
    lblName->setWordWrap(true);
    keyLayout->addWidget(lblName);

    pnlValue = new QFrame(this);
    pnlValue->setObjectName(QStringLiteral("pnlValue"));
    pnlValue->setProperty("highlighted", false);
    auto* valueLayout = new QHBoxLayout(pnlValue);
    valueLayout->setContentsMargins(8, 6, 8, 6);
    valueLayout->setSpacing(4);
    edtValue = new QLineEdit(pnlValue);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setAlignment(Qt::AlignCenter);
    edtValue->setFrame(false);
    edtValue->setProperty("tag", tag);
    pnlEditHour = new QFrame(pnlValue);
    pnlEditHour->setObjectName(QStringLiteral("pnlEditHour"));
    auto* hourLayout = new QHBoxLayout(pnlEditHour);
    hourLayout->setContentsMargins(0, 0, 0, 0);
    edtTime = new QLineEdit(pnlEditHour);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    // For an untouched field text() leaves out the blanks but keeps the colon, which is why
    // edtTimeExit strips it before testing for an empty time.
    edtTime->setInputMask(QStringLiteral("99:99;_"));
    edtTime->setAlignment(Qt::AlignCenter);
    edtTime->setFrame(false);
    hourLayout->addWidget(edtTime);
    cbbTeste = new QComboBox(pnlValue);
    cbbTeste->setObjectName(QStringLiteral("cbbTeste"));
    cbbTeste->setProperty("tag", tag);
    cbbTeste->setEditable(false);
    // The width hint follows the minimum length of six characters and not the options, so a long
    // option text does not widen the value column.
    cbbTeste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbTeste->setMinimumContentsLength(6);
    pnlCbb = new TChosenOptionLabel(cbbTeste);
    pnlCbb->setObjectName(QStringLiteral("pnlCbb"));
    // Clicks have to reach the combo beneath, or its list would not open where the label covers
    // it.
    pnlCbb->setAttribute(Qt::WA_TransparentForMouseEvents);
    // It covers the combo's own text, which must not show through, in the combo's white face, which
    // it paints itself: the style sheet does not reach a label inside a combo box.
    QPalette face = pnlCbb->palette();
    face.setColor(QPalette::Window, Qt::white);
    pnlCbb->setPalette(face);
    pnlCbb->setIndent(6);
    // One alignment for the whole value column, whatever the length of the option.
    pnlCbb->setAlignment(Qt::AlignCenter);
    btnSearch = new QPushButton(QStringLiteral("…"), pnlValue);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setProperty("tag", tag);
    imgPassword = new QToolButton(pnlValue);
    imgPassword->setObjectName(QStringLiteral("imgPassword"));
    imgPassword->setToolButtonStyle(Qt::ToolButtonIconOnly);
    imgPassword->setAutoRaise(true);
    ShowEye(QStringLiteral("eyeOpen"), kTextShowPassword);
    valueLayout->addWidget(edtValue, 1);
    valueLayout->addWidget(pnlEditHour, 1);
    valueLayout->addWidget(cbbTeste, 1);
    valueLayout->addWidget(btnSearch);
    valueLayout->addWidget(imgPassword);

    layout->addWidget(pnlMnemonic);
    layout->addWidget(pnlKey, 1);
    layout->addWidget(pnlValue);

    timerChangeIndex = new QTimer(this);
    timerChangeIndex->setSingleShot(true);
    timerChangeIndex->setInterval(kChangeIndexDelayMs);

    // Exactly one editor is shown.
    edtValue->hide();
    pnlEditHour->hide();
    cbbTeste->hide();
    btnSearch->hide();
    imgPassword->hide();
    // Options take precedence over the value type: a register with options shows the combo even
    // when its type is the hour. Masking applies to the plain edit alone, so hideText has no
    // effect on the other two editors.
    if (hasOptions) {
        cbbTeste->show();
    } else if (valueType == CRegisterRows::kValueHour) {
        pnlEditHour->show();
    } else {
        edtValue->show();
        if (hideText) {
            imgPassword->show();
            edtValue->setEchoMode(QLineEdit::Password);
        }
    }
    // Not QLineEdit's maximum length: that also cuts what the program puts in, and a value read from
    // the device is shown whole.
    m_typingLimit = valueType == CRegisterRows::kValueIpv4 ? CRegisterRows::kIpv4MaxLength : maxLength;
    // The event filter holds typed and pasted text to the typing limit but does not look at drops,
    // so the edit takes none.
    edtValue->setAcceptDrops(false);

    // The filters go on once the children exist, because the handlers behind them, such as
    // LayOutValue on a combo resize, use several of them at once.
    for (QWidget* watched :
         {static_cast<QWidget*>(edtValue), static_cast<QWidget*>(edtTime), static_cast<QWidget*>(cbbTeste),
          static_cast<QWidget*>(pnlValue), static_cast<QWidget*>(lblMnemonic), static_cast<QWidget*>(lblSlot),
          static_cast<QWidget*>(lblName), static_cast<QWidget*>(pnlKey),
          static_cast<QWidget*>(pnlMnemonic)}) {
        watched->installEventFilter(this);
    }
    connect(timerChangeIndex, &QTimer::timeout, this, &TFrameRegisterList::timerChangeIndexTimer);
    connect(imgPassword, &QToolButton::clicked, this, &TFrameRegisterList::imgPasswordClick);
}

// Takes the first character, so the separator text must not be empty.
QChar TFrameRegisterList::GetDecimalSeparator() { return CNumberText::DecimalSeparator().at(0); }

// The combo's currentIndexChanged is raised by changes from code too. Connected before the page
// has filled the combo, it would send the filling itself to ApplyEdits as if the user had chosen.
void TFrameRegisterList::AttachChangeHandlers()
{
    // A second call must not connect again, or one edit would be applied twice.
    if (m_handlersAttached) {
        return;
    }
    m_handlersAttached = true;
    connect(cbbTeste, &QComboBox::currentIndexChanged, this, &TFrameRegisterList::cbbTesteChange);
    // Unlike textChanged, textEdited is not raised by setText, so neither the page's filling nor
    // the correction in edtValueChange comes back here.
    connect(edtValue, &QLineEdit::textEdited, this, &TFrameRegisterList::edtValueChange);
    connect(edtValue, &QLineEdit::editingFinished, this, &TFrameRegisterList::edtValueExit);
    connect(edtTime, &QLineEdit::editingFinished, this, &TFrameRegisterList::edtTimeExit);
}

// Replaces the key in place with the filter's answer; kRefusedKey tells eventFilter to drop the
// keystroke.
void TFrameRegisterList::edtValueKeyPress(QChar& key)
{
    key =
        CRegisterRows::FilterValueKey(key, edtValue->text(), textRegister, valueType, GetDecimalSeparator());
}

// Runs on each edit by the user and again from edtValueExit. Text registers are left as typed and
// have no preview.
void TFrameRegisterList::edtValueChange()
{
    if (!textRegister) {
        const QString normalised = CRegisterRows::NormaliseMinus(edtValue->text());
        // Written back only when something changed, since setText moves the cursor to the end and
        // would disturb typing in the middle of a number.
        if (normalised != edtValue->text()) {
            edtValue->setText(normalised);
        }
        PreviewIfNumber();
    }
}

void TFrameRegisterList::edtValueClick() { PreviewIfNumber(); }

// Shared by typing and clicking. A text that does not convert, or a row without a page, asks for
// no preview.
void TFrameRegisterList::PreviewIfNumber()
{
    double number = 0;
    TFrameListConfiguration* page = OwnerPage();
    if (page != nullptr && !textRegister && CNumberText::TryReadFloat(edtValue->text(), number)) {
        page->PreviewOnFaceplate(lblMnemonic->text(), registerId, false);
    }
}

// Needed for a value whose field still has the focus, since editingFinished comes only on Enter or
// when the focus leaves. A focused combo has nothing to commit: cbbTesteChange has already passed
// its choice on.
bool TFrameRegisterList::CommitEdit()
{
    // Before the handlers are attached the row shows what the page put there: nothing was typed.
    if (!m_handlersAttached) {
        return true;
    }
    // Asking the window for its focus widget finds the field even while another window is the
    // active one.
    const QWidget* focused = window()->focusWidget();
    if (focused == edtValue) {
        return edtValueExit();
    }
    if (focused == edtTime) {
        return edtTimeExit();
    }
    return true;
}

bool TFrameRegisterList::edtValueExit()
{
    if (edtValue->text().isEmpty()) {
        if (valueType == CRegisterRows::kValueIpv4) {
            edtValue->setText(QStringLiteral("0.0.0.0"));
        } else if (!textRegister) {
            edtValue->setText(QStringLiteral("0"));
        }
    }
    if (!textRegister) {
        // Called directly because setText raises no textEdited, and so that the minus is
        // normalised before the text is read.
        edtValueChange();
        double number = 0;
        // The row may show the register's unit around the number; the application reads both forms.
        const QString text = edtValue->text();
        // Both readings have to fail before the text counts as no number; one success is enough to
        // go on to ApplyEdits.
        if (!CNumberText::TryReadFloat(text, number) &&
            CEditApplication::ValueOfNumberText(registerId, text) == CRegistersLogicController::NoValue) {
            TFrameListConfiguration* page = OwnerPage();
            // Leaving an untouched field also gets here when the page shows a text that is no
            // number. Comparing with the register's display text keeps that from being refused as
            // a typing error.
            if (page == nullptr || text == CRegistersLogicController::GetDisplayText(registerId, false, false)) {
                return true; // what the page put there
            }
            // Left as it is, the row would show a number the register does not hold.
            return page->RefuseNumberText(registerId, text);
        }
    } else if (valueType == CRegisterRows::kValueIpv4 && !CRegisterRows::IsIpv4Address(edtValue->text())) {
        return true;
    }
    // Stays true for a row without a page, as nothing can refuse the value then.
    bool taken = true;
    if (TFrameListConfiguration* page = OwnerPage()) {
        taken = page->ApplyEdits(false, 0, true, false);
        if (!textRegister) {
            page->PreviewOnFaceplate(lblMnemonic->text(), registerId, false);
        }
    }
    return taken;
}

// Null when no page was given, when it has been destroyed (the QPointer clears itself) or when the
// owner is another kind of widget, so each caller tests the result.
TFrameListConfiguration* TFrameRegisterList::OwnerPage() const
{
    return qobject_cast<TFrameListConfiguration*>(m_ownerPage.data());
}

void TFrameRegisterList::edtTimeKeyPress(QChar& key) { key = CRegisterRows::FilterTimeKey(key); }

// An untouched mask reads as a bare colon. With that removed nothing is left, and 00:00 is put in
// before the page applies the edit.
bool TFrameRegisterList::edtTimeExit()
{
    QString digits = edtTime->text();
    digits.remove(QLatin1Char(':')).remove(QLatin1Char('_')).remove(QLatin1Char(' '));
    if (digits.isEmpty()) {
        edtTime->setText(QStringLiteral("00:00"));
    }
    if (TFrameListConfiguration* page = OwnerPage()) {
        return page->ApplyEdits(false, 0, true, false);
    }
    return true;
}

// Shows the new choice in the covering label and the tool tips, passes it to the page and starts
// the timer that undoes it unless it was applied. The row does not write appliedIndex itself, so
// it has to be moved from outside for a choice to stay.
void TFrameRegisterList::cbbTesteChange()
{
    // Setting the combo back from the timer arrives here with the applied index and must not be
    // applied again.
    if (cbbTeste->currentIndex() == appliedIndex) {
        return;
    }
    const QString text = cbbTeste->currentText();
    pnlCbb->setText(text);
    pnlCbb->setToolTip(text);
    setToolTip(text);
    if (TFrameListConfiguration* page = OwnerPage()) {
        const bool decimalPoint = registerId.contains(QLatin1String("DPPO"));
        const QString mnemonic = lblMnemonic->text().toUpper();
        // Quiet validation is meant for the one ApplyEdits call below and is switched off again
        // before the handler ends.
        if (decimalPoint) {
            page->SetQuietValidation(true);
        }
        // The second argument is the distance moved in the list: from applied option 1 to option 3
        // it is 2, from 1 to 0 it is -1. The last argument depends on the mnemonic shown, compared
        // in upper case, and not on registerId.
        page->ApplyEdits(registerId == QLatin1String("HR_DPPO"), cbbTeste->currentIndex() - appliedIndex, true,
                         mnemonic.contains(QLatin1String("DP.PO")) || mnemonic.contains(QLatin1String("DPPO")));
        page->SetQuietValidation(false);
    }
    // A choice the page did not apply returns to the applied option.
    timerChangeIndex->start();
}

// If option 3 was chosen and appliedIndex is still 1, the combo goes back to 1. That raises
// cbbTesteChange, which returns at once on equal indexes, so the label's text has to be set here.
void TFrameRegisterList::timerChangeIndexTimer()
{
    timerChangeIndex->stop();
    // With appliedIndex at -1 there is no option to return to, and the choice stays.
    if (appliedIndex >= 0 && cbbTeste->currentIndex() != appliedIndex) {
        cbbTeste->setCurrentIndex(appliedIndex);
        pnlCbb->setText(cbbTeste->currentText());
    }
}

// The echo mode itself is the state: it is read before the switch, and the eye is then set for
// what the next click will do.
void TFrameRegisterList::imgPasswordClick()
{
    const bool masked = edtValue->echoMode() == QLineEdit::Password;
    edtValue->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    if (masked) {
        ShowEye(QStringLiteral("eyeClose"), kTextHidePassword);
    } else {
        ShowEye(QStringLiteral("eyeOpen"), kTextShowPassword);
    }
}

void TFrameRegisterList::ShowEye(const QString& picture, int textNumber)
{
    // The picture's name stays the button's text: an icon-only button never shows it.
    imgPassword->setText(picture);
    imgPassword->setIcon(CAppearance::Icon(picture));
    const QString what = CTranslationController::GetText(textNumber);
    imgPassword->setToolTip(what);
    imgPassword->setAccessibleName(what);
}

void TFrameRegisterList::pnlValueMouseEnter()
{
    pnlValue->setProperty("hovered", true);
    // A style sheet rule that tests a property is not evaluated again when the property changes;
    // taking the style off and putting it back makes the new look appear.
    pnlValue->style()->unpolish(pnlValue);
    pnlValue->style()->polish(pnlValue);
}

// Clears highlighted as well as hovered, so the panel returns to its plain look whichever of the
// two was set.
void TFrameRegisterList::pnlValueMouseLeave()
{
    pnlValue->setProperty("hovered", false);
    pnlValue->setProperty("highlighted", false);
    pnlValue->style()->unpolish(pnlValue);
    pnlValue->style()->polish(pnlValue);
}

// Visibility tells which editor the constructor chose. The combo opens its list at once, while the
// edit only receives the focus.
void TFrameRegisterList::RowClick()
{
    if (cbbTeste->isVisible()) {
        cbbTeste->setFocus();
        cbbTeste->showPopup();
    } else if (edtValue->isVisible()) {
        edtValue->setFocus();
    }
}

// Returning true swallows the event. A break leads to the base class, which filters nothing, so
// the watched widget then handles the event as usual.
bool TFrameRegisterList::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (watched == cbbTeste) {
            // The option list changes only by choosing in its list.
            return true;
        }
        // Taken over before the edit can paste by itself, since its own paste knows nothing of the
        // row's typing limit. On a read-only edit nothing is inserted, and the key is still
        // consumed.
        if (watched == edtValue && keyEvent->matches(QKeySequence::Paste)) {
            if (!edtValue->isReadOnly()) {
                PasteWithinTypingLimit(QGuiApplication::clipboard()->text());
            }
            return true;
        }
        const QString typed = keyEvent->text();
        // Only single printable characters are judged; Backspace, Enter and the arrow keys go
        // through to the field.
        if ((watched == edtValue || watched == edtTime) && typed.size() == 1 && typed.at(0).isPrint()) {
            QChar key = typed.at(0);
            if (watched == edtValue) {
                edtValueKeyPress(key);
                // The limit is asked only for a key the filter accepted. An empty answer means
                // that there is no room left for the character.
                if (key != CRegisterRows::kRefusedKey && FitTypingLimit(typed).isEmpty()) {
                    key = CRegisterRows::kRefusedKey;
                }
            } else {
                edtTimeKeyPress(key);
            }
            return key == CRegisterRows::kRefusedKey;
        }
        break;
    }
    case QEvent::ContextMenu:
        if (watched == edtValue) {
            // The edit's own menu, with its paste held to the typing limit.
            QMenu* menu = edtValue->createStandardContextMenu();
            // Qt names this action edit-paste. Its own connection is cut first, or the edit's
            // unlimited paste would run beside this one.
            if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
                paste->disconnect();
                connect(paste, &QAction::triggered, this,
                        [this] { PasteWithinTypingLimit(QGuiApplication::clipboard()->text()); });
            }
            // The popup call returns at once, so the menu has to delete itself when it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == edtValue && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
            // The selection paste of X11, held to the typing limit as well.
            if (!edtValue->isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
                PasteWithinTypingLimit(QGuiApplication::clipboard()->text(QClipboard::Selection));
            }
            // Swallowed in either case, or the edit would insert the selection by itself.
            return true;
        }
        if (watched == edtValue && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            edtValueClick();
        }
        if (watched == lblMnemonic || watched == lblSlot || watched == lblName || watched == pnlKey ||
            watched == pnlMnemonic || watched == pnlValue) {
            RowClick();
        }
        break;
    case QEvent::Enter:
        if (watched == pnlValue) {
            pnlValueMouseEnter();
        }
        break;
    case QEvent::Leave:
        if (watched == pnlValue) {
            pnlValueMouseLeave();
        }
        break;
    case QEvent::Resize:
        // The label is in no layout, so it has to be placed again on each resize of the combo.
        if (watched == cbbTeste) {
            LayOutValue();
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// The selected text goes along with the current text because an insertion replaces it. The
// byte-counting flag can be true only for text registers.
QString TFrameRegisterList::FitTypingLimit(const QString& inserted) const
{
    // Looked up when typed: a row may be given another register when its page is refilled.
    return CRegisterRows::FitTypingLimit(inserted, edtValue->text(), edtValue->selectedText(), m_typingLimit,
                                         textRegister && CRegisterRows::TypingCountsBytes(registerId));
}

void TFrameRegisterList::PasteWithinTypingLimit(const QString& text)
{
    const QString fitting = FitTypingLimit(text);
    // An empty text must not reach insert, which would delete the selection and put nothing in its
    // place.
    if (!fitting.isEmpty()) {
        edtValue->insert(fitting);
    }
}

// A combo of 127 by 40 pixels gets a label of 100 by 38 at (1, 1). Below a width of 27 the label's
// width stays at 0 instead of turning negative.
void TFrameRegisterList::LayOutValue()
{
    // The chosen option's text lies over the combo's text area, leaving its arrow free.
    // The arrow area is the style sheet's 24 pixels and its one-pixel edge.
    pnlCbb->setGeometry(1, 1, std::max(0, cbbTeste->width() - 27), cbbTeste->height() - 2);
}
