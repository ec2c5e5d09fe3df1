/*
 * Decides by names, texts and addresses alone which firmware may be offered, fetched and unpacked;
 * the functions share no state. ParseOnlineList lets Qt prove that the text is valid JSON, then
 * uses WrittenMembers three times, on the root, on the version array and on each element, because
 * Qt's object would lose the written order. The address, archive and port functions each answer
 * one question and report "no" as false, an empty text or 0.
 */
#include "session/CFirmwareSources.h"

#include <cstring>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtNetwork/QHostAddress>

#include "services/CLogController.h"

namespace CFirmwareSources {

namespace {
// Lets a field be written as string or number: "110" and 110 both give "110". Other kinds, such as
// null or an object, give an empty text.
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

// One member of an object or element of an array, as written in the text.
struct TWrittenMember
{
    QString key;     // empty for an array's element
    QByteArray text; // the value's own text, blanks around it left out
};

// The top-level members of the JSON object or array that text holds, in the order written: Qt's JSON
// object sorts its keys, and the online list is read by position. The text must parse.
QList<TWrittenMember> WrittenMembers(const QByteArray& text)
{
    // One pass tracks the nesting depth, and only commas and colons at depth 1 separate members.
    // For {"b":1,"a":[2,3]} the result is b with 1, then a with [2,3]: the inner comma is at depth
    // 2 and splits nothing.
    QList<TWrittenMember> members;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool isObject = false;
    int start = -1; // where the current member's text begins
    int colon = -1; // the colon after the current member's key
    const auto endMember = [&](int end) {
        const QByteArray whole = text.mid(start, end - start);
        // An empty object or array reaches its closing bracket with nothing collected and must
        // give no member.
        if (whole.trimmed().isEmpty()) {
            return;
        }
        TWrittenMember member;
        if (isObject && colon >= 0) {
            const QByteArray keyText = text.mid(start, colon - start).trimmed();
            // The key still has its quotes and escapes. Wrapped in brackets it becomes a JSON
            // array, which Qt can parse as a document and so decode.
            member.key = QJsonDocument::fromJson("[" + keyText + "]").array().at(0).toString();
            member.text = text.mid(colon + 1, end - colon - 1).trimmed();
        } else {
            member.text = whole.trimmed();
        }
        members.append(member);
    };
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string. Brackets, commas and colons inside strings never reach the tests below.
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
        } else if (c == '{' || c == '[') {
            if (depth == 0) {
                isObject = c == '{';
                start = i + 1;
                colon = -1;
            }
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (depth == 0) {
                // No comma follows the last member, so the outer closing bracket has to end it.
                endMember(i);
                break;
            }
        } else if (depth == 1 && c == ',') {
            endMember(i);
            start = i + 1;
            colon = -1;
        } else if (depth == 1 && c == ':' && colon < 0) {
            colon = i;
        }
    }
    return members;
}

// Wrapped in an array because the text may be a bare number or string, not a whole document.
QJsonValue ValueOf(const QByteArray& valueText)
{
    return QJsonDocument::fromJson("[" + valueText + "]").array().at(0);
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

// With a rack both calls are the same test; without one, the second call adds .cbin to .hex.
bool IsLibraryCandidate(const QString& fileName, const QString& modelName, bool hasRack)
{
    // Serial-bootloader models without a rack (data loggers, I/O modules) take .cbin images only.
    return IsCandidate(fileName, modelName, hasRack) || IsCandidate(fileName, modelName, true);
}

std::optional<QList<OnlineVersion>> ParseOnlineList(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // WrittenMembers does not check syntax, so text that fails here must not reach it.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    // The root object's own member only: an array of that name deeper down lists other files. Of
    // members written twice, the last counts, as for Qt's reader.
    QByteArray versionsText;
    for (const TWrittenMember& member : WrittenMembers(text)) {
        if (member.key == QLatin1String("Versoes")) {
            versionsText = member.text;
        }
    }
    // Also covers a missing member, since versionsText is then still empty.
    if (!versionsText.startsWith('[')) {
        return std::nullopt;
    }
    QList<OnlineVersion> result;
    int position = 0;
    for (const TWrittenMember& element : WrittenMembers(versionsText)) {
        // Counts skipped elements too, so the logged number, starting at 1, is the place in the
        // list as written.
        ++position;
        if (!element.text.startsWith('{')) {
            CLogController::Log(
                QStringLiteral("Online firmware list: element %1 of \"Versoes\" is not an object and is skipped.")
                    .arg(position));
            continue;
        }
        QList<QJsonValue> members;
        for (const TWrittenMember& member : WrittenMembers(element.text)) {
            members.append(ValueOf(member.text));
        }
        // The reads below go up to index 4, the fifth member; a shorter element is dropped without
        // a log line.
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
        // The four characters cut are ".zip" in either letter case, as tested above: "fw_v110.ZIP"
        // gives "fw_v110.hex".
        entry.fileName = entry.archiveName.left(entry.archiveName.size() - 4) + QStringLiteral(".hex");
        entry.address = QUrl(FieldText(members.at(4)));
        result.append(entry);
    }
    return result;
}

// Compares with exact letter case; if two versions offer the same file name, the first is picked.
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
    // completeBaseName cuts only the last extension, so "fw.v1.hex" is compared as "fw.v1".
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
    // A trailing slash marks a folder entry, which names no file to write.
    if (memberName.isEmpty() || memberName.endsWith(QLatin1Char('/')) ||
        memberName.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(memberName)) {
        return {};
    }
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + memberName);
    // cleanPath has resolved any ".." by now: in /tmp/fw, "a/../../x.hex" becomes /tmp/x.hex and
    // is refused. The slash after base matters, as "../fw2/x" gives /tmp/fw2/x, which also starts
    // with /tmp/fw.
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
        // strnlen stops at the array's size, so a name that fills it without a terminating zero is
        // not read past its end.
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
    // A blank before the parenthesis is kept: "Port (USB)" gives "Port " with its trailing blank.
    return open > 0 ? text.left(open) : QString();
}

QString TextInParentheses(const QString& text)
{
    // Searching from the end picks the last pair: "a (b) (c)" gives "c".
    const int open = text.lastIndexOf(QLatin1Char('('));
    const int close = text.lastIndexOf(QLatin1Char(')'));
    return open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : QString();
}

} // namespace CFirmwareSources
