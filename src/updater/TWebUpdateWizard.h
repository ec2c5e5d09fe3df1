// The update wizard: checks the server, shows what an update brings, downloads and installs it with
// its verification, and offers the restart. Drives a TWebUpdate it does not own. GUI thread, modal.
#pragma once

#include <QtWidgets/QWizard>

#include "updater/UpdaterTexts.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class TWebUpdate;

class TWebUpdateWizard : public QWizard
{
public:
    enum PageId
    {
        WelcomePage,
        WhatsNewPage,
        InstallPage,
        FinishPage
    };

    TWebUpdateWizard(TWebUpdate* update, const WizardTexts& texts, const QString& appName,
                     const QString& caption, QWidget* parent = nullptr);

    /// True when the wizard ended with the restart button.
    bool RestartChosen() const { return m_restart; }
    /// The last reason shown to the user (check or installation failure); empty when none.
    QString LastMessage() const { return m_lastMessage; }
    bool Installed() const { return m_installed; }
    const WizardTexts& Texts() const { return m_texts; }
    /// Shows text as the install page's status (the owner's waits during the install).
    void ShowInstallStatus(const QString& text);

    bool validateCurrentPage() override;
    void initializePage(int id) override;
    void accept() override;
    /// Cancel, Escape and closing: while the check or the downloads run they cancel them and the wizard
    /// closes once they have stopped (nothing installed); while files are replaced they are refused.
    void reject() override;
    /// Closes the wizard whatever runs (the owner ends the update).
    void Close() { QWizard::reject(); }

private:
    void RunInstall();

    TWebUpdate* m_update;
    WizardTexts m_texts;
    QString m_appName;
    QLabel* lblWelcome = nullptr;
    QLabel* lblCheckStatus = nullptr;
    QLabel* lblWhatsNew = nullptr;
    QPlainTextEdit* memWhatsNew = nullptr; // the published what's-new text
    QLabel* lblFiles = nullptr;
    QListWidget* lstFiles = nullptr;
    QLabel* lblInstallStatus = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblFinish = nullptr;
    class TInstallPage* m_installPage = nullptr;
    bool m_restart = false;
    bool m_installed = false;
    bool m_installing = false;
    bool m_checking = false;
    bool m_cancelRequested = false; // polled by the downloads
    bool m_closeRequested = false;  // close once the running operation has stopped
    QString m_lastMessage;
};
