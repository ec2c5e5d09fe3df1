// The updater's window: its start (command line, settings file, texts), the decision whether to open,
// the begin button that runs the update wizard, and the reactions to the update component's events.
// GUI thread. Every regular end goes through _CloseUpdater, which calls the environment's exit.
#pragma once

#include <functional>

#include <QtCore/QStringList>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include "services/UpdateDownload.h"
#include "updater/ProcessTerminator.h"
#include "updater/UpdaterTexts.h"

class QCheckBox;
class QPushButton;
class QUrl;
class TWebUpdate;
class TWebUpdateWizard;

class TUpdateForm : public QWidget
{
public:
    /// What the window needs of the world; tests replace the parts that end the process or ask the user.
    struct Environment
    {
        QString programFolder;                                 // the updater's own folder
        QString updaterName = QStringLiteral("karvo-updater"); // its executable, relative to that folder
        QString shippedApp;                                    // the application released with this updater
        QString shippedVersion; // and its version, the installed one until an update is recorded
        std::function<void(int)> exit;
        std::function<QMessageBox::StandardButton(const QString& text, const QString& caption,
                                                  QMessageBox::StandardButtons buttons)>
            message;
        std::function<bool(const QUrl&)> openUrl;
        /// Shows the wizard modally; returns true when the user chose the restart.
        std::function<bool(TWebUpdateWizard&)> runWizard;
        /// Starts the application again after a failed update ended it; unset: the update component's
        /// restart.
        std::function<bool()> startApplication;
        int downloadTimeoutMs = 15000;                               // longest time without data
        int downloadDeadlineMs = UpdateDownload::kDefaultDeadlineMs; // longest check; larger files get more
        /// How long the application may take to end: it finishes a running send first.
        int processWaitMs = ProcessTerminator::kDefaultWaitMs;
        ProcessTerminator::Clock clock; // of that wait; unset: the system's
    };
    static Environment DefaultEnvironment();

    explicit TUpdateForm(const QStringList& arguments, Environment environment = DefaultEnvironment(),
                         QWidget* parent = nullptr);
    ~TUpdateForm() override;

    /// True once the updater has ended (through _CloseUpdater or a start failure).
    bool Ended() const { return m_ended; }

    bool CheckForUpdates(bool force);
    void ButtonBeginOnClick();
    void ButtonCloseOnClick();
    int _RemoveReadOnlyProperties(const QString& folder);
    [[nodiscard]] bool _KillApplication();
    [[nodiscard]] bool UpdateOnGetFileList(const QStringList& files);
    [[nodiscard]] bool UpdateOnBeforeDownload(int index, const QString& name, QString* error);
    void UpdateOnSuccess();
    void UpdateOnFailure();
    void _CloseUpdater(int exitCode);

    QCheckBox* box_check_automatically = nullptr;
    QPushButton* button_begin = nullptr;
    QPushButton* button_close = nullptr;
    TWebUpdate* update = nullptr;

    QString IniPath() const { return _iniPath; }
    QString AppName() const { return _appName; }
    QString Language() const { return _language; }
    const UpdaterTexts& Texts() const { return _texts; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _SetFolders();
    void _SetLanguage();
    QMessageBox::StandardButton Message(const QString& text, const QString& caption,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    void EndWithoutStoring(const QString& text);
    /// Shows the window in the middle of its screen.
    void ShowCentred();
    /// Starts the application that a failed update ended, unless an instance still runs (one that is
    /// still ending would take the new one's start over and leave none running).
    void StartEndedApplication();

    Environment m_env;
    TWebUpdateWizard* m_wizard = nullptr; // while the wizard runs
    bool m_ended = false;
    QString _iniPath;
    QString _appName;
    QString _language;
    bool _killPending = false;
    bool m_applicationEnded = false; // instances were ended for the update now running
    bool m_startPending = false;     // a failed update ended it: started again once the wizard is closed
    UpdaterTexts _texts;
};
