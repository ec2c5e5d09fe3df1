// One INI file held in memory: the reader and writer of every INI file the program keeps.
// Section and key names compare without regard to case; sections, keys, comments and unknown lines
// keep their file order. Changes reach the disk only through UpdateFile. Not thread-safe: one object
// belongs to one thread.
#pragma once

#include <utility>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IniFile
{
public:
    /// Reads the file at once. A missing file reads as an empty one; a file that exists but cannot be
    /// read also reads as empty, and UpdateFile then refuses to overwrite it.
    explicit IniFile(const QString& fileName);

    QString FileName() const { return m_fileName; }
    /// The file exists but could not be read (it reads as empty); UnreadableWhy tells why.
    bool Unreadable() const { return m_unreadable; }
    QString UnreadableWhy() const { return m_unreadableWhy; }

    /// The value of the first key of that name in the first section of that name; a key present with an
    /// empty value gives the empty text, a missing key gives defaultValue.
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    /// A decimal 32-bit integer, or a hexadecimal one written "0x…" (up to 32 bits, taken as signed);
    /// anything else gives defaultValue.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    /// ReadInteger(…) != 0.
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;

    /// Replaces the value of an existing key in place, or adds the key at the end of its section, or
    /// the section at the end of the file. Line breaks in the value become blanks (the format has no
    /// escaping). Returns false, changing nothing, for a section or key name the format cannot hold.
    bool WriteString(const QString& section, const QString& ident, const QString& value);
    bool WriteInteger(const QString& section, const QString& ident, int value);
    bool WriteBool(const QString& section, const QString& ident, bool value);
    /// Adds the section, empty, at the end of the file unless it is there; false for a name the format
    /// cannot hold. For formats whose readers require a section even when it has no key.
    bool AddSection(const QString& section);

    bool SectionExists(const QString& section) const;
    /// Whether the two names are one section of the file (they differ at most in case).
    static bool SameSectionName(const QString& a, const QString& b)
    {
        return Fold(a.trimmed()) == Fold(b.trimmed());
    }
    bool ValueExists(const QString& section, const QString& ident) const;

    /// Section names in file order (each name once, in the spelling of its first occurrence).
    QStringList ReadSections() const;
    /// Key names of the section in file order.
    QStringList ReadSection(const QString& section) const;
    /// "KEY=VALUE" texts of the section in file order.
    QStringList ReadSectionValues(const QString& section) const;
    /// Key and value pairs of the section in file order, for readers that take values by position.
    QList<std::pair<QString, QString>> ReadSectionPairs(const QString& section) const;

    /// Removes every section of that name with all its lines.
    void EraseSection(const QString& section);
    /// Forgets every line read: UpdateFile then writes only what was written since. A file that could
    /// not be read stays refused.
    void Clear();
    /// Removes every key of that name from the section.
    void DeleteKey(const QString& section, const QString& ident);

    /// Writes the whole file through a temporary file renamed over the old one, so a failure never
    /// leaves a half-written file. False on failure, with ErrorString() telling why. The folder must exist.
    [[nodiscard]] bool UpdateFile();
    QString ErrorString() const { return m_errorString; }
    /// The same without the file's name.
    QString Reason() const { return m_reason; }

private:
    struct Line
    {
        QString raw;   // the line as read, written back unchanged unless the key's value changes
        QString key;   // empty for a line that is not a key (comment, blank, malformed)
        QString value; // trimmed
    };
    struct Section
    {
        QString name;
        QString header; // the header line as read
        QList<Line> lines;
        QHash<QString, int> keyIndex; // folded key -> index of its first line
    };

    void Parse(const QString& text);
    void RebuildSectionIndex();
    static void RebuildKeyIndex(Section& section);
    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    const Line* FindLine(const QString& section, const QString& ident) const;
    static QString Fold(const QString& name) { return name.toCaseFolded(); }

    QString m_fileName;
    QString m_errorString;
    QString m_reason;
    QString m_unreadableWhy;
    QString m_newline = QStringLiteral("\n");
    bool m_unreadable = false;
    QList<Line> m_preamble; // lines before the first section, kept as they are
    QList<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // folded name -> index of its first occurrence
};
