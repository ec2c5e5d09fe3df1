// The preferences screen: automatic saving of sent configurations and its folder, language, update
// check, default device password and the firmware-update modes. Edits the values held by
// CConfigurationController and writes default.ini on Apply. Hosted in the pop-up host; asks the main
// window for what only it can do through signals. Main thread.
#pragma once

#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QToolButton;
class TFormMain;

class TFramePreferences : public QWidget
{
    Q_OBJECT

public:
    explicit TFramePreferences(QWidget* owner);

    /// Empty when the frame is ready; else why it cannot be opened ("Cannot create <folder>
    /// directory."): the opener reports it and closes the host.
    QString FolderError() const { return m_folderError; }

    void SetOwnerScreen(TFormMain* main);
    /// Shows the "Telemetry Disabled" note (the opener decides).
    void ShowTelemetryDisabled(bool shown);

    /// The language identifier of the update check for a language index; empty for an unknown index.
    static QString WebUpdateLanguage(int languageIndex);

signals:
    /// Apply chose a language: the update check speaks it from now on.
    void WebUpdateLanguageChanged(const QString& language);
    /// Apply stored the preferences: the main window sets its captions in the chosen language.
    void TranslateCaptionsRequested();
    /// The update button: check for a new version now and always answer.
    void CheckForNewVersionRequested(bool reportNoUpdate);
    /// SavePreferences failed; the text says why. The values stay in memory for the next save.
    void SaveFailed(const QString& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnApplyClick();
    void btnCancelClick();
    void btnUpdateClick();
    void cbSaveFilesClick();
    void cbUpdateClick();
    void cbEnableFirmwareUpdateFastModeClick();
    void BrowseDirectory();

    QFrame* pnlTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QGroupBox* pnlConfiguration = nullptr;
    QButtonGroup* grpConfiguration = nullptr;
    QGroupBox* pnlFiles = nullptr;
    QCheckBox* cbSaveFiles = nullptr;
    QWidget* DirectoryEdit = nullptr;
    QLineEdit* edtDirectory = nullptr;
    QToolButton* btnBrowse = nullptr;
    QGroupBox* pnlLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QGroupBox* pnlUpdate = nullptr;
    QCheckBox* cbUpdate = nullptr;
    QPushButton* btnUpdate = nullptr;
    QGroupBox* pnlPassword = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QGroupBox* pnlFirmwareUpdate = nullptr;
    QCheckBox* cbEnableFirmwareUpdateFastMode = nullptr;
    QCheckBox* cbEnableFirmwareUpdateValidation = nullptr;
    QGroupBox* pnlFeedback = nullptr;
    QCheckBox* cbFeedback = nullptr;
    QLabel* lblTelemetry = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    TFormMain* m_main = nullptr;
    QString m_folderError;
};
