/*
 * Keeps a read-only text view in which AddLine either appends a text or rewrites the last line
 * with a count, comparing with the text as handed in before: "ready" three times leaves "ready 2".
 */
#include "ui/main/TFormLog.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

TFormLog::TFormLog(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    auto* layout = new QVBoxLayout(this);
    memoLog = new QPlainTextEdit(this);
    memoLog->setReadOnly(true);
    layout->addWidget(memoLog);
    resize(640, 400);
}

void TFormLog::AddLine(const QString& text)
{
    const bool repeat = !memoLog->document()->isEmpty() && text == m_lastText;
    if (!repeat) {
        m_lastText = text;
        m_repeatCount = 0;
        memoLog->appendPlainText(text);
        return;
    }
    ++m_repeatCount;
    QTextCursor cursor(memoLog->document()->lastBlock());
    // The cursor starts at the block's beginning, so keeping the anchor selects the old text with
    // its count and insertText replaces both.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text + QLatin1Char(' ') + QString::number(m_repeatCount));
}

QStringList TFormLog::Lines() const
{
    if (memoLog->document()->isEmpty()) {
        return {};
    }
    return memoLog->toPlainText().split(QLatin1Char('\n'));
}
