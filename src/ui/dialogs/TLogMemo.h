// A read-only text view for the log window's many lines: each line is held once, as UTF-8, and only the
// lines on screen are laid out and drawn. Long lines wrap at the view's width; the vertical scroll bar
// counts lines. Text can be selected with the mouse or the keyboard and copied.
// Main thread only.
#pragma once

#include <deque>
#include <functional>

#include <QtCore/QBasicTimer>
#include <QtCore/QByteArray>
#include <QtWidgets/QAbstractScrollArea>

class QTextLayout;

class TLogMemo : public QAbstractScrollArea
{
    Q_OBJECT

public:
    /// A place in the text: a line and a character offset (UTF-16) in it.
    struct Position
    {
        int line = 0;
        int column = 0;
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    explicit TLogMemo(QWidget* parent = nullptr);
    ~TLogMemo() override;

    /// Beyond this many lines the first ones are dropped; 0 means no limit.
    void SetMaximumLineCount(int lines);
    /// Called with each line the limit drops (UTF-8), first to last, before it goes.
    void SetLeavingLineHandler(std::function<void(const QByteArray&)> handler)
    {
        m_leaving = std::move(handler);
    }

    /// Appends text as new lines (a line break in the text starts another line).
    void AppendText(const QString& text);
    /// Replaces the last line by text (which may itself hold line breaks); appends when empty.
    void ReplaceLastLine(const QString& text);
    void Clear();

    int LineCount() const { return static_cast<int>(m_lines.size()); }
    bool IsEmpty() const { return m_lines.empty(); }
    QString Line(int line) const;
    /// The line as held, UTF-8.
    const QByteArray& Utf8Line(int line) const { return m_lines.at(static_cast<size_t>(line)); }
    QStringList Lines() const;

    QString SelectedText() const;
    bool HasSelection() const { return m_anchor != m_cursor; }
    void SelectAll();
    /// Puts the selected text on the clipboard; nothing when nothing is selected.
    void Copy() const;
    /// The first line at the top of the view.
    int FirstShownLine() const;

    // The text as one string, its lines joined by '\n', counted in UTF-16 characters (what assistive
    // technology reads); worked out from the lines held, nothing is copied.
    int CharacterCount() const;
    int OffsetOf(const Position& position) const;
    Position PositionOfOffset(int offset) const;
    QString Text(const Position& from, const Position& to) const;
    Position Anchor() const { return m_anchor; }
    Position Cursor() const { return m_cursor; }
    /// Selects from anchor to cursor (the same place: no selection) and shows the cursor's line.
    void Select(const Position& anchor, const Position& cursor);
    /// The character's box in the viewport, empty when its line is not on screen.
    QRect CharacterRect(const Position& position) const;
    /// The place in the text under a point of the viewport.
    Position PositionAt(const QPoint& point) const;
    /// Scrolls so that the line is on screen.
    void ShowLine(int line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void AddLines(const QString& text);
    void DropFirstLines(int count);
    void ShiftPositions(int dropped);
    void ScheduleRangeUpdate();
    void UpdateRange();
    /// Lays the line out at the view's width; returns its height.
    int LayOut(QTextLayout& layout, int line) const;
    int LineHeight(int line) const;
    int TextWidth() const;
    /// The first line that shows line `last` at the bottom of the view with as many lines above it as fit.
    int FirstLineEndingAt(int last) const;
    void MoveCursor(const Position& to, bool select);
    void EnsureCursorVisible();
    void SetFirstLine(int line);
    Position Clamped(Position position) const;
    void OnScrolled(int value);
    /// Hands the selection to the primary selection and tells assistive technology where it and the cursor
    /// are.
    void SelectionChanged() const;
    /// Tells assistive technology of text added or taken away at a character offset (call only while it is
    /// active).
    void TellTextChanged(bool inserted, int position, const QString& text);
    void DragScroll();
    QPoint DragPointInView() const;

    std::deque<QByteArray> m_lines;
    int m_lineCharacters = 0; // UTF-16 characters in all lines, the line breaks not counted
    int m_maximumLines = 0;
    std::function<void(const QByteArray&)> m_leaving;
    Position m_anchor;
    Position m_cursor;
    int m_wantedColumn = -1; // kept while moving up and down through shorter lines
    bool m_followEnd = true;
    bool m_cursorShown = false; // from the user's first click or cursor key on, as a read-only memo shows it
    bool m_rangePending = false;
    bool m_settingScroll = false;
    bool m_selecting = false;
    QPoint m_dragPoint;
    QBasicTimer m_dragTimer;
};
