// The main window. For now: the log window and the receiver of paths handed over by a later start.
// Lives on the main thread; Log may be called from any thread.
#pragma once

#include <QtWidgets/QMainWindow>

class TFExternalModules;
class TFormLog;

class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    /// What a handed-over path names, by its extension.
    enum class HandedOverFile
    {
        None,
        Configuration, ///< ".orvc"
        Favorite,      ///< ".orvf"
    };
    Q_ENUM(HandedOverFile)

    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    /// Shows text as a line of the log window (folding repeats); dropped while the log window does not
    /// exist yet. Safe from any thread: other threads' lines are queued to the main thread.
    void Log(const QString& text);

    /// Receiver of the single-instance hand-over: logs the text and, for an existing configuration or
    /// favourite file, asks for it to be opened.
    void HandOverReceived(const QByteArray& text);

    /// The kind of an existing file by its extension (any letter case); None for anything else.
    static HandedOverFile ClassifyHandedOverPath(const QString& path);

    /// Shows the log window (once it exists).
    void ShowLog();

    /// The log window, once the main window has been shown; else null.
    TFormLog* FormLog() const { return m_formLog; }

    /// The expansion-modules window with the current rack, once the main window has been shown.
    TFExternalModules* FormExternalModules() const { return m_formExternalModules; }

signals:
    /// A handed-over configuration or favourite file to open (the screens that open them connect here).
    void OpenFileRequested(const QString& path, TFormMain::HandedOverFile kind);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    TFormLog* m_formLog = nullptr;
    TFExternalModules* m_formExternalModules = nullptr;
    bool m_shown = false;
};

/// The application's main form, set while it exists (other units reach the main window through it).
extern TFormMain* FormMain;
