/*
 * Decides from a signed file list which installed files are out of date, then fetches them and
 * installs them as one batch. Check fills m_info, m_pending and m_whatsNew; Update works from that
 * m_pending, so a Check that found a new version has to come first, and a finished install empties
 * the list. Both download through Fetch, which passes on the limits and CancelRequested and notes
 * whether the transfer was cancelled. Update downloads and verifies everything in a staging folder
 * before it replaces the first file, so a bad download costs nothing but the attempt. Reasons for
 * a failure travel in *error, which may be null.
 */
#include "updater/TWebUpdate.h"

#include <algorithm>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include "services/CUpdateCheck.h"
#include "services/FileWriter.h"
#include "services/IniFile.h"
#include "services/UpdateFailureTexts.h"
#include "updater/UpdateInstaller.h"

namespace {
Q_LOGGING_CATEGORY(lcWebUpdate, "orvalis.updater.webupdate", QtInfoMsg)

// One section per application ("INSTALLED:orvalis"): what is installed for one application says nothing
// about another. The version sits beside the archives' digests, which are keyed by their names on the
// server; the publishing tool puts every file below "files/", so no archive takes this key.
constexpr char kInstalledSection[] = "INSTALLED:";
constexpr char kInstalledVersionKey[] = "VERSION";
// 1,048,576 bytes, passed to Fetch as the limit for the what's-new text. A fetch that fails leaves
// the text empty and does not fail the check.
constexpr qint64 kMaxWhatsNewBytes = 1024 * 1024;

// Returns false in every case, so a bool method can set its reason and leave in one statement.
// Check uses it for the text alone and returns its own CheckResult.
bool Fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Raw SHA-256 (32 bytes), read through the device so that a large file is not loaded whole. A file
// that cannot be opened gives an empty array, which equals no 32-byte digest; that is how Check
// counts a missing file as out of date.
QByteArray FileDigest(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}
} // namespace

TWebUpdate::TWebUpdate(QObject* parent)
    : QObject(parent)
{
}

void TWebUpdate::Status(const QString& text) const
{
    qCDebug(lcWebUpdate) << text;
    if (OnStatus) {
        OnStatus(text);
    }
}

// Encodes each part between slashes by itself: the slashes stay separators, while a space, '#' or
// '?' becomes part of the name instead of starting a fragment or query. With the information file
// at /app/info, the name "files/a b#1.zip" becomes /app/files/a%20b%231.zip.
QUrl TWebUpdate::FileUrl(const QString& name) const
{
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(part)));
    }
    return URL.resolved(QUrl(parts.join(QLatin1Char('/')), QUrl::StrictMode));
}

UpdateDownload::Result TWebUpdate::Fetch(const QUrl& url, qint64 maxBytes, int deadlineMs,
                                         const UpdateDownload::Progress& progress)
{
    UpdateDownload::Limits limits;
    limits.timeoutMs = TimeoutMs;
    limits.deadlineMs = deadlineMs;
    limits.progress = progress;
    limits.cancelRequested = CancelRequested;
    UpdateDownload::Result result = UpdateDownload::Fetch(url, maxBytes, limits);
    // Overwritten by each download, so Cancelled() speaks of the latest one. Check and Update also
    // reset it at their start, for the ways out that download nothing.
    m_cancelled = result.cancelled;
    return result;
}

TWebUpdate::CheckResult TWebUpdate::Check(QString* error)
{
    // Dropped before anything can fail, so a check that stops at the download or the signature
    // leaves no pending files of an earlier one for Update to install.
    m_info = {};
    m_pending.clear();
    m_whatsNew.clear();
    m_cancelled = false;
    if (!URL.isValid() || URL.isEmpty()) {
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextServerNotSet));
        return CheckResult::Failed;
    }
    // Tested before any download: with the default empty key nothing fetched could be verified.
    if (PublicKey.size() != UpdateInformation::kPublicKeyBytes) {
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNoTrustedKey));
        return CheckResult::Failed;
    }
    Status(QStringLiteral("Fetching %1").arg(URL.toString()));
    // One deadline for the information and its signature: the updater's window waits for both.
    QElapsedTimer elapsed;
    elapsed.start();
    const UpdateDownload::Result information =
        Fetch(URL, UpdateInformation::kMaxInformationBytes, DeadlineMs);
    // A cancelled fetch also ends here as Unreachable. A signature that cannot be fetched is
    // Failed instead, because by then there is an answer, only not one to rely on.
    if (!information.ok) {
        Fail(error, information.error);
        return CheckResult::Unreachable;
    }
    // Gets what the first download left: with a DeadlineMs of 15000 and 4000 ms used, 11000 ms.
    // The lower bound of 1 keeps the limit positive when the time is already used up.
    const UpdateDownload::Result signature =
        Fetch(QUrl(URL.toString() + QStringLiteral(".sig")), 1024,
              static_cast<int>(std::max<qint64>(DeadlineMs - elapsed.elapsed(), 1)));
    if (!signature.ok) {
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNotSigned));
        return CheckResult::Failed;
    }
    // Covers the bytes exactly as received and comes before CheckOrigin and Parse, so neither of
    // them works on unsigned content.
    if (!UpdateInformation::VerifySignature(information.data, signature.data, PublicKey)) {
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNotSigned));
        return CheckResult::Failed;
    }
    // Signed by the trusted key is not enough: one key signs every application's files and both roles.
    if (!UpdateInformation::CheckOrigin(information.data, AppName, UpdateInformation::Role::Update, error)) {
        return CheckResult::Failed;
    }
    // A local until all tests have passed; m_info takes it over only then, so Information() stays
    // empty after a failed check.
    UpdateInformation::Information info;
    QString parseError;
    if (!UpdateInformation::Parse(information.data, AppName, UpdateInformation::Role::Update, &info,
                                  &parseError)) {
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextUnreadableInformation).arg(parseError));
        return CheckResult::Failed;
    }

    const IniFile record(RecordFile);
    const QString section = InstalledSection();
    QSet<QString> targets;  // as written, for the archives, whose files are known only once unpacked
    QSet<QString> resolved; // the files' real paths: a folder link inside the program folder gives a
                            // second name to the same file
    for (const UpdateInformation::FileEntry& entry : info.files) {
        if (targets.contains(entry.target)) {
            Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNamedTwice).arg(entry.target));
            return CheckResult::Failed;
        }
        targets.insert(entry.target);
        if (entry.archive) {
            // What an archive unpacks to cannot be compared here, so the digest recorded at its
            // last install stands for it. Without a record the text is empty and the archive is
            // pending. Changes made to its unpacked files afterwards do not bring it back.
            if (record.ReadString(section, entry.name, {}).toLatin1() != entry.sha256.toHex()) {
                m_pending.append(entry);
            }
            continue;
        }
        QString installed;
        if (!UpdateInstaller::ResolveTarget(ProgramFolder, entry.target, &installed, error)) {
            return CheckResult::Failed;
        }
        if (resolved.contains(installed)) {
            Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNamedTwice).arg(entry.target));
            return CheckResult::Failed;
        }
        resolved.insert(installed);
        if (FileDigest(installed) != entry.sha256) {
            m_pending.append(entry);
        }
    }
    // A validly signed older release (a replayed one, with whatever faults it had) is not installed.
    QString installedVersion = record.ReadString(section, QLatin1String(kInstalledVersionKey), {});
    // The higher of the two versions counts. Recorded 1.2 with a BaseVersion of 1.4 gives 1.4;
    // recorded 1.5 stays 1.5. If both are empty the installed version is unknown and the
    // comparison below is skipped.
    if (installedVersion.isEmpty() ||
        (!BaseVersion.isEmpty() && UpdateInformation::CompareVersions(BaseVersion, installedVersion) > 0)) {
        installedVersion = BaseVersion;
    }
    // Only a lower version with files to install is refused. An equal version passes, which lets
    // damaged or missing files be restored, and an older one whose files all match ends as
    // NoNewVersion. The pending list is emptied so that a later Update finds nothing to install.
    if (!m_pending.isEmpty() && !installedVersion.isEmpty() &&
        UpdateInformation::CompareVersions(info.version, installedVersion) < 0) {
        m_pending.clear();
        Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextOlderVersion)
                        .arg(info.version, installedVersion));
        return CheckResult::Failed;
    }
    m_info = info;
    if (m_pending.isEmpty()) {
        return CheckResult::NoNewVersion;
    }
    // What the wizard shows of the new version; without it the update goes on.
    if (WhatsNewURL.isValid() && !WhatsNewURL.isEmpty()) {
        // Has a full DeadlineMs of its own, apart from the one shared by the information and its
        // signature.
        const UpdateDownload::Result whatsNew = Fetch(WhatsNewURL, kMaxWhatsNewBytes, DeadlineMs);
        if (whatsNew.ok) {
            QStringList lines;
            for (const QString& line : QString::fromLatin1(whatsNew.data).split(QLatin1Char('\n'))) {
                lines.append(CUpdateCheck::BreakLongLine(line));
            }
            m_whatsNew = lines.join(QLatin1Char('\n')).trimmed(); // the server's texts are 8-bit
        }
    }
    return CheckResult::NewVersion;
}

bool TWebUpdate::Update(QString* error)
{
    if (error != nullptr) {
        error->clear();
    }
    m_cancelled = false;
    QStringList targets;
    for (const UpdateInformation::FileEntry& entry : m_pending) {
        targets.append(entry.target);
    }
    if (targets.isEmpty()) {
        return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNothingToInstall));
    }
    // Asked before the failure guard below exists: a stop here does not call OnFailure, and error
    // stays empty, which tells the caller that this was a decision and not a fault.
    if (OnGetFileList && !OnGetFileList(targets)) {
        return false;
    }
    bool installed = false;
    // Covers each return from here on. Being declared before the lock and the staging guard, it is
    // destroyed after them, so OnFailure runs when the staging folder has been removed and the
    // lock object is gone.
    const auto failed = qScopeGuard([&] {
        if (!installed && OnFailure) {
            OnFailure();
        }
    });
    // An earlier install that was killed is finished or undone before this one starts.
    if (!UpdateInstaller::Recover(ProgramFolder, error)) {
        return false;
    }
    const UpdateInstaller::InstallLock lock(ProgramFolder);
    if (!lock.Locked()) {
        return Fail(error,
                    UpdateFailureTexts::Text(UpdateFailureTexts::kTextInstallRunning).arg(ProgramFolder));
    }
    const QString staging = UpdateInstaller::CreateStagingFolder(ProgramFolder, error);
    if (staging.isEmpty()) {
        return false;
    }
    // Runs after success as well as failure, and while the lock is still held.
    const auto removeStaging = qScopeGuard([&] { QDir(staging).removeRecursively(); });
    QList<UpdateInstaller::StagedFile> staged;
    for (int i = 0; i < m_pending.size(); ++i) {
        const UpdateInformation::FileEntry& entry = m_pending[i];
        if (OnBeforeFileDownload && !OnBeforeFileDownload(i, entry.name, error)) {
            return false;
        }
        Status(QStringLiteral("Downloading %1").arg(entry.name));
        // The signed size is both the download's limit and the total reported to OnProgress; the
        // total the transfer reports is ignored. Without a hook the lambda returns true, which
        // means go on.
        const UpdateDownload::Result download = Fetch(
            FileUrl(entry.name), entry.size, UpdateDownload::DeadlineFor(entry.size, DeadlineMs),
            [&](qint64 received, qint64) { return !OnProgress || OnProgress(i, received, entry.size); });
        if (!download.ok) {
            return Fail(error, download.error);
        }
        // The limit stops only what is too long; this catches what is too short, such as 4000
        // bytes for an entry of 5000.
        if (download.data.size() != entry.size) {
            return Fail(error,
                        UpdateFailureTexts::Text(UpdateFailureTexts::kTextFileDiffers).arg(entry.name));
        }
        if (QCryptographicHash::hash(download.data, QCryptographicHash::Sha256) != entry.sha256) {
            return Fail(error,
                        UpdateFailureTexts::Text(UpdateFailureTexts::kTextFileDiffers).arg(entry.name));
        }
        // Named by index, so slashes or equal names in the entries cannot lead outside the folder
        // or overwrite another download.
        const QString fileName = staging + QStringLiteral("/file-%1").arg(i);
        QString reason;
        if (!FileWriter::WriteFile(fileName, download.data, &reason)) {
            return Fail(error, UpdateFailureTexts::Text(UpdateFailureTexts::kTextCannotWrite).arg(fileName) +
                                   QLatin1Char(' ') + reason);
        }
        if (entry.archive) {
            const QString folder = staging + QStringLiteral("/archive-%1").arg(i);
            // Each archive gets its own folder, which keeps equal paths in two archives apart.
            // ExtractArchive adds its files to the same staged list as the plain ones.
            if (!QDir().mkdir(folder) ||
                !UpdateInstaller::ExtractArchive(fileName, entry.target, folder, &staged, error)) {
                return false;
            }
        } else {
            staged.append({fileName, entry.target});
        }
    }
    // An archive's files are known only now; those reaching the protected files refuse the update.
    for (const UpdateInstaller::StagedFile& file : staged) {
        // The whole list is tested before the first replacement, so one forbidden path leaves all
        // installed files as they were.
        if (IsProtected(file.target)) {
            return Fail(error,
                        UpdateFailureTexts::Text(UpdateFailureTexts::kTextForbiddenTarget).arg(file.target));
        }
    }
    m_replacing = true;
    const auto replaced = qScopeGuard([this] { m_replacing = false; });
    Status(QStringLiteral("Installing"));
    // Handed to Install together with the files instead of being written here. Only archives get a
    // digest, since Check compares plain files by their content.
    UpdateInstaller::Record record{RecordFile, InstalledSection(), {}};
    record.values.append({QLatin1String(kInstalledVersionKey), m_info.version});
    for (const UpdateInformation::FileEntry& entry : m_pending) {
        if (entry.archive) {
            record.values.append({entry.name, QString::fromLatin1(entry.sha256.toHex())});
        }
    }
    if (!UpdateInstaller::Install(ProgramFolder, staged, error, record)) {
        return false;
    }
    m_pending.clear();
    // Set before the hook so that the guard stays silent. OnSuccess still runs inside the guarded
    // part: Replacing() is true, and the lock and the staging folder exist until Update returns.
    installed = true;
    if (OnSuccess) {
        OnSuccess();
    }
    return true;
}

bool TWebUpdate::IsProtected(const QString& target) const
{
    return std::any_of(ProtectedTargets.begin(), ProtectedTargets.end(), [&](const QString& guarded) {
        return UpdateInstaller::IsAtOrBelow(ProgramFolder, target, guarded);
    });
}

QString TWebUpdate::InstalledSection() const { return QLatin1String(kInstalledSection) + AppName; }

// Starts a detached process that outlives the updater, without arguments and with ProgramFolder as
// its working folder. True means only that it was started.
bool TWebUpdate::Restart() const
{
    const QString program = ProgramFolder + QLatin1Char('/') + AppName;
    if (!QFileInfo(program).isExecutable()) {
        return false;
    }
    return QProcess::startDetached(program, {}, ProgramFolder);
}
