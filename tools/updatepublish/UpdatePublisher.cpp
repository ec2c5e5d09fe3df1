/*
 * Turns a folder of new files into a signed update on a server folder, and writes the what's-new
 * texts beside it. PublishFolder reads, hashes and describes the input in memory, has Sign cover
 * each formatted information text, and only then writes through WriteFile. The key must come from
 * GenerateKeyPair or match its format, since Sign answers a key of another length with an empty
 * array. Functions that can refuse return false with the reason in error. CheckWhatsNew can run
 * alone, so a caller can test the texts before publishing the folder.
 */
#include "UpdatePublisher.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <sodium.h>

#include "services/UpdateInformation.h"

namespace {
// Creates the missing parent folders and replaces an existing file. A short or failed write gives
// false; empty data succeeds, because 0 bytes written equals its size.
bool WriteFile(const QString& fileName, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
} // namespace

namespace UpdatePublisher {

void GenerateKeyPair(QByteArray* publicKey, QByteArray* secretKey)
{
    // sodium_init may be called repeatedly: it returns 1 once the library is ready, and only a
    // negative value means failure.
    if (sodium_init() < 0) {
        return;
    }
    publicKey->resize(crypto_sign_PUBLICKEYBYTES);
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey->data()),
                        reinterpret_cast<unsigned char*>(secretKey->data()));
}

QByteArray Sign(const QByteArray& data, const QByteArray& secretKey)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The empty result is the only failure signal, so callers must test for it before using the
    // signature.
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        return {};
    }
    // The length output is nullptr because a detached signature has the fixed size already
    // allocated above.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

bool PublishFolder(const QString& fromFolder, const QString& serverRoot, const QString& app,
                   const QString& version, const QByteArray& secretKey, QString* error)
{
    // Absolute, so that the listing's paths and the relative paths below agree for "new" as for "/tmp/new".
    const QDir from(QFileInfo(fromFolder).absoluteFilePath());
    if (!from.exists()) {
        *error = QStringLiteral("%1 does not exist").arg(fromFolder);
        return false;
    }
    UpdateInformation::Information info;
    info.version = version;
    // Without QDir::Hidden in the filter, hidden files are left out, as are symbolic links.
    QDirIterator it(from.absolutePath(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    QStringList relatives;
    while (it.hasNext()) {
        relatives.append(from.relativeFilePath(it.next()));
    }
    // The iterator promises no order; sorting makes the entries' order depend on the paths alone.
    relatives.sort();
    const QString appFolder = serverRoot + QLatin1Char('/') + app;
    // Every file is read and checked before anything is written: a refused input publishes nothing.
    QList<QByteArray> contents;
    for (const QString& relative : relatives) {
        QFile file(from.filePath(relative));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return false;
        }
        if (!UpdateInformation::IsSafeRelativePath(relative)) {
            *error = QStringLiteral("cannot publish %1").arg(relative);
            return false;
        }
        contents.append(file.readAll());
        UpdateInformation::FileEntry entry;
        // For "/tmp/new/bin/a.dat" the relative path is "bin/a.dat": it is served as
        // "files/bin/a.dat" below the application's folder, and its target stays "bin/a.dat".
        entry.name = QStringLiteral("files/") + relative;
        entry.size = contents.last().size();
        entry.sha256 = QCryptographicHash::hash(contents.last(), QCryptographicHash::Sha256);
        entry.target = relative;
        info.files.append(entry);
    }
    // The updater's information and the program's check file are signed each with its own role, so that
    // neither can be served in the other's place.
    info.application = app;
    const QByteArray text = UpdateInformation::Format(info);
    const QByteArray signature = Sign(text, secretKey);
    // The check information carries the application and version but no file entries.
    UpdateInformation::Information check;
    check.application = app;
    check.role = UpdateInformation::Role::Check;
    check.version = version;
    const QByteArray checkText = UpdateInformation::Format(check);
    const QByteArray checkSignature = Sign(checkText, secretKey);
    if (signature.isEmpty() || checkSignature.isEmpty()) {
        *error = QStringLiteral("the secret key is not valid");
        return false;
    }
    // Both lists grew together in the loop above, so index i pairs an entry with the very bytes
    // its size and hash were taken from. The source is not read again.
    for (qsizetype i = 0; i < info.files.size(); ++i) {
        if (!WriteFile(appFolder + QLatin1Char('/') + info.files[i].name, contents[i])) {
            *error = QStringLiteral("cannot publish %1").arg(info.files[i].target);
            return false;
        }
    }
    const QString informationFile = appFolder + QLatin1Char('/') + app + QStringLiteral(".INF");
    const QString checkFile = serverRoot + QStringLiteral("/003/HasUpdate.INF");
    // The signed byte arrays are written unchanged; formatting them again here could break the
    // match with their signatures. This comes after the files, so a failed file write leaves the
    // existing information in place.
    if (!WriteFile(informationFile, text) ||
        !WriteFile(informationFile + QStringLiteral(".sig"), signature) || !WriteFile(checkFile, checkText) ||
        !WriteFile(checkFile + QStringLiteral(".sig"), checkSignature)) {
        *error = QStringLiteral("cannot write the update information below %1").arg(serverRoot);
        return false;
    }
    return true;
}

bool CheckWhatsNew(const QString& language, const QString& text, QString* error)
{
    static const QStringList kLanguages{QStringLiteral("PT"), QStringLiteral("EN"), QStringLiteral("ES"),
                                        QStringLiteral("FR")};
    // Lower case is accepted: "pt" becomes "PT", the form PublishWhatsNew also puts in the file
    // name.
    const QString code = language.toUpper();
    if (!kLanguages.contains(code)) {
        *error =
            QStringLiteral("no what's-new text is read for the language %1 (PT, EN, ES or FR)").arg(language);
        return false;
    }
    for (const QChar c : text) {
        // Latin-1 ends at 0xff: "é" (0xE9) passes, while "€" (0x20AC) is refused. Characters
        // stored as surrogate pairs fail too, as their halves start at 0xD800.
        if (c.unicode() > 0xff) {
            *error = QStringLiteral("the what's-new text %1 holds %2, which the program cannot show")
                         .arg(code, QString(c));
            return false;
        }
    }
    return true;
}

bool PublishWhatsNew(const QString& serverRoot, const QString& language, const QString& text, QString* error)
{
    if (!CheckWhatsNew(language, text, error)) {
        return false;
    }
    const QString code = language.toUpper();
    const QString fileName = serverRoot + QStringLiteral("/003/Whatsnew%1.txt").arg(code);
    // toLatin1 would replace characters it cannot hold, which the check above has already ruled
    // out, so each character becomes exactly one byte.
    if (!WriteFile(fileName, text.toLatin1())) {
        *error = QStringLiteral("cannot write %1").arg(fileName);
        return false;
    }
    return true;
}

} // namespace UpdatePublisher
