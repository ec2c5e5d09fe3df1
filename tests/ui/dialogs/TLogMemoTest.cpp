// The log window's memo as the user meets it: selecting with the mouse and the keyboard, copying, the view
// following new lines while at the end and keeping older lines in place while they are read, long lines.
#include "ui/dialogs/TLogMemo.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

#include "DialogsFixture.h"
#include "ui/dialogs/TFormLog.h"

namespace {
constexpr int kMarginPixels = 4;

class TLogMemoTest : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        m_log = std::make_unique<TFormLog>();
        m_log->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_log.get()));
        m_memo = m_log->findChild<QAbstractScrollArea*>(QStringLiteral("MemoLog"));
        ASSERT_NE(m_memo, nullptr);
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override
    {
        m_log.reset();
        DialogsFixture::TearDown();
    }

    /// Adds lines as a burst of log lines comes, then lets the window take them in.
    void Add(int first, int count, const QString& form = QStringLiteral("line %1"))
    {
        for (int n = first; n < first + count; ++n) {
            m_log->AddLine(form.arg(n));
        }
        QCoreApplication::processEvents();
    }

    QScrollBar* Bar() const { return m_memo->verticalScrollBar(); }

    bool AtTheEnd() const { return Bar()->maximum() > 0 && Bar()->value() == Bar()->maximum(); }

    /// A point in the shown row (0 at the top), just after the text prefix.
    QPoint PointOf(int row, const QString& prefix) const
    {
        const QFontMetrics metrics(m_memo->font());
        return {kMarginPixels + metrics.horizontalAdvance(prefix) + 1,
                kMarginPixels + row * metrics.height() + metrics.height() / 2};
    }

    /// Turns the wheel by steps notches, away from the user (up) when positive.
    void Wheel(int steps) const
    {
        const QPoint at(20, 20);
        for (int notch = 0; notch < std::abs(steps); ++notch) {
            QWheelEvent wheel(at, m_memo->viewport()->mapToGlobal(at), QPoint(),
                              QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_memo->viewport(), &wheel);
        }
    }

    void Drag(const QPoint& from, const QPoint& to) const
    {
        QTest::mousePress(m_memo->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, m_memo->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_memo->viewport(), &move);
        QTest::mouseRelease(m_memo->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }

    /// What Ctrl+C puts on the clipboard.
    QString Copied() const
    {
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(m_memo, Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

    /// The word shown under the point, as a double click selects it.
    QString WordAt(const QPoint& point) const
    {
        QTest::mouseDClick(m_memo->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        return Copied();
    }

    std::unique_ptr<TFormLog> m_log;
    QAbstractScrollArea* m_memo = nullptr;
};

TEST_F(TLogMemoTest, MouseSelectsAcrossLinesAndWordsAndCtrlCCopiesThem)
{
    Add(0, 60);
    ASSERT_TRUE(AtTheEnd());
    Wheel(100); // to the top
    ASSERT_EQ(Bar()->value(), 0);

    Drag(PointOf(1, QStringLiteral("li")), PointOf(3, QStringLiteral("line")));
    EXPECT_EQ(Copied(), QStringLiteral("ne 1\nline 2\nline"));
    // Dragged upwards the same text is taken.
    Drag(PointOf(3, QStringLiteral("line")), PointOf(1, QStringLiteral("li")));
    EXPECT_EQ(Copied(), QStringLiteral("ne 1\nline 2\nline"));
    EXPECT_EQ(WordAt(PointOf(2, QStringLiteral("line "))), QStringLiteral("2"));

    QTest::keyClick(m_memo, Qt::Key_A, Qt::ControlModifier);
    QStringList all;
    for (int n = 0; n < 60; ++n) {
        all << QStringLiteral("line %1").arg(n);
    }
    EXPECT_EQ(Copied(), all.join(QLatin1Char('\n')));
    EXPECT_EQ(m_log->Lines(), all); // selecting and copying changed nothing
}

// Right click: the menu's Copy takes the selection, Select All every line.
TEST_F(TLogMemoTest, TheContextMenuCopiesAndSelectsAll)
{
    Add(0, 3);
    const auto choose = [this](const QString& entry) {
        QStringList offered;
        QTimer::singleShot(0, m_memo, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return; // the check below fails; nothing waits on a menu
            }
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    offered << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
                }
                if (action->text() == entry) {
                    action->trigger();
                }
            }
            menu->close();
        });
        const QPoint at = PointOf(0, QString());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_memo->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(m_memo->viewport(), &event);
        return offered;
    };
    EXPECT_EQ(choose(QString()), (QStringList{QStringLiteral("&Copy (off)"), QStringLiteral("Select All")}));
    EXPECT_EQ(WordAt(PointOf(1, QStringLiteral("line "))), QStringLiteral("1"));
    QGuiApplication::clipboard()->clear();
    choose(QStringLiteral("&Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1"));
    choose(QStringLiteral("Select All"));
    EXPECT_EQ(Copied(), QStringLiteral("line 0\nline 1\nline 2"));
}

TEST_F(TLogMemoTest, ShiftWithTheArrowAndEndKeysSelectsFromTheCursor)
{
    Add(0, 5);
    QTest::mouseClick(m_memo->viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(0, QStringLiteral("line")));
    QTest::keyClick(m_memo, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_memo, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(Copied(), QStringLiteral(" 0\nline 1\nline 2"));
    QTest::keyClick(m_memo, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(m_memo, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Copied(), QStringLiteral("line"));
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Copied(), QStringLiteral(" 0\nline 1\nline 2\nline 3\nline 4"));
    QTest::keyClick(m_memo, Qt::Key_Right); // no Shift: the selection ends
    EXPECT_EQ(Copied(), QString());
}

// Page Up at the end before any click scrolls a page up from the lines shown, not to the top.
TEST_F(TLogMemoTest, PageKeysMoveFromTheLinesShown)
{
    Add(0, 300);
    ASSERT_TRUE(AtTheEnd());
    const int end = Bar()->value();
    QTest::keyClick(m_memo, Qt::Key_PageUp);
    EXPECT_GT(Bar()->value(), 0);
    EXPECT_LT(Bar()->value(), end);
    QTest::keyClick(m_memo, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(AtTheEnd());
}

TEST_F(TLogMemoTest, FollowsNewLinesOnlyWhileTheUserIsAtTheEnd)
{
    Add(0, 100);
    ASSERT_TRUE(AtTheEnd());
    Add(100, 100);
    ASSERT_TRUE(AtTheEnd());
    EXPECT_EQ(WordAt(PointOf(0, QStringLiteral("line "))).toInt(), Bar()->value());

    Wheel(2); // a few lines up: reading
    const int reading = Bar()->value();
    ASSERT_LT(reading, Bar()->maximum());
    const QString topWord = WordAt(PointOf(0, QStringLiteral("line ")));
    const int maximum = Bar()->maximum();
    Add(200, 100);
    ASSERT_EQ(Bar()->maximum(), maximum + 100);
    EXPECT_EQ(Bar()->value(), reading);
    EXPECT_EQ(WordAt(PointOf(0, QStringLiteral("line "))), topWord);

    Wheel(-100); // back to the end: followed again
    ASSERT_EQ(Bar()->value(), Bar()->maximum());
    Add(300, 100);
    ASSERT_EQ(Bar()->maximum(), maximum + 200);
    EXPECT_TRUE(AtTheEnd());
}

TEST_F(TLogMemoTest, AtTheCapTheLinesBeingReadAndTheSelectionStayInPlace)
{
    Add(0, TFormLog::kShownLines);
    ASSERT_TRUE(AtTheEnd());
    Wheel(TFormLog::kShownLines); // to the top
    Wheel(-10);                   // 30 lines down from the top
    ASSERT_EQ(WordAt(PointOf(0, QStringLiteral("line "))), QStringLiteral("30"));
    ASSERT_EQ(WordAt(PointOf(1, QStringLiteral("line "))), QStringLiteral("31"));

    Add(TFormLog::kShownLines, 5); // the first five lines leave the window
    ASSERT_EQ(m_log->Lines().constFirst(), QStringLiteral("line 5"));
    EXPECT_EQ(Copied(), QStringLiteral("31")); // still selected
    EXPECT_EQ(WordAt(PointOf(0, QStringLiteral("line "))), QStringLiteral("30"));

    // The lines being read leave the window too: the view is at the top of what is left.
    Add(TFormLog::kShownLines + 5, 40);
    ASSERT_EQ(m_log->Lines().constFirst(), QStringLiteral("line 45"));
    EXPECT_EQ(WordAt(PointOf(0, QStringLiteral("line "))), QStringLiteral("45"));
    EXPECT_EQ(m_log->Lines().size(), TFormLog::kShownLines);
}

TEST_F(TLogMemoTest, ALongLineWrapsAtTheWindowsWidth)
{
    QStringList words;
    for (int n = 0; n < 200; ++n) {
        words << QStringLiteral("w%1").arg(n);
    }
    m_log->AddLine(words.join(QLatin1Char(' ')));
    m_log->AddLine(QStringLiteral("after"));
    // The second row shown is the long line's second row, not the next line.
    const QString word = WordAt(PointOf(1, QString()));
    EXPECT_TRUE(words.contains(word) && word != words.constFirst()) << word.toStdString();
    EXPECT_EQ(m_log->Lines().size(), 2);
}

// What a screen reader is told: the same role and read-only state as a read-only plain text edit, and the
// text itself, counted in UTF-16 characters with the lines joined by line breaks.
TEST_F(TLogMemoTest, AssistiveTechnologyReadsTheLinesAsAReadOnlyText)
{
    const QStringList lines{QStringLiteral("linha ç é"), QStringLiteral("x \U0001F642 y"),
                            QStringLiteral("fim")};
    for (const QString& line : lines) {
        m_log->AddLine(line);
    }
    QCoreApplication::processEvents();
    const QString all = lines.join(QLatin1Char('\n'));

    QPlainTextEdit reference;
    reference.setReadOnly(true);
    reference.setPlainText(all);
    QAccessibleInterface* expected = QAccessible::queryAccessibleInterface(&reference);
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(m_memo);
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->role(), expected->role());
    EXPECT_EQ(memo->role(), QAccessible::EditableText);
    const QAccessible::State state = memo->state();
    EXPECT_TRUE(state.readOnly);
    EXPECT_FALSE(state.editable);
    EXPECT_EQ(state.multiLine, expected->state().multiLine);
    EXPECT_EQ(state.selectableText, expected->state().selectableText);
    EXPECT_EQ(state.focusable, expected->state().focusable);

    QAccessibleTextInterface* text = memo->textInterface();
    ASSERT_NE(text, nullptr);
    QAccessibleTextInterface* expectedText = expected->textInterface();
    ASSERT_NE(expectedText, nullptr);
    EXPECT_EQ(text->characterCount(), all.size());
    EXPECT_EQ(text->characterCount(), expectedText->characterCount());
    EXPECT_EQ(text->text(0, text->characterCount()), all);
    // Ranges starting and ending inside lines, across a line break and after a surrogate pair.
    const int second = static_cast<int>(lines[0].size()) + 1;
    EXPECT_EQ(text->text(6, second + 2), QStringLiteral("ç é\nx "));
    EXPECT_EQ(text->text(second + 2, second + 6), QStringLiteral("\U0001F642 y"));
    EXPECT_EQ(text->text(second + 2, second + 6), expectedText->text(second + 2, second + 6));
    EXPECT_EQ(text->text(all.size() - 3, all.size() + 10), QStringLiteral("fim"));
    EXPECT_EQ(memo->text(QAccessible::Value), all);
    EXPECT_EQ(text->selectionCount(), 0);
}

// A mouse drag and Ctrl+A reach the screen reader as the selection and the cursor, and a selection set
// by the screen reader is what Ctrl+C copies.
TEST_F(TLogMemoTest, AssistiveTechnologyFollowsAndSetsTheSelection)
{
    Add(0, 60);
    Wheel(100); // to the top
    ASSERT_EQ(Bar()->value(), 0);
    QAccessibleInterface* memo = QAccessible::queryAccessibleInterface(m_memo);
    ASSERT_NE(memo, nullptr);
    QAccessibleTextInterface* text = memo->textInterface();
    ASSERT_NE(text, nullptr);
    const int lineLength = static_cast<int>(QStringLiteral("line 0").size()) + 1; // lines 0-9, with the break

    Drag(PointOf(3, QStringLiteral("line")), PointOf(1, QStringLiteral("li")));
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, lineLength + 2);
    EXPECT_EQ(end, 3 * lineLength + 4);
    EXPECT_EQ(text->text(start, end), QStringLiteral("ne 1\nline 2\nline"));
    EXPECT_EQ(text->cursorPosition(), start); // dragged upwards: the cursor is where the drag ended

    QTest::keyClick(m_memo, Qt::Key_A, Qt::ControlModifier);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, text->characterCount());
    EXPECT_EQ(text->cursorPosition(), text->characterCount());

    // Lines 10 and on are one character longer.
    const int line20 = 10 * lineLength + 10 * (lineLength + 1);
    text->setSelection(0, line20 + 5, line20 + 8 + 7);
    EXPECT_EQ(Copied(), QStringLiteral("20\nline 21"));
    EXPECT_EQ(text->cursorPosition(), line20 + 8 + 7);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(Copied(), QString());

    // The character under a point, and a character's box back at that point.
    Wheel(100); // the selection above scrolled line 21 into view: back to the top
    ASSERT_EQ(Bar()->value(), 0);
    const QPoint at = PointOf(1, QStringLiteral("line "));
    const int offset = text->offsetAtPoint(m_memo->viewport()->mapToGlobal(at));
    EXPECT_EQ(offset, lineLength + 5);
    EXPECT_TRUE(text->characterRect(offset).contains(m_memo->viewport()->mapToGlobal(at) + QPoint(1, 0)));
}

/// What the view told assistive technology, as a screen reader hears it: one entry per text event.
std::vector<QString> s_told;

void RecordTextEvent(QAccessibleEvent* event)
{
    if (qobject_cast<TLogMemo*>(event->object()) == nullptr) {
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        s_told.push_back(
            QStringLiteral("+%1 %2").arg(inserted->changePosition()).arg(inserted->textInserted()));
        break;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        s_told.push_back(QStringLiteral("-%1 %2").arg(removed->changePosition()).arg(removed->textRemoved()));
        break;
    }
    case QAccessible::TextSelectionChanged: {
        const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        s_told.push_back(QStringLiteral("selection %1-%2")
                             .arg(selection->selectionStart())
                             .arg(selection->selectionEnd()));
        break;
    }
    default:
        break;
    }
}

// While a screen reader listens, new lines, lines dropped at the cap, a repeated line counted in place,
// clearing and the user's selection are each told with their character offsets.
TEST_F(TLogMemoTest, AssistiveTechnologyIsToldOfNewAndDroppedLinesAndTheSelection)
{
    s_told.clear();
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&RecordTextEvent);
    platform->setActive(true); // as when a screen reader starts listening
    const auto restore = qScopeGuard([platform, previous] {
        platform->setActive(false);
        QAccessible::installUpdateHandler(previous);
    });
    auto* memo = qobject_cast<TLogMemo*>(m_memo);
    ASSERT_NE(memo, nullptr);
    memo->SetMaximumLineCount(3);

    m_log->AddLine(QStringLiteral("ab"));
    m_log->AddLine(QStringLiteral("cd"));
    m_log->AddLine(QStringLiteral("cd")); // the repeat: the line is counted in place
    m_log->AddLine(QStringLiteral("ef"));
    m_log->AddLine(QStringLiteral("gh")); // a fourth line: the first goes
    QCoreApplication::processEvents();
    const QStringList lines = m_log->Lines();
    ASSERT_EQ(lines.size(), 3);
    const QString counted = lines.at(0);
    ASSERT_NE(counted, QStringLiteral("cd")) << "the repeat rule no longer counts in place";
    EXPECT_EQ(s_told, (std::vector<QString>{QStringLiteral("+0 ab"), QStringLiteral("+2 \ncd"),
                                            QStringLiteral("-2 \ncd"), QStringLiteral("+2 \n") + counted,
                                            QStringLiteral("+%1 \nef").arg(3 + counted.size()),
                                            QStringLiteral("+%1 \ngh").arg(6 + counted.size()),
                                            QStringLiteral("-0 ab\n")}));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(m_memo)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), lines.join(QLatin1Char('\n')));

    s_told.clear();
    QTest::keyClick(m_memo, Qt::Key_A, Qt::ControlModifier);
    memo->Clear();
    EXPECT_EQ(s_told, (std::vector<QString>{
                          QStringLiteral("selection 0-%1").arg(lines.join(QLatin1Char('\n')).size()),
                          QStringLiteral("-0 ") + lines.join(QLatin1Char('\n'))}));
    EXPECT_EQ(text->characterCount(), 0);
}
} // namespace
