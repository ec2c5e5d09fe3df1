// The log window: one line per event; a line equal to the one before is folded into a repeat count.
// Main thread only; owned by the main window.
#pragma once

#include <QtWidgets/QWidget>

class QPlainTextEdit;

class TFormLog : public QWidget
{
    Q_OBJECT

public:
    explicit TFormLog(QWidget* parent = nullptr);

    /// Appends text as a new line, or, when it equals the text handed in just before, replaces the
    /// last line by the text, a blank and the repeat count (1, 2, ...).
    void AddLine(const QString& text);

    /// The lines as shown, first to last.
    QStringList Lines() const;

private:
    QPlainTextEdit* memoLog = nullptr;
    QString m_lastText;
    int m_repeatCount = 0;
};
