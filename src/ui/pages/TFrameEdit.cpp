/*
 * Edits one register as text or as a number and reports the result to the matching callback of the
 * sink. A typed key first passes the event filter, which checks the character and then the room
 * left; spnValueChange then normalises the minus sign, and edtValueExit reports when Enter is
 * pressed or the focus leaves. The line edit's modified flag links these steps: typing sets it,
 * ShowText and edtValueExit clear it, so one edit is reported once.
 */
#include "ui/pages/TFrameEdit.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "logic/CNumberText.h"
#include "logic/CRegisterLookup.h"
#include "model/Register.h"
#include "ui/pages/CBasicRowLook.h"
#include "ui/pages/CRegisterRows.h"

namespace {
constexpr int kEditWidth = 465;
} // namespace

TFrameEdit::TFrameEdit(QWidget* owner, std::shared_ptr<RegisterIdentification> row, bool textMode,
                       CBasicRows::TRowSink sink)
    : QFrame(owner)
    , m_row(std::move(row))
    , m_textMode(textMode)
    , m_sink(std::move(sink))
{
    // The row must name a register that FindRegister knows: its value type and typing limit are
    // read once here and serve every later key.
    const auto reg = CRegistersLogicController::FindRegister(m_row->GetUniqueIdentifier());
    m_valueType = CRegisterRows::ChooseRowSettings(*reg, false).valueType;
    m_typingLimit = CBasicRows::TypingLimit(*reg, m_textMode);
    setMinimumWidth(kEditWidth);
    pnlMain = CBasicRowLook::MainPanel(this);
    auto* layout = new QHBoxLayout(pnlMain);
    layout->setContentsMargins(5, 6, 10, 6);
    lblParameter = CBasicRowLook::ParameterLabel(pnlMain);
    layout->addWidget(lblParameter, 1);
    pnlValue = new QFrame(pnlMain);
    pnlValue->setObjectName(QStringLiteral("pnlValue"));
    pnlValue->setFixedWidth(CBasicRowLook::kValuePanelWidth);
    pnlValue->setMinimumHeight(39);
    pnlValue->installEventFilter(this);
    auto* valueLayout = new QHBoxLayout(pnlValue);
    valueLayout->setContentsMargins(CBasicRowLook::kValueMargin, 4, CBasicRowLook::kValueMargin, 4);
    edtValue = new QLineEdit(QStringLiteral("0,0"), pnlValue);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    edtValue->setFrame(false);
    edtValue->setAlignment(Qt::AlignCenter);
    edtValue->installEventFilter(this);
    valueLayout->addWidget(edtValue);
    layout->addWidget(pnlValue);
    // textEdited is raised by the user's edits but not by setText, so the correction in
    // spnValueChange does not call itself again.
    connect(edtValue, &QLineEdit::textEdited, this, &TFrameEdit::spnValueChange);
    connect(edtValue, &QLineEdit::editingFinished, this, &TFrameEdit::edtValueExit);
}

void TFrameEdit::ShowText(const QString& text)
{
    const QSignalBlocker blocker(edtValue);
    edtValue->setText(text);
    // Shown by the program, not typed: the next focus loss reports nothing.
    edtValue->setModified(false);
}

QChar TFrameEdit::GetDecimalSeparator() { return CNumberText::DecimalSeparator().at(0); }

void TFrameEdit::edtValueKeyPress(QChar& key)
{
    // The key is changed in place; the event filter reads it back and compares it with
    // kRefusedKey.
    key = CBasicRows::FilterKey(key, edtValue->text(), m_textMode, m_valueType, GetDecimalSeparator());
}

void TFrameEdit::spnValueChange()
{
    if (m_textMode) {
        return;
    }
    const QString normalised = CRegisterRows::NormaliseMinus(edtValue->text());
    if (normalised != edtValue->text()) {
        // setText puts the caret at the end and clears the modified flag, so both are restored.
        // Without the flag edtValueExit would take the text for one shown by the program and
        // report nothing. The caret is capped in case the new text is shorter.
        const int caret = edtValue->cursorPosition();
        edtValue->setText(normalised);
        edtValue->setCursorPosition(std::min(caret, static_cast<int>(normalised.size())));
        edtValue->setModified(true);
    }
}

bool TFrameEdit::edtValueExit()
{
    if (!edtValue->isModified()) {
        return true;
    }
    // Cleared before the sink runs: if the sink takes the focus away, the editingFinished this
    // raises ends at the check above instead of reporting twice.
    edtValue->setModified(false);
    if (m_textMode) {
        return !m_sink.text || m_sink.text(m_row, edtValue->text());
    }
    // An emptied number field counts as 0, which is shown and then goes on to TypedValue like a
    // typed one.
    if (edtValue->text().trimmed().isEmpty()) {
        ShowText(QStringLiteral("0"));
    }
    // A text that is no number (a lone "-") is left as typed and reports nothing.
    const std::optional<int64_t> value =
        CBasicRows::TypedValue(m_row->GetUniqueIdentifier(), edtValue->text());
    // False means that the sink turned the value down; a text that is no number, or a missing
    // callback, gives true.
    return !value || !m_sink.value || m_sink.value(m_row, *value);
}

void TFrameEdit::pnlValueMouseEnter() { CBasicRowLook::SetHovered(pnlValue, true); }

void TFrameEdit::pnlValueMouseLeave() { CBasicRowLook::SetHovered(pnlValue, false); }

bool TFrameEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlValue && event->type() == QEvent::Enter) {
        pnlValueMouseEnter();
    } else if (watched == pnlValue && event->type() == QEvent::Leave) {
        pnlValueMouseLeave();
    } else if (watched == edtValue && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->matches(QKeySequence::Paste) || keyEvent->matches(QKeySequence::Copy)) {
            return false;
        }
        const QString typed = keyEvent->text();
        // Backspace, the arrows and other keys without a printable character skip the checks and
        // reach the line edit.
        if (typed.size() == 1 && typed.at(0).isPrint()) {
            QChar key = typed.at(0);
            edtValueKeyPress(key);
            // The selected text is passed along because the key would replace it, which makes room
            // even in a full field. Bytes instead of characters count only in text mode, and only
            // for registers that ask for it.
            if (key != CRegisterRows::kRefusedKey &&
                CRegisterRows::FitTypingLimit(
                    typed, edtValue->text(), edtValue->selectedText(), m_typingLimit,
                    m_textMode && CRegisterRows::TypingCountsBytes(m_row->GetUniqueIdentifier()))
                    .isEmpty()) {
                key = CRegisterRows::kRefusedKey;
            }
            // True swallows the refused key before the line edit sees it, so the text never
            // changes and textEdited is not raised.
            return key == CRegisterRows::kRefusedKey;
        }
    }
    return QFrame::eventFilter(watched, event);
}
