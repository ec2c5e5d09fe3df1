// Installs arbitrary updates into a small program folder through the installer's entry points, as the
// updater does after the downloads have been verified: archives are unpacked into a staging folder,
// then everything is installed at once. An input that starts as a zip file is one archive for the
// folder "descriptors"; any other input is lines: "A <folder>" starts an archive for that folder whose
// entries are the following "<name>=<content>" lines, and "F <target>=<content>" is a single file.
// Property: a failed installation leaves every file and link of the program folder (and of the folder
// a link of it points to) as it was; a successful one changes only the targets, each to the content
// last given for it, and leaves nothing else behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "updater/UpdateInstaller.h"

namespace {
using TSnapshot = std::map<QString, QByteArray>; // relative path -> content, "dir" or "link:<target>"

struct TItem
{
    bool archive = false;
    QString target;
    QList<std::pair<QString, QByteArray>> entries; // an archive's entries; a file's one content
};

void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        std::abort();
    }
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The program folder of every run: files at two levels, a link out of it and one that points inside.
void MakeProgramFolder(const QString& root, const QString& outside)
{
    QDir(root).removeRecursively();
    QDir(outside).removeRecursively();
    WriteFile(root + QStringLiteral("/orvalis"), "old program");
    WriteFile(root + QStringLiteral("/conf.ini"), "[UPDATE]\n");
    WriteFile(root + QStringLiteral("/data/english.ksl"), "old texts");
    WriteFile(root + QStringLiteral("/descriptors/KM4AI.kdd"), "old description");
    WriteFile(outside + QStringLiteral("/kept.txt"), "outside");
    if (!QFile::link(outside, root + QStringLiteral("/descriptors/out")) ||
        !QFile::link(root + QStringLiteral("/orvalis"), root + QStringLiteral("/start"))) {
        std::abort();
    }
}

TSnapshot Snapshot(const QString& folder)
{
    TSnapshot snapshot;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            snapshot[relative] = "link:" + QFile::encodeName(info.symLinkTarget());
        } else if (info.isDir()) {
            snapshot[relative] = "dir";
        } else {
            snapshot[relative] = ReadFile(info.filePath());
        }
    }
    return snapshot;
}

QByteArray Zip(const QList<std::pair<QString, QByteArray>>& entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) {
        std::abort();
    }
    for (const auto& [name, content] : entries) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) {
            file.write(content);
            file.close();
        }
    }
    zip.close();
    return bytes;
}

QList<TItem> ParseItems(const QByteArray& input)
{
    QList<TItem> items;
    if (input.startsWith("PK")) {
        items.append({true, QStringLiteral("descriptors"), {{QString(), input}}});
        return items;
    }
    TItem* archive = nullptr;
    for (const QByteArray& line : input.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith("A ")) {
            items.append({true, QString::fromUtf8(line.mid(2)), {}});
            archive = &items.last();
        } else if (line.startsWith("F ") && equals > 2) {
            items.append(
                {false, QString::fromUtf8(line.mid(2, equals - 2)), {{QString(), line.mid(equals + 1)}}});
            archive = nullptr;
        } else if (archive != nullptr && equals > 0) {
            archive->entries.append({QString::fromUtf8(line.left(equals)), line.mid(equals + 1)});
        }
    }
    for (TItem& item : items) {
        if (item.archive) {
            item.entries = {{QString(), Zip(item.entries)}};
        }
    }
    return items;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("program"));
    const QString outside = work.filePath(QStringLiteral("outside"));
    const QList<TItem> items =
        ParseItems(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (items.isEmpty()) {
        return 0;
    }
    MakeProgramFolder(root, outside);
    const TSnapshot before = Snapshot(root);
    const TSnapshot outsideBefore = Snapshot(outside);

    QTemporaryDir staging;
    QList<UpdateInstaller::StagedFile> staged;
    QString error;
    bool ok = true;
    for (qsizetype i = 0; i < items.size() && ok; ++i) {
        const QString fileName = staging.filePath(QStringLiteral("file-%1").arg(i));
        WriteFile(fileName, items[i].entries.first().second);
        if (items[i].archive) {
            const QString folder = staging.filePath(QStringLiteral("archive-%1").arg(i));
            ok = QDir().mkdir(folder) &&
                 UpdateInstaller::ExtractArchive(fileName, items[i].target, folder, &staged, &error);
        } else {
            staged.append({fileName, items[i].target});
        }
    }
    ok = ok && UpdateInstaller::Install(root, staged, &error);
    if (!ok && error.isEmpty()) {
        std::abort();
    }
    if (Snapshot(outside) != outsideBefore) {
        std::abort();
    }
    const TSnapshot after = Snapshot(root);
    if (!ok) {
        if (after != before) {
            std::abort();
        }
        return 0;
    }
    TSnapshot expected = before;
    for (const UpdateInstaller::StagedFile& file : staged) {
        expected[file.target] = ReadFile(file.source);
    }
    // Folders made for new targets are the only other change.
    for (const auto& [path, content] : after) {
        if (content == "dir" && !expected.contains(path)) {
            expected[path] = "dir";
        }
    }
    if (after != expected) {
        std::abort();
    }
    return 0;
}
