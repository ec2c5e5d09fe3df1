// The about dialog: the program's version, the device models of the catalogue, the start of the
// updater beside the program and the support action. Created hidden once by the main window and kept
// for the whole run. Main thread.
#pragma once

#include <functional>

#include <QtWidgets/QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

class TDialogAbout : public QDialog
{
public:
    explicit TDialogAbout(QWidget* owner);

    /// The program's version: major.minor.release.build, the build at least two digits ("2.1.5.02").
    static QString GetVersionText();
    /// The same for a version written with dots; missing parts count as 0.
    static QString FormatVersion(const QString& version);

    /// The updater's arguments: the program's file name (without ".exe"), the language code of the
    /// preference LANGUAGE (none for an unknown one) and "force".
    static QStringList UpdaterArguments(const QString& programFile, int language);

    /// Starts a program detached (program, arguments, working folder); tests replace it. An empty
    /// function restores QProcess::startDetached.
    using Starter = std::function<bool(const QString&, const QStringList&, const QString&)>;
    static void SetUpdaterStarter(Starter starter);

    /// What the owning window does when the dialog is closed (lift its busy overlay) and when the
    /// support button is pressed; the dialog knows no window class.
    std::function<void()> onHidden;
    std::function<void()> onSendKarvo;

    void FormShow();
    void btnSearchForUpdatesClick();
    void btnSendKarvoClick();
    /// The hover feedback of a bar button: white with orange text on an orange panel, or blue.
    void SetButtonHover(QToolButton* button, bool hover);

    QFrame* pnlScreen = nullptr;
    QLabel* pnlTitle = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupDevices = nullptr;
    QPlainTextEdit* MemoDevices = nullptr;
    QFrame* pnlButtons = nullptr;
    QFrame* pnlBtnSearchForUpdates = nullptr;
    QToolButton* btnSearchForUpdates = nullptr;
    QFrame* pnlBtnSendKarvo = nullptr;
    QToolButton* btnSendKarvo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitDeviceList(const QStringList& lines);
};
