// A zip archive built in memory, for tests that serve or unpack one. Needs QuaZip in the test program.
#pragma once

#include <utility>

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace TestSupport {

/// A zip archive of the entries (name, content), in that order.
inline QByteArray ZipArchive(const QList<std::pair<QString, QByteArray>>& entries)
{
    QByteArray data;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, content] : entries) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(content);
        file.close();
    }
    zip.close();
    return data;
}

/// A zip archive of one member.
inline QByteArray ZipArchive(const QString& member, const QByteArray& content)
{
    return ZipArchive({{member, content}});
}

} // namespace TestSupport
