// What a reader of the older XML layouts (versions 1, 5 and 6) keeps while it reads one description:
// the registers read so far, for base-register lookups, and what it left out of a description that
// still loads. One context per file, so files can be read on several threads at once.
#pragma once

#include <memory>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class CRegister;

class LegacyReadingContext
{
public:
    /// The layout version being read (1, 5 or 6); the version-5 and -6 readers share code that asks it.
    explicit LegacyReadingContext(int version);

    int Version() const { return m_version; }

    void AddReadRegister(const std::shared_ptr<CRegister>& reg);
    /// The first register read under that identifier (exact comparison, letter case counts); a new
    /// bare CRegister, recorded nowhere, when none was read so far.
    std::shared_ptr<CRegister> FindReadRegister(const QString& uniqueIdentifier) const;
    void ClearReadRegisters();

    /// The register element being read, for the log lines about it.
    void SetCurrentRegister(const QString& uniqueIdentifier) { m_currentRegister = uniqueIdentifier; }
    QString CurrentRegister() const { return m_currentRegister; }

    /// Something left out or read in a doubtful way; the file itself still loads.
    void Warn(const QString& text) { m_warnings.append(text); }
    QStringList Warnings() const { return m_warnings; }

    /// Levels of the statement tree being read (StatementNesting).
    int& StatementDepth() { return m_statementDepth; }

private:
    int m_version = 0;
    QList<std::shared_ptr<CRegister>> m_readRegisters;
    QHash<QString, std::shared_ptr<CRegister>> m_firstById;
    QString m_currentRegister;
    QStringList m_warnings;
    int m_statementDepth = 0;
};
