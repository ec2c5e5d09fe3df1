/*
 * Gives assistive technology a text interface onto a TLogMemo by converting between the flat
 * character offsets of Qt's accessibility calls and the view's line and column positions. Once
 * Install has registered the factory, Qt builds an interface for a memo on demand, and the answers
 * go through Memo() to the live view. Since no offset is remembered here, one handed out earlier
 * may mean another place once the view has dropped or replaced lines.
 */
#include "ui/dialogs/TLogMemoAccessible.h"

#include <algorithm>

#include <QtWidgets/QAbstractScrollArea>

#include "ui/dialogs/TLogMemo.h"

namespace {
QAccessibleInterface* MakeInterface(const QString& className, QObject* object)
{
    // Qt asks installed factories by class name; the name match is what makes the static_cast
    // below valid. Null leaves the object to other factories.
    if (className == QLatin1String(TLogMemo::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new TLogMemoAccessible(static_cast<TLogMemo*>(object));
    }
    return nullptr;
}
} // namespace

TLogMemoAccessible::TLogMemoAccessible(TLogMemo* memo)
    : QAccessibleWidget(memo, QAccessible::EditableText)
{
}

void TLogMemoAccessible::Install()
{
    // The initialiser of a function-local static runs once, so the factory is registered on the
    // first call.
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

TLogMemo* TLogMemoAccessible::Memo() const { return static_cast<TLogMemo*>(widget()); }

QAccessible::State TLogMemoAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* TLogMemoAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface) {
        // The cast must come before the conversion to void*: with two base classes the text
        // interface sits at another address than the object itself.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

void TLogMemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // The offsets are already 0 here, so a wrong index or no selection reports an empty range.
    // Below, min and max put the ends in text order, as the anchor lies after the cursor when the
    // user selected backwards.
    if (selectionIndex != 0 || !Memo()->HasSelection()) {
        return;
    }
    *startOffset = Memo()->OffsetOf(std::min(Memo()->Anchor(), Memo()->Cursor()));
    *endOffset = Memo()->OffsetOf(std::max(Memo()->Anchor(), Memo()->Cursor()));
}

int TLogMemoAccessible::selectionCount() const { return Memo()->HasSelection() ? 1 : 0; }

// The view holds one selection: adding one replaces it.
void TLogMemoAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TLogMemoAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0) {
        // Equal anchor and cursor is what HasSelection takes as no selection; the cursor keeps its
        // place.
        Memo()->Select(Memo()->Cursor(), Memo()->Cursor());
    }
}

void TLogMemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0) {
        // The start becomes the anchor and the end the cursor, so the view shows the line of the
        // end.
        Memo()->Select(Memo()->PositionOfOffset(startOffset), Memo()->PositionOfOffset(endOffset));
    }
}

int TLogMemoAccessible::cursorPosition() const { return Memo()->OffsetOf(Memo()->Cursor()); }

void TLogMemoAccessible::setCursorPosition(int position)
{
    const TLogMemo::Position at = Memo()->PositionOfOffset(position);
    Memo()->Select(at, at);
}

QString TLogMemoAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value) {
        return text(0, characterCount());
    }
    return QAccessibleWidget::text(t);
}

QString TLogMemoAccessible::text(int startOffset, int endOffset) const
{
    if (endOffset <= startOffset) {
        return {};
    }
    return Memo()->Text(Memo()->PositionOfOffset(startOffset), Memo()->PositionOfOffset(endOffset));
}

int TLogMemoAccessible::characterCount() const { return Memo()->CharacterCount(); }

QRect TLogMemoAccessible::characterRect(int offset) const
{
    const QRect box = Memo()->CharacterRect(Memo()->PositionOfOffset(offset));
    // An empty box means the line is off screen; it must not be mapped, or it would come back as a
    // real screen position.
    if (box.isEmpty()) {
        return {};
    }
    return QRect(Memo()->viewport()->mapToGlobal(box.topLeft()), box.size());
}

int TLogMemoAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint inView = Memo()->viewport()->mapFromGlobal(point);
    if (!Memo()->viewport()->rect().contains(inView)) {
        return -1;
    }
    return Memo()->OffsetOf(Memo()->PositionAt(inView));
}

void TLogMemoAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // End first, start second: when both do not fit in the view, the start is the one left on
    // screen.
    Memo()->ShowLine(Memo()->PositionOfOffset(endIndex).line);
    Memo()->ShowLine(Memo()->PositionOfOffset(startIndex).line);
}

// Plain text: one run without attributes over the whole text.
QString TLogMemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
