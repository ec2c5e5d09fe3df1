// The log window: one line per event; a line equal to the one before is folded into a repeat count.
// The lines are written to a file in the user's log folder when the window is cleared or destroyed.
// The screen keeps the latest lines only; older ones wait in a file beside the saved logs (an hour of
// monitoring makes about 100 MB) until the next save.
// Owned by the main window; its widgets and repeat state belong to the main thread, and AddLine called
// from another thread is queued to it.
#pragma once

#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtWidgets/QWidget>

class FileWriter;
class QFrame;
class QLabel;
class QPushButton;
class QTemporaryFile;
class TLogMemo;

class TFormLog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinimumFontPoints = 6;
    static constexpr int kMaximumFontPoints = 48;
    /// Lines the window shows: a device monitored for hours logs hundreds of lines a second. The saved
    /// log still has every line since the last clearing.
    static constexpr int kShownLines = 10000;

    explicit TFormLog(QWidget* parent = nullptr);
    ~TFormLog() override;

    /// Appends text as a new line, or, when it equals the text handed in just before, replaces the
    /// last line by the text, a blank and the repeat count (1, 2, ...). Safe from any thread.
    void AddLine(const QString& text);

    /// Writes every line since the last clearing, those no longer shown included (CR LF between them,
    /// UTF-8 without byte-order mark), to fileName, replacing it; an empty name means the automatic
    /// name in the log folder. False, with the reason in error, when the file cannot be written.
    [[nodiscard]] bool SaveLog(const QString& fileName, QString* error = nullptr);
    /// The run's log file, written while the program closes, when the user can still be told that it
    /// cannot be written; the end of the run writes the same file again with the lines that came since.
    [[nodiscard]] bool SaveAtClosing(QString* error);

    /// The lines as shown, first to last (at most kShownLines).
    QStringList Lines() const;

    /// The caption of the title panel (the main window's log action sets it); the buttons' captions are
    /// taken again in the current language.
    void SetTitle(const QString& title);

    /// The memo's font size in points.
    int FontPoints() const;

    /// "yyyy-MM-dd_HH-mm-ss.log" of the given local time, whatever the locale.
    static QString AutomaticFileName(const QDateTime& when);
    /// The automatic name in the log folder; a name already taken gets "_2", "_3"… before ".log".
    static QString FreeAutomaticPath(const QDateTime& when);
    /// The log folder: <user data folder>/Log.
    static QString LogFolder();

signals:
    /// The hidden reload button was pressed (the main window reloads the descriptions).
    void ReloadDescriptorsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void btnClearMemoClick();
    void btnSaveLogClick();
    void ChangeFontSize(int step);
    void ReportSaveFailure(const QString& error);
    void KeepEarlierLine(const QByteArray& line);
    void MoveEarlierLinesToFile();
    bool WriteEarlierLines(FileWriter& writer, QString* reason);
    bool WriteShownLines(FileWriter& writer) const;
    void ForgetEarlierLines();

    QFrame* pnlScreen = nullptr;
    QFrame* pnlTitle = nullptr;
    QLabel* lblTitle = nullptr;
    TLogMemo* MemoLog = nullptr;
    QFrame* pnlBottom = nullptr;
    QPushButton* btnReloadDescriptors = nullptr;
    QPushButton* btnClearMemo = nullptr;
    QPushButton* btnSaveLog = nullptr;
    bool m_hasPrevious = false; // the very first line has no line before it, even when empty
    QString m_lastText;
    int m_repeatCount = 0;
    /// Lines gone from the screen since the last clearing, each ended by CR LF: the first
    /// m_earlierFileBytes bytes of the file (written and flushed), then those in memory, in their order.
    /// A write or flush that fails leaves its lines in memory; the file is tried again once as many
    /// lines more have come.
    std::unique_ptr<QTemporaryFile> m_earlierLines;
    qint64 m_earlierFileBytes = 0;
    bool m_earlierFileFailed = false; // it cannot be made, or what it holds cannot be known
    QByteArray m_earlierInMemory;
    qsizetype m_nextFileAttemptBytes = 0;
    QString m_closingPath; // the run's log file once SaveAtClosing chose it
};
