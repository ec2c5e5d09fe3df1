// What the JSON device reader keeps while it reads one description: the registers read so far, in
// reading order (for base-register lookups), and the block mode of the block-array expansion. One
// context per file, so the loader can read several files at once.
#pragma once

#include <memory>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class CRegister;

class JsonReaderContext
{
public:
    /// Every register read so far joins the lookup; the first of an identifier wins.
    void AddReaderRegister(const std::shared_ptr<CRegister>& reg);
    /// The first register read under that identifier (exact comparison, letter case counts); a new
    /// bare CRegister with default parts when none was read so far.
    std::shared_ptr<CRegister> FindJsonReaderRegister(const QString& uniqueIdentifier) const;
    int ReaderRegisterCount() const { return static_cast<int>(m_readerRegisters.size()); }

    /// On while block-array templates or copies are read: templates are never expanded inside a
    /// template, and a block's register list takes no virtual or configuration registers.
    bool BlockActive = false;

    /// What the reader noticed without refusing the file; the loader logs each with the file name.
    QStringList Warnings;

private:
    QList<std::shared_ptr<CRegister>> m_readerRegisters;
    QHash<QString, std::shared_ptr<CRegister>> m_firstById;
};
