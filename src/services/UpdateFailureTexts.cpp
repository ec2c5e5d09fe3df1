/*
 * Looks texts up by number, first in a table loaded from a translation file and then in the
 * English table compiled in. Load tries the files of a folder in turn through ReadTable and swaps
 * in the first table that fits, while Text consults the swapped-in table before falling back to
 * BuiltInText. The loaded table is the only state that changes, and a mutex guards it, so one
 * thread may change the language while others fetch texts. Before any Load, or after Reset, each
 * lookup ends in English.
 */
#include "services/UpdateFailureTexts.h"

#include <map>
#include <mutex>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

namespace UpdateFailureTexts {
namespace {
// Serves both as the English fallback and as the filter for loading: ReadTable keeps a translated
// text only if its number has an entry here. A new text therefore needs its entry here before a
// translation of it can appear. It never changes after construction, so it is read without the
// lock.
const std::map<int, QString> kBuiltIn = {
    {kTextServerNotSet, QStringLiteral("The update server address is not set.")},
    {kTextNoTrustedKey, QStringLiteral("No trusted update key is set, so no update can be verified.")},
    {kTextCannotDownload, QStringLiteral("%1 could not be downloaded: %2")},
    {kTextServerSilent, QStringLiteral("%1: the server sent nothing for %2 s.")},
    {kTextDeadlinePassed, QStringLiteral("%1: the download did not end within %2 s.")},
    {kTextHttpStatus, QStringLiteral("%1: the server answered with HTTP status %2.")},
    {kTextTooLarge, QStringLiteral("%1 is larger than expected.")},
    {kTextCancelled, QStringLiteral("The download was cancelled.")},
    {kTextNotSigned, QStringLiteral("The update information is not signed by the trusted key.")},
    {kTextUnreadableInformation, QStringLiteral("The update information cannot be read: %1")},
    {kTextFileDiffers, QStringLiteral("%1 differs from the file the update lists (size or SHA-256 digest).")},
    {kTextNamedTwice, QStringLiteral("The update names %1 twice.")},
    {kTextOlderVersion, QStringLiteral("The update offers version %1, older than the installed version %2.")},
    {kTextNothingToInstall, QStringLiteral("There is nothing to install.")},
    {kTextInstallRunning, QStringLiteral("Another update is being installed in %1.")},
    {kTextCannotWrite, QStringLiteral("Cannot write %1.")},
    {kTextCannotReplace, QStringLiteral("%1 cannot be replaced.")},
    {kTextCannotRestore, QStringLiteral("%1 could not be put back as it was.")},
    {kTextForbiddenTarget,
     QStringLiteral("The update may not install %1: it is outside the program folder, reached through a "
                    "link, not a file, or one of the updater's own files.")},
    {kTextDamaged, QStringLiteral("%1 is damaged.")},
    {kTextOtherApplication,
     QStringLiteral("The update was published for the application \"%1\", not for \"%2\".")},
    {kTextCheckFileServed,
     QStringLiteral("The program's check file was served in place of the update information.")},
    {kTextUpdateFileServed,
     QStringLiteral("The update information was served in place of the program's check file.")},
    {kTextCannotWriteFile, QStringLiteral("Cannot write the file %1: %2")},
    {kTextDiskFull, QStringLiteral("the disk is full")},
    {kTextFileTooLarge, QStringLiteral("the file would be larger than the system allows")},
    {kTextNoPermission, QStringLiteral("permission denied")},
    {kTextReadOnly, QStringLiteral("the disk is read-only")},
    {kTextNoFolder, QStringLiteral("the folder does not exist")},
    {kTextDiskFailed, QStringLiteral("the disk could not be written (input/output error)")},
    {kTextFolderInTheWay, QStringLiteral("a folder of that name is in the way")},
    {kTextNotAFile, QStringLiteral("it is not an ordinary file")},
    {kTextNoSuchFile, QStringLiteral("the file does not exist")},
    {kTextLeftUnread, QStringLiteral("it could not be read (%1), so it is left as it is")},
};

std::mutex s_mutex;
std::map<int, QString> s_loaded; // guarded by s_mutex

// The n-th child of the root that holds a text is text number n; "(n)" marks one not written yet.
bool ReadTable(const QString& path, int language, std::map<int, QString>* texts)
{
    // Fills texts only on success; on each false return the caller's map stays as it was.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QXmlStreamReader reader(&file);
    // The language is compared as written, so for language 2 the attribute must be "2"; "02" or a
    // missing attribute does not match.
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("Strings") ||
        reader.attributes().value(QStringLiteral("language")).toString() != QString::number(language)) {
        return false;
    }
    std::map<int, QString> found;
    int number = 0;
    while (reader.readNextStartElement()) {
        // Reads up to the element's end tag, so the next round of the loop starts at the following
        // sibling and never inside this one.
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        // An empty element does not advance the number: for the children "A", empty, "B" the texts
        // get the numbers 1 and 2.
        if (text.isEmpty()) {
            continue;
        }
        ++number;
        // A placeholder is left out of the map, so Text falls back to English for it: number 2283
        // holding "(2283)" is skipped, though it still counts.
        if (kBuiltIn.count(number) != 0 && text != QStringLiteral("(%1)").arg(number)) {
            found.emplace(number, text);
        }
    }
    // The loop ends in the same way at the root's end tag and at malformed XML; only this check
    // tells them apart and keeps a half-read table from being used.
    if (reader.hasError()) {
        return false;
    }
    *texts = std::move(found);
    return true;
}
} // namespace

// A number without an entry gives a null string, not an error.
QString BuiltInText(int number)
{
    const auto it = kBuiltIn.find(number);
    return it != kBuiltIn.end() ? it->second : QString();
}

QString Text(int number)
{
    {
        // The text is copied out while the lock is held, because Load or Reset may replace the map
        // as soon as it is released.
        const std::lock_guard<std::mutex> lock(s_mutex);
        const auto it = s_loaded.find(number);
        if (it != s_loaded.end()) {
            return it->second;
        }
    }
    return BuiltInText(number);
}

bool Load(const QString& folder, int language)
{
    const QDir dir(folder);
    // Sorted by name, so when two files hold the same language the first name wins on each run. A
    // file that cannot be read or holds another language is passed over.
    for (const QString& name : dir.entryList({QStringLiteral("*.ksl")}, QDir::Files, QDir::Name)) {
        std::map<int, QString> texts;
        if (ReadTable(dir.filePath(name), language, &texts)) {
            // The file is parsed before the lock is taken, so readers on other threads wait only
            // for the move.
            const std::lock_guard<std::mutex> lock(s_mutex);
            // The whole table is replaced, not merged: a text the new table lacks comes out in
            // English and not in the language loaded before.
            s_loaded = std::move(texts);
            return true;
        }
    }
    return false;
}

void Reset()
{
    const std::lock_guard<std::mutex> lock(s_mutex);
    s_loaded.clear();
}

void LoadOrEnglish(const QString& folder, int language)
{
    // A failed Load keeps the previous language's texts, which would no longer suit the language
    // asked for; hence the reset.
    if (!Load(folder, language)) {
        Reset();
    }
}

} // namespace UpdateFailureTexts
