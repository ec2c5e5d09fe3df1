/*
 * Loads numbered texts from XML files into one pair of tables per language and answers lookups
 * from them. Loading goes from the folder's file list through a filter on the root element to
 * ReadDocument and BuildTables, which numbers the texts by position. Lookups by number use the
 * map; lookups by text scan the sorted list for a number, which Translate then turns into the
 * current language's text. All lookups share s_tables, so loading has to be finished before other
 * threads read.
 */
#include "services/CTranslationController.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/FileReading.h"

namespace CTranslationController {
namespace {
struct TextEntry
{
    QString text;
    QString upper; // kept from loading: the lookup by text compares upper-case forms
    StringsList::String number = 0;
};

// Two views of the same entries, built together by BuildTables and replaced together.
struct LanguageTables
{
    std::map<StringsList::String, QString> textsByNumber;
    std::vector<TextEntry> numbersByText; // ordinal text order, equal texts by ascending number
};

// The index is the language number, so each access checks the range first or uses a fixed index.
std::array<LanguageTables, kLanguageCount> s_tables;

struct TranslationDocument
{
    QString rootName;
    std::optional<QString> language; // the attribute as written, when present
    QStringList texts;               // the text entries, in order
};

// Reads the content of the element just opened (a child of the root) and tells whether it is exactly
// one text node; the reader ends on the element's end.
std::optional<QString> ReadTextEntry(QXmlStreamReader& reader)
{
    // The entry counts only if this ends at 1 with onlyText still true; an empty element ends at 0
    // and gives nothing.
    int nodes = 0;
    bool onlyText = true;
    bool inText = false;
    QString text;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            break;
        }
        if (token == QXmlStreamReader::Characters) {
            // White space alone is no node, as the parser drops it by default.
            if (reader.isWhitespace() && !reader.isCDATA()) {
                continue;
            }
            // A CDATA section disqualifies the entry even when it is the sole content.
            if (reader.isCDATA()) {
                onlyText = false;
                ++nodes;
                inText = false;
                continue;
            }
            // Adjacent character runs (split around references) form one text node.
            if (!inText) {
                ++nodes;
                inText = true;
            }
            text += reader.text();
            continue;
        }
        inText = false;
        if (token == QXmlStreamReader::StartElement) {
            // Consumes the nested element with its end tag, which the loop would otherwise take
            // for the end of the entry itself.
            reader.skipCurrentElement();
        }
        // Child elements, comments and other tokens all count as nodes, and they split the text
        // around them into separate runs.
        onlyText = false;
        ++nodes;
    }
    if (onlyText && nodes == 1) {
        return text;
    }
    return std::nullopt;
}

std::optional<TranslationDocument> ReadDocument(const QString& path)
{
    QFile file(path);
    if (!FileReading::WhyNotAFile(path).isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QXmlStreamReader reader(&file);
    TranslationDocument document;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        if (!rootSeen) {
            rootSeen = true;
            document.rootName = reader.name().toString();
            if (reader.attributes().hasAttribute(QStringLiteral("language"))) {
                document.language = reader.attributes().value(QStringLiteral("language")).toString();
            }
            continue;
        }
        // A child of the root (deeper elements are consumed by ReadTextEntry).
        if (const std::optional<QString> text = ReadTextEntry(reader)) {
            document.texts << *text;
        }
    }
    // An XML error anywhere discards the whole document, including the texts read before it, so a
    // file cut off halfway never yields a partial table.
    if (reader.hasError() || !rootSeen) {
        return std::nullopt;
    }
    return document;
}

// A text's number is its position among the accepted entries: the first is 1, as 0 names no text.
// Entries that ReadTextEntry turned down are not in the list and take up no number.
LanguageTables BuildTables(const QStringList& texts)
{
    LanguageTables tables;
    StringsList::String number = 1;
    for (const QString& text : texts) {
        tables.textsByNumber.emplace(number, text);
        tables.numbersByText.push_back({text, text.toUpper(), number});
        ++number;
    }
    // Entries are pushed in ascending number, so a stable sort by text alone keeps equal texts in
    // that order. FindTextNumber relies on it to choose among duplicates.
    std::stable_sort(tables.numbersByText.begin(), tables.numbersByText.end(),
                     [](const TextEntry& a, const TextEntry& b) { return a.text < b.text; });
    return tables;
}

// Asked for at each lookup and not kept here, as the tables of all languages stay loaded.
int CurrentLanguage() { return CConfigurationController::GetLanguage(); }
} // namespace

QString StringsFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/strings/"); }

QStringList FindTranslationFiles(const QString& folder)
{
    const QDir dir(folder);
    // Sorted by name, so that which file of a language wins does not depend on the file system.
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.ksl")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList paths;
    for (const QFileInfo& entry : entries) {
        paths << entry.absoluteFilePath();
    }
    return paths;
}

// Keeps the order of the paths and drops files that cannot be read or whose root element is not
// "Strings".
QStringList ListTranslationFiles(const QStringList& paths)
{
    QStringList listed;
    for (const QString& path : paths) {
        const std::optional<TranslationDocument> document = ReadDocument(path);
        if (document && document->rootName == QStringLiteral("Strings")) {
            listed << path;
        }
    }
    return listed;
}

void LoadTranslations() { LoadTranslationsFrom(StringsFolder()); }

void LoadTranslationsFrom(const QString& folder)
{
    // Files come in name order and each replaces its language's tables, so of two files for
    // language 2 the one later by name wins.
    for (const QString& path : ListTranslationFiles(FindTranslationFiles(folder))) {
        const std::optional<TranslationDocument> document = ReadDocument(path);
        if (!document) {
            continue;
        }
        // Stays false when the attribute is missing, which sends that file the same way as one
        // with an unreadable number.
        bool ok = false;
        const int language = document->language ? document->language->toInt(&ok) : 0;
        if (!ok) {
            // One damaged file must not stop the program: its language keeps what it had.
            CLogController::Log(QStringLiteral("Translation file left out, its language is not a number: ") +
                                QDir::toNativeSeparators(path));
            continue;
        }
        if (language >= 0 && language < kLanguageCount) {
            s_tables.at(static_cast<size_t>(language)) = BuildTables(document->texts);
        }
    }
}

void ClearTranslations() { s_tables = {}; }

QString GetTextInLanguage(StringsList::String number, int language)
{
    if (number == 0 || language < 0 || language >= kLanguageCount) {
        return {};
    }
    const auto& texts = s_tables.at(static_cast<size_t>(language)).textsByNumber;
    const auto found = texts.find(number);
    return found != texts.end() ? found->second : QString();
}

QString GetText(StringsList::String number) { return GetTextInLanguage(number, CurrentLanguage()); }

// Scans every entry, because the lists are sorted by the original text and not by the upper-case
// form compared here. Example: a text found as number 5 in language 0 and as number 7 in language
// 2 gives 7, unless language 3 matches too.
StringsList::String FindTextNumber(const QString& text)
{
    const QString upper = text.toUpper();
    StringsList::String result = 0;
    // Stops at the first match, so among equal texts the lowest number wins.
    for (const TextEntry& entry : s_tables.at(0).numbersByText) {
        if (entry.upper == upper) {
            result = entry.number;
            break;
        }
    }
    // No break here: the last match in a list wins, and a later language overrides an earlier one.
    for (size_t language = 1; language < s_tables.size(); ++language) {
        for (const TextEntry& entry : s_tables.at(language).numbersByText) {
            if (entry.upper == upper) {
                result = entry.number;
            }
        }
    }
    return result;
}

QString Translate(const QString& text)
{
    // The lookup ignores case, so the replacement shows only when nothing matches: "off" then
    // comes back as "oFF".
    const QString searched = text == QStringLiteral("off") ? QStringLiteral("oFF") : text;
    const StringsList::String number = FindTextNumber(searched);
    return number != 0 ? GetText(number) : searched;
}

QString TranslateToBaseLanguage(const QString& text)
{
    const StringsList::String number = FindTextNumber(text);
    return number != 0 ? GetTextInLanguage(number, 0) : text;
}

QString LabelValue(const QString& label, const QString& value)
{
    // The two-argument arg below fills both places in one pass, so a "%1" or "%2" inside the label
    // or value is left as it is.
    const QString pattern = GetText(kTextLabelValue);
    // Without tables (some tests) the English join stands in.
    return (pattern.isEmpty() ? QStringLiteral("%1: %2") : pattern).arg(label, value);
}

// Uses the pattern with an empty value and cuts the blanks left at the end: "%1: %2" with "Name"
// gives "Name: ", then "Name:". Only plain spaces are cut; a no-break space before the colon
// stays.
QString Label(const QString& label)
{
    QString text = LabelValue(label, QString());
    while (text.endsWith(u' ')) {
        text.chop(1);
    }
    return text;
}

QLocale LanguageLocale(int language)
{
    switch (language) {
    case 0:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case 2:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case 3:
        return QLocale(QLocale::French, QLocale::France);
    // Serves language 1 as well as any number outside the table.
    default:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}
} // namespace CTranslationController
