// The open-file screen: a configuration file chosen through the file dialog, typed, or taken from the
// ten files opened last, opened through the main window. Lives in the pop-up host; main thread.
#pragma once

#include <functional>

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFormMain;

class TFrameOpenConfig : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTypedLengthLimit = 25;

    /// Reads the recent-files list (writing ten empty entries on first use) and fills the screen.
    explicit TFrameOpenConfig(QWidget* owner, const QString& recentListFile = QString());

    void SetMainForm(TFormMain* main);
    void SetCaptions();

    /// What opens a file: true when it was opened. Set by SetMainForm; tests set their own.
    using FileOpener = std::function<bool(const QString& path)>;
    void SetFileOpener(FileOpener opener) { m_opener = std::move(opener); }
    /// What the file dialog returns (empty when cancelled); tests set their own.
    using FileChooser = std::function<QString(QWidget* parent)>;
    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    /// What ends the screen (close the host); tests set their own.
    void SetCloser(std::function<void(bool cancelled)> closer) { m_closer = std::move(closer); }

    void btnOpenFileClick();
    void btnCleanClick();
    void btnOpenClick();
    void lstRecentFilesClick();
    void lstRecentFilesDblClick();
    void btnCancelClick();

    QStringList recentPaths;
    bool opening = false;

    QFrame* pnlScreen = nullptr;
    QFrame* pnlTitle = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblFile = nullptr;
    QLineEdit* edtFile = nullptr;
    QPushButton* btnOpenFile = nullptr;
    QGroupBox* pnlRecentFiles = nullptr;
    QListWidget* lstRecentFiles = nullptr;
    QPushButton* btnClean = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void SetCleanFace(bool hasEntries);
    void ShowNotice(const QString& text);
    void FillRecentList();
    /// The full path of the selected recent entry while the edit box still shows it; else empty.
    QString SelectedRecentPath() const;
    void edtFileEdited(const QString& text);

    QString m_listFile;
    QString m_lastText;
    TFormMain* mainForm = nullptr;
    FileOpener m_opener;
    FileChooser m_chooser;
    std::function<void(bool cancelled)> m_closer;
};
