// The update component: reads the application's signed update-information file from the update server,
// decides which installed files are out of date, downloads them into a temporary folder, verifies size,
// SHA-256 and the information file's Ed25519 signature, and installs them through UpdateInstaller. The
// owner reacts to its events through the hooks. GUI thread; downloads run a local event loop.
#pragma once

#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include "services/UpdateDownload.h"
#include "services/UpdateInformation.h"

class TWebUpdate : public QObject
{
    Q_OBJECT

public:
    enum class CheckResult
    {
        NewVersion,
        NoNewVersion,
        Unreachable, // the information file could not be fetched: no new version as far as anyone knows
        Failed       // an answer that cannot be trusted or used; error says why
    };

    explicit TWebUpdate(QObject* parent = nullptr);

    QUrl URL;              // the update-information file
    QUrl WhatsNewURL;      // the published what's-new text of the user's language (empty: none)
    QByteArray PublicKey;  // the trusted key (32 bytes); empty: nothing is trusted
    QString ProgramFolder; // where the files are installed
    QString AppName;       // the application's executable, relative to ProgramFolder
    QString RecordFile;    // INI file that remembers the installed version and archives
    QString BaseVersion;   // the version installed before any update (empty: unknown)
    /// Paths relative to ProgramFolder that no update installs at or below, links resolved (the
    /// updater's own files); an archive's file there refuses the update.
    QStringList ProtectedTargets;
    int TimeoutMs = UpdateDownload::kDefaultTimeoutMs;   // longest time without data
    int DeadlineMs = UpdateDownload::kDefaultDeadlineMs; // longest download (larger files get more)
    /// Polled during every download; true stops it (the check or update then fails as cancelled).
    std::function<bool()> CancelRequested;

    /// The targets of the files to be installed; false stops the update before any download.
    std::function<bool(const QStringList&)> OnGetFileList;
    /// Before each download (index, file name); false stops the update, error set by the hook.
    std::function<bool(int, const QString&, QString*)> OnBeforeFileDownload;
    std::function<void()> OnSuccess;
    /// When an update that OnGetFileList let go on fails or is cancelled (nothing was installed).
    std::function<void()> OnFailure;
    std::function<void(const QString&)> OnStatus;
    /// (file index, bytes received, bytes of the file); false cancels.
    std::function<bool(int, qint64, qint64)> OnProgress;

    /// Fetches and verifies the update information and compares it with the installed files.
    CheckResult Check(QString* error);
    /// After a check that found a new version: what it offers.
    const UpdateInformation::Information& Information() const { return m_info; }
    const QList<UpdateInformation::FileEntry>& PendingFiles() const { return m_pending; }
    /// After a check that found a new version: the published what's-new text; empty when there is none
    /// or it could not be fetched.
    QString WhatsNew() const { return m_whatsNew; }

    /// Installs the pending files of the last check. False with the reason when anything fails; the
    /// installed files are then unchanged. A stop by OnGetFileList also returns false, error empty.
    [[nodiscard]] bool Update(QString* error);
    /// True while Update replaces files: from then on it cannot be cancelled.
    bool Replacing() const { return m_replacing; }
    /// True when the last Check or Update stopped because CancelRequested said so.
    bool Cancelled() const { return m_cancelled; }

    /// Starts the application again from the program folder.
    [[nodiscard]] bool Restart() const;

    /// True when target, links resolved, is at or below one of ProtectedTargets.
    bool IsProtected(const QString& target) const;
    /// The section of RecordFile that holds what is installed for AppName.
    QString InstalledSection() const;

private:
    QUrl FileUrl(const QString& name) const;
    UpdateDownload::Result Fetch(const QUrl& url, qint64 maxBytes, int deadlineMs,
                                 const UpdateDownload::Progress& progress = {});
    void Status(const QString& text) const;

    UpdateInformation::Information m_info;
    QList<UpdateInformation::FileEntry> m_pending;
    QString m_whatsNew;
    bool m_replacing = false;
    bool m_cancelled = false;
};
