// karvo-update-publish: makes a signed update that karvo-updater and the program's check accept.
//   karvo-update-publish keygen <key folder>
//       writes update.pub (hex) and update.key (secret, hex, owner-only) when they are missing
//   karvo-update-publish publish <key folder> <from folder> <server root> <version> [app]
//                        [--whatsnew <PT|EN|ES|FR>=<UTF-8 text file>]...
//   karvo-update-publish configure <key folder> <program folder> <server base address>
//       sets the server and the trusted key in the updater's and the program's settings files

#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include "UpdatePublisher.h"
#include "services/IniFile.h"

namespace {
int Usage()
{
    std::fprintf(stderr, "usage: karvo-update-publish keygen <keys>\n"
                         "       karvo-update-publish publish <keys> <from> <server root> <version> [app]\n"
                         "                            [--whatsnew <PT|EN|ES|FR>=<text file>]...\n"
                         "       karvo-update-publish configure <keys> <program folder> <server address>\n");
    return 2;
}

QByteArray ReadHex(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QByteArray::fromHex(file.readAll().trimmed());
}

bool SetSettings(const QString& fileName, const QString& server, const QString& publicKey)
{
    IniFile file(fileName);
    file.WriteString(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), server);
    file.WriteString(QStringLiteral("UPDATE"), QStringLiteral("PUBLICKEY"), publicKey);
    return file.UpdateFile();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // What's-new texts by language, each read as UTF-8 from a file.
    QList<std::pair<QString, QString>> whatsNew;
    for (qsizetype i = 1; i < args.size();) {
        if (args[i] != QLatin1String("--whatsnew")) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size() || !args[i + 1].contains(QLatin1Char('='))) {
            return Usage();
        }
        whatsNew.append(
            {args[i + 1].section(QLatin1Char('='), 0, 0), args[i + 1].section(QLatin1Char('='), 1)});
        args.remove(i, 2);
    }
    if (args.size() < 3) {
        return Usage();
    }
    const QString command = args[1];
    const QString keys = args[2];
    const QString publicFile = keys + QStringLiteral("/update.pub");
    const QString secretFile = keys + QStringLiteral("/update.key");
    if (!whatsNew.isEmpty() && command != QLatin1String("publish")) {
        return Usage();
    }
    if (command == QLatin1String("keygen") && args.size() == 3) {
        if (QFile::exists(secretFile) && QFile::exists(publicFile)) {
            return 0;
        }
        QByteArray publicKey;
        QByteArray secretKey;
        UpdatePublisher::GenerateKeyPair(&publicKey, &secretKey);
        QDir().mkpath(keys);
        QFile secret(secretFile);
        QFile pub(publicFile);
        if (!secret.open(QIODevice::WriteOnly) ||
            !secret.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
            secret.write(secretKey.toHex() + "\n") < 0 || !pub.open(QIODevice::WriteOnly) ||
            pub.write(publicKey.toHex() + "\n") < 0) {
            std::fprintf(stderr, "cannot write the keys to %s\n", qPrintable(keys));
            return 1;
        }
        return 0;
    }
    if (command == QLatin1String("publish") && (args.size() == 6 || args.size() == 7)) {
        QString error;
        const QString appName = args.size() == 7 ? args[6] : QStringLiteral("orvalis");
        // Every what's-new text is read and checked before the update is published: a refused text
        // must not leave the new version live beside the old version's text.
        QList<std::pair<QString, QString>> texts;
        for (const auto& [language, fileName] : whatsNew) {
            QFile file(fileName);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(fileName));
                return 1;
            }
            texts.append({language, QString::fromUtf8(file.readAll())});
            if (!UpdatePublisher::CheckWhatsNew(language, texts.last().second, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        if (!UpdatePublisher::PublishFolder(args[3], args[4], appName, args[5], ReadHex(secretFile),
                                            &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (const auto& [language, text] : texts) {
            if (!UpdatePublisher::PublishWhatsNew(args[4], language, text, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        return 0;
    }
    if (command == QLatin1String("configure") && args.size() == 5) {
        const QString publicKey = QString::fromLatin1(ReadHex(publicFile).toHex());
        const QString folder = args[3];
        QDir().mkpath(folder + QStringLiteral("/updater"));
        if (publicKey.size() != 64 ||
            !SetSettings(folder + QStringLiteral("/updater/updater.ini"), args[4], publicKey) ||
            !SetSettings(folder + QStringLiteral("/orvalis-settings.ini"), args[4], publicKey)) {
            std::fprintf(stderr, "cannot configure %s\n", qPrintable(folder));
            return 1;
        }
        return 0;
    }
    return Usage();
}
