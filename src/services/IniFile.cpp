/*
 * Holds an INI file as ordered lines, each kept both as raw text and as a parsed key and value, so
 * that an untouched line is written with the text it was read with. The constructor reads the
 * bytes and Parse sorts them into a preamble and sections; lookups then go through hash indexes of
 * case-folded names, first to the section and then to the key. The indexes hold list positions, so
 * a method that adds or removes sections or keys must rebuild the one concerned before the next
 * lookup. Edits stay in memory until UpdateFile joins the raw texts.
 */
#include "services/IniFile.h"

#include <cerrno>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include "services/FileReading.h"
#include "services/FileWriter.h"
#include "services/UpdateFailureTexts.h"

namespace {
namespace UFT = UpdateFailureTexts;

// Parse trims names, so a name with blanks at either end would read back changed, and a line break
// would split it over two lines.
bool IsValidName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.trimmed() != name) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            return false;
        }
    }
    return true;
}

// Parse ends a section name at the first ']', so [a]b] would read back as a.
bool IsValidSectionName(const QString& name) { return IsValidName(name) && !name.contains(QLatin1Char(']')); }

// Parse splits at the first '=' and takes a leading '[' as a header and a leading ';' as a
// comment, so such a key would not read back as itself.
bool IsValidKeyName(const QString& name)
{
    return IsValidName(name) && !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char('[')) &&
           !name.startsWith(QLatin1Char(';'));
}

QString SingleLine(const QString& value)
{
    QString line = value;
    // The pair goes first, so a Windows line break becomes one blank and not two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}
} // namespace

IniFile::IniFile(const QString& fileName)
    : m_fileName(fileName)
{
    QFile file(fileName);
    if (!file.exists()) {
        return;
    }
    const QString notAFile = FileReading::WhyNotAFile(fileName);
    // Cleared so that a value left by an earlier call is not given as the reason; if it is still 0
    // after a failed open, Qt's own text serves.
    errno = 0;
    if (!notAFile.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        QString why = notAFile;
        if (QFileInfo(fileName).isDir()) {
            why = UFT::Text(UFT::kTextFolderInTheWay);
        } else if (why.isEmpty()) {
            why = errno != 0 ? FileWriter::ReasonOf(errno) : file.errorString();
        }
        m_unreadableWhy = why;
        // Told when a change is to be written: in the user's language, as a failed write is.
        m_reason = UFT::Text(UFT::kTextLeftUnread).arg(why);
        m_errorString = UFT::Text(UFT::kTextCannotWriteFile).arg(fileName, m_reason);
        return;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // The first line break sets the ending for the whole file, even a mixed one. The test for > 0
    // covers a file without a break (-1) and one that begins with it, where no byte comes before.
    const qsizetype firstBreak = bytes.indexOf('\n');
    if (firstBreak > 0 && bytes.at(firstBreak - 1) == '\r') {
        m_newline = QStringLiteral("\r\n");
    }
    Parse(QString::fromUtf8(bytes));
}

void IniFile::Parse(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives a third, empty piece that is no line of the file; counting it would
    // add a blank line at every save.
    const qsizetype count = (!lines.isEmpty() && lines.last().isEmpty()) ? lines.size() - 1 : lines.size();
    Section* current = nullptr;
    for (qsizetype i = 0; i < count; ++i) {
        QString raw = lines.at(i);
        if (raw.endsWith(QLatin1Char('\r'))) {
            raw.chop(1);
        }
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            m_sections.append(Section{name, raw, {}, {}});
            // Taken anew after each append, since growing the list can move its elements.
            current = &m_sections.last();
            continue;
        }
        Line line{raw, {}, {}};
        const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
        // A key needs a section above it and text before the '='; "a=b=c" gives key a and value
        // b=c. Only ';' marks a comment, so "#a=1" is read as key #a.
        if (current && equals > 0 && !trimmed.startsWith(QLatin1Char(';'))) {
            line.key = trimmed.left(equals).trimmed();
            line.value = trimmed.mid(equals + 1).trimmed();
        }
        if (current) {
            current->lines.append(line);
        } else {
            m_preamble.append(line);
        }
    }
    for (Section& section : m_sections) {
        RebuildKeyIndex(section);
    }
    RebuildSectionIndex();
}

void IniFile::RebuildSectionIndex()
{
    m_sectionIndex.clear();
    // Walking back lets the first of repeated sections win, as lookups in the file do.
    for (int i = int(m_sections.size()) - 1; i >= 0; --i) {
        m_sectionIndex.insert(Fold(m_sections.at(i).name), i);
    }
}

void IniFile::RebuildKeyIndex(Section& section)
{
    section.keyIndex.clear();
    // Backwards, so the first of repeated keys is inserted last and wins: with A=1 and then a=2,
    // the index points at A=1.
    for (int i = int(section.lines.size()) - 1; i >= 0; --i) {
        const Line& line = section.lines.at(i);
        if (!line.key.isEmpty()) {
            section.keyIndex.insert(Fold(line.key), i);
        }
    }
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    const auto it = m_sectionIndex.constFind(Fold(name.trimmed()));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections.at(it.value());
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    const auto it = m_sectionIndex.constFind(Fold(name.trimmed()));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[it.value()];
}

// Looks in the first section of that name only: keys under a later repeat are written back by
// UpdateFile but not found here.
const IniFile::Line* IniFile::FindLine(const QString& section, const QString& ident) const
{
    const Section* found = FindSection(section);
    if (!found) {
        return nullptr;
    }
    const auto it = found->keyIndex.constFind(Fold(ident.trimmed()));
    return it == found->keyIndex.cend() ? nullptr : &found->lines.at(it.value());
}

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const Line* line = FindLine(section, ident);
    return line ? line->value : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    const Line* line = FindLine(section, ident);
    if (!line) {
        return defaultValue;
    }
    const QString& text = line->value;
    bool ok = false;
    // 0x10 gives 16; a bare 0x goes on to the decimal parse, which fails and gives the default.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && text.size() > 2) {
        // The hexadecimal form covers all 32 bits, so 0xFFFFFFFF reads as -1.
        const QStringView digits = QStringView(text).mid(2);
        if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-'))) {
            return defaultValue;
        }
        const uint value = digits.toUInt(&ok, 16);
        return ok ? static_cast<int>(value) : defaultValue;
    }
    const int value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    // The default goes through as 1 or 0, so a text that is no integer, such as true, gives the
    // default, and any non-zero number gives true.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool IniFile::AddSection(const QString& section)
{
    if (!IsValidSectionName(section)) {
        return false;
    }
    if (FindSection(section) == nullptr) {
        m_sections.append(Section{section, QLatin1Char('[') + section + QLatin1Char(']'), {}, {}});
        RebuildSectionIndex();
    }
    return true;
}

bool IniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (!IsValidSectionName(section) || !IsValidKeyName(ident)) {
        return false;
    }
    // Trimmed as Parse does it, so the value held now equals the one read back after a save.
    const QString stored = SingleLine(value).trimmed();
    Section* target = FindSection(section);
    if (!target) {
        m_sections.append(Section{section, QLatin1Char('[') + section + QLatin1Char(']'), {}, {}});
        RebuildSectionIndex();
        target = &m_sections.last();
    }
    const auto it = target->keyIndex.constFind(Fold(ident));
    if (it != target->keyIndex.cend()) {
        Line& line = target->lines[it.value()];
        // An equal value leaves the raw line alone, with its blanks around '='. A changed one is
        // rebuilt with the key's spelling in the file, not that of ident.
        if (line.value != stored) {
            line.value = stored;
            line.raw = line.key + QLatin1Char('=') + stored;
        }
        return true;
    }
    // After the section's last non-blank line, so blank lines that separate sections stay between them.
    qsizetype insertAt = target->lines.size();
    while (insertAt > 0 && target->lines.at(insertAt - 1).raw.trimmed().isEmpty()) {
        --insertAt;
    }
    target->lines.insert(insertAt, Line{ident + QLatin1Char('=') + stored, ident, stored});
    RebuildKeyIndex(*target);
    return true;
}

bool IniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    return WriteString(section, ident, QString::number(value));
}

bool IniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    return WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(const QString& section, const QString& ident) const
{
    return FindLine(section, ident) != nullptr;
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (int i = 0; i < m_sections.size(); ++i) {
        // For [A], [B], [a] the index holds 0 for the folded name a, so the third section is
        // passed over and the result is A, B.
        if (m_sectionIndex.value(Fold(m_sections.at(i).name), -1) == i) {
            names.append(m_sections.at(i).name);
        }
    }
    return names;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    for (const auto& pair : ReadSectionPairs(section)) {
        keys.append(pair.first);
    }
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    for (const auto& pair : ReadSectionPairs(section)) {
        values.append(pair.first + QLatin1Char('=') + pair.second);
    }
    return values;
}

// Repeated keys all appear here, while ReadString gives only the first.
QList<std::pair<QString, QString>> IniFile::ReadSectionPairs(const QString& section) const
{
    QList<std::pair<QString, QString>> pairs;
    const Section* found = FindSection(section);
    if (!found) {
        return pairs;
    }
    for (const Line& line : found->lines) {
        if (!line.key.isEmpty()) {
            pairs.append({line.key, line.value});
        }
    }
    return pairs;
}

void IniFile::EraseSection(const QString& section)
{
    const QString folded = Fold(section.trimmed());
    // With only the first removed, a repeat further down would take its place in lookups.
    const qsizetype removed = m_sections.removeIf([&](const Section& s) { return Fold(s.name) == folded; });
    if (removed > 0) {
        RebuildSectionIndex();
    }
}

void IniFile::DeleteKey(const QString& section, const QString& ident)
{
    Section* found = FindSection(section);
    if (!found) {
        return;
    }
    const QString folded = Fold(ident.trimmed());
    // Lines without a key are kept out of the match; otherwise a blank ident would remove the
    // section's comments and blank lines. Repeats go too, so no later value comes to light.
    const qsizetype removed =
        found->lines.removeIf([&](const Line& l) { return !l.key.isEmpty() && Fold(l.key) == folded; });
    if (removed > 0) {
        RebuildKeyIndex(*found);
    }
}

void IniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
}

bool IniFile::UpdateFile()
{
    if (m_unreadable) {
        // Writing now would replace a file we never saw with what little we hold (the reasons were
        // set when it could not be read).
        return false;
    }
    QString text;
    // Each line gets an ending, so a file whose last line had none gains one.
    for (const Line& line : std::as_const(m_preamble)) {
        text += line.raw + m_newline;
    }
    for (const Section& section : std::as_const(m_sections)) {
        text += section.header + m_newline;
        for (const Line& line : section.lines) {
            text += line.raw + m_newline;
        }
    }
    if (!FileWriter::WriteFile(m_fileName, text.toUtf8(), &m_errorString, &m_reason)) {
        return false;
    }
    m_errorString.clear();
    m_reason.clear();
    return true;
}
