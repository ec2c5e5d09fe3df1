/*
 * Asks the update server whether a newer version exists, and fetches the release notes and the
 * address of the setup program. Everything starts from a Settings value read from the ini file; an
 * empty server ends each operation before any download. The version check goes step by step
 * through download, signature, origin, parsing and comparison, and the first step that fails ends
 * it as NotConnected with a reason.
 */
#include "services/CUpdateCheck.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTextStream>

#include "services/IniFile.h"
#include "services/UpdateDownload.h"
#include "services/UpdateFailureTexts.h"
#include "services/UpdateInformation.h"

namespace CUpdateCheck {
namespace {
constexpr qint64 kMaxWhatsNewBytes = 1024 * 1024;

// Carries the caller's time limits and cancel check into each download; maxBytes is chosen per
// file.
UpdateDownload::Result Fetch(const Settings& settings, const QUrl& url, qint64 maxBytes)
{
    UpdateDownload::Limits limits;
    limits.timeoutMs = settings.timeoutMs;
    limits.deadlineMs = settings.deadlineMs;
    limits.cancelRequested = settings.cancelRequested;
    return UpdateDownload::Fetch(url, maxBytes, limits);
}

// Lets callers pass null when they do not want the reason.
void SetReason(QString* reason, const QString& text)
{
    if (reason != nullptr) {
        *reason = text;
    }
}
} // namespace

Settings LoadSettings()
{
    return LoadSettings(QCoreApplication::applicationDirPath() + QStringLiteral("/orvalis-settings.ini"));
}

Settings LoadSettings(const QString& settingsFile)
{
    const IniFile file(settingsFile);
    Settings settings;
    // The server must end in a slash because paths are appended as plain text: "base" becomes
    // "base/", then "base/003/HasUpdate.INF". An empty value stays empty, as that is how the other
    // functions recognise a server that is not set.
    settings.server = file.ReadString(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), {}).trimmed();
    if (!settings.server.isEmpty() && !settings.server.endsWith(QLatin1Char('/'))) {
        settings.server += QLatin1Char('/');
    }
    // An empty key makes CheckForNewVersion stop before it downloads anything. Settings not read
    // here, such as the time limits, keep their defaults.
    settings.publicKey = UpdateInformation::PublicKeyFromHex(
        file.ReadString(QStringLiteral("UPDATE"), QStringLiteral("PUBLICKEY"), {}));
    return settings;
}

Result CheckForNewVersion(const Settings& settings, const QString& installedVersion, QString* reason)
{
    if (settings.server.isEmpty()) {
        SetReason(reason, UpdateFailureTexts::Text(UpdateFailureTexts::kTextServerNotSet));
        return Result::NotConnected;
    }
    if (settings.publicKey.isEmpty()) {
        SetReason(reason, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNoTrustedKey));
        return Result::NotConnected;
    }
    const QUrl url(settings.server + QStringLiteral("003/HasUpdate.INF"));
    const UpdateDownload::Result information = Fetch(settings, url, UpdateInformation::kMaxInformationBytes);
    if (!information.ok) {
        SetReason(reason, information.error);
        return Result::NotConnected;
    }
    // The signature lies beside the information file under the same name plus ".sig", and covers
    // the bytes exactly as downloaded. It is checked before the content is parsed, so keep this
    // order. A failed signature download gives the same reason as a signature that does not match.
    const UpdateDownload::Result signature =
        Fetch(settings, QUrl(url.toString() + QStringLiteral(".sig")), 1024);
    if (!signature.ok ||
        !UpdateInformation::VerifySignature(information.data, signature.data, settings.publicKey)) {
        SetReason(reason, UpdateFailureTexts::Text(UpdateFailureTexts::kTextNotSigned));
        return Result::NotConnected;
    }
    if (!UpdateInformation::CheckOrigin(information.data, settings.application,
                                        UpdateInformation::Role::Check, reason)) {
        return Result::NotConnected;
    }
    UpdateInformation::Information info;
    QString error;
    if (!UpdateInformation::Parse(information.data, settings.application, UpdateInformation::Role::Check,
                                  &info, &error)) {
        SetReason(reason, error);
        return Result::NotConnected;
    }
    // Only a strictly higher version counts as new; an equal or older one on the server gives
    // NoNewVersion.
    return UpdateInformation::CompareVersions(info.version, installedVersion) > 0 ? Result::NewVersion
                                                                                  : Result::NoNewVersion;
}

QString WhatsNewPath(int language)
{
    // Indexed by the program's language number, so the order must stay 0 Portuguese, 1 English, 2
    // Spanish, 3 French.
    static const char* const kSuffixes[] = {"PT", "EN", "ES", "FR"};
    if (language < 0 || language > 3) {
        return {};
    }
    return QStringLiteral("003/Whatsnew%1.txt").arg(QLatin1String(kSuffixes[language]));
}

// Example with a limit of 10: "hello world foo" has 15 characters, the last blank within the first
// 10 is at index 5, so the pieces are "hello " and "world foo". An empty line gives one empty
// piece and so stays a line.
QStringList BreakLongLine(const QString& line)
{
    QStringList pieces;
    qsizetype start = 0;
    while (line.size() - start > kMaxWhatsNewLineChars) {
        // The blank stays at the end of its piece, so that the pieces joined are the line.
        const qsizetype blank = line.lastIndexOf(QLatin1Char(' '), start + kMaxWhatsNewLineChars - 1);
        // The backward search may run past start into an earlier piece or find nothing; the line
        // is then cut hard at the limit. Either way end lies beyond start, so the loop moves on.
        const qsizetype end = blank >= start ? blank + 1 : start + kMaxWhatsNewLineChars;
        pieces.append(line.mid(start, end - start));
        start = end;
    }
    pieces.append(line.mid(start));
    return pieces;
}

QStringList LoadWhatsNew(const Settings& settings, int language)
{
    // The list starts with this line, and it is all the caller gets when there is no server, no
    // such language or no download. A failure of the temporary file or of reading it gives an
    // empty list instead.
    QStringList lines{QStringLiteral("\n")};
    const QString path = WhatsNewPath(language);
    if (settings.server.isEmpty() || path.isEmpty()) {
        return lines;
    }
    const UpdateDownload::Result download = Fetch(settings, QUrl(settings.server + path), kMaxWhatsNewBytes);
    if (!download.ok) {
        return lines;
    }
    // Through a private temporary file (removed with it), as the text is read line by line.
    QTemporaryFile file;
    // Back to the start, as the stream reads from the file's current position.
    if (!file.open() || file.write(download.data) != download.data.size() || !file.seek(0)) {
        return {};
    }
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Latin1); // the server's texts are 8-bit
    QString line;
    while (stream.readLineInto(&line)) {
        lines.append(BreakLongLine(line));
    }
    if (stream.status() != QTextStream::Ok) {
        return {};
    }
    return lines;
}

QUrl SetupDownloadUrl(const Settings& settings)
{
    if (settings.server.isEmpty()) {
        return {};
    }
    return QUrl(settings.server + QStringLiteral("003/orvalissetup.exe"));
}

} // namespace CUpdateCheck
