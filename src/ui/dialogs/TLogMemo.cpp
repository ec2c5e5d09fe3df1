/*
 * Shows a long, growing, read-only text by laying out just the lines in view. Lines are kept as
 * UTF-8 bytes and decoded when needed, while positions are a line and a UTF-16 column. The scroll
 * bar counts whole log lines, its value being the first line shown. New text goes through
 * AddLines, which stores it, drops lines over the limit from the top (handing them to m_leaving)
 * and queues one UpdateRange for a burst. While m_followEnd holds, UpdateRange keeps the newest
 * line in view; OnScrolled clears it when the user scrolls up. Keys and mouse move m_cursor, and
 * m_anchor marks the selection's other end.
 */
#include "ui/dialogs/TLogMemo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include "ui/dialogs/TLogMemoAccessible.h"

namespace {
// Room around the text, as Qt's text views leave it.
constexpr int kMarginPixels = 4;
// How often the view scrolls while a selection is dragged past its top or bottom.
constexpr int kDragScrollMs = 50;

bool IsLineBreak(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator;
}

/// Calls line(start, length) for each line of text: "\r\n", "\n", "\r" and the paragraph separator end one.
template <typename Line> void ForEachLine(const QString& text, Line&& line)
{
    // The loop runs one step past the last character, so the text after the last break is
    // delivered too. "a\r\nb" gives (0, 1) and (3, 1); "a\n" gives "a" and an empty line; an empty
    // text gives one empty line.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLineBreak(text.at(i))) {
            continue;
        }
        line(start, i - start);
        // Steps over the second half of a CR LF pair, which would otherwise count as a further,
        // empty line.
        if (i + 1 < text.size() && text.at(i) == QLatin1Char('\r') && text.at(i + 1) == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
}

bool IsWordCharacter(QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_'); }

/// How many UTF-16 characters the UTF-8 text decodes to, without decoding it.
int Utf16Length(const QByteArray& utf8)
{
    int length = 0;
    for (const char byte : utf8) {
        const auto value = static_cast<unsigned char>(byte);
        // Bytes of the form 10xxxxxx continue a character and count nothing; its first byte counts
        // for all of it. "aé" is stored as 61 C3 A9 and gives 1 + 1 + 0 = 2.
        if ((value & 0xC0) != 0x80) {
            length += value >= 0xF0 ? 2 : 1; // four bytes hold a character beyond 16 bits: a surrogate pair
        }
    }
    return length;
}
} // namespace

TLogMemo::TLogMemo(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // long lines wrap
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The bar's unit is a log line, so one step moves by a whole line even when it wraps over
    // several rows.
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TLogMemo::OnScrolled);
    TLogMemoAccessible::Install();
}

TLogMemo::~TLogMemo() = default;

void TLogMemo::SetMaximumLineCount(int lines)
{
    // Zero or less means no limit. A lower limit takes effect at once, and the surplus leaves from
    // the top.
    m_maximumLines = std::max(0, lines);
    if (m_maximumLines > 0 && LineCount() > m_maximumLines) {
        DropFirstLines(LineCount() - m_maximumLines);
    }
    ScheduleRangeUpdate();
}

// Adds at least one line, even for an empty text. The insertion is reported to accessibility
// clients before old lines are dropped, because its offset counts from the start of the text as it
// was; the removal follows as an event of its own.
void TLogMemo::AddLines(const QString& text)
{
    const int firstNew = LineCount();
    const int endBefore = CharacterCount();
    ForEachLine(text, [&](qsizetype start, qsizetype length) {
        m_lines.push_back(QStringView(text).mid(start, length).toUtf8());
        m_lineCharacters += Utf16Length(m_lines.back());
    });
    // The new lines are joined again only when a client listens. With "ab" and "c" present the
    // text has 4 characters, so adding "d" is reported as "\nd" inserted at 4; the first line of
    // an empty memo has no break before it.
    if (QAccessible::isActive() && LineCount() > firstNew) {
        const QString added =
            Text(Position{firstNew, 0}, Position{LineCount() - 1, Utf16Length(m_lines.back())});
        TellTextChanged(true, endBefore, firstNew > 0 ? QLatin1Char('\n') + added : added);
    }
    // A text with more lines than the limit loses its own first lines here as well; they too are
    // handed to m_leaving.
    if (m_maximumLines > 0 && LineCount() > m_maximumLines) {
        DropFirstLines(LineCount() - m_maximumLines);
    }
    // After ReplaceLastLine the last line may be shorter than the column a position had in it:
    // column 9 in a line that now has 5 characters becomes 5.
    m_anchor = Clamped(m_anchor);
    m_cursor = Clamped(m_cursor);
    ScheduleRangeUpdate();
}

void TLogMemo::AppendText(const QString& text) { AddLines(text); }

// Takes the last line off and adds the text in its place; an empty memo just gets the text. The
// replaced line is not handed to m_leaving, as it has not scrolled out at the top.
void TLogMemo::ReplaceLastLine(const QString& text)
{
    if (!m_lines.empty()) {
        const int length = Utf16Length(m_lines.back());
        if (QAccessible::isActive()) {
            const bool more = LineCount() > 1;
            // The break before the line goes with it, so that AddLines can report its text with a
            // break again. For "ab" and "c" that is "\nc" removed at 4 - 1 - 1 = 2.
            TellTextChanged(false, CharacterCount() - length - (more ? 1 : 0),
                            more ? QLatin1Char('\n') + Line(LineCount() - 1) : Line(LineCount() - 1));
        }
        m_lineCharacters -= length;
        m_lines.pop_back();
    }
    AddLines(text);
}

// Empties the memo without calling m_leaving; a caller that still wants the lines has to take them
// first. The view follows the end again afterwards.
void TLogMemo::Clear()
{
    // Reported while the lines still exist, since the event carries the removed text.
    if (QAccessible::isActive() && !m_lines.empty()) {
        TellTextChanged(false, 0, Text(Position(), Position{LineCount() - 1, Utf16Length(m_lines.back())}));
    }
    m_lines.clear();
    m_lineCharacters = 0;
    m_anchor = m_cursor = Position();
    m_wantedColumn = -1;
    m_followEnd = true;
    ScheduleRangeUpdate();
}

// Decodes anew at each call, so loops do better to keep the result. The line must exist: at()
// checks the index.
QString TLogMemo::Line(int line) const { return QString::fromUtf8(m_lines.at(static_cast<size_t>(line))); }

QStringList TLogMemo::Lines() const
{
    QStringList lines;
    lines.reserve(LineCount());
    for (const QByteArray& line : m_lines) {
        lines << QString::fromUtf8(line);
    }
    return lines;
}

QString TLogMemo::SelectedText() const
{
    // The anchor lies after the cursor when the selection was made backwards, hence the sorting.
    return HasSelection() ? Text(std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor)) : QString();
}

// Expects from not to be after to; the character at to is left out. With the lines "abc" and
// "def", {0, 1} to {1, 2} gives "bc\nde".
QString TLogMemo::Text(const Position& from, const Position& to) const
{
    QString text;
    for (int line = from.line; line <= to.line && line < LineCount(); ++line) {
        const QString whole = Line(line);
        const int start = line == from.line ? from.column : 0;
        const int end = line == to.line ? to.column : static_cast<int>(whole.size());
        if (line != from.line) {
            text += QLatin1Char('\n');
        }
        text += QStringView(whole).mid(start, end - start);
    }
    return text;
}

// One character for the break between two lines, none after the last. The running total
// m_lineCharacters saves a walk over all lines, so code that adds or removes lines must keep it in
// step.
int TLogMemo::CharacterCount() const { return m_lineCharacters + std::max(0, LineCount() - 1); }

void TLogMemo::TellTextChanged(bool inserted, int position, const QString& text)
{
    if (inserted) {
        QAccessibleTextInsertEvent event(this, position, text);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextRemoveEvent event(this, position, text);
        QAccessible::updateAccessibility(&event);
    }
}

// Counts characters as CharacterCount does, from the start of the text. With "ab" and "cde", {1,
// 1} gives 2 + 1 + 1 = 4. It walks all lines before the position, so the cost grows with the line
// number.
int TLogMemo::OffsetOf(const Position& position) const
{
    int offset = 0;
    for (int line = 0; line < position.line && line < LineCount(); ++line) {
        offset += Utf16Length(m_lines[static_cast<size_t>(line)]) + 1; // and its line break
    }
    return offset + position.column;
}

// The reverse of OffsetOf: for "ab" and "cde", offset 4 passes the first line and its break (4 -
// 3) and gives {1, 1}. Offset 2 is the end of the first line, 3 the start of the second; a
// negative offset counts as 0.
TLogMemo::Position TLogMemo::PositionOfOffset(int offset) const
{
    offset = std::max(0, offset);
    for (int line = 0; line < LineCount(); ++line) {
        const int length = Utf16Length(m_lines[static_cast<size_t>(line)]);
        if (offset <= length) {
            return {line, offset};
        }
        offset -= length + 1;
    }
    return Clamped(Position{LineCount(), 0}); // past the end: the end
}

void TLogMemo::Select(const Position& anchor, const Position& cursor)
{
    m_anchor = Clamped(anchor);
    m_cursor = Clamped(cursor);
    m_wantedColumn = -1;
    ShowLine(m_cursor.line);
    SelectionChanged();
    viewport()->update();
}

// In viewport coordinates. Adds up line heights from the first line shown, as paintEvent does, and
// returns an empty rectangle for a line out of view.
QRect TLogMemo::CharacterRect(const Position& position) const
{
    int top = kMarginPixels;
    for (int line = FirstShownLine(); line < LineCount() && top < viewport()->height(); ++line) {
        QTextLayout layout;
        const int height = LayOut(layout, line);
        if (line == position.line) {
            const QTextLine row = layout.lineForTextPosition(position.column);
            if (!row.isValid()) {
                return {};
            }
            const qreal x = row.cursorToX(position.column);
            const qreal next =
                position.column < layout.text().size() ? row.cursorToX(position.column + 1) : x;
            // At the line's end no character follows, and in right-to-left text the next position
            // lies to the left; a blank's width stands in, so the rectangle is never without
            // width.
            const qreal width = next > x ? next - x : fontMetrics().horizontalAdvance(QLatin1Char(' '));
            return QRectF(kMarginPixels + x, top + row.y(), width, row.height()).toAlignedRect();
        }
        top += height;
    }
    return {};
}

// Leaves the scroll position alone, unlike Select and MoveCursor, so the user keeps the lines
// being read.
void TLogMemo::SelectAll()
{
    if (m_lines.empty()) {
        return;
    }
    m_anchor = Position();
    m_cursor = Position{LineCount() - 1, static_cast<int>(Line(LineCount() - 1).size())};
    SelectionChanged();
    viewport()->update();
}

void TLogMemo::Copy() const
{
    // Without a selection the clipboard keeps what it held.
    if (HasSelection()) {
        QGuiApplication::clipboard()->setText(SelectedText());
    }
}

int TLogMemo::FirstShownLine() const
{
    return std::clamp(verticalScrollBar()->value(), 0, std::max(0, LineCount() - 1));
}

// The order matters: m_leaving and the accessibility event need the lines and the character total
// as they were, so the erasing comes after both. m_leaving gets the stored UTF-8 without a line
// break, oldest first, and runs in the middle of the change, so it must not alter the memo.
// Callers schedule the range update themselves.
void TLogMemo::DropFirstLines(int count)
{
    count = std::min(count, LineCount());
    if (m_leaving) {
        for (int line = 0; line < count; ++line) {
            m_leaving(m_lines.at(static_cast<size_t>(line)));
        }
    }
    if (QAccessible::isActive() && count > 0) {
        const QString dropped =
            Text(Position(), Position{count - 1, Utf16Length(m_lines[static_cast<size_t>(count - 1)])});
        // While lines remain, the break after the last dropped line goes too; when all are dropped
        // there is none.
        TellTextChanged(false, 0, count < LineCount() ? dropped + QLatin1Char('\n') : dropped);
    }
    for (int line = 0; line < count; ++line) {
        m_lineCharacters -= Utf16Length(m_lines[static_cast<size_t>(line)]);
    }
    m_lines.erase(m_lines.begin(), m_lines.begin() + count);
    // Stored positions are line numbers, and those have just become smaller by count.
    ShiftPositions(count);
    if (!m_followEnd) {
        // The user reads older lines: they stay where they are on the screen.
        const QSignalBlocker blocker(verticalScrollBar());
        verticalScrollBar()->setValue(std::max(0, verticalScrollBar()->value() - count));
    }
}

void TLogMemo::ShiftPositions(int dropped)
{
    for (Position* position : {&m_anchor, &m_cursor}) {
        position->line -= dropped;
        if (position->line < 0) {
            *position = Position();
        }
    }
}

TLogMemo::Position TLogMemo::Clamped(Position position) const
{
    if (m_lines.empty()) {
        return {};
    }
    if (position.line >= LineCount()) {
        position.line = LineCount() - 1;
        // Turned into the end of the last line by the clamp below. A line number below zero is not
        // handled here; callers pass zero or more.
        position.column = std::numeric_limits<int>::max();
    }
    position.column = std::clamp(position.column, 0, static_cast<int>(Line(position.line).size()));
    return position;
}

void TLogMemo::ScheduleRangeUpdate()
{
    viewport()->update();
    if (m_rangePending) {
        return;
    }
    // Lines come in bursts: the scroll range is worked out once the burst is over.
    m_rangePending = true;
    // Queued, so it runs from the event loop after the current burst; with this object as context,
    // Qt drops the call if the memo is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { UpdateRange(); }, Qt::QueuedConnection);
}

void TLogMemo::UpdateRange()
{
    // Cleared before the visibility test: a hidden memo skips the work, and showEvent does it, so
    // later changes can queue an update again.
    m_rangePending = false;
    if (!isVisible()) {
        return; // worked out when shown
    }
    QScrollBar* bar = verticalScrollBar();
    // The largest scroll value is the line that must be on top for the last one to end at the
    // bottom. It depends on how the last lines wrap, not on a fixed number of rows.
    const int last = std::max(0, FirstLineEndingAt(LineCount() - 1));
    // setRange may itself move the value, and setValue does; the flag keeps OnScrolled from
    // reading either as the user's wish to leave or join the end.
    m_settingScroll = true;
    bar->setRange(0, last);
    bar->setPageStep(std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing())));
    if (m_followEnd) {
        bar->setValue(last);
    }
    m_settingScroll = false;
    viewport()->update();
}

// At least 1, so a very narrow window still gives the layout a usable width.
int TLogMemo::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMarginPixels); }

// Used for painting, hit testing and measuring alike, which keeps their wrapping and heights the
// same. The height is rounded up to whole pixels, as the callers add up whole pixels. An empty
// line still gets one row.
int TLogMemo::LayOut(QTextLayout& layout, int line) const
{
    layout.setText(Line(line));
    layout.setFont(font());
    QTextOption option;
    // Breaks between words where it can, and inside a word longer than the row, since there is no
    // horizontal scrolling.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(TextWidth());
        row.setPosition(QPointF(0, height));
        height += row.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

int TLogMemo::LineHeight(int line) const
{
    QTextLayout layout;
    return LayOut(layout, line);
}

// Goes upwards from last while whole lines still fit. With room for 100 pixels and lines of 15,
// six fit (90), so last 50 gives 45. A line taller than the view gives itself, and -1, the last
// line of an empty memo, gives 0.
int TLogMemo::FirstLineEndingAt(int last) const
{
    if (last < 0) {
        return 0;
    }
    const int room = viewport()->height() - 2 * kMarginPixels;
    int first = last;
    int used = LineHeight(last);
    while (first > 0) {
        const int above = LineHeight(first - 1);
        if (used + above > room) {
            break;
        }
        used += above;
        --first;
    }
    return first;
}

void TLogMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    int top = kMarginPixels;
    // Starts at the line on top and stops below the bottom edge, so the cost depends on the
    // window's height and not on the length of the log.
    for (int line = FirstShownLine(); line < LineCount() && top < viewport()->height(); ++line) {
        QTextLayout layout;
        const int height = LayOut(layout, line);
        QList<QTextLayout::FormatRange> selection;
        if (HasSelection() && line >= from.line && line <= to.line) {
            QTextLayout::FormatRange range;
            range.start = line == from.line ? from.column : 0;
            range.length =
                (line == to.line ? to.column : static_cast<int>(layout.text().size())) - range.start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            if (line != to.line) {
                // The line break is part of the selection: marked as a blank past the line's end.
                const QTextLine lastRow = layout.lineAt(layout.lineCount() - 1);
                painter.fillRect(QRectF(kMarginPixels + lastRow.naturalTextWidth(), top + lastRow.y(),
                                        fontMetrics().horizontalAdvance(QLatin1Char(' ')), lastRow.height()),
                                 palette().brush(QPalette::Highlight));
            }
            // Empty for a blank line, or when the selection begins at the line's end; then the
            // mark for the break is all there is to see.
            if (range.length > 0) {
                selection << range;
            }
        }
        layout.draw(&painter, QPointF(kMarginPixels, top), selection);
        // No cursor is drawn until a click or a moving key has placed one, nor while another
        // widget has the focus.
        if (m_cursorShown && hasFocus() && line == m_cursor.line) {
            layout.drawCursor(&painter, QPointF(kMarginPixels, top), m_cursor.column);
        }
        top += height;
    }
}

void TLogMemo::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateRange(); // the lines wrap anew
}

void TLogMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ScheduleRangeUpdate();
    }
}

void TLogMemo::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateRange();
}

void TLogMemo::OnScrolled(int value)
{
    if (!m_settingScroll) {
        // Reaching the bottom makes the view follow new lines again; any place above it stops
        // that. Scrolling through SetFirstLine, by keys or dragging, counts as the user's too.
        m_followEnd = value >= verticalScrollBar()->maximum();
    }
    viewport()->update();
}

// Works through the bar, so its valueChanged signal updates m_followEnd and repaints. The limit is
// the bar's present maximum, which is out of date while m_rangePending is set.
void TLogMemo::SetFirstLine(int line)
{
    verticalScrollBar()->setValue(std::clamp(line, 0, verticalScrollBar()->maximum()));
}

// Takes viewport coordinates. A point above the text gives the first row shown, one below the last
// line its last row; the test for the last line is also what ends the loop.
TLogMemo::Position TLogMemo::PositionAt(const QPoint& point) const
{
    if (m_lines.empty()) {
        return {};
    }
    int top = kMarginPixels;
    for (int line = FirstShownLine();; ++line) {
        QTextLayout layout;
        const int height = LayOut(layout, line);
        if (point.y() < top + height || line == LineCount() - 1) {
            QTextLine row = layout.lineAt(0);
            // Takes the last wrapped row that begins at or above the point.
            for (int n = 1; n < layout.lineCount() && point.y() - top >= layout.lineAt(n).y(); ++n) {
                row = layout.lineAt(n);
            }
            return {line, row.xToCursor(point.x() - kMarginPixels)};
        }
        top += height;
    }
}

// The cursor is clamped first, so callers may pass a column past the line's end. Without select
// the anchor follows, which ends any selection.
void TLogMemo::MoveCursor(const Position& to, bool select)
{
    m_cursor = Clamped(to);
    m_cursorShown = true;
    if (!select) {
        m_anchor = m_cursor;
    }
    EnsureCursorVisible();
    SelectionChanged();
    viewport()->update();
}

void TLogMemo::EnsureCursorVisible() { ShowLine(m_cursor.line); }

void TLogMemo::ShowLine(int line)
{
    // The bar's maximum may still belong to an earlier state of the text and would cut the
    // scrolling short.
    if (m_rangePending) {
        UpdateRange();
    }
    const int first = FirstShownLine();
    // Scrolls as little as needed: a line above the view becomes the first, one below it the last,
    // and one already in full view moves nothing.
    if (line < first) {
        SetFirstLine(line);
        return;
    }
    if (FirstLineEndingAt(line) > first) {
        SetFirstLine(FirstLineEndingAt(line));
    }
}

void TLogMemo::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    static constexpr int kMovingKeys[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                                          Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    // Other keys, and moving keys in an empty memo, go to the scroll area; the code below relies
    // on there being a line.
    if (m_lines.empty() ||
        std::find(std::begin(kMovingKeys), std::end(kMovingKeys), event->key()) == std::end(kMovingKeys)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool select = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool wholeText = (event->modifiers() & Qt::ControlModifier) != 0;
    // The second comparison finds a line whose lower end is below the view: it would fit only with
    // a later line on top.
    if (!m_cursorShown || m_cursor.line < FirstShownLine() ||
        FirstLineEndingAt(m_cursor.line) > FirstShownLine()) {
        // A cursor not yet placed or scrolled out of sight: the keys move from the lines the user sees.
        m_cursor = Position{FirstShownLine(), 0};
        // With Shift the anchor stays, so the selection reaches from its old start to the lines in
        // view.
        if (!select) {
            m_anchor = m_cursor;
        }
    }
    Position to = m_cursor;
    const int lineLength = static_cast<int>(Line(to.line).size());
    const int page = std::max(1, verticalScrollBar()->pageStep());
    // Moves by log lines, not wrapped rows, and remembers the column it began with. From column 30
    // through a line of 10 characters, the cursor shows at 10 and is back at 30 in the next long
    // line. Other moves set m_wantedColumn to -1.
    const auto upOrDown = [&](int lines) {
        if (m_wantedColumn < 0) {
            m_wantedColumn = to.column;
        }
        to.line = std::clamp(to.line + lines, 0, LineCount() - 1);
        to.column = m_wantedColumn;
    };
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QTextLayout layout;
        LayOut(layout, to.line);
        if (event->key() == Qt::Key_Left) {
            // The layout finds the neighbouring position because a character may take more than
            // one UTF-16 unit, and the cursor must not stop inside it. At a line's start, Left
            // goes to the end of the line above; at the very beginning it stays.
            to = to.column > 0 ? Position{to.line, layout.previousCursorPosition(to.column)}
                 : to.line > 0 ? Position{to.line - 1, static_cast<int>(Line(to.line - 1).size())}
                               : to;
        } else {
            to = to.column < lineLength      ? Position{to.line, layout.nextCursorPosition(to.column)}
                 : to.line + 1 < LineCount() ? Position{to.line + 1, 0}
                                             : to;
        }
        m_wantedColumn = -1;
        break;
    }
    case Qt::Key_Up:
        upOrDown(-1);
        break;
    case Qt::Key_Down:
        upOrDown(1);
        break;
    case Qt::Key_PageUp:
        upOrDown(-page);
        break;
    case Qt::Key_PageDown:
        upOrDown(page);
        break;
    case Qt::Key_Home:
        to = wholeText ? Position() : Position{to.line, 0};
        m_wantedColumn = -1;
        break;
    case Qt::Key_End:
        // The huge column is cut to the last line's length by MoveCursor.
        to = wholeText ? Position{LineCount() - 1, std::numeric_limits<int>::max()}
                       : Position{to.line, lineLength};
        m_wantedColumn = -1;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    MoveCursor(to, select);
}

void TLogMemo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_selecting = true;
    m_cursorShown = true;
    m_wantedColumn = -1;
    m_cursor = PositionAt(event->position().toPoint());
    // Shift and click extends the selection from the existing anchor.
    if ((event->modifiers() & Qt::ShiftModifier) == 0) {
        m_anchor = m_cursor;
    }
    viewport()->update();
}

void TLogMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_selecting || (event->buttons() & Qt::LeftButton) == 0) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_dragPoint = event->position().toPoint();
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height();
    // A pointer held still outside the view sends no move events, so a timer keeps the scrolling
    // going; it stops when the pointer comes back in.
    if (outside && !m_dragTimer.isActive()) {
        m_dragTimer.start(kDragScrollMs, this);
    } else if (!outside) {
        m_dragTimer.stop();
    }
    m_cursor = PositionAt(DragPointInView());
    viewport()->update();
}

void TLogMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_selecting) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    m_dragTimer.stop();
    // Reported once at the end of the drag, not at each move, as this copies the whole selection.
    SelectionChanged();
}

void TLogMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_lines.empty()) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer.
    const Position at = PositionAt(event->position().toPoint());
    const QString text = Line(at.line);
    int start = at.column;
    int end = at.column;
    // Widens from the clicked column in both directions. In "id_42 ok", a click at column 3
    // selects 0 to 5; where neither neighbour is a word character, the selection is empty.
    while (start > 0 && IsWordCharacter(text.at(start - 1))) {
        --start;
    }
    while (end < text.size() && IsWordCharacter(text.at(end))) {
        ++end;
    }
    m_anchor = Position{at.line, start};
    m_cursor = Position{at.line, end};
    // The button is still down; without this, the next small movement would change the word
    // selection into a dragged one.
    m_selecting = false;
    SelectionChanged();
    viewport()->update();
}

void TLogMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_dragTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    DragScroll();
}

void TLogMemo::DragScroll()
{
    // One line per tick, about 20 a second. The cursor is worked out after the scrolling, so it
    // lands in the line that has just come into view.
    SetFirstLine(FirstShownLine() + (m_dragPoint.y() < 0 ? -1 : 1));
    m_cursor = PositionAt(DragPointInView());
    viewport()->update();
}

QPoint TLogMemo::DragPointInView() const
{
    // Just past the top or bottom edge: the first or last line shown, however far the pointer went.
    return {m_dragPoint.x(), std::clamp(m_dragPoint.y(), -1, viewport()->height())};
}

void TLogMemo::contextMenuEvent(QContextMenuEvent* event)
{
    // The same entries, and Qt's own words for them, as Qt's read-only text views offer.
    QMenu menu(this);
    QAction* copy =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this, &TLogMemo::Copy);
    // Shown as a hint in the menu; the keys themselves are handled by keyPressEvent.
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(HasSelection());
    menu.addSeparator();
    QAction* all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this,
                                  &TLogMemo::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!m_lines.empty());
    // exec runs its own event loop, so lines may arrive while the menu is open; Copy takes the
    // selection as it is when chosen.
    menu.exec(event->globalPos());
}

void TLogMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The cursor is drawn only with the focus, so gaining or losing it needs a repaint.
    viewport()->update();
}

void TLogMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TLogMemo::SelectionChanged() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Platforms such as X11 have a second clipboard for selected text, pasted with the middle
    // button. An empty selection leaves its contents alone.
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
    if (QAccessible::isActive()) {
        auto* self = const_cast<TLogMemo*>(this); // the events name the widget; nothing is changed
        QAccessibleTextCursorEvent cursor(self, OffsetOf(m_cursor));
        QAccessible::updateAccessibility(&cursor);
        // Start and end are sorted, while the cursor event above gives the end that moves, so a
        // client can tell a backward selection.
        QAccessibleTextSelectionEvent selection(self, OffsetOf(std::min(m_anchor, m_cursor)),
                                                OffsetOf(std::max(m_anchor, m_cursor)));
        QAccessible::updateAccessibility(&selection);
    }
}
