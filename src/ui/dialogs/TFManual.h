// The manual chooser: which manuals (the program's, the device's) to open, and the one place where a
// manual link is opened. Main thread.
#pragma once

#include <functional>

#include <QtWidgets/QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QUrl;

class TFManual : public QDialog
{
    Q_OBJECT

public:
    explicit TFManual(QWidget* owner);

    bool programManual = true;
    bool deviceManual = true;

    /// Opens a manual link: a web address (http, https) or a file inside the manual folder beside the
    /// program (a relative name is taken inside it). Anything else is refused with a log line. Returns
    /// whether the link was handed to the system; when it was not, failure (if given) receives the
    /// reason in the user's language: a refused link, or no program that could be started for it.
    static bool OpenManual(const QString& link, QString* failure = nullptr);
    /// The folder the manual files must lie in; tests point it elsewhere (empty: beside the program).
    static void SetManualFolder(const QString& folder);
    static QString ManualFolder();
    /// What opens an accepted link; tests record it. Empty: the desktop's handler.
    using UrlOpener = std::function<bool(const QUrl& url)>;
    static void SetUrlOpener(UrlOpener opener);

private:
    void cbClick();
    void btnDownloadClick();
    void btnCancelClick();

    QLabel* lbMessage = nullptr;
    QCheckBox* cbOrvalisManual = nullptr;
    QCheckBox* cbDeviceManual = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDownload = nullptr;
};
