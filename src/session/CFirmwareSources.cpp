#include "session/CFirmwareSources.h"

#include <cstring>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QHostAddress>

namespace CFirmwareSources {

namespace {
QString FieldText(const QJsonValue& value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        return QString::number(value.toDouble());
    }
    return {};
}

// A version object's members by position: Qt's JSON object sorts its keys, so the order is read
// from the text itself.
QList<QJsonValue> MembersInOrder(const QByteArray& objectText)
{
    QList<QJsonValue> members;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + objectText + "]", &error);
    if (error.error != QJsonParseError::NoError) {
        return members;
    }
    const QJsonObject object = document.array().at(0).toObject();
    // Walk the text for the keys in the order written.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    int stringStart = -1;
    bool expectKey = true;
    for (int i = 0; i < objectText.size(); ++i) {
        const char c = objectText.at(i);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                if (depth == 1 && expectKey) {
                    const QByteArray keyText = "\"" + objectText.mid(stringStart, i - stringStart) + "\"";
                    const QString key = QJsonDocument::fromJson("[" + keyText + "]").array().at(0).toString();
                    members.append(object.value(key));
                    expectKey = false;
                }
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            stringStart = i + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return members;
}

// The texts of the array elements of "Versoes", each as written.
QList<QByteArray> VersionObjectTexts(const QByteArray& text, const QJsonArray& versions)
{
    QList<QByteArray> texts;
    for (const QJsonValue& value : versions) {
        texts.append(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // Compact output sorts keys; find each object's own text in the source instead when possible.
    const int key = text.indexOf("\"Versoes\"");
    if (key < 0) {
        return texts;
    }
    int i = text.indexOf('[', key);
    if (i < 0) {
        return texts;
    }
    QList<QByteArray> written;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    int start = -1;
    for (++i; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth == 0) {
                start = i;
            }
            ++depth;
        } else if (c == '}') {
            --depth;
            if (depth == 0 && start >= 0) {
                written.append(text.mid(start, i - start + 1));
                start = -1;
            }
        } else if (c == ']' && depth == 0) {
            break;
        }
    }
    return written.size() == texts.size() ? written : texts;
}
} // namespace

bool IsCandidate(const QString& fileName, const QString& modelName, bool hasRack)
{
    const QString model = modelName.trimmed();
    if (model.isEmpty()) {
        return false;
    }
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    const QString extension = fileName.mid(dot);
    return extension == (hasRack ? QStringLiteral(".cbin") : QStringLiteral(".hex")) &&
           fileName.contains(model);
}

bool IsLibraryCandidate(const QString& fileName, const QString& modelName, bool hasRack)
{
    // Serial-bootloader models without a rack (data loggers, I/O modules) take .cbin images only.
    return IsCandidate(fileName, modelName, hasRack) || IsCandidate(fileName, modelName, true);
}

std::optional<QList<OnlineVersion>> ParseOnlineList(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue versionsValue = document.object().value(QStringLiteral("Versoes"));
    if (!versionsValue.isArray()) {
        return std::nullopt;
    }
    const QJsonArray versions = versionsValue.toArray();
    const QList<QByteArray> objectTexts = VersionObjectTexts(text, versions);
    QList<OnlineVersion> result;
    for (const QByteArray& objectText : objectTexts) {
        const QList<QJsonValue> members = MembersInOrder(objectText);
        if (members.size() < 5) {
            continue;
        }
        OnlineVersion entry;
        entry.version = FieldText(members.at(1)).remove(QLatin1Char('"')).remove(QLatin1Char('.'));
        entry.archiveName = FieldText(members.at(3));
        // Only a plain file name: a folder part could place the archive anywhere.
        if (entry.archiveName.isEmpty() || entry.archiveName.contains(QLatin1Char('/')) ||
            entry.archiveName.contains(QLatin1Char('\\')) || entry.archiveName.startsWith(QLatin1Char('.')) ||
            !entry.archiveName.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
            continue;
        }
        entry.fileName = entry.archiveName.left(entry.archiveName.size() - 4) + QStringLiteral(".hex");
        entry.address = QUrl(FieldText(members.at(4)));
        result.append(entry);
    }
    return result;
}

int FindPickedVersion(const QList<OnlineVersion>& versions, const QString& pickedFileName)
{
    for (int i = 0; i < versions.size(); ++i) {
        if (versions.at(i).fileName == pickedFileName) {
            return i;
        }
    }
    return -1;
}

bool IsAcceptableServer(const QUrl& server)
{
    if (!server.isValid() || server.host().isEmpty()) {
        return false;
    }
    if (server.scheme() == QLatin1String("https")) {
        return true;
    }
    if (server.scheme() != QLatin1String("http")) {
        return false;
    }
    if (server.host() == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(server.host());
    return !address.isNull() && address.isLoopback();
}

bool IsOnServer(const QUrl& address, const QUrl& server)
{
    return address.isValid() && address.scheme() == server.scheme() &&
           address.host().compare(server.host(), Qt::CaseInsensitive) == 0 &&
           address.port(address.scheme() == QLatin1String("https") ? 443 : 80) ==
               server.port(server.scheme() == QLatin1String("https") ? 443 : 80) &&
           address.userInfo().isEmpty();
}

QString UnpackedFirmware(const QStringList& unpacked, const QString& offeredName)
{
    const QString wanted = QFileInfo(offeredName).completeBaseName();
    for (const QString& path : unpacked) {
        if (QFileInfo(path).completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0) {
            return path;
        }
    }
    return unpacked.size() == 1 ? unpacked.first() : QString();
}

QString MemberTarget(const QString& folder, const QString& memberName)
{
    if (memberName.isEmpty() || memberName.endsWith(QLatin1Char('/')) ||
        memberName.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(memberName)) {
        return {};
    }
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + memberName);
    if (!target.startsWith(base + QLatin1Char('/'))) {
        return {};
    }
    return target;
}

int PortNumberForPath(const std::vector<SerialPortEntry>& ports, const QString& devicePath)
{
    if (devicePath.isEmpty()) {
        return 0;
    }
    for (const SerialPortEntry& entry : ports) {
        const QString name = QString::fromUtf8(
            entry.portName, static_cast<int>(strnlen(entry.portName, sizeof entry.portName)));
        if (name == devicePath) {
            return entry.portNumber;
        }
    }
    return 0;
}

QString TextBeforeParenthesis(const QString& text)
{
    const int open = text.indexOf(QLatin1Char('('));
    return open > 0 ? text.left(open) : QString();
}

QString TextInParentheses(const QString& text)
{
    const int open = text.lastIndexOf(QLatin1Char('('));
    const int close = text.lastIndexOf(QLatin1Char(')'));
    return open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
}

} // namespace CFirmwareSources
