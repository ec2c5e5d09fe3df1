/*
 * Reads, writes and checks the line-based text that describes an update. Parse first has
 * CheckOrigin compare the header, application and role, then walks the lines again for the version
 * and the files, handing each file line to ParseEntry, which applies IsSafeRelativePath to both
 * paths. Format writes the same layout back. Parse does not look at the signature, so a caller has
 * to run VerifySignature on the same bytes itself, with a key such as PublicKeyFromHex returns.
 */
#include "services/UpdateInformation.h"

#include <QtCore/QStringList>

#include <sodium.h>

#include "services/UpdateFailureTexts.h"

namespace UpdateInformation {
namespace {
// Returns false so that callers can report and leave in one statement; error may be null when the
// reason is not wanted.
bool Fail(QString* error, const QString& text)
{
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Splits "name|size|digest|target", for example "a.bin|12|<64 digits>|bin/a.bin". The entry is
// filled in as the checks go, so after a false return it may hold refused values.
bool ParseEntry(const QString& value, bool archive, FileEntry* entry, QString* error)
{
    const QStringList fields = value.split(QLatin1Char('|'));
    // Exactly four fields: a "|" inside a name or target shifts the count and the line is refused.
    if (fields.size() != 4) {
        return Fail(error, QStringLiteral("a file line needs name|size|sha256|target: %1").arg(value));
    }
    entry->name = fields[0].trimmed();
    entry->target = fields[3].trimmed();
    entry->archive = archive;
    bool ok = false;
    entry->size = fields[1].trimmed().toLongLong(&ok);
    if (!ok || entry->size < 0) {
        return Fail(error, QStringLiteral("bad size for %1").arg(entry->name));
    }
    const QString digest = fields[2].trimmed();
    entry->sha256 = QByteArray::fromHex(digest.toLatin1());
    // fromHex skips characters that are not hexadecimal, so its result alone proves nothing: 64
    // characters with one "g" leave 63 digits, which still decode to 32 bytes. Encoding the bytes
    // again and comparing with the input catches this; upper-case digits are accepted.
    if (digest.size() != 64 || entry->sha256.size() != 32 ||
        entry->sha256.toHex() != digest.toLower().toLatin1()) {
        return Fail(error, QStringLiteral("bad SHA-256 for %1").arg(entry->name));
    }
    if (!IsSafeRelativePath(entry->name)) {
        return Fail(error, QStringLiteral("unsafe file name: %1").arg(entry->name));
    }
    if (!IsSafeRelativePath(entry->target)) {
        return Fail(error, QStringLiteral("target leaves the program folder: %1").arg(entry->target));
    }
    return true;
}

QLatin1String RoleName(Role role)
{
    return role == Role::Check ? QLatin1String("CHECK") : QLatin1String("UPDATE");
}

// The lines that hold something: neither blank nor a comment, trimmed.
QStringList MeaningfulLines(const QByteArray& text)
{
    // Trimming also removes the "\r" of files with Windows line ends, so the exact comparisons in
    // CheckOrigin hold for them too.
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'))) {
            lines.append(trimmed);
        }
    }
    return lines;
}
} // namespace

bool CheckOrigin(const QByteArray& text, const QString& application, Role role, QString* error)
{
    // The cut bounds the work when this is called directly with a large text; Parse refuses such a
    // text before it gets here.
    const QStringList lines = MeaningfulLines(text.left(kMaxInformationBytes));
    if (lines.isEmpty() || lines[0] != QLatin1String(kHeader)) {
        return Fail(error, QStringLiteral("not an update information file"));
    }
    if (lines.size() < 2 || !lines[1].startsWith(QLatin1String("APPLICATION="))) {
        return Fail(error, QStringLiteral("the update information names no application"));
    }
    // 12 is the length of "APPLICATION=", as 5 below is that of "ROLE=". The name must match
    // exactly, including upper and lower case.
    const QString published = lines[1].mid(12).trimmed();
    if (published != application) {
        return Fail(
            error,
            UpdateFailureTexts::Text(UpdateFailureTexts::kTextOtherApplication).arg(published, application));
    }
    if (lines.size() < 3 || !lines[2].startsWith(QLatin1String("ROLE="))) {
        return Fail(error, QStringLiteral("the update information names no role"));
    }
    if (lines[2].mid(5).trimmed() != RoleName(role)) {
        return Fail(error, UpdateFailureTexts::Text(role == Role::Update
                                                        ? UpdateFailureTexts::kTextCheckFileServed
                                                        : UpdateFailureTexts::kTextUpdateFileServed));
    }
    return true;
}

// The info is cleared first and filled along the way, so after a false return it may be partly
// filled and must not be used.
bool Parse(const QByteArray& text, const QString& application, Role role, Information* info, QString* error)
{
    *info = Information();
    if (text.size() > kMaxInformationBytes) {
        return Fail(error, QStringLiteral("the update information is too large"));
    }
    if (!CheckOrigin(text, application, role, error)) {
        return false;
    }
    info->application = application;
    info->role = role;
    // This second pass skips blank and comment lines by the same rule as MeaningfulLines. The two
    // must agree, or the lines passed over as origin lines would not be those CheckOrigin
    // compared.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    bool headerSeen = false;
    int originLines = 0; // the application's and the role's, which follow the header
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (!headerSeen) {
            if (line != QLatin1String(kHeader)) {
                return Fail(error, QStringLiteral("not an update information file"));
            }
            headerSeen = true;
            continue;
        }
        if (originLines < 2) {
            ++originLines; // checked above
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Refuses a line without "=" and one with nothing before it. Only the first "=" separates,
        // so a value may contain more of them.
        if (equals <= 0) {
            return Fail(error, QStringLiteral("unknown line: %1").arg(line));
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("VERSION")) {
            // A second version is refused, so that the result does not depend on which of the
            // lines came last.
            if (!info->version.isEmpty()) {
                return Fail(error, QStringLiteral("more than one version"));
            }
            info->version = value;
        } else if (key == QLatin1String("FILE") || key == QLatin1String("ARCHIVE")) {
            FileEntry entry;
            if (!ParseEntry(value, key == QLatin1String("ARCHIVE"), &entry, error)) {
                return false;
            }
            info->files.append(entry);
        } else {
            return Fail(error, QStringLiteral("unknown line: %1").arg(line));
        }
    }
    if (!headerSeen) {
        return Fail(error, QStringLiteral("not an update information file"));
    }
    // Also reached by a "VERSION=" line without a value. An empty file list is no error here.
    if (info->version.isEmpty()) {
        return Fail(error, QStringLiteral("the update information names no version"));
    }
    return true;
}

// The order is part of the format: the application and the role must directly follow the header,
// because CheckOrigin looks for them by position. The values are written without any checks.
QByteArray Format(const Information& info)
{
    QByteArray text = QByteArray(kHeader) + "\nAPPLICATION=" + info.application.toUtf8() +
                      "\nROLE=" + QByteArray(RoleName(info.role).data()) +
                      "\nVERSION=" + info.version.toUtf8() + "\n";
    for (const FileEntry& entry : info.files) {
        text += (entry.archive ? "ARCHIVE=" : "FILE=") + entry.name.toUtf8() + "|" +
                QByteArray::number(entry.size) + "|" + entry.sha256.toHex() + "|" + entry.target.toUtf8() +
                "\n";
    }
    return text;
}

QByteArray PublicKeyFromHex(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QByteArray key = QByteArray::fromHex(trimmed.toLatin1());
    // The same round trip as for the digests: 64 characters of which some are not hexadecimal are
    // refused and not shortened to another key.
    if (trimmed.size() != 2 * kPublicKeyBytes || key.size() != kPublicKeyBytes ||
        key.toHex() != trimmed.toLower().toLatin1()) {
        return {};
    }
    return key;
}

bool VerifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    // The sizes are checked first because libsodium takes bare pointers and reads 64 and 32 bytes
    // from them whatever the arrays hold. sodium_init may be called again and then returns 1, so
    // only a negative value is a failure.
    if (signature.size() != kSignatureBytes || publicKey.size() != kPublicKeyBytes || sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

int CompareVersions(const QString& a, const QString& b)
{
    const QStringList partsA = a.trimmed().split(QLatin1Char('.'));
    const QStringList partsB = b.trimmed().split(QLatin1Char('.'));
    const qsizetype count = std::max(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The shorter version is padded with zeros, so "2.1" equals "2.1.0". toLongLong gives 0
        // for a part it cannot read.
        const qlonglong numberA = i < partsA.size() ? partsA[i].toLongLong() : 0;
        const qlonglong numberB = i < partsB.size() ? partsB[i].toLongLong() : 0;
        if (numberA != numberB) {
            return numberA < numberB ? -1 : 1;
        }
    }
    return 0;
}

bool IsSafeRelativePath(const QString& path)
{
    // A backslash separates folders on Windows, so "..\x" would get past the split at "/" below.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))) {
        return false;
    }
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    // A drive letter would make the path absolute on another system; refuse it everywhere.
    if (path.size() >= 2 && path[1] == QLatin1Char(':')) {
        return false;
    }
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // Compares whole parts, so "a/../b" is refused but "..a" is a plain name. Empty parts come
        // from "a//b" and from a trailing "/".
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            return false;
        }
    }
    return true;
}

} // namespace UpdateInformation
