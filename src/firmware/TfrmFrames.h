// The frame log of the firmware-update library: every frame sent and received, kept in memory while
// the log exists, shown in a small window when the host process has a QApplication, saved to
// "Frames.txt" below the user's data folder when the library ends. One log at most, reached through
// Current(); the transports log through LogFrame. Lines may be added from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QPlainTextEdit;
class QToolButton;

/// The window that shows the log's lines.
class TfrmFramesWindow : public QWidget
{
    Q_OBJECT
public:
    TfrmFramesWindow();
    void AppendLines(const QStringList& lines);

    QPlainTextEdit* memFrames = nullptr;
    QWidget* pnlFrames = nullptr;
    QToolButton* spbFrames = nullptr;
};

class TfrmFrames
{
public:
    static constexpr int kDirectionReceived = 0;
    static constexpr int kDirectionSent = 1;

    /// Reads "Show" and "Save" from the settings file; the window is made when `show` is true and a
    /// QApplication runs on this thread.
    explicit TfrmFrames(const QString& folderName);
    ~TfrmFrames();
    TfrmFrames(const TfrmFrames&) = delete;
    TfrmFrames& operator=(const TfrmFrames&) = delete;

    /// "Tx: (t ms)" or "Rx: (t ms)", then the bytes as "%02X ", 16 to a line, or "Sem resposta." for none.
    void LogFrame(const QByteArray& bytes, int direction);
    /// Writes the lines to <user data>/<folder name>/Frames.txt when the save flag is set. False when the
    /// folder name is not one plain folder name or the file cannot be written.
    bool SaveLog() const;

    void SetPaused(bool paused);
    bool IsPaused() const;
    QStringList Lines() const;
    bool ShowFlag() const { return m_show; }
    bool SaveFlag() const { return m_save; }
    TfrmFramesWindow* Window() const { return m_window.data(); }

    /// <user data>/Orvalis/BremitDll.ini, section "FRAMES".
    static QString SettingsFileName();
    /// The file SaveLog writes; empty for a folder name that is not one plain folder name.
    static QString LogFileName(const QString& folderName);

    /// The log the transports write to; null when none.
    static TfrmFrames* Current();
    /// Makes `log` current (null: none) and returns the one that was.
    static TfrmFrames* SetCurrent(TfrmFrames* log);
    /// LogFrame on the current log, if any.
    static void Log(const QByteArray& bytes, int direction);

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    bool m_paused = false;
    bool m_show = false;
    bool m_save = true;
    QString m_folderName;
    QPointer<TfrmFramesWindow> m_window;
};
